#include "setup/codes/ufrmCustomStatuses.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/shell/uMainMenu.h"
#include "core/widgets/uScreenParts.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"
#include "setup/codes/uCustomStatuses.h"

#include <QAction>
#include <QFormLayout>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TfrmCustomStatuses::TfrmCustomStatuses(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmCustomStatuses"));
    setWindowTitle(QStringLiteral("Custom Statuses"));
    if (!Opened())
        return;

    const TDataGrid list = MakeDataGrid(this, &dmMain->dbMain(), "qryStatuses", "grdStatuses",
                                        {{"STATUSDESC", "Description", 200},
                                         {"SORTINDEX", "Sort Index", 70},
                                         {"CREATEDATE", "Created", 130},
                                         {"CREATEDBY", "Created by", 130},
                                         {"MODIFYDATE", "Modified", 130},
                                         {"MODIFIEDBY", "Modified by", 130}});
    FQuery = list.Query;
    FSource = list.Source;
    FGrid = list.Grid;
    FWork = new TPgQuery(&dmMain->dbMain(), this);
    FWork->setObjectName(QStringLiteral("qryWork"));

    FPanel = new QWidget(this);
    FPanel->setObjectName(QStringLiteral("pnlEdit"));
    FDescription = new QLineEdit(FPanel);
    FDescription->setObjectName(QStringLiteral("edtStatus"));
    FDescription->setMaxLength(30);
    FSortOrder = new QSpinBox(FPanel);
    FSortOrder->setObjectName(QStringLiteral("seSortOrder"));
    FSortOrder->setRange(1, 9999);
    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("Status"), FDescription);
    fields->addRow(QStringLiteral("Sort Order"), FSortOrder);
    LayOutEditPanel(FPanel, fields, this, [this] { SaveClick(); }, [this] { CancelClick(); });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FGrid, 1);
    layout->addWidget(FPanel);

    FPopup = MakeGridPopup(FGrid, "ppStatuses", this);
    AddListEditItems(
        FPopup, this, [this] { AddClick(); }, [this] { EditClick(); }, [this] { DeleteClick(); });
    connect(FPopup, &QMenu::aboutToShow, this, [this] { ppStatusesPopup(); });
}

TfrmCustomStatuses::~TfrmCustomStatuses() = default;

QAction *TfrmCustomStatuses::PopupItem(const QString &name) const
{
    return FPopup->findChild<QAction *>(name);
}

void TfrmCustomStatuses::FormShow()
{
    TfrmBase::FormShow();
    ShowErrorsOf([this] { ShowStatuses(); });
    SetFormLoading(false);
}

void TfrmCustomStatuses::ShowStatuses()
{
    RefreshQuery(*FQuery, TCCustomStatuses::ListSQL(), 1);
    ppStatusesPopup();
}

bool TfrmCustomStatuses::HasRows() const
{
    return FQuery->Active() && !FQuery->IsEmpty();
}

void TfrmCustomStatuses::ppStatusesPopup()
{
    PopupItem(QStringLiteral("miEdit"))->setEnabled(HasRows());
    PopupItem(QStringLiteral("miDelete"))->setEnabled(HasRows());
}

void TfrmCustomStatuses::ShowPanel()
{
    FPanel->show();
    FGrid->setEnabled(false);
    FDescription->setFocus();
}

void TfrmCustomStatuses::HidePanel()
{
    FGrid->setEnabled(true);
    FPanel->hide();
}

void TfrmCustomStatuses::AddClick()
{
    ShowErrorsOf([this] {
        FMode = QStringLiteral("ADD");
        FEditID = -1;
        FSortOrder->setValue(TCCustomStatuses(*gCore, *FWork).NextStatusID());
        FDescription->clear();
        ShowPanel();
    });
}

void TfrmCustomStatuses::EditClick()
{
    if (!HasRows())
        return;
    FMode = QStringLiteral("EDIT");
    FEditID = FQuery->FieldByName("STATUSID").AsInteger();
    FDescription->setText(FQuery->FieldByName("STATUSDESC").AsString());
    FSortOrder->setValue(FQuery->FieldByName("SORTINDEX").AsInteger());
    ShowPanel();
}

void TfrmCustomStatuses::SaveClick()
{
    ShowErrorsOf([this] {
        TCCustomStatuses(*gCore, *FWork)
            .Save(FMode == QLatin1String("EDIT") ? FEditID : -1, FDescription->text(), FSortOrder->value(),
                  FMode == QLatin1String("EDIT") ? TLoadedRows::Current(*FQuery) : TLoadedRows());
        FDescription->clear();
        FSortOrder->setValue(1);
        HidePanel();
        ShowStatuses();
    });
}

void TfrmCustomStatuses::CancelClick()
{
    HidePanel();
}

void TfrmCustomStatuses::DeleteClick()
{
    ShowErrorsOf([this] {
        if (!HasRows())
            return;
        const QString description = FQuery->FieldByName("STATUSDESC").AsString();
        if (!Confirm(QStringLiteral("Are you sure that you want to delete custom status \"%1\"?").arg(description)))
            return;
        TCCustomStatuses(*gCore, *FWork).Delete(FQuery->FieldByName("STATUSID").AsInteger());
        ShowStatuses();
    });
}
