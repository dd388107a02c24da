/*
 * Shows the client update offer and carries it out. RunUpdateDialog hands over to an installed
 * runner or else opens the dialog modally, and SetMinVersion puts the required version into its
 * text. Pressing Update builds a TUpdater, calls Prepare and then Run on it, starts the program
 * again and calls OnTerminate. m_state follows these steps and decides whether the dialog may
 * close and whether the offer text may still be written. A failure in Prepare or Run leaves the
 * dialog open with its controls enabled, so the user can retry or follow a link.
 */
#include "core/shell/ufrmUpdate.h"

#include "core/dialogs/uMessageDlg.h"

#include "platform/os/processstart.h"
#include "platform/os/programinfo.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kDownloadFilesLine =
    QStringLiteral("by clicking on the ") + QLatin1Char('"') + QStringLiteral("Download Files") + QLatin1Char('"')
    + QStringLiteral(" link.");

// The static is built on first use, so a runner can be set however early that happens. The
// reference lets SetUpdateDialogRunner replace it in place; it starts empty, which means the real
// dialog.
TUpdateDialogRunner &updateDialogRunner()
{
    static TUpdateDialogRunner runner;
    return runner;
}

} // namespace

// ---- TLinkLabel

TLinkLabel::TLinkLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setCursor(Qt::PointingHandCursor);
    restyle();
}

void TLinkLabel::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    restyle();
    QLabel::enterEvent(event);
}

void TLinkLabel::leaveEvent(QEvent *event)
{
    m_hover = false;
    restyle();
    QLabel::leaveEvent(event);
}

// A click counts only when the left button is released inside the label, so dragging off before
// letting go cancels it. The label turns visited before clicked() is emitted, whatever the
// receiver then does.
void TLinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && isEnabled() && rect().contains(event->position().toPoint())) {
        m_visited = true;
        restyle();
        emit clicked();
    }
}

// Rebuilds the whole style sheet from the two flags, so each flag change must be followed by a
// call. Visited and hovered together give purple, underlined text.
void TLinkLabel::restyle()
{
    setStyleSheet(QStringLiteral("QLabel { color: %1; text-decoration: %2; }")
                      .arg(m_visited ? QStringLiteral("purple") : QStringLiteral("blue"),
                           m_hover ? QStringLiteral("underline") : QStringLiteral("none")));
}

// ---- TfrmUpdate

TfrmUpdate::TfrmUpdate(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      m_programFile(platform::programFilePath()),
      m_arguments(QCoreApplication::arguments().mid(1)),
      m_locations(TUpdateLocations::FromInstallation())
{
    setObjectName(QStringLiteral("frmUpdate"));
    // exit(), not quit(): quit would first ask every window to close.
    OnTerminate = [] { QCoreApplication::exit(0); };
    OnOpenURL = [](const QUrl &url) { QDesktopServices::openUrl(url); };

    auto *layout = new QVBoxLayout(this);
    m_heading = new QLabel(this);
    m_heading->setObjectName(QStringLiteral("lblHeading"));
    QFont headingFont = m_heading->font();
    headingFont.setBold(true);
    // Scales the default size, so a 9 point font gives a 13.5 point heading.
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.5);
    m_heading->setFont(headingFont);
    layout->addWidget(m_heading);
    // The names count from 1 but the list from 0: lblLine1 is m_lines[0]. showTexts relies on this
    // order.
    for (int i = 1; i <= 4; ++i) {
        auto *line = new QLabel(this);
        line->setObjectName(QStringLiteral("lblLine%1").arg(i));
        m_lines.append(line);
        layout->addWidget(line);
    }

    auto *links = new QHBoxLayout;
    m_lblReleaseNotes = new TLinkLabel(QStringLiteral("Release Notes"), this);
    m_lblReleaseNotes->setObjectName(QStringLiteral("lblReleaseNotes"));
    m_lblDownloadFiles = new TLinkLabel(QStringLiteral("Download Files"), this);
    m_lblDownloadFiles->setObjectName(QStringLiteral("lblDownloadFiles"));
    links->addWidget(m_lblReleaseNotes);
    links->addWidget(m_lblDownloadFiles);
    links->addStretch();
    layout->addLayout(links);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_btnUpdate = new QPushButton(QStringLiteral("Update"), this);
    m_btnUpdate->setObjectName(QStringLiteral("btnUpdate"));
    m_btnUpdate->setDefault(true);
    m_btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(m_btnUpdate);
    buttons->addWidget(m_btnCancel);
    layout->addLayout(buttons);

    connect(m_btnUpdate, &QPushButton::clicked, this, &TfrmUpdate::btnUpdateClick);
    // Goes through the overridden reject, as Escape does, so the block during a download covers
    // both.
    connect(m_btnCancel, &QPushButton::clicked, this, &TfrmUpdate::reject);
    // Both link handlers read m_locations at the time of the click, so a later SetLocations still
    // takes effect.
    connect(m_lblReleaseNotes, &TLinkLabel::clicked, this,
            [this] { openLink(m_locations.ReleaseNotesURL); });
    connect(m_lblDownloadFiles, &TLinkLabel::clicked, this,
            [this] { openLink(m_locations.PackageURL); });

    // Fills the labels before the caller has named a version; it works because m_state is already
    // Offer.
    SetMinVersion(QString());
}

