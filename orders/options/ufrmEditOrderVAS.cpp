/*
 * Loads an order's text into an editor when the form is shown and writes it back through
 * TCOrderVAS. The caller sets OrderID beforehand, because FormShow reads by it, and SetOrderNo
 * supplies the number that is displayed and passed to the report. FChanged links the handlers: an
 * edit sets it, a load or a successful save clears it, and OK and Print save only while it is set.
 */
#include "orders/options/ufrmEditOrderVAS.h"

#include "core/business/uCore.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uScreenParts.h"
#include "orders/options/uOrderOptions.h"
#include "orders/options/uOrderReports.h"
#include "platform/db/pgquery.h"

#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Used both to test availability and to open the report, so the button's state and the click refer
// to the same class.
const QString kReportClass = QStringLiteral("TfrmRepOrderVAS");
}

TfrmEditOrderVAS::TfrmEditOrderVAS(QWidget *owner) : TModalForm(owner)
{
    setObjectName(QStringLiteral("frmEditOrderVAS"));
    setWindowTitle(QStringLiteral("Edit order VAS"));
    setWindowFlag(Qt::Window);
    if (!Opened())
        return;
    FQuery = new TPgQuery(&dmMain->dbMain(), this);
    auto *group = new QGroupBox(QStringLiteral(" Edit VAS for order "), this);
    group->setObjectName(QStringLiteral("grpVAS"));
    auto *groupLayout = new QVBoxLayout(group);
    FOrderNo = new QLabel(group);
    FOrderNo->setObjectName(QStringLiteral("lblOrderNo"));
    FText = new QPlainTextEdit(group);
    FText->setObjectName(QStringLiteral("memVAS"));
    FText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    groupLayout->addWidget(FOrderNo);
    groupLayout->addWidget(FText, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group, 1);
    const QList<QPushButton *> buttons =
        AddButtonRow(layout, this,
                     {{"btnPrint", QStringLiteral("Print")},
                      {"btnOK", QStringLiteral("OK"), true},
                      {"btnCancel", QStringLiteral("Cancel")}});
    FPrint = buttons[0];
    // The report front end lives in a later library; without it there is nothing to print.
    FPrint->setEnabled(OrderReportAvailable(kReportClass));
    connect(FText, &QPlainTextEdit::textChanged, this, [this] { FChanged = true; });
    connect(buttons[0], &QPushButton::clicked, this, [this] { btnPrintClick(); });
    connect(buttons[1], &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(buttons[2], &QPushButton::clicked, this, [this] { CloseWith(mrCancel); });
    resize(460, 320);
}

void TfrmEditOrderVAS::SetOrderNo(const QString &orderNo)
{
    FOrderNo->setText(orderNo);
}

void TfrmEditOrderVAS::FormShow()
{
    TModalForm::FormShow();
    ShowErrorsOf([this] {
        FText->setPlainText(TCOrderVAS(*gCore, *FQuery).ReadText(OrderID));
        // setPlainText itself fires textChanged, so the flag is reset after it; in the other order
        // a freshly loaded text would count as edited and OK would write it back.
        FChanged = false;
    });
}

bool TfrmEditOrderVAS::Save()
{
    try {
        TCOrderVAS(*gCore, *FQuery).Save(OrderID, FText->toPlainText());
    } catch (const std::exception &e) {
        ShowException(e);
        return false;
    }
    FChanged = false;
    return true;
}

void TfrmEditOrderVAS::btnOKClick()
{
    // An unchanged text skips the write; a failed save keeps the form open with the text still in
    // the editor.
    if (FChanged && !Save())
        return;
    CloseWith(mrOk);
}

void TfrmEditOrderVAS::btnPrintClick()
{
    // This method is public and can be called without the button, so the button's state is tested
    // here too.
    if (!FPrint->isEnabled())
        return;
    if (FChanged) {
        if (!Confirm(QStringLiteral("Do you want to save your changes before viewing the report?")))
            return;
        if (!Save())
            return;
    }
    OpenOrderReport(kReportClass, this, FOrderNo->text());
}
