/*
 * Wraps the receiving form in its by-pallet mode in a plain dialog: the constructor builds the
 * form, Open passes the delivery on to it unchanged, and the form's close button ends the dialog
 * as accepted.
 */
#include "receiving/receipt/ufrmProcessDeliveryByPallet.h"

#include "receiving/receipt/uReceiveHUForm.h"

#include <QPushButton>

TfrmProcessDeliveryByPallet::TfrmProcessDeliveryByPallet(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmProcessDeliveryByPallet"));
    setWindowTitle(QStringLiteral("Process Delivery by Pallet"));
    resize(1000, 640);
    FForm = new TReceiveHUForm(this, TReceiveMode::ByPallet);
    connect(FForm->btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

void TfrmProcessDeliveryByPallet::Open(int deliveryID, int poid, bool mixedPallet, bool overReceive,
                                       bool combinePallet)
{
    FForm->Open(deliveryID, poid, mixedPallet, overReceive, combinePallet);
}
