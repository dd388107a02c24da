/*
 * Runs a form as a modal dialog on a nested event loop. ShowModal prepares the form, shows it and
 * waits; an accepted close makes closeEvent end the wait, and whatever result is stored by then
 * goes back to the caller. Escape and Enter are turned into button clicks, so the handlers behind
 * the buttons see the same path as a mouse click.
 */
#include "core/widgets/uModalForm.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPushButton>

#include <functional>

namespace {

QPushButton *usableButton(QWidget *form, const std::function<bool(QPushButton *)> &match)
{
    for (QPushButton *button : form->findChildren<QPushButton *>())
        if (match(button) && button->isEnabled() && button->isVisibleTo(form))
            return button;
    return nullptr;
}

} // namespace

TModalForm::TModalForm(QWidget *owner) : TfrmBase(owner)
{
    // A deferred delete of a form on the stack would free it a second time in the next
    // event loop (a message box's) that runs while the caller still holds it.
    setAttribute(Qt::WA_DeleteOnClose, false);
}

bool TModalForm::ReadyToShow()
{
    // The flag is set only after PrepareShow succeeds, so a refused form is prepared again on the
    // next call.
    if (FPrepared)
        return true;
    try {
        PrepareShow();
    } catch (const std::exception &e) {
        ShowException(e);
        return false;
    }
    FPrepared = true;
    return true;
}

void TModalForm::keyPressEvent(QKeyEvent *event)
{
    // Enter on the numeric pad carries KeypadModifier, which must not count as a modifier here.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && event->key() == Qt::Key_Escape) {
        event->accept();
        auto named = [](const char *name) {
            return [name](QPushButton *b) { return b->objectName() == QLatin1String(name); };
        };
        if (QPushButton *cancel = usableButton(this, named("btnCancel")))
            cancel->click();
        else if (QPushButton *closing = usableButton(this, named("btnClose")))
            closing->click();
        else
            close();
        return;
    }
    // A cell editor open inside a list has the focus itself, so its Enter goes to the base class
    // instead.
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && qobject_cast<QAbstractItemView *>(focusWidget())) {
        if (QPushButton *chosen = usableButton(this, [](QPushButton *b) { return b->isDefault(); })) {
            event->accept();
            chosen->click();
            return;
        }
    }
    TfrmBase::keyPressEvent(event);
}

void TModalForm::CloseWith(TModalResult result)
{
    // Stored before closing, because the close can end the loop in ShowModal that reads it.
    FModalResult = result;
    close();
}

void TModalForm::closeEvent(QCloseEvent *event)
{
    TfrmBase::closeEvent(event);
    // An ignored close leaves the form open, so the wait goes on. FLoop is null when the form was
    // shown without ShowModal or closes during show().
    if (event->isAccepted() && FLoop)
        FLoop->quit();
}

TModalResult TModalForm::ShowModal()
{
    // Reset before PrepareShow, so a reused form does not return its last result.
    FModalResult = mrCancel;
    if (!Opened() || !ReadyToShow())
        return mrCancel;
    setWindowModality(Qt::ApplicationModal);
    show();
    // A screen that closed itself while showing (nothing to show) returns at once.
    if (isVisible()) {
        QEventLoop loop;
        FLoop = &loop;
        loop.exec();
        // The loop is a local object, so the pointer must not outlive this block.
        FLoop = nullptr;
    }
    return FModalResult;
}
