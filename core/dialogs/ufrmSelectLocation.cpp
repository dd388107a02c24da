/*
 * Builds a modal dialog that searches the Locations table and hands back copies of the picked
 * rows. SelectLocation and SelectLocations both run Prepare, which sets the mode and calls Search,
 * then exec; OkClick fills FChosen, and they read it once the dialog is accepted. Search turns the
 * filter edits and radio buttons into one SQL statement on FQuery, the query behind the grid.
 * Moving through the grid calls RowChanged, which looks up the row's parent through the second
 * query, FWork. A caller that shows the dialog itself must call Prepare first and read Chosen()
 * afterwards.
 */
#include "core/dialogs/ufrmSelectLocation.h"

#include "core/business/uCore.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uScreenParts.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TfrmSelectLocation::TfrmSelectLocation(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmSelectLocation"));
    setWindowTitle(QStringLiteral("Location Selection"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);

    auto *form = new QFormLayout;
    // Creates one captioned edit and returns it; the object name is set so that the edit can be
    // found by name.
    auto field = [&](const char *name, const QString &caption) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        form->addRow(caption, edit);
        return edit;
    };
    FNumber = field("edtNumber", QStringLiteral("Number"));
    FName1 = field("edtName1", QStringLiteral("Name1"));
    FName2 = field("edtName2", QStringLiteral("Name2"));
    FPostalCode = field("edtPostalCode", QStringLiteral("Postal code"));
    FUnpackBin = field("edtUnpackBin", QStringLiteral("Unpack bin"));
    auto *top = new QHBoxLayout;
    top->addLayout(form, 1);
    auto *radios = new QVBoxLayout;
    FShowAll = new QRadioButton(QStringLiteral("Show all"), this);
    FShowAll->setObjectName(QStringLiteral("rbShowAll"));
    FParentsOnly = new QRadioButton(QStringLiteral("Show parent locations only"), this);
    FParentsOnly->setObjectName(QStringLiteral("rbParentsOnly"));
    FChildrenOnly = new QRadioButton(QStringLiteral("Show child locations only"), this);
    FChildrenOnly->setObjectName(QStringLiteral("rbChildrenOnly"));
    FShowAll->setChecked(true);
    radios->addWidget(FShowAll);
    radios->addWidget(FParentsOnly);
    radios->addWidget(FChildrenOnly);
    auto *show = new QPushButton(QStringLiteral("Show"), this);
    show->setObjectName(QStringLiteral("btnShow"));
    radios->addWidget(show);
    radios->addStretch(1);
    top->addLayout(radios);
    layout->addLayout(top);

    // These are just the columns on show. The query selects whole rows, so Read can also fetch
    // fields that have no column here.
    const TDataGrid list = MakeDataGrid(this, &dmMain->dbMain(), "dtLocations", "grdLocations",
                                        {{"LOCATIONNO", "Number", 90},
                                         {"LOCATIONNAME1", "Name 1", 150},
                                         {"LOCATIONNAME2", "Name 2", 150},
                                         {"ADDRESS1", "Address 1", 120},
                                         {"ADDRESS2", "Address 2", 120},
                                         {"ADDRESS3", "Address 3", 120},
                                         {"ADDRESS4", "Address 4", 120},
                                         {"POSTALCODE", "Postal Code", 80},
                                         {"COUNTRYCODE", "Country Code", 80}});
    FQuery = list.Query;
    FGrid = list.Grid;
    layout->addWidget(FGrid, 1);
    // A query of its own for the parent look-up: running that SQL on FQuery would replace the rows
    // in the grid.
    FWork = new TPgQuery(&dmMain->dbMain(), this);

    auto *parent = new QGroupBox(QStringLiteral("Parent location"), this);
    parent->setObjectName(QStringLiteral("pnlParent"));
    auto *parentLayout = new QHBoxLayout(parent);
    FParentNo = new QLabel(QStringLiteral("..."), parent);
    FParentNo->setObjectName(QStringLiteral("lblParentNo"));
    FParentName1 = new QLabel(QStringLiteral("..."), parent);
    FParentName1->setObjectName(QStringLiteral("lblParentName1"));
    FParentName2 = new QLabel(QStringLiteral("..."), parent);
    FParentName2->setObjectName(QStringLiteral("lblParentName2"));
    parentLayout->addWidget(FParentNo);
    parentLayout->addWidget(FParentName1);
    parentLayout->addWidget(FParentName2);
    layout->addWidget(parent);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    FOK = buttons->button(QDialogButtonBox::Ok);
    FOK->setObjectName(QStringLiteral("btnOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    layout->addWidget(buttons);
    // Handlers started by the user go through ShowErrorsOf, while direct calls to Search, OkClick
    // or Prepare let an error travel to the caller.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { ShowErrorsOf([this] { OkClick(); }); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(show, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { Search(); }); });
    // A title click runs the whole search again, because the sort is done by the Order by clause
    // that Search builds from the grid's sort fields.
    connect(FGrid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { Search(); }); });
    // A double click counts as OK, so it obeys the same enabled state that Search gives the
    // button.
    connect(FGrid, &QAbstractItemView::doubleClicked, this, [this] {
        if (FOK->isEnabled())
            ShowErrorsOf([this] { OkClick(); });
    });
    FQuery->AfterScroll = [this](TPgQuery &) { ShowErrorsOf([this] { RowChanged(); }); };
}

