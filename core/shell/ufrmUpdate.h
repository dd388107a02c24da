#pragma once
#include "core/shell/uUpdater.h"

#include <QDialog>
#include <QLabel>
#include <QList>
#include <QStringList>
#include <QUrl>

#include <functional>

class QPushButton;

// A link shown as text: blue, underlined while the mouse is over it, purple
// once it has been clicked.
class TLinkLabel : public QLabel
{
    Q_OBJECT
public:
    explicit TLinkLabel(const QString &text, QWidget *parent = nullptr);
    bool visited() const { return m_visited; }

signals:
    void clicked();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void restyle();
    bool m_hover = false;
    bool m_visited = false;
};

// The update offer shown when the site demands a newer client. "Update" runs
// the updater; on success the client starts its new self and ends.
class TfrmUpdate : public QDialog
{
    Q_OBJECT
public:
    enum class TState { Offer, Downloading, Failed, Restarting };

    explicit TfrmUpdate(QWidget *parent = nullptr);

    void SetMinVersion(const QString &minVersion);
    QString MinVersion() const { return m_minVersion; }

    // What is updated and how it restarts; by default the running program,
    // its command line and the installation's update settings.
    void SetProgramFile(const QString &programFile) { m_programFile = programFile; }
    void SetArguments(const QStringList &arguments) { m_arguments = arguments; }
    void SetLocations(const TUpdateLocations &locations) { m_locations = locations; }

    // Ends the application once the new client is started (default: quit).
    std::function<void()> OnTerminate;
    // Opens a web page (default: the desktop's browser).
    std::function<void(const QUrl &)> OnOpenURL;

    TState State() const { return m_state; }
    QString Heading() const;
    QStringList Lines() const;

public slots:
    void reject() override;

private:
    void btnUpdateClick();
    void showTexts(const QString &heading, const QStringList &lines);
    void setControlsEnabled(bool enabled);
    void openLink(const QString &url);

    QString m_minVersion;
    QString m_programFile;
    QStringList m_arguments;
    TUpdateLocations m_locations;
    TState m_state = TState::Offer;

    QLabel *m_heading = nullptr;
    QList<QLabel *> m_lines;
    QPushButton *m_btnUpdate = nullptr;
    QPushButton *m_btnCancel = nullptr;
    TLinkLabel *m_lblReleaseNotes = nullptr;
    TLinkLabel *m_lblDownloadFiles = nullptr;
};

// What the login calls when the client is older than the site's minimum:
// shows TfrmUpdate modally with that minimum. Tests of the login put a
// runner of their own in place (an empty one restores the dialog).
using TUpdateDialogRunner = std::function<void(QWidget *owner, const QString &minVersion)>;
void RunUpdateDialog(QWidget *owner, const QString &minVersion);
TUpdateDialogRunner SetUpdateDialogRunner(TUpdateDialogRunner runner);
