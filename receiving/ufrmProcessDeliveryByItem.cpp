/*
 * Runs receiving by item as an application-modal window around an embedded TReceiveHUForm, which
 * is built only when Opened() holds. A caller checks Opened(), loads a delivery with Open and then
 * blocks in ShowModal. That call waits in a local event loop until closeEvent ends it and then
 * returns FModalResult.
 */
#include "receiving/ufrmProcessDeliveryByItem.h"

#include "receiving/uReceiveHUForm.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QPushButton>

std::function<void(TfrmProcessDeliveryByItem &screen)> &TfrmProcessDeliveryByItem::AcceptDeliveryHook()
{
    static std::function<void(TfrmProcessDeliveryByItem &)> hook;
    return hook;
}

TfrmProcessDeliveryByItem::TfrmProcessDeliveryByItem(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmProcessDeliveryByItem"));
    setWindowTitle(QStringLiteral("Process Delivery by Item"));
    setWindowFlag(Qt::Window);
    resize(1000, 640);
    if (!Opened())
        return;
    FForm = new TReceiveHUForm(this, TReceiveMode::ByItem);
    connect(FForm->btnClose, &QPushButton::clicked, this, [this] {
        FModalResult = mrOk;
        close();
    });
    // The button's state is read from the hook once, so the hook must be set before the screen is
    // built.
    FForm->btnAcceptDelivery->setEnabled(AcceptDeliveryHook() != nullptr);
    connect(FForm->btnAcceptDelivery, &QPushButton::clicked, this, [this] {
        if (const auto &hook = AcceptDeliveryHook())
            ShowErrorsOf([&] { hook(*this); });
    });
}

void TfrmProcessDeliveryByItem::Open(int deliveryID, int poid, bool mixedPallet, bool overReceive,
                                     bool combinePallet)
{
    FForm->Open(deliveryID, poid, mixedPallet, overReceive, combinePallet);
}

void TfrmProcessDeliveryByItem::closeEvent(QCloseEvent *event)
{
    TfrmBase::closeEvent(event);
    // A refused close leaves the loop running, so ShowModal goes on waiting until the window
    // really closes.
    if (event->isAccepted() && FLoop)
        FLoop->quit();
}

TModalResult TfrmProcessDeliveryByItem::ShowModal()
{
    if (!Opened())
        return mrCancel;
    FModalResult = mrCancel;
    setWindowModality(Qt::ApplicationModal);
    show();
    // If the window is already closed again here, entering the loop would wait for a quit that has
    // passed.
    if (isVisible()) {
        QEventLoop loop;
        FLoop = &loop;
        loop.exec();
        FLoop = nullptr;
    }
    return FModalResult;
}

void TfrmProcessDeliveryByItem::CloseWithOK()
{
    FModalResult = mrOk;
    close();
}