void TfrmUpdate::SetMinVersion(const QString &minVersion)
{
    m_minVersion = minVersion;
    // The version is stored in every state, but the text changes only during the offer, so a late
    // call cannot overwrite progress or failure messages.
    if (m_state == TState::Offer)
        showTexts(QStringLiteral("Your Client is out of date"),
                  {QStringLiteral("The site you are connecting to requires"),
                   QStringLiteral("a minimum version of ") + minVersion,
                   QStringLiteral("Update to the latest stable release now?"), QString()});
}

QString TfrmUpdate::Heading() const
{
    return m_heading->text();
}

QStringList TfrmUpdate::Lines() const
{
    QStringList texts;
    for (const QLabel *l : m_lines)
        texts << l->text();
    return texts;
}

void TfrmUpdate::reject()
{
    // Closing while the update runs would leave it without its dialog.
    if (m_state == TState::Downloading)
        return;
    QDialog::reject();
}

// Labels without a matching entry are emptied, so no text of the previous state stays behind;
// entries past the fourth are ignored.
void TfrmUpdate::showTexts(const QString &heading, const QStringList &lines)
{
    m_heading->setText(heading);
    for (int i = 0; i < m_lines.size(); ++i)
        m_lines[i]->setText(i < lines.size() ? lines[i] : QString());
}

void TfrmUpdate::setControlsEnabled(bool enabled)
{
    m_btnUpdate->setEnabled(enabled);
    m_btnCancel->setEnabled(enabled);
    m_lblReleaseNotes->setEnabled(enabled);
    m_lblDownloadFiles->setEnabled(enabled);
}

// With an empty address or no handler the click opens nothing, though the label has already turned
// visited.
void TfrmUpdate::openLink(const QString &url)
{
    if (!url.isEmpty() && OnOpenURL)
        OnOpenURL(QUrl(url));
}

// Each press works with a fresh TUpdater, so a retry after a failure starts again from Prepare.
void TfrmUpdate::btnUpdateClick()
{
    // Taken now: once the program file is archived its own path may point there.
    const QString programFile = QFileInfo(m_programFile).absoluteFilePath();
    TUpdater updater(programFile, m_locations);
    if (!updater.Prepare()) {
        // The detailed error goes to the log only; the user sees general advice and the manual way
        // out.
        qWarning("Update not started: %s", qPrintable(updater.LastError()));
        m_state = TState::Failed;
        showTexts(QStringLiteral("Unable to create update script"),
                  {QStringLiteral("This is probably due to insufficient user rights."),
                   QStringLiteral("Please contact an Administrator."),
                   QStringLiteral("Alternativly, download and overwrite the files manually"), kDownloadFilesLine});
        setControlsEnabled(true);
        return;
    }

    // Set before events are processed below, so that reject already refuses to close the dialog.
    m_state = TState::Downloading;
    showTexts(QStringLiteral("Downloading Update..."),
              {QString(), QStringLiteral("This might take a while"),
               QStringLiteral("The client will restart once the update is complete"), QString()});
    setControlsEnabled(false);
    // Lets the new texts and disabled controls be painted before Run is entered. User input is
    // held back in the queue, not discarded.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    const int exitCode = updater.Run();
    if (exitCode != kUpdateSucceeded) {
        qWarning("Update failed: %s", qPrintable(updater.LastError()));
        m_state = TState::Failed;
        showTexts(QStringLiteral("An error occured while updating"),
                  {QStringLiteral("Check your connection and try again."),
                   QStringLiteral("If the error persists contact an Administrator."),
                   QStringLiteral("Alternativly, download and overwrite the files manually"), kDownloadFilesLine});
        setControlsEnabled(true);
        return;
    }

    m_state = TState::Restarting;
    // A detached process outlives this one. It gets the program's folder as working directory and
    // arguments derived from the command line without its first entry, the program itself.
    if (!platform::processStarter().startDetached(programFile, RestartArguments(m_arguments),
                                                  QFileInfo(programFile).absolutePath())) {
        // The update is in place; only the restart failed, so the user starts it.
        qWarning("The updated client could not be started: %s", qPrintable(programFile));
        ShowInformation(QStringLiteral("The update has been installed, but Zarn5 could not be restarted.")
                        + QStringLiteral("\r\n\r\n") + QStringLiteral("Please start Zarn5 again."));
    }
    // Reached whether or not the restart worked, since the old client must end either way. Nothing
    // here closes the dialog itself; the default exit() also ends its event loop.
    if (OnTerminate)
        OnTerminate();
}

// ---- the login's entry

void RunUpdateDialog(QWidget *owner, const QString &minVersion)
{
    // An empty runner tests false, so control falls through to the real dialog, which blocks in
    // exec() until it is closed.
    if (const TUpdateDialogRunner &runner = updateDialogRunner()) {
        runner(owner, minVersion);
        return;
    }
    TfrmUpdate frmUpdate(owner);
    frmUpdate.SetMinVersion(minVersion);
    frmUpdate.exec();
}

// Returns the previous runner, so a caller can put it back afterwards by passing it in again.
TUpdateDialogRunner SetUpdateDialogRunner(TUpdateDialogRunner runner)
{
    return std::exchange(updateDialogRunner(), std::move(runner));
}
