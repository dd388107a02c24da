/*
 * Runs the dialog that cancels one order. FormShow loads the order named by OrderID and fills the
 * area list; btnContinueClick then checks the routing choice, hands everything to TCOrderCancel,
 * shows the outcome and may offer a report. The database work lies in TCOrderCancel, so this code
 * only gathers input and reacts to the result or the exception. OrderID has to be set before the
 * form is shown.
 */
#include "orders/closing/ufrmCancelOrder.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "orders/closing/uClosingDialog.h"
#include "orders/closing/uOrderClosing.h"
#include "orders/options/uOrderReports.h"
#include "platform/db/pgquery.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kTraceReport = QStringLiteral("TfrmRepOrderTrace");
}

TfrmCancelOrder::TfrmCancelOrder(QWidget *owner) : TModalForm(owner)
{
    setObjectName(QStringLiteral("frmCancelOrder"));
    setWindowTitle(QStringLiteral("Cancel Order"));
    setWindowFlag(Qt::Window);
    // The query and the widgets are created only past this point; until then their pointers stay
    // null.
    if (!Opened())
        return;
    FQuery = new TPgQuery(&dmMain->dbMain(), this);
    auto *layout = new QVBoxLayout(this);
    FOrderNo = AddClosingHeader(layout, this, {QStringLiteral("Cancelling the order will do the following:"),
          QStringLiteral("- Convert all linked stock to available status"),
          QStringLiteral("- Convert DU(s) to SU(s) if they became fully available"),
          QStringLiteral("- Route already moved stock back to a selected area"),
          QStringLiteral("- Close the order for further processing"),
          QStringLiteral("- Send the notification of despatch file back to the host system (with zero units despatched)")});
    auto *form = new QFormLayout;
    FRoute = new QCheckBox(QStringLiteral("Route moved stock to area"), this);
    FRoute->setObjectName(QStringLiteral("chkRoute"));
    FRoute->setChecked(true);
    FArea = new TJHComboBox(this);
    FArea->setObjectName(QStringLiteral("cmbArea"));
    form->addRow(FRoute, FArea);
    FReason = new QLineEdit(this);
    FReason->setObjectName(QStringLiteral("edtReason"));
    FReason->setMaxLength(243);
    form->addRow(QStringLiteral("Reason"), FReason);
    layout->addLayout(form);
    const QList<QPushButton *> buttons = AddButtonRow(
        layout, this, {{"btnContinue", QStringLiteral("Continue"), true}, {"btnCancel", QStringLiteral("Cancel")}});
    FContinue = buttons[0];
    // Connected after the box was ticked, which is harmless because the area list starts out
    // enabled as well.
    connect(FRoute, &QCheckBox::toggled, FArea, &QWidget::setEnabled);
    connect(FContinue, &QPushButton::clicked, this, [this] { btnContinueClick(); });
    connect(buttons[1], &QPushButton::clicked, this, [this] { CloseWith(mrCancel); });
    resize(520, 340);
}

void TfrmCancelOrder::FormShow()
{
    TModalForm::FormShow();
    ShowErrorsOf([this] {
        if (!ShowClosingOrder(*FQuery, OrderID, FOrderNo, FContinue))
            return;
        gCore->FillAreas(FArea, -1, false, false);
        // A single area needs no choice. With none or several the selection is cleared, so
        // btnContinueClick insists on a deliberate pick instead of routing to whichever area came
        // first.
        if (FArea->count() != 1)
            FArea->setCurrentIndex(-1);
    });
}

void TfrmCancelOrder::btnContinueClick()
{
    // The method is public and can be called without a click, so the button's state is tested here
    // too.
    if (!FContinue->isEnabled())
        return;
    const bool route = FRoute->isChecked();
    if (route && FArea->currentIndex() < 0) {
        ShowInformation(QStringLiteral("Please select a target area for the new routes first"));
        return;
    }
    TCancelResult result;
    try {
        // An area left selected while routing is unticked must not count, hence 0 in that case. A
        // failure leaves the dialog open with its input intact.
        result = TCOrderCancel(*gCore, *FQuery).Cancel(OrderID, FReason->text(), route ? FArea->ActualInt() : 0);
    } catch (const std::exception &e) {
        ShowException(e);
        return;
    }
    // By now the cancellation has finished, so declining or skipping the report changes nothing
    // about it. The report is opened before CloseWith because this form is passed as its owner.
    ShowInformation(TCOrderCancel::ResultText(result, route));
    // The trace report lives in a later library; without it there is nothing to offer.
    if (result.Units > 0 && OrderReportAvailable(kTraceReport) &&
        Confirm(QStringLiteral("Would you like to print the order trace report now?")))
        OpenOrderReport(kTraceReport, this, FOrderNo->text());
    CloseWith(mrOk);
}
