#include "setup/measures/ufrmProductDimensions.h"

#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/shell/uMainMenu.h"
#include "core/widgets/uScreenParts.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "platform/grid/dbgrid.h"
#include "setup/measures/uProductDimOptions.h"

#include <QAction>
#include <QFormLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

TfrmProductDimensions::TfrmProductDimensions(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmProductDimensions"));
    setWindowTitle(QStringLiteral("Product dimensions"));
    if (!Opened())
        return;

    const TDataGrid list = MakeDataGrid(this, &dmMain->dbMain(), "qryOptions", "grdOptions",
                                        {{"OPTIONID", "ID", 50},
                                         {"OPTIONDESC", "Description", 180},
                                         {"LENGTHMM", "Length", 70},
                                         {"WIDTHMM", "Width", 70},
                                         {"HEIGHTMM", "Height", 70},
                                         {"CUBE", "Cube", 80},
                                         {"WEIGHTKG", "Weight", 70}});
    FQuery = list.Query;
    FGrid = list.Grid;
    FWork = new TPgQuery(&dmMain->dbMain(), this);
    FWork->setObjectName(QStringLiteral("qryWork"));

    FPanel = new QWidget(this);
    FPanel->setObjectName(QStringLiteral("pnlEdit"));
    auto edit = [this](const char *name, int maxLength) {
        auto *e = new QLineEdit(FPanel);
        e->setObjectName(QLatin1String(name));
        if (maxLength > 0)
            e->setMaxLength(maxLength);
        return e;
    };
    FDescription = edit("edtDescription", 30);
    FWeight = edit("edtWeight", 30);
    FLength = edit("edtLength", 0);
    FWidth = edit("edtWidth", 0);
    FHeight = edit("edtHeight", 0);
    FCube = new QLabel(QStringLiteral("Cube: ---"), FPanel);
    FCube->setObjectName(QStringLiteral("lblCube"));
    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("Description"), FDescription);
    fields->addRow(QStringLiteral("Weight (KG)"), FWeight);
    fields->addRow(QStringLiteral("Length (mm)"), FLength);
    fields->addRow(QStringLiteral("Width (mm)"), FWidth);
    fields->addRow(QStringLiteral("Height (mm)"), FHeight);
    fields->addRow(QString(), FCube);
    LayOutEditPanel(FPanel, fields, this, [this] { SaveClick(); }, [this] { CancelClick(); });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FGrid, 1);
    layout->addWidget(FPanel);

    FPopup = MakeGridPopup(FGrid, "ppOptions", this);
    AddListEditItems(
        FPopup, this, [this] { AddClick(); }, [this] { EditClick(); }, [this] { DeleteClick(); });
    connect(FGrid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { ShowOptions(); }); });
    for (QLineEdit *measure : {FLength, FWidth, FHeight})
        connect(measure, &QLineEdit::textChanged, this, [this] { UpdateCube(); });
}

TfrmProductDimensions::~TfrmProductDimensions() = default;

QAction *TfrmProductDimensions::PopupItem(const QString &name) const
{
    return FPopup->findChild<QAction *>(name);
}

void TfrmProductDimensions::FormShow()
{
    TfrmBase::FormShow();
    HidePanel();
    ShowErrorsOf([this] { ShowOptions(); });
    SetFormLoading(false);
}

void TfrmProductDimensions::ShowOptions()
{
    RefreshQuery(*FQuery, TCProductDimOptions::ListSQL(FGrid->SortFields()), 1);
}

bool TfrmProductDimensions::HasRows() const
{
    return FQuery->Active() && !FQuery->IsEmpty();
}

void TfrmProductDimensions::UpdateCube()
{
    FCube->setText(TCProductDimOptions::CubeLabel(FLength->text(), FWidth->text(), FHeight->text()));
}

void TfrmProductDimensions::ShowPanel()
{
    FPanel->show();
    FGrid->setEnabled(false);
    FDescription->setFocus();
}

void TfrmProductDimensions::HidePanel()
{
    FGrid->setEnabled(true);
    FPanel->hide();
}

void TfrmProductDimensions::AddClick()
{
    FMode = QStringLiteral("ADD");
    FOptionID = 0;
    for (QLineEdit *e : {FDescription, FWeight, FLength, FWidth, FHeight})
        e->clear();
    ShowPanel();
}

void TfrmProductDimensions::EditClick()
{
    if (!HasRows())
        return;
    FMode = QStringLiteral("EDIT");
    FOptionID = FQuery->FieldByName("OPTIONID").AsInteger();
    FDescription->setText(FQuery->FieldByName("OPTIONDESC").AsString());
    FWeight->setText(FQuery->FieldByName("WEIGHTKG").AsString());
    FLength->setText(FQuery->FieldByName("LENGTHMM").AsString());
    FWidth->setText(FQuery->FieldByName("WIDTHMM").AsString());
    FHeight->setText(FQuery->FieldByName("HEIGHTMM").AsString());
    ShowPanel();
}

void TfrmProductDimensions::SaveClick()
{
    try {
        TCProductDimOptions(*FWork).Save(FMode == QLatin1String("EDIT") ? FOptionID : 0, FDescription->text(),
                                         FWeight->text(), FLength->text(), FWidth->text(), FHeight->text(),
                                         FMode == QLatin1String("EDIT") ? TLoadedRows::Current(*FQuery)
                                                                        : TLoadedRows());
    } catch (const std::exception &e) {
        ShowError(ExceptionText(e));
        return;
    }
    for (QLineEdit *e : {FDescription, FWeight, FLength, FWidth, FHeight})
        e->clear();
    HidePanel();
    ShowErrorsOf([this] { ShowOptions(); });
}

void TfrmProductDimensions::CancelClick()
{
    HidePanel();
}

void TfrmProductDimensions::DeleteClick()
{
    ShowErrorsOf([this] {
        if (!HasRows())
            return;
        const QString description = FQuery->FieldByName("OPTIONDESC").AsString();
        if (!Confirm(QStringLiteral("Are you sure that you want to delete dimension \"") + description +
                     QStringLiteral("\"?")))
            return;
        TCProductDimOptions(*FWork).Delete(FQuery->FieldByName("OPTIONID").AsInteger());
        ShowOptions();
    });
}