// The parent ID, the selection mode and the radio button must be in place before Search runs,
// since the SQL depends on them. For example, (false, 42) checks "Show child locations only" and
// lists the children of 42, while (false, 0) disables that choice and falls back to "Show all".
void TfrmSelectLocation::Prepare(bool multiSelect, int parentLocationID)
{
    FParentLocationID = parentLocationID;
    FGrid->SetMultiSelect(multiSelect);
    // Single select offers the children of a given parent, and only then.
    FChildrenOnly->setEnabled(multiSelect || parentLocationID > 0);
    // The radio buttons share one parent widget and so exclude each other: checking one unchecks
    // the others. Multi select without a parent keeps whatever was checked before.
    if (parentLocationID > 0)
        FChildrenOnly->setChecked(true);
    else if (!multiSelect)
        FShowAll->setChecked(true);
    // Emptied before the dialog is shown, so that a cancelled run does not leave the picks of an
    // earlier one in Chosen().
    FChosen.clear();
    Search();
}

// Works in two passes: the conditions are collected first, then the parameters are set once the
// SQL is in place. Filters are exact matches joined with "and". With Number "100", "Show parent
// locations only" and nothing else, the statement is "Select * From Locations Where LocationNo =
// :NO and ParentLocationID is null Order by LocationNo".
void TfrmSelectLocation::Search()
{
    QStringList where;
    int unpackBinID = 0;
    const QString bin = FUnpackBin->text().trimmed();
    // The bin text is turned into an ID before the query is touched. If no bin matches, the method
    // returns here and the grid keeps its previous rows.
    if (!bin.isEmpty()) {
        unpackBinID = gCore->GetBinIDByText(bin);
        if (unpackBinID <= 0) {
            ShowInformation(QStringLiteral("Bin not found."));
            return;
        }
        where << QStringLiteral("UnpackBinID = :UNPACKBINID");
    }
    // Both passes loop over this one table with the same "not empty after trimming" test, so each
    // text condition gets its parameter and no value is set for a parameter that the SQL lacks. A
    // new text filter needs just a new row here.
    const struct {
        QLineEdit *Edit;
        const char *Column;
        const char *Param;
    } texts[] = {{FNumber, "LocationNo", "NO"},
                 {FPostalCode, "PostalCode", "POSTALCODE"},
                 {FName1, "LocationName1", "NAME1"},
                 {FName2, "LocationName2", "NAME2"}};
    for (const auto &t : texts)
        if (!t.Edit->text().trimmed().isEmpty())
            where << QLatin1String(t.Column) + QStringLiteral(" = :") + QLatin1String(t.Param);
    if (SuppliersOnly)
        where << QStringLiteral("LocationTypeID = 1");
    // "Show all" adds no condition. "Show child locations only" means the children of the given
    // parent when there is one, and otherwise any location that has a parent.
    if (FParentsOnly->isChecked())
        where << QStringLiteral("ParentLocationID is null");
    else if (FChildrenOnly->isChecked())
        where << (FParentLocationID > 0 ? QStringLiteral("ParentLocationID = :PARENTID")
                                        : QStringLiteral("ParentLocationID is not null"));
    // The sort list comes from the grid's own title clicks, never from typed text.
    const QString order = FGrid->SortFields().isEmpty() ? QStringLiteral("LocationNo") : FGrid->SortFields();
    FQuery->Close();
    FQuery->SetSQL(QStringLiteral("Select * From Locations")
                   + (where.isEmpty() ? QString() : QStringLiteral(" Where ") + where.join(QStringLiteral(" and ")))
                   + QStringLiteral(" Order by ") + order);
    if (unpackBinID > 0)
        FQuery->ParamByName("UNPACKBINID").SetAsInteger(unpackBinID);
    for (const auto &t : texts)
        if (!t.Edit->text().trimmed().isEmpty())
            FQuery->ParamByName(t.Param).SetAsString(t.Edit->text().trimmed());
    // Must repeat the test that put :PARENTID into the SQL above; the "is not null" form has no
    // parameter to set.
    if (FChildrenOnly->isChecked() && FParentLocationID > 0)
        FQuery->ParamByName("PARENTID").SetAsInteger(FParentLocationID);
    FQuery->Open();
    // With no rows there is nothing to pick. The double click and OkClick both rely on this state.
    FOK->setEnabled(!FQuery->IsEmpty());
    // Called directly as well as on scrolling, so that the parent labels go back to "..." when the
    // new result is empty.
    RowChanged();
}

