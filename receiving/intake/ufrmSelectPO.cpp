#include "receiving/intake/ufrmSelectPO.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/shell/udmMain.h"
#include "platform/db/pgquery.h"
#include "platform/db/dbdatasource.h"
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
    if (!Opened())
        return;
    FQuery = new TPgQuery(&dmMain->dbMain(), this);
    FQuery->setObjectName(QStringLiteral("qryPOs"));
    FSource = new TDataSource(this);
    FSource->SetDataSet(FQuery);
    FPO = new QLineEdit(this);
    FPO->setObjectName(QStringLiteral("edtPO"));
    auto *show = new QPushButton(QStringLiteral("Show"), this);
    show->setObjectName(QStringLiteral("btnShow"));
    FGrid = new TDBGrid(this);
    FGrid->setObjectName(QStringLiteral("grdPOs"));
    FGrid->SetRowSelect(true);
    FGrid->SetAlternateRows(true);
    FGrid->AddColumn(QStringLiteral("POID"), QStringLiteral("POID"), 60).SetVisible(false);
    FGrid->AddColumn(QStringLiteral("PONO"), QStringLiteral("PO"), 120);
    FGrid->AddColumn(QStringLiteral("POSOURCE"), QStringLiteral("Source"), 80);
    FGrid->AddColumn(QStringLiteral("PODESC"), QStringLiteral("Description"), 160);
    FGrid->AddColumn(QStringLiteral("REF1"), QStringLiteral("Reference 1"), 100);
    FGrid->AddColumn(QStringLiteral("REF2"), QStringLiteral("Reference 2"), 100);
    FGrid->SetDataSource(FSource);
    auto *select = new QPushButton(QStringLiteral("Select"), this);
    select->setObjectName(QStringLiteral("btnSelect"));
    select->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("PO"), this));
    top->addWidget(FPO, 1);
    top->addWidget(show);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(select);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(FGrid, 1);
    layout->addLayout(buttons);

    connect(show, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnShowClick(); }); });
    connect(FPO, &QLineEdit::returnPressed, this, [this] { ShowErrorsOf([this] { btnShowClick(); }); });
    connect(select, &QPushButton::clicked, this, [this] { btnSelectClick(); });
    connect(FGrid, &QAbstractItemView::doubleClicked, this, [this] { btnSelectClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { close(); });
}

void TfrmSelectPO::FormShow()
{
    TModalForm::FormShow();
    ShowErrorsOf([this] { btnShowClick(); });
    SetFormLoading(false);
}

void TfrmSelectPO::btnShowClick()
{
    TSqlParams params;
    const QString sql = TCEditPO::SelectPOSQL(FPO->text(), gCore->ClientIDList(), params);
    RunSQL(*FQuery, sql, params);
}

void TfrmSelectPO::btnSelectClick()
{
    if (!FQuery->Active() || FQuery->IsEmpty())
        return;
    SelectedPOID = FQuery->FieldByName("POID").AsInteger();
    CloseWith(mrOk);
}
