#include "setup/couriers/ufrmServiceLevels.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/uMainMenu.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uScreenParts.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"
#include "setup/couriers/uServiceLevels.h"

#include <QAction>
#include <QFormLayout>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

TfrmServiceLevels::TfrmServiceLevels(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmServiceLevels"));
    setWindowTitle(QStringLiteral("Service Levels"));
    if (!Opened())
        return;

    const TDataGrid list =
        MakeDataGrid(this, &dmMain->dbMain(), "qryServiceLevels", "grdServiceLevels",
                     {{"SERVICELEVELCODE", "Code", 100}, {"SERVICELEVELDESC", "Description", 260}});
    FQuery = list.Query;
    FSource = list.Source;
    FGrid = list.Grid;
    FWork = new TPgQuery(&dmMain->dbMain(), this);
    FWork->setObjectName(QStringLiteral("qryWork"));

    FPanel = new QWidget(this);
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

    auto *layout = new QVBoxLayout(this);
    AddTitleBanner(layout, this, QStringLiteral("Setup -> Service Levels"));
    layout->addWidget(FGrid, 1);
    layout->addWidget(FPanel);

    FPopup = MakeGridPopup(FGrid, "ppServiceLevels", this);
    AddListEditItems(
        FPopup, this, [this] { AddClick(); }, [this] { EditClick(); }, [this] { DeleteClick(); });
    connect(FPopup, &QMenu::aboutToShow, this, [this] { UpdatePopup(); });
    connect(FGrid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { ShowLevels(); }); });
}

TfrmServiceLevels::~TfrmServiceLevels() = default;

QAction *TfrmServiceLevels::PopupItem(const QString &name) const
{
    return FPopup->findChild<QAction *>(name);
}

void TfrmServiceLevels::FormShow()
{
    TfrmBase::FormShow();
    ShowErrorsOf([this] { ShowLevels(); });
    SetFormLoading(false);
}

void TfrmServiceLevels::ShowLevels()
{
    RefreshQuery(*FQuery, TCServiceLevels::ListSQL(FGrid->SortFields()), 1);
    UpdatePopup();
}

bool TfrmServiceLevels::HasRows() const
{
    return FQuery->Active() && !FQuery->IsEmpty();
}

void TfrmServiceLevels::UpdatePopup()
{
    PopupItem(QStringLiteral("miEdit"))->setEnabled(HasRows());
    PopupItem(QStringLiteral("miDelete"))->setEnabled(HasRows());
}

void TfrmServiceLevels::HidePanel()
{
    FGrid->setEnabled(true);
    FPanel->hide();
}

void TfrmServiceLevels::AddClick()
{
    FEditID = -1;
    FCode->clear();
    FDescription->clear();
    FPanel->show();
    FGrid->setEnabled(false);
    FCode->setFocus();
}

void TfrmServiceLevels::EditClick()
{
    if (!HasRows())
        return;
    FEditID = FQuery->FieldByName("SERVICELEVELID").AsInteger();
    FCode->setText(FQuery->FieldByName("SERVICELEVELCODE").AsString().trimmed());
    FDescription->setText(FQuery->FieldByName("SERVICELEVELDESC").AsString().trimmed());
    FPanel->show();
    FGrid->setEnabled(false);
    FCode->setFocus();
}

void TfrmServiceLevels::SaveClick()
{
    ShowErrorsOf([this] {
        TCServiceLevels(*gCore, *FWork)
            .Save(FEditID, FCode->text(), FDescription->text(),
                  FEditID > 0 ? TLoadedRows::Current(*FQuery) : TLoadedRows());
        FCode->clear();
        FDescription->clear();
        HidePanel();
        ShowLevels();
    });
}

void TfrmServiceLevels::CancelClick()
{
    HidePanel();
}

void TfrmServiceLevels::DeleteClick()
{
    ShowErrorsOf([this] {
        if (!HasRows())
            return;
        const QString description = FQuery->FieldByName("SERVICELEVELDESC").AsString();
        if (!Confirm(QStringLiteral("Are you sure that you want to delete the service level \"") + description
                     + QStringLiteral("\"?")))
            return;
        TCServiceLevels(*gCore, *FWork).Delete(FQuery->FieldByName("SERVICELEVELID").AsInteger());
        ShowLevels();
    });
}
