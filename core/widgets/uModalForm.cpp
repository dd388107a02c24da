#include "core/widgets/uModalForm.h"

#include <QCloseEvent>
#include <QEventLoop>

void TModalForm::CloseWith(TModalResult result)
{
    FModalResult = result;
    close();
}

void TModalForm::closeEvent(QCloseEvent *event)
{
    TfrmBase::closeEvent(event);
    if (event->isAccepted() && FLoop)
        FLoop->quit();
}

TModalResult TModalForm::ShowModal()
{
    if (!Opened())
        return mrCancel;
    FModalResult = mrCancel;
    setWindowModality(Qt::ApplicationModal);
    show();
    // A screen that closed itself while showing (nothing to show) returns at once.
    if (isVisible()) {
        QEventLoop loop;
        FLoop = &loop;
        loop.exec();
        FLoop = nullptr;
    }
    return FModalResult;
}
