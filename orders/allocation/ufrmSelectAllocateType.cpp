/*
 * Builds a modal picker over a grid of allocation types. Showing the form runs ShowTypes, which
 * loads the list and enables Continue only if there is a row. Continue or a double-click runs
 * btnContinueClick, which reads the current row together with the rollback settings into the
 * global AllocateType and closes with mrOk. Cancel closes with mrCancel and leaves AllocateType
 * alone.
 */
#include "orders/allocation/ufrmSelectAllocateType.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uScreenParts.h"
#include "orders/allocation/uAllocateType.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "platform/grid/dbgrid.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>

namespace {

// Kept apart from the blanks and the percent sign because its pixel width decides where the
// threshold box is placed.
const QString kRollbackPrefix = QStringLiteral("Rollback orders where fill percentage is less than ");

} // namespace

TfrmSelectAllocateType::TfrmSelectAllocateType(QWidget *owner) : TModalForm(owner)
{
    setObjectName(QStringLiteral("frmSelectAllocateType"));
    setWindowTitle(QStringLiteral("Select an allocation type"));
    setWindowFlag(Qt::Window);
    // When Opened() is false the construction ends here, and the query and widget members stay
    // null.
    if (!Opened())
        return;
    const TDataGrid list = MakeDataGrid(this, &dmMain->dbMain(), "qryAllocateTypes", "grdAllocateTypes",
                                        {{"ALLOCATETYPEDESC", "Allocation type", 180},
                                         {"USEAUTOALLOC", "AUTO AL", 55, true},
                                         {"ALLOWOVERALLOCATE", "OVER AL", 55, true},
                                         {"ISUNPACK", "UNPACK", 55, true},
                                         {"USESCALING", "SCALE", 55, true},
                                         {"PACKFULLHUS", "PACK HU", 55, true},
                                         {"USEMIXEDHUS", "MIX HU", 55, true},
                                         {"FULLHUSOURCEAREANOLIST", "Full HU Source", 100},
                                         {"SOURCEHUTYPENOLIST", "HU types", 90},
                                         {"SOURCEAREANOLIST", "Source", 100},
                                         {"TARGETAREANOLIST", "Target", 100},
                                         {"EXPEDITEAREA", "Expedite area", 140}});
    FQuery = list.Query;
    FGrid = list.Grid;
    // A second query for reading the chosen type, so that FQuery can keep its rows and its
    // position behind the grid.
    FWork = new TPgQuery(&dmMain->dbMain(), this);

    FRollback = new QCheckBox(kRollbackPrefix + QStringLiteral("                   %"), this);
    FRollback->setObjectName(QStringLiteral("chkRollbackShortOrders"));
    // The threshold sits in the blank part of the box's caption.
    FThreshold = new QSpinBox(FRollback);
    FThreshold->setObjectName(QStringLiteral("edtRollbackThreshold"));
    FThreshold->setRange(0, 100);
    FThreshold->setValue(100);
    FThreshold->setEnabled(false);
    QStyleOptionButton option;
    option.initFrom(FRollback);
    // The style tells where the caption starts, right of the tick mark. With a start of 20 pixels
    // and a prefix 300 pixels wide, the threshold box goes to x = 320.
    const int textStart = FRollback->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, FRollback).left();
    FThreshold->move(textStart + FRollback->fontMetrics().horizontalAdvance(kRollbackPrefix), 0);
    // Measures the same run of blanks as in the caption; change both together or the box will
    // cover the percent sign or leave a gap.
    FThreshold->resize(FRollback->fontMetrics().horizontalAdvance(QStringLiteral("                   ")),
                       FThreshold->sizeHint().height());
    // The threshold box is a child of the check box and would be clipped if the check box were
    // lower than it.
    FRollback->setMinimumHeight(FThreshold->sizeHint().height());

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(MakeGroupBox(this, "grpAllocateTypes", QStringLiteral("Allocation types"), FGrid), 1);
    layout->addWidget(FRollback);
    const QList<QPushButton *> buttons = AddButtonRow(
        layout, this, {{"btnContinue", QStringLiteral("Continue"), true}, {"btnCancel", QStringLiteral("Cancel")}});
    FContinue = buttons[0];
    FCancel = buttons[1];
    FContinue->setEnabled(false);
    resize(900, 360);

    // The toggled signal also fires on setChecked, so the call in the rights check below already
    // runs this handler and enables the threshold.
    connect(FRollback, &QCheckBox::toggled, this, [this] { chkRollbackShortOrdersClick(); });
    connect(FContinue, &QPushButton::clicked, this, [this] { btnContinueClick(); });
    connect(FCancel, &QPushButton::clicked, this, [this] { CloseWith(mrCancel); });
    connect(FGrid, &QAbstractItemView::doubleClicked, this, [this] {
        if (FContinue->isEnabled())
            btnContinueClick();
    });

    // Without the right every order filled below 100 % is rolled back.
    if (!gCore->HasAction(QStringLiteral("AllocateShortOrders"))) {
        FRollback->setChecked(true);
        FThreshold->setValue(100);
        FRollback->setEnabled(false);
        // Must come after setChecked(true), whose handler has just enabled the threshold.
        FThreshold->setEnabled(false);
    }
}

void TfrmSelectAllocateType::FormShow()
{
    TModalForm::FormShow();
    ShowErrorsOf([this] { ShowTypes(); });
}

void TfrmSelectAllocateType::ShowTypes()
{
    // Switched off before the query runs, so Continue stays off if the query throws.
    FContinue->setEnabled(false);
    RunSQL(*FQuery, TCAllocateTypes::ListSQL(AutomaticOnly));
    // An ID of 0 means there is no listed type to return to. Otherwise the last choice is looked
    // up, and the first row is taken if it is no longer in the list.
    if (AllocateType.AllocateTypeID != 0 &&
        !FQuery->Locate(QStringLiteral("ALLOCATETYPEID"), AllocateType.AllocateTypeID))
        FQuery->First();
    for (const char *field : {"USEAUTOALLOC", "ISUNPACK", "ALLOWOVERALLOCATE", "USESCALING"})
        if (TDBGridColumn *column = FGrid->FindColumn(QLatin1String(field)))
            column->SetVisible(true);
    FContinue->setEnabled(FQuery->Active() && !FQuery->IsEmpty());
}

void TfrmSelectAllocateType::chkRollbackShortOrdersClick()
{
    // Both tests are needed: without the right, the box is ticked but disabled, and the threshold
    // must stay locked.
    FThreshold->setEnabled(FRollback->isEnabled() && FRollback->isChecked());
}

void TfrmSelectAllocateType::btnContinueClick()
{
    // Tested again here because the method is public and can be called without the button.
    if (!FContinue->isEnabled() || !FQuery->Active() || FQuery->IsEmpty())
        return;
    try {
        // Read into a local first, so an exception cannot leave AllocateType half filled. The
        // threshold is passed even when the box is clear.
        const TAllocateType chosen = TCAllocateTypes(*gCore, *FWork)
                                         .Read(AllocateTypeRowOf(*FQuery), FRollback->isChecked(), FThreshold->value());
        AllocateType = chosen;
    } catch (const std::exception &e) {
        ShowException(e);
        return;
    }
    CloseWith(mrOk);
}
