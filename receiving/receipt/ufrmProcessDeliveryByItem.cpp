/*
 * Hosts the by-item receiving form in a modal screen, passes the delivery on to it through Open
 * and ends with mrOk; the accept button runs whatever function sits in the shared hook.
 */
#include "receiving/receipt/ufrmProcessDeliveryByItem.h"

#include "receiving/receipt/uReceiveHUForm.h"

#include <QPushButton>

std::function<void(TfrmProcessDeliveryByItem &screen)> &TfrmProcessDeliveryByItem::AcceptDeliveryHook()
{
    static std::function<void(TfrmProcessDeliveryByItem &)> hook;
    return hook;
}

TfrmProcessDeliveryByItem::TfrmProcessDeliveryByItem(QWidget *owner) : TModalForm(owner)
{
    setObjectName(QStringLiteral("frmProcessDeliveryByItem"));
    setWindowTitle(QStringLiteral("Process Delivery by Item"));
    setWindowFlag(Qt::Window);
    resize(1000, 640);
    // Leaving here keeps FForm at nullptr, so Open and Form need a screen that did open.
    if (!Opened())
        return;
    FForm = new TReceiveHUForm(this, TReceiveMode::ByItem);
    connect(FForm->btnClose, &QPushButton::clicked, this, [this] {
        CloseWith(mrOk);
    });
    // The hook is read once for the button's state, so it has to be filled before the screen is
    // constructed.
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

void TfrmProcessDeliveryByItem::CloseWithOK()
{
    CloseWith(mrOk);
}
