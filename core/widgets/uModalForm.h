#pragma once
#include "core/dialogs/uMessageDlg.h"
#include "core/widgets/ufrmBase.h"

class QEventLoop;

// A screen on the base form shown as a dialog: ShowModal runs until the window closes
// and gives the result the screen closed with (Cancel when it was just closed).
// The caller owns the form (it reads the form after it closed, and mostly makes it on
// the stack), so closing does not free it; a caller that hands a form over to the
// window system sets Qt::WA_DeleteOnClose itself.
class TModalForm : public TfrmBase
{
    Q_OBJECT
public:
    explicit TModalForm(QWidget *owner = nullptr);
    // Runs PrepareShow once: false, after its refusal is shown as an error, when the
    // form must not open. ShowModal calls it; a caller that shows the form otherwise
    // calls it first.
    bool ReadyToShow();
    TModalResult ShowModal();
    TModalResult ModalResult() const { return FModalResult; }

protected:
    // What decides whether the form opens (its data read, a question asked): done before
    // it shows, so a refusal never opens and closes a modal window. Raises the refusal.
    virtual void PrepareShow() {}
    void CloseWith(TModalResult result);
    void SetModalResult(TModalResult result) { FModalResult = result; }
    void closeEvent(QCloseEvent *event) override;
    // Esc clicks Cancel (or Close, or closes the form); Enter in a list clicks the
    // default button, so a picker takes its current row.
    void keyPressEvent(QKeyEvent *event) override;

private:
    TModalResult FModalResult = mrCancel;
    QEventLoop *FLoop = nullptr;
    bool FPrepared = false;
};
