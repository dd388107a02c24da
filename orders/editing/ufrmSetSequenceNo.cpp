/*
 * Asks whether an order takes the next number of the sequence or one the user types, and leaves
 * the answer in SequenceNo. The constructor builds the two rows and previews the last number plus
 * one. btnOKClick then parses the typed text or draws from the sequence before it accepts, so
 * SequenceNo has a meaning only after the dialog has closed with OK.
 */
#include "orders/editing/ufrmSetSequenceNo.h"

#include "core/business/uCore.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uScreenParts.h"
#include "orders/editing/uEditOrders.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TfrmSetSequenceNo::TfrmSetSequenceNo(QWidget *owner, TPgConnection *connection)
    : QDialog(owner), FConnection(connection)
{
    setObjectName(QStringLiteral("frmSetSequenceNo"));
    setWindowTitle(QStringLiteral("Sequence Number"));
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    FNext = new QRadioButton(QStringLiteral("Next generated number:"), this);
    FNext->setObjectName(QStringLiteral("rbNextGenerated"));
    FUser = new QRadioButton(QStringLiteral("User defined number:"), this);
    FUser->setObjectName(QStringLiteral("rbUserDefined"));
    FNextNumber = new QLabel(this);
    FNextNumber->setObjectName(QStringLiteral("lblNextNumber"));
    FSeqNo = new QLineEdit(this);
    FSeqNo->setObjectName(QStringLiteral("edtSeqNo"));
    grid->addWidget(FNext, 0, 0);
    grid->addWidget(FNextNumber, 0, 1);
    grid->addWidget(FUser, 1, 0);
    grid->addWidget(FSeqNo, 1, 1);
    layout->addLayout(grid);
    const QList<QPushButton *> buttons =
        AddButtonRow(layout, this, {{"btnOK", QStringLiteral("OK"), true}, {"btnCancel", QStringLiteral("Cancel")}});
    FNext->setChecked(true);
    // Set by hand because the toggled connection below reports changes only, and FUser starts
    // unchecked.
    FSeqNo->setEnabled(false);
    connect(FUser, &QRadioButton::toggled, FSeqNo, &QLineEdit::setEnabled);
    connect(buttons[0], &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnOKClick(); }); });
    RunOnEnter(FSeqNo, this, [this] { ShowErrorsOf([this] { btnOKClick(); }); });
    connect(buttons[1], &QPushButton::clicked, this, &QDialog::reject);
    ShowErrorsOf([this] {
        TPgQuery q(&this->connection(), nullptr);
        // Only a preview: with 41 as the last number it shows 42, but another workstation may draw
        // 42 before OK is pressed.
        FNextNumber->setText(QString::number(TCEditOrders(*gCore, q).LastSequenceNo() + 1));
    });
}

TPgConnection &TfrmSetSequenceNo::connection() const
{
    return FConnection ? *FConnection : dmMain->dbMain();
}

void TfrmSetSequenceNo::btnOKClick()
{
    if (FUser->isChecked()) {
        bool ok = false;
        // toInt also fails on an empty text and on numbers beyond the int range, so both are
        // refused like letters.
        const int value = FSeqNo->text().trimmed().toInt(&ok);
        // Throwing skips accept(), which keeps the dialog open with SequenceNo unchanged.
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(FSeqNo->text()));
        SequenceNo = value;
    } else {
        TPgQuery q(&connection(), nullptr);
        SequenceNo = TCEditOrders(*gCore, q).DrawSequenceNo();
    }
    accept();
}
