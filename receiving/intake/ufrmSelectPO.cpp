/*
 * Picks one purchase order from a grid and hands its POID back to the caller. Showing the form,
 * the Show button and Return in the number field all lead to btnShowClick, which refills the query
 * behind the grid. The Select button and a double-click lead to btnSelectClick, which takes the
 * query's current row, stores it in SelectedPOID and closes with mrOk. Cancel closes without
 * touching SelectedPOID, so it is still 0 if nothing was chosen.
 */
#include "receiving/intake/ufrmSelectPO.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/grid/uGridRoutines.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uScreenParts.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"
#include "receiving/intake/uEditPO.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmSelectPO::TfrmSelectPO(QWidget *owner) : TModalForm(owner)
{
    setObjectName(QStringLiteral("frmSelectPO"));
    setWindowTitle(QStringLiteral("Select Purchase Order"));
    setWindowFlag(Qt::Window);
    // On false the form stays without content: FPO, FQuery, FSource and FGrid keep their null
    // defaults.
    if (!Opened())
        return;
    FPO = new QLineEdit(this);
    FPO->setObjectName(QStringLiteral("edtPO"));
    auto *show = new QPushButton(QStringLiteral("Show"), this);
    show->setObjectName(QStringLiteral("btnShow"));
    const TDataGrid pos = MakeDataGrid(this, &dmMain->dbMain(), "qryPOs", "grdPOs",
                                       {{QStringLiteral("POID"), QStringLiteral("POID"), 60},
                                        {QStringLiteral("PONO"), QStringLiteral("PO"), 120},
                                        {QStringLiteral("POSOURCE"), QStringLiteral("Source"), 80},
                                        {QStringLiteral("PODESC"), QStringLiteral("Description"), 160},
                                        {QStringLiteral("REF1"), QStringLiteral("Reference 1"), 100},
                                        {QStringLiteral("REF2"), QStringLiteral("Reference 2"), 100}});
    FQuery = pos.Query;
    FSource = pos.Source;
    FGrid = pos.Grid;
    // Hidden from the user only; btnSelectClick reads POID from the query, so the SQL must keep
    // returning it.
    GridColumnSetVisible(FGrid, QStringLiteral("POID"), false);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("PO"), this));
    top->addWidget(FPO, 1);
    top->addWidget(show);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(FGrid, 1);
    const QList<QPushButton *> buttons = AddButtonRow(
        layout, this, {{"btnSelect", QStringLiteral("Select"), true}, {"btnCancel", QStringLiteral("Cancel")}});
    // The indexes follow the order of the list given to AddButtonRow; reordering that list means
    // changing them too.
    QPushButton *select = buttons[0];
    QPushButton *cancel = buttons[1];

    connect(show, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnShowClick(); }); });
    connect(FPO, &QLineEdit::returnPressed, this, [this] { ShowErrorsOf([this] { btnShowClick(); }); });
    connect(select, &QPushButton::clicked, this, [this] { btnSelectClick(); });
    connect(FGrid, &QAbstractItemView::doubleClicked, this, [this] { btnSelectClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { close(); });
}

void TfrmSelectPO::FormShow()
{
    TModalForm::FormShow();
    // The first list comes up without a click, filtered by whatever FPO holds at that moment.
    ShowErrorsOf([this] { btnShowClick(); });
    SetFormLoading(false);
}

void TfrmSelectPO::btnShowClick()
{
    TSqlParams params;
    // The SQL and params belong together: the call builds both from the typed number and the
    // user's client list.
    const QString sql = TCEditPO::SelectPOSQL(FPO->text(), gCore->ClientIDList(), params);
    RunSQL(*FQuery, sql, params);
}

void TfrmSelectPO::btnSelectClick()
{
    // Without a list, or with an empty one, there is no current row, so the form just stays open.
    if (!FQuery->Active() || FQuery->IsEmpty())
        return;
    SelectedPOID = FQuery->FieldByName("POID").AsInteger();
    CloseWith(mrOk);
}
