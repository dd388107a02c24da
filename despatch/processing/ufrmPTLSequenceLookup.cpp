/*
 * Shows one order's sequence number and its assigned numbers in a read-only dialog. The caller
 * creates the dialog, sets OrderID and then shows it. Showing triggers showEvent, which calls
 * FormShow to read the sequence from the main database and fill the fields. The read happens again
 * on each show event, so the contents follow the OrderID held at that moment.
 */
#include "despatch/processing/ufrmPTLSequenceLookup.h"

#include "core/business/uCore.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "despatch/processing/uProcessOrderActions.h"
#include "platform/db/pgquery.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TfrmPTLSequenceLookup::TfrmPTLSequenceLookup(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmPTLSequenceLookup"));
    setWindowTitle(QStringLiteral("PTL Sequence numbers"));
    FOrderNo = new QLineEdit(this);
    FOrderNo->setObjectName(QStringLiteral("edtOrderNo"));
    FSequence = new QLineEdit(this);
    FSequence->setObjectName(QStringLiteral("edtOrderSequence"));
    FNumbers = new QPlainTextEdit(this);
    FNumbers->setObjectName(QStringLiteral("mmbSequenceNumbers"));
    for (QLineEdit *e : {FOrderNo, FSequence})
        e->setReadOnly(true);
    FNumbers->setReadOnly(true);
    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("Order"), FOrderNo);
    fields->addRow(QStringLiteral("Sequence"), FSequence);
    auto *group = new QGroupBox(QStringLiteral(" Assigned Sequence Numbers "), this);
    (new QVBoxLayout(group))->addWidget(FNumbers);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(group, 1);
    layout->addWidget(buttons);
}

void TfrmPTLSequenceLookup::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    ShowErrorsOf([this] { FormShow(); });
}

void TfrmPTLSequenceLookup::FormShow()
{
    // OrderID starts at 0, so a dialog shown before the caller sets it stays blank and runs no
    // query.
    if (OrderID <= 0)
        return;
    TPgQuery q(&dmMain->dbMain(), nullptr);
    const TPTLSequence sequence = TCProcessOrderActions(*gCore, q).ReadPTLSequence(OrderID);
    // When nothing is found, both line edits keep their earlier text, which is blank on a first
    // showing. The list below is replaced either way.
    if (sequence.Found) {
        FOrderNo->setText(sequence.OrderNo);
        FSequence->setText(sequence.SequenceNo);
    }
    FNumbers->clear();
    FNumbers->setPlainText(sequence.Numbers.join(u'\n'));
}
