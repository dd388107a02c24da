#include "setup/codes/ufrmProductTypes.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/shell/uMainMenu.h"
#include "core/widgets/uScreenParts.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"
#include "setup/codes/uProductTypes.h"

#include <QAction>
#include <QFormLayout>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

TfrmProductTypes::TfrmProductTypes(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmProductTypes"));
    setWindowTitle(QStringLiteral("Product Types"));
    if (!Opened())
        return;

    const TDataGrid list = MakeDataGrid(this, &dmMain->dbMain(), "qryTypes", "grdTypes",
                                        {{"TYPENO", "Type number", 100}, {"TYPEDESC", "Description", 220}});
    FQuery = list.Query;
    FSource = list.Source;
    FGrid = list.Grid;
    FWork = new TPgQuery(&dmMain->dbMain(), this);
    FWork->setObjectName(QStringLiteral("qryWork"));

    FPanel = new QWidget(this);
    FPanel->setObjectName(QStringLiteral("pnlEdit"));
    FCode = new QLineEdit(FPanel);
    FCode->setObjectName(QStringLiteral("edtType"));
    FCode->setMaxLength(10);
    FDescription = new QLineEdit(FPanel);
    FDescription->setObjectName(QStringLiteral("edtDescription"));
    FDescription->setMaxLength(30);
    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("Type"), FCode);
    fields->addRow(QStringLiteral("Description"), FDescription);
    LayOutEditPanel(FPanel, fields, this, [this] { SaveClick(); }, [this] { CancelClick(); });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FGrid, 1);
    layout->addWidget(FPanel);

    FPopup = MakeGridPopup(FGrid, "ppTypes", this);
    AddListEditItems(
        FPopup, this, [this] { AddClick(); }, [this] { EditClick(); }, [this] { DeleteClick(); });
    connect(FPopup, &QMenu::aboutToShow, this, [this] { ppTypesPopup(); });
}

TfrmProductTypes::~TfrmProductTypes() = default;

QAction *TfrmProductTypes::PopupItem(const QString &name) const
{
    return FPopup->findChild<QAction *>(name);
}

void TfrmProductTypes::FormShow()
{
    TfrmBase::FormShow();
    ShowErrorsOf([this] { ShowTypes(); });
    SetFormLoading(false);
}

void TfrmProductTypes::ShowTypes()
{
    RefreshQuery(*FQuery, TCProductTypes::ListSQL(), 1);
    ppTypesPopup();
}

bool TfrmProductTypes::HasRows() const
{
    return FQuery->Active() && !FQuery->IsEmpty();
}

void TfrmProductTypes::ppTypesPopup()
{
    PopupItem(QStringLiteral("miEdit"))->setEnabled(HasRows());
    PopupItem(QStringLiteral("miDelete"))->setEnabled(HasRows());
}

void TfrmProductTypes::ShowPanel(QWidget *focus)
{
    FPanel->show();
    FGrid->setEnabled(false);
    focus->setFocus();
}

void TfrmProductTypes::HidePanel()
{
    FGrid->setEnabled(true);
    FPanel->hide();
}

void TfrmProductTypes::AddClick()
{
    FMode = QStringLiteral("ADD");
    FOldCode.clear();
    FCode->clear();
    FDescription->clear();
    ShowPanel(FCode);
}

void TfrmProductTypes::EditClick()
{
    if (!HasRows())
        return;
    FMode = QStringLiteral("EDIT");
    FOldCode = FQuery->FieldByName("TYPENO").AsString();
    FCode->setText(FOldCode);
    FDescription->setText(FQuery->FieldByName("TYPEDESC").AsString());
    ShowPanel(FDescription);
}

void TfrmProductTypes::SaveClick()
{
    ShowErrorsOf([this] {
        const bool editing = FMode == QLatin1String("EDIT");
        TCProductTypes(*gCore, *FWork)
            .Save(editing ? FOldCode : QString(), FCode->text(), FDescription->text(),
                  editing ? TLoadedRows::Current(*FQuery) : TLoadedRows());
        FCode->clear();
        FDescription->clear();
        HidePanel();
        ShowTypes();
    });
}

void TfrmProductTypes::CancelClick()
{
    HidePanel();
}

void TfrmProductTypes::DeleteClick()
{
    ShowErrorsOf([this] {
        if (!HasRows())
            return;
        const QString code = FQuery->FieldByName("TYPENO").AsString();
        if (!Confirm(QStringLiteral("Are you sure that you want to delete type \"%1\"?").arg(code)))
            return;
        TCProductTypes(*gCore, *FWork).Delete(code);
        ShowTypes();
    });
}
