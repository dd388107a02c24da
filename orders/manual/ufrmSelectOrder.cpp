/*
 * Lets the user pick one order from a filtered grid and hands its id and number back to the
 * caller. The constructor builds the grid, the filter row and the buttons, and FormShow runs the
 * first search. Each search goes through btnShowClick, which joins the typed order text, the
 * optional custom criteria and the user's client ids into one statement. A selection fills
 * SelectedOrderID and SelectedOrderNo before the form closes with mrOk, so callers should read
 * them only after that result.
 */
#include "orders/manual/ufrmSelectOrder.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/grid/ufrmSelectionCriteria.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uScreenParts.h"
#include "orders/manual/uManualAllocation.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmSelectOrder::TfrmSelectOrder(QWidget *owner) : TModalForm(owner)
{
    setObjectName(QStringLiteral("frmSelectOrder"));
    setWindowTitle(QStringLiteral("Select Order"));
    setWindowFlag(Qt::Window);
    // When Opened() is false nothing below is built, so the query, grid and edit pointers stay
    // null.
    if (!Opened())
        return;
    const TDataGrid list = MakeDataGrid(this, &dmMain->dbMain(), "qryOrders", "grdOrders",
                                        {{"ORDERNO", "Order", 110},
                                         {"PRIORITY", "Priority", 60},
                                         {"DUEDATE", "Due Date", 110},
                                         {"ORDERTYPEDESC", "Order Type", 120}});
    FQuery = list.Query;
    FGrid = list.Grid;
    FFilter = new QLineEdit(this);
    FFilter->setObjectName(QStringLiteral("edtOrder"));
    FCustom = new QLineEdit(this);
    FCustom->setObjectName(QStringLiteral("edtCustom"));
    // Read-only because the text is derived from the criteria dialog; anything typed here would
    // not reach the search.
    FCustom->setReadOnly(true);
    auto *show = new QPushButton(QStringLiteral("Show"), this);
    show->setObjectName(QStringLiteral("btnShow"));
    auto *custom = new QPushButton(QStringLiteral("..."), this);
    custom->setObjectName(QStringLiteral("btnCustom"));
    auto *filterRow = new QHBoxLayout;
    filterRow->addWidget(new QLabel(QStringLiteral("Order"), this));
    filterRow->addWidget(FFilter, 1);
    filterRow->addWidget(new QLabel(QStringLiteral("Custom"), this));
    filterRow->addWidget(FCustom, 1);
    filterRow->addWidget(custom);
    filterRow->addWidget(show);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filterRow);
    layout->addWidget(FGrid, 1);
    // The connections below go by position: buttons[0] is Select and buttons[1] is Cancel, so a
    // change of order here must be made there too.
    const QList<QPushButton *> buttons = AddButtonRow(
        layout, this, {{"btnSelect", QStringLiteral("Select"), true}, {"btnCancel", QStringLiteral("Cancel")}});
    connect(show, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnShowClick(); }); });
    connect(FFilter, &QLineEdit::returnPressed, this, [this] { ShowErrorsOf([this] { btnShowClick(); }); });
    connect(custom, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnCustomClick(); }); });
    connect(buttons[0], &QPushButton::clicked, this, [this] { btnSelectClick(); });
    connect(buttons[1], &QPushButton::clicked, this, [this] { CloseWith(mrCancel); });
    connect(FGrid, &QAbstractItemView::doubleClicked, this, [this] { btnSelectClick(); });
    resize(520, 420);
}

TfrmSelectionCriteria *TfrmSelectOrder::Criteria()
{
    // Built on first use and then kept, so the criteria entered earlier are still there when the
    // dialog is opened again. The field names carry the alias o, which the picker SQL has to
    // define.
    if (!FCriteria) {
        FCriteria = new TfrmSelectionCriteria(this);
        FCriteria->AddCriteriaField(QStringLiteral("o.ORDERNO"), QStringLiteral("Order number"), QString(), ckText);
        FCriteria->AddCriteriaField(QStringLiteral("o.PRIORITY"), QStringLiteral("Priority"), QString(), ckInteger);
        FCriteria->AddCriteriaField(QStringLiteral("o.CLIENTID"), QStringLiteral("Client"), QString(), ckLookup);
    }
    return FCriteria;
}

void TfrmSelectOrder::FormShow()
{
    TModalForm::FormShow();
    ShowErrorsOf([this] { btnShowClick(); });
}

void TfrmSelectOrder::btnShowClick()
{
    TSqlParams params;
    // Reads the member instead of calling Criteria(), so a plain search does not build the dialog;
    // without it the row list is empty.
    const QList<TCriterionRow> rows = FCriteria ? FCriteria->Criteria().Rows() : QList<TCriterionRow>();
    const QString sql = TCManualAllocation::OrderPickerSQL(FFilter->text(), rows, gCore->User().FClientIDs, params);
    RunSQL(*FQuery, sql, params);
}

void TfrmSelectOrder::btnCustomClick()
{
    Criteria()->ShowModal();
    // FCriteria can be used directly here because the Criteria() call above has created it.
    FCustom->setText(FCriteria->Criteria().ReadableText());
    btnShowClick();
}

void TfrmSelectOrder::btnSelectClick()
{
    // Select and a double click both end up here. Without a current row the form simply stays
    // open.
    if (!FQuery->Active() || FQuery->IsEmpty())
        return;
    SelectedOrderID = FQuery->FieldByName("ORDERID").AsInteger();
    SelectedOrderNo = FQuery->FieldByName("ORDERNO").AsString();
    CloseWith(mrOk);
}
