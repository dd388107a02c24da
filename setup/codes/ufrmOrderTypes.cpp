#include "setup/codes/ufrmOrderTypes.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/uMainMenu.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uScreenParts.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"
#include "setup/codes/uOrderTypes.h"

#include <QAction>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

TfrmOrderTypes::TfrmOrderTypes(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmOrderTypes"));
    setWindowTitle(QStringLiteral("Order types"));
    if (!Opened())
        return;

    auto *content = new QWidget(this);
    const TDataGrid list = MakeDataGrid(content, &dmMain->dbMain(), "qryOrderTypes", "grdOrderTypes",
                                        {{"ORDERTYPENO", "Code", 100}, {"ORDERTYPEDESC", "Description", 220}});
    FQuery = list.Query;
    FGrid = list.Grid;
    FWork = new TPgQuery(&dmMain->dbMain(), this);
    FWork->setObjectName(QStringLiteral("qryWork"));

    FPanel = new QWidget(content);
    FPanel->setObjectName(QStringLiteral("pnlEdit"));
    FCode = new QLineEdit(FPanel);
    FCode->setObjectName(QStringLiteral("edtCode"));
    FCode->setMaxLength(10);
    FDescription = new QLineEdit(FPanel);
    FDescription->setObjectName(QStringLiteral("edtDescription"));
    FDescription->setMaxLength(30);
    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("Code"), FCode);
    fields->addRow(QStringLiteral("Description"), FDescription);
    LayOutEditPanel(FPanel, fields, this, [this] { SaveClick(); }, [this] { CancelClick(); });
    FPanel->layout()->setContentsMargins(0, 0, 0, 0);

    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->addWidget(FGrid, 1);
    contentLayout->addWidget(FPanel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(MakeGroupBox(this, "grpOrderTypes", QStringLiteral("Setup -> Order types"), content));

    FPopup = MakeGridPopup(FGrid, "ppOrderTypes", this);
    AddListEditItems(
        FPopup, this, [this] { AddClick(); }, [this] { EditClick(); }, [this] { DeleteClick(); });
    connect(FPopup, &QMenu::aboutToShow, this, [this] { ppOrderTypesPopup(); });
}

TfrmOrderTypes::~TfrmOrderTypes() = default;

QAction *TfrmOrderTypes::PopupItem(const QString &name) const
{
    return FPopup->findChild<QAction *>(name);
}

void TfrmOrderTypes::FormShow()
{
    TfrmBase::FormShow();
    ShowErrorsOf([this] { ShowOrderTypes(); });
    SetFormLoading(false);
}

void TfrmOrderTypes::ShowOrderTypes()
{
    RefreshQuery(*FQuery, TCOrderTypes::ListSQL(), 1);
    ppOrderTypesPopup();
}

bool TfrmOrderTypes::HasRows() const
{
    return FQuery->Active() && !FQuery->IsEmpty();
}

void TfrmOrderTypes::ppOrderTypesPopup()
{
    PopupItem(QStringLiteral("miEdit"))->setEnabled(HasRows());
    PopupItem(QStringLiteral("miDelete"))->setEnabled(HasRows());
}

void TfrmOrderTypes::ShowPanel()
{
    FPanel->show();
    FGrid->setEnabled(false);
    FCode->setFocus();
}

void TfrmOrderTypes::HidePanel()
{
    FGrid->setEnabled(true);
    FPanel->hide();
}

void TfrmOrderTypes::AddClick()
{
    FMode = QStringLiteral("ADD");
    FOrderTypeID = 0;
    FCode->clear();
    FDescription->clear();
    ShowPanel();
}

void TfrmOrderTypes::EditClick()
{
    if (!HasRows())
        return;
    FMode = QStringLiteral("EDIT");
    FOrderTypeID = FQuery->FieldByName("ORDERTYPEID").AsInteger();
    FCode->setText(FQuery->FieldByName("ORDERTYPENO").AsString().trimmed());
    FDescription->setText(FQuery->FieldByName("ORDERTYPEDESC").AsString().trimmed());
    ShowPanel();
}

void TfrmOrderTypes::SaveClick()
{
    ShowErrorsOf([this] {
        const int id = TCOrderTypes(*gCore, *FWork)
                           .Save(FMode == QLatin1String("EDIT") ? FOrderTypeID : 0, FCode->text(), FDescription->text(),
                                 FMode == QLatin1String("EDIT") ? TLoadedRows::Current(*FQuery) : TLoadedRows());
        FCode->clear();
        FDescription->clear();
        HidePanel();
        ShowOrderTypes();
        FQuery->Locate(QStringLiteral("ORDERTYPEID"), id);
    });
}

void TfrmOrderTypes::CancelClick()
{
    HidePanel();
}

void TfrmOrderTypes::DeleteClick()
{
    ShowErrorsOf([this] {
        if (!HasRows())
            return;
        const QString desc = FQuery->FieldByName("ORDERTYPEDESC").AsString();
        if (!Confirm(QStringLiteral("Are you sure that you want to delete order type \"%1\"?").arg(desc)))
            return;
        TCOrderTypes(*gCore, *FWork).Delete(FQuery->FieldByName("ORDERTYPEID").AsInteger());
        ShowOrderTypes();
    });
}
