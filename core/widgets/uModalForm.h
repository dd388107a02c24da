#pragma once
#include "core/dialogs/uMessageDlg.h"
#include "core/widgets/ufrmBase.h"

class QEventLoop;

// A screen on the base form shown as a dialog: ShowModal runs until the window closes
// and gives the result the screen closed with (Cancel when it was just closed).
class TModalForm : public TfrmBase
{
    Q_OBJECT
public:
    explicit TModalForm(QWidget *owner = nullptr) : TfrmBase(owner) {}
    TModalResult ShowModal();
    TModalResult ModalResult() const { return FModalResult; }

protected:
    void CloseWith(TModalResult result);
    void SetModalResult(TModalResult result) { FModalResult = result; }
    void closeEvent(QCloseEvent *event) override;
    // Esc clicks Cancel (or Close, or closes the form); Enter in a list clicks the
    // default button, so a picker takes its current row.
    void keyPressEvent(QKeyEvent *event) override;

private:
    TModalResult FModalResult = mrCancel;
    QEventLoop *FLoop = nullptr;
};
