/*
 * Shows messages and questions through one replaceable object and answers with a TModalResult. The
 * short helpers at the end pick a type and a button set and go through MessageDlg to the installed
 * implementation. By default that is the Qt one, which builds a message box, runs it modally and
 * translates the clicked button. A replacement made with SetMessageDialogs therefore reaches all
 * helpers at once.
 */
#include "core/dialogs/uMessageDlg.h"

#include "core/widgets/uPlacement.h"
#include "core/widgets/uWindowFit.h"
#include "platform/exception.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Returned by reference so that SetMessageDialogs can replace the content. Created at the first
// call, so even an early message finds an implementation.
std::shared_ptr<IMessageDialogs> &installed()
{
    static std::shared_ptr<IMessageDialogs> dialogs = std::make_shared<TQtMessageDialogs>();
    return dialogs;
}

} // namespace

TModalResult TQtMessageDialogs::show(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons,
                                     const QString &caption)
{
    // Over the window in front, a modal one (the login) included.
    QMessageBox box(DialogOwner());
    // A caption from the caller wins; each type fills in its own title only when this is empty.
    QString title = caption;
    switch (type) {
    case TMsgDlgType::mtWarning:
        box.setIcon(QMessageBox::Warning);
        if (title.isEmpty())
            title = QStringLiteral("Warning");
        break;
    case TMsgDlgType::mtError:
        box.setIcon(QMessageBox::Critical);
        if (title.isEmpty())
            title = QStringLiteral("Error");
        break;
    case TMsgDlgType::mtInformation:
        box.setIcon(QMessageBox::Information);
        if (title.isEmpty())
            title = QStringLiteral("Information");
        break;
    case TMsgDlgType::mtConfirmation:
        box.setIcon(QMessageBox::Question);
        if (title.isEmpty())
            title = QStringLiteral("Confirm");
        break;
    case TMsgDlgType::mtCustom:
        if (title.isEmpty())
            title = QApplication::applicationName();
        break;
    }
    box.setWindowTitle(title);
    box.setText(text);

    QAbstractButton *yesToAll = nullptr;
    // A new button set needs a case here, and a new button also one in the switch after exec.
    switch (buttons) {
    case TMsgDlgButtons::mbOK:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case TMsgDlgButtons::mbOKCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case TMsgDlgButtons::mbYesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case TMsgDlgButtons::mbYesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    case TMsgDlgButtons::mbYesNoYesToAll:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // An added button has no standard code, so its pointer is kept to recognise it after exec.
        yesToAll = box.addButton(QStringLiteral("Yes to All"), QMessageBox::YesRole);
        break;
    case TMsgDlgButtons::mbYesNoIgnore:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Ignore);
        break;
    case TMsgDlgButtons::mbNoIgnore:
        box.setStandardButtons(QMessageBox::No | QMessageBox::Ignore);
        break;
    case TMsgDlgButtons::mbYesCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::Cancel);
        break;
    }
    // The box fixes its own size from its contents: a short text would cut the title.
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout())) {
        // A zero-height spacer in a new last row, across all columns, widens the grid. The margins
        // lie outside the cells, so they come off: a width of 400 with margins of 10 on each side
        // gives a spacer of 380.
        const QMargins margins = grid->contentsMargins();
        grid->addItem(new QSpacerItem(TitleFitWidth(&box) - margins.left() - margins.right(), 0, QSizePolicy::Minimum,
                                      QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    box.exec();
    // Must come before the switch: standardButton gives NoButton for this one, and the answer
    // would turn into mrCancel.
    if (yesToAll && box.clickedButton() == yesToAll)
        return mrYesToAll;
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Ok:
        return mrOk;
    case QMessageBox::Yes:
        return mrYes;
    case QMessageBox::No:
        return mrNo;
    case QMessageBox::Cancel:
        return mrCancel;
    case QMessageBox::Ignore:
        return mrIgnore;
    default:
        // Closed with Escape or the window's close box.
        return buttons == TMsgDlgButtons::mbOK ? mrOk : mrCancel;
    }
}

std::shared_ptr<IMessageDialogs> SetMessageDialogs(std::shared_ptr<IMessageDialogs> dialogs)
{
    // Copied before the swap, so the caller can hand it back later to restore it.
    auto previous = installed();
    installed() = dialogs ? std::move(dialogs) : std::make_shared<TQtMessageDialogs>();
    return previous;
}

IMessageDialogs &MessageDialogs()
{
    // Use the reference at once rather than keeping it: a later swap can destroy the object.
    return *installed();
}

TModalResult MessageDlg(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons,
                        const QString &caption)
{
    return MessageDialogs().show(text, type, buttons, caption);
}

void ShowMessage(const QString &text)
{
    MessageDlg(text, TMsgDlgType::mtInformation, TMsgDlgButtons::mbOK);
}

void ShowException(const std::exception &e)
{
    // A pointer cast gives null on a mismatch instead of throwing; types derived from EAbort stay
    // silent too.
    if (!dynamic_cast<const EAbort *>(&e))
        ShowError(ExceptionText(e));
}

void ShowError(const QString &text)
{
    MessageDlg(text, TMsgDlgType::mtError, TMsgDlgButtons::mbOK);
}

void ShowInformation(const QString &text)
{
    MessageDlg(text, TMsgDlgType::mtInformation, TMsgDlgButtons::mbOK);
}

void ShowWarning(const QString &text)
{
    MessageDlg(text, TMsgDlgType::mtWarning, TMsgDlgButtons::mbOK);
}

bool Confirm(const QString &text)
{
    // Any answer but mrYes counts as no, a closed box included.
    return MessageDlg(text, TMsgDlgType::mtConfirmation, TMsgDlgButtons::mbYesNo) == mrYes;
}

TModalResult ConfirmYesNoAll(const QString &text)
{
    // Nothing here remembers mrYesToAll; the caller has to stop asking.
    return MessageDlg(text, TMsgDlgType::mtConfirmation, TMsgDlgButtons::mbYesNoYesToAll);
}
