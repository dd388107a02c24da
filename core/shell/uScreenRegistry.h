#pragma once
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// Makes a screen with the given owner. A factory may return nullptr when the
// screen refuses to open, or raise Exception with the text to show.
using TScreenFactory = std::function<QWidget *(QWidget *owner)>;

// The screens that the source folders build, by class name ("TfrmOrders").
// The core names screens only through the menu table; each folder registers
// what it has, so a menu item becomes live once its screen is registered.
class TScreenRegistry : public QObject
{
    Q_OBJECT
public:
    explicit TScreenRegistry(QObject *parent = nullptr);

    // Registering a name again replaces its factory. An empty factory is ignored.
    void registerScreen(const QString &className, TScreenFactory factory);

    template <class TScreen>
    void registerScreen(const QString &className)
    {
        registerScreen(className, [](QWidget *owner) -> QWidget * { return new TScreen(owner); });
    }

    bool isRegistered(const QString &className) const;
    QStringList classNames() const;

    // nullptr when the class is not registered.
    QWidget *create(const QString &className, QWidget *owner) const;

    // Dialogs of which the process keeps one instance, made once at start-up and shown
    // again by every caller, by object name ("frmSerials"). A folder registers the
    // dialog's factory; the main program makes them all after its main window.
    void registerProcessDialog(const QString &objectName, TScreenFactory factory);
    // Makes each registered dialog not made yet, owned by owner, and keeps it hidden.
    void createProcessDialogs(QWidget *owner);
    // The made dialog of that name; nullptr before createProcessDialogs, after its
    // owner freed it, or when none is registered under the name.
    QWidget *processDialog(const QString &objectName) const;

signals:
    void screenRegistered(const QString &className);

private:
    QHash<QString, TScreenFactory> m_factories;
    QHash<QString, TScreenFactory> m_dialogFactories;
    QHash<QString, QPointer<QWidget>> m_dialogs;
};

// The process-wide registry that the main program fills and the main window uses.
TScreenRegistry &gScreenRegistry();
