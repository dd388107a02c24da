/*
 * Lists the product dimension options in a grid and edits one at a time in a panel that adding and
 * editing share. ShowOptions fills the grid, AddClick or EditClick prepares the boxes, and
 * SaveClick hands their text to TCProductDimOptions and loads the list again. FOptionID carries
 * the row's ID from opening the panel to saving it. The form does not check the typed text itself;
 * it passes the strings on and shows the exception if Save throws.
 */
#include "setup/measures/ufrmProductDimensions.h"

#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "platform/grid/dbgrid.h"
#include "setup/measures/uProductDimOptions.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TfrmProductDimensions::TfrmProductDimensions(QWidget *owner) : TfrmListEdit(owner)
{
    setObjectName(QStringLiteral("frmProductDimensions"));
    setWindowTitle(QStringLiteral("Product dimensions"));
    // Stopping here leaves the five edit boxes and FCube null.
    if (!Opened())
        return;

    MakeList("qryOptions", "grdOptions",
             {{"OPTIONID", "ID", 50},
              {"OPTIONDESC", "Description", 180},
              {"LENGTHMM", "Length", 70},
              {"WIDTHMM", "Width", 70},
              {"HEIGHTMM", "Height", 70},
              {"CUBE", "Cube", 80},
              {"WEIGHTKG", "Weight", 70}});

    MakePanel();
    // A maxLength of 0 keeps QLineEdit's own default limit.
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
    LayOutPanel(fields);

    AddListAndPanel(new QVBoxLayout(this));

    // Edit and Delete stay on: each checks for a row itself.
    MakePopup("ppOptions", nullptr);
    AddEditItems();
    // The sort order is part of the SQL text, through SortFields(), so a title click has to run
    // the query again.
    connect(FGrid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { ShowOptions(); }); });
    // textChanged also fires for setText and clear, so the cube label follows AddClick and
    // EditClick as well as typing. Weight is left out because CubeLabel does not use it.
    for (QLineEdit *measure : {FLength, FWidth, FHeight})
        connect(measure, &QLineEdit::textChanged, this, [this] { UpdateCube(); });
}

TfrmProductDimensions::~TfrmProductDimensions() = default;

void TfrmProductDimensions::FormShow()
{
    HidePanel();
    TfrmListEdit::FormShow();
}

void TfrmProductDimensions::ShowOptions()
{
    RefreshQuery(*FQuery, TCProductDimOptions::ListSQL(FGrid->SortFields()), 1);
}

void TfrmProductDimensions::UpdateCube()
{
    FCube->setText(TCProductDimOptions::CubeLabel(FLength->text(), FWidth->text(), FHeight->text()));
}

void TfrmProductDimensions::AddClick()
{
    // Zero stands for an option that has no row yet.
    FOptionID = 0;
    for (QLineEdit *e : {FDescription, FWeight, FLength, FWidth, FHeight})
        e->clear();
    ShowPanel(false, FDescription);
}

void TfrmProductDimensions::EditClick()
{
    if (!HasRows())
        return;
    // Kept now because SaveClick takes the ID from here, not from the list's current row.
    FOptionID = FQuery->FieldByName("OPTIONID").AsInteger();
    FDescription->setText(FQuery->FieldByName("OPTIONDESC").AsString());
    FWeight->setText(FQuery->FieldByName("WEIGHTKG").AsString());
    FLength->setText(FQuery->FieldByName("LENGTHMM").AsString());
    FWidth->setText(FQuery->FieldByName("WIDTHMM").AsString());
    FHeight->setText(FQuery->FieldByName("HEIGHTMM").AsString());
    ShowPanel(true, FDescription);
}

void TfrmProductDimensions::SaveClick()
{
    try {
        TCProductDimOptions(*FWork).Save(Editing() ? FOptionID : 0, FDescription->text(), FWeight->text(),
                                         FLength->text(), FWidth->text(), FHeight->text(), EditedRow());
    } catch (const std::exception &e) {
        // Returning here skips the clearing and hiding below, so the typed text is still there to
        // correct.
        ShowError(ExceptionText(e));
        return;
    }
    for (QLineEdit *e : {FDescription, FWeight, FLength, FWidth, FHeight})
        e->clear();
    HidePanel();
    ShowErrorsOf([this] { ShowOptions(); });
}

void TfrmProductDimensions::DeleteClick()
{
    // Both lambdas read the list's current row when they are called, so the question and the
    // delete mean the same option only while that row stays current.
    DeleteCurrent(
        [this] {
            return QStringLiteral("Are you sure that you want to delete dimension \"") +
                   FQuery->FieldByName("OPTIONDESC").AsString() + QStringLiteral("\"?");
        },
        [this] { TCProductDimOptions(*FWork).Delete(FQuery->FieldByName("OPTIONID").AsInteger()); });
}
