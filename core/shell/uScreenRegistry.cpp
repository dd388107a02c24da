/*
 * Maps names to factories that build screens on demand, and keeps a second set for dialogs made
 * once and reused. Registration fills the maps; create runs a factory per call, while
 * createProcessDialogs stores what its factories make for processDialog to find.
 */
#include "core/shell/uScreenRegistry.h"

#include <QWidget>

TScreenRegistry::TScreenRegistry(QObject *parent) : QObject(parent) {}

void TScreenRegistry::registerScreen(const QString &className, TScreenFactory factory)
{
    if (className.isEmpty() || !factory)
        return;
    // Stored before the signal goes out, so a slot can already create the screen.
    m_factories.insert(className, std::move(factory));
    emit screenRegistered(className);
}

bool TScreenRegistry::isRegistered(const QString &className) const
{
    return m_factories.contains(className);
}

QStringList TScreenRegistry::classNames() const
{
    QStringList names = m_factories.keys();
    // QHash keeps no order, so sorting gives a stable list.
    names.sort();
    return names;
}

QWidget *TScreenRegistry::create(const QString &className, QWidget *owner) const
{
    const auto it = m_factories.constFind(className);
    return it == m_factories.constEnd() ? nullptr : (*it)(owner);
}

void TScreenRegistry::registerProcessDialog(const QString &objectName, TScreenFactory factory)
{
    if (objectName.isEmpty() || !factory)
        return;
    m_dialogFactories.insert(objectName, std::move(factory));
}

void TScreenRegistry::createProcessDialogs(QWidget *owner)
{
    for (auto it = m_dialogFactories.constBegin(); it != m_dialogFactories.constEnd(); ++it) {
        // The stored pointer turns null when the dialog is destroyed, so a later call makes it
        // anew; a factory that returned nullptr is also tried again.
        if (m_dialogs.value(it.key()))
            continue;
        QWidget *dialog = (*it)(owner);
        if (!dialog)
            continue;
        dialog->setObjectName(it.key());
        dialog->hide();
        m_dialogs.insert(it.key(), dialog);
    }
}

QWidget *TScreenRegistry::processDialog(const QString &objectName) const
{
    return m_dialogs.value(objectName).data();
}

TScreenRegistry &gScreenRegistry()
{
    // Lives as long as the process; never destroyed after the application object.
    static TScreenRegistry *registry = new TScreenRegistry;
    return *registry;
}