// Shows the parent of the current row. The labels stay at "..." when the query is closed or empty,
// when the row has no parent, or when the parent's record is not found.
void TfrmSelectLocation::RowChanged()
{
    QString no = QStringLiteral("..."), name1 = no, name2 = no;
    const int parentID =
        FQuery->Active() && !FQuery->IsEmpty() ? FQuery->FieldByName("PARENTLOCATIONID").AsInteger() : 0;
    if (parentID > 0) {
        FWork->Close();
        FWork->SetSQL(QStringLiteral("Select LocationNo, LocationName1, LocationName2 From Locations Where LocationID = :ID"));
        FWork->ParamByName("ID").SetAsInteger(parentID);
        FWork->Open();
        if (!FWork->IsEmpty()) {
            no = FWork->FieldByName("LOCATIONNO").AsString();
            name1 = FWork->FieldByName("LOCATIONNAME1").AsString();
            name2 = FWork->FieldByName("LOCATIONNAME2").AsString();
        }
        FWork->Close();
    }
    FParentNo->setText(no);
    FParentName1->setText(name1);
    FParentName2->setText(name2);
}

// Copies the query's current row into a plain struct, so the result stays valid after the query
// moves or closes. VAS and SubPack are true for the value 1 and nothing else.
TCSelectedLocation TfrmSelectLocation::Read(TPgQuery &q) const
{
    TCSelectedLocation l;
    l.LocationID = q.FieldByName("LOCATIONID").AsInteger();
    l.LocationNo = q.FieldByName("LOCATIONNO").AsString();
    l.LocationName1 = q.FieldByName("LOCATIONNAME1").AsString();
    l.LocationName2 = q.FieldByName("LOCATIONNAME2").AsString();
    l.Address1 = q.FieldByName("ADDRESS1").AsString();
    l.Address2 = q.FieldByName("ADDRESS2").AsString();
    l.Address3 = q.FieldByName("ADDRESS3").AsString();
    l.Address4 = q.FieldByName("ADDRESS4").AsString();
    l.PostalCode = q.FieldByName("POSTALCODE").AsString();
    l.CountryCode = q.FieldByName("COUNTRYCODE").AsString();
    l.VAS = q.FieldByName("VAS").AsInteger() == 1;
    l.SubPack = q.FieldByName("SUBPACK").AsInteger() == 1;
    l.VASText = q.FieldByName("VASTEXT").AsString();
    l.HUB = q.FieldByName("HUB").AsString();
    l.Telephone = q.FieldByName("TELEPHONE").AsString();
    l.Ref1 = q.FieldByName("REF1").AsString();
    l.Fax = q.FieldByName("FAX").AsString();
    l.ParentLocationID = q.FieldByName("PARENTLOCATIONID").AsInteger();
    return l;
}

// Gathers the picks and closes the dialog. The checks are repeated here because the method is
// public and can be called without the button; when they fail the dialog simply stays open.
void TfrmSelectLocation::OkClick()
{
    if (!FOK->isEnabled() || !FQuery->Active() || FQuery->IsEmpty())
        return;
    FChosen.clear();
    QList<int> rows = FGrid->SelectedRecNos();
    // Without a marked row, the row the query stands on is the choice.
    if (rows.isEmpty())
        rows << FQuery->RecNo();
    for (int recNo : rows)
        FGrid->VisitRecord(recNo, [this](TPgQuery &q) { FChosen.append(Read(q)); });
    // Comes last: if reading a row throws, the dialog is not accepted and stays open.
    accept();
}

// On false the caller's location is left untouched; on true all of it is replaced except
// ParentLocationID.
bool TfrmSelectLocation::SelectLocation(TCSelectedLocation &location)
{
    Prepare(false, location.ParentLocationID);
    if (exec() != QDialog::Accepted || FChosen.isEmpty())
        return false;
    const int parentID = location.ParentLocationID;
    location = FChosen.last();
    // Read has put the row's own parent into the copy. Restoring the input lets the caller pass
    // the same struct again and be offered the same parent's children.
    location.ParentLocationID = parentID; // an input, not a result
    return true;
}

// New entries are added behind whatever the list already holds, each one a separate copy owned by
// its shared pointer. Here ParentLocationID is the one read from the row.
bool TfrmSelectLocation::SelectLocations(QList<std::shared_ptr<TCSelectedLocation>> &locations)
{
    Prepare(true, 0);
    if (exec() != QDialog::Accepted)
        return false;
    for (const TCSelectedLocation &l : std::as_const(FChosen))
        locations.append(std::make_shared<TCSelectedLocation>(l));
    return true;
}
