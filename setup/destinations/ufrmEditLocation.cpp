/*
 * Edits one location with its despatch label templates in a modal dialog. SetAddMode empties the
 * dialog and fills its lists; SetEditMode does the same and then loads a row and its templates
 * over it. Most controls live in two maps, FFields and FBoxes, keyed by object name, and loading
 * and saving reach them by those names. FLoaded and FLoadedTemplates keep what was read and travel
 * with the input to TCLocations::Save. btnOKClick gathers the input, has it validated and closes
 * the dialog only after the save succeeded.
 */
#include "setup/destinations/ufrmEditLocation.h"

#include "core/business/uCore.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uCheckListBox.h"
#include "core/widgets/uJHComboBox.h"
#include "platform/db/pgquery.h"
#include "setup/destinations/uLocations.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmEditLocation::TfrmEditLocation(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmEditLocation"));
    setModal(true);
    FQuery = new TPgQuery(&dmMain->dbMain(), this);
    FQuery->setObjectName(QStringLiteral("qryWork"));

    auto *form = new QFormLayout;
    // Builds a line edit, adds it to the form and files it in FFields under its name. The same
    // name is used in SetEditMode and btnOKClick, where an unknown one would yield a null pointer
    // that is then used. The order of the calls is the order on screen.
    auto addField = [&](const char *name, const QString &caption, int maxLength) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        edit->setMaxLength(maxLength);
        form->addRow(caption, edit);
        FFields.insert(QLatin1String(name), edit);
        return edit;
    };
    // For display only: saving takes the id from FLocationID, never from this text.
    addField("edtLocationID", QStringLiteral("Location ID"), 12)->setEnabled(false);
    FType = new TJHComboBox(this);
    FType->setObjectName(QStringLiteral("cmbType"));
    form->addRow(QStringLiteral("Type"), FType);
    addField("edtNumber", QStringLiteral("Number"), 30);
    addField("edtName1", QStringLiteral("Name 1"), 60);
    addField("edtName2", QStringLiteral("Name 2"), 60);
    addField("edtAddress1", QStringLiteral("Address 1"), 60);
    addField("edtAddress2", QStringLiteral("Address 2"), 60);
    addField("edtAddress3", QStringLiteral("Address 3"), 60);
    addField("edtAddress4", QStringLiteral("Address 4"), 60);
    addField("edtUnpackBinNo", QStringLiteral("Un-pack Bin No"), 30);
    addField("edtEmail", QStringLiteral("Email"), 100);
    addField("edtPostalCode", QStringLiteral("Postal code"), 20);
    addField("edtCountryCode", QStringLiteral("Country code"), 10);
    // The same scheme for check boxes, filed in FBoxes.
    auto addBox = [&](const char *name, const QString &caption) {
        auto *check = new QCheckBox(caption, this);
        check->setObjectName(QLatin1String(name));
        form->addRow(check);
        FBoxes.insert(QLatin1String(name), check);
    };
    addBox("chkVAS", QStringLiteral("VAS"));
    // The memo is not a line edit and so is in neither map; it has to be cleared, loaded and saved
    // by separate lines.
    FVASText = new QPlainTextEdit(this);
    FVASText->setObjectName(QStringLiteral("memVASText"));
    form->addRow(FVASText);
    addBox("chkSubpack", QStringLiteral("Subpack"));
    addBox("chkOverAllocate", QStringLiteral("Allow Over-allocation"));
    addBox("chkWeightAndDims", QStringLiteral("Require Weight and Dims"));
    addBox("chkCrossDock", QStringLiteral("Cross Dock Location"));
    FCheckMethod = new TJHComboBox(this);
    FCheckMethod->setObjectName(QStringLiteral("cmbCheckMethod"));
    form->addRow(QStringLiteral("Check method"), FCheckMethod);
    // Longer hub codes are cut on save; the field shows what will be kept.
    addField("edtHUB", QStringLiteral("HUB"), 10);
    FTemplates = new TCheckListBox(this);
    FTemplates->setObjectName(QStringLiteral("clbTemplates"));
    form->addRow(QStringLiteral("Despatch label templates"), FTemplates);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // OK leads to btnOKClick rather than straight to accept, so a failed check or save can keep
    // the dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { btnOKClick(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TfrmEditLocation::FillLists()
{
    ShowErrorsOf([this] {
        gCore->FillCheckingMethods(FCheckMethod, false);
        gCore->FillLocationTypes(FType, false);
        // The lists are filled again on each mode change, so the old templates are removed first.
        FTemplates->Clear();
        gCore->FillLabelTemplateChecks(FTemplates, QStringLiteral("DESPATCH"));
    });
    // Starts with no template ticked, whatever state the fill left.
    for (int i = 0; i < FTemplates->Count(); ++i)
        FTemplates->SetChecked(i, false);
    // Selects the first entry, or nothing (-1) when the list is empty.
    FType->setCurrentIndex(FType->count() > 0 ? 0 : -1);
    FCheckMethod->setCurrentIndex(FCheckMethod->count() > 0 ? 0 : -1);
}

void TfrmEditLocation::SetAddMode()
{
    FLocationID = 0;
    // Drops the row of an earlier edit, so that a new location is not compared with it on save.
    FLoaded = FLoadedTemplates = TLoadedRows();
    setWindowTitle(QStringLiteral("Add location"));
    // as_const keeps the loop from detaching, and so copying, the shared hash.
    for (QLineEdit *edit : std::as_const(FFields))
        edit->clear();
    for (QCheckBox *check : std::as_const(FBoxes))
        check->setChecked(false);
    FVASText->clear();
    FillLists();
    FFields.value(QStringLiteral("edtNumber"))->setFocus();
}

void TfrmEditLocation::SetEditMode(int locationID)
{
    // Must come first: it clears the old values and fills the lists in which type, check method
    // and templates are looked up below. It also sets the id to 0, so the id is assigned after it.
    SetAddMode();
    FLocationID = locationID;
    setWindowTitle(QStringLiteral("Edit location"));
    ShowErrorsOf([&] {
        FQuery->Close();
        // The left join keeps a location without an unpack bin. The bin is shown by its number,
        // while the location row holds its id.
        FQuery->SetSQL(QStringLiteral("Select l.*, l.xmin::text as ROW_VERSION, b.BinNo as UnpackBinNo From Locations l left join Bins b on b.BinID = "
                                      "l.UnpackBinID Where l.LocationID = :ID"));
        FQuery->ParamByName("ID").SetAsInteger(locationID);
        FQuery->Open();
        if (FQuery->IsEmpty())
            return;
        // Has to be taken before the query is closed below.
        FLoaded = TLoadedRows::Current(*FQuery);
        // Pairs each field with its column. A new text field needs an entry here, a call in the
        // constructor and a line in btnOKClick.
        const struct {
            const char *Field, *Column;
        } texts[] = {{"edtLocationID", "LOCATIONID"},   {"edtNumber", "LOCATIONNO"},     {"edtName1", "LOCATIONNAME1"},
                     {"edtName2", "LOCATIONNAME2"},     {"edtAddress1", "ADDRESS1"},     {"edtAddress2", "ADDRESS2"},
                     {"edtAddress3", "ADDRESS3"},       {"edtAddress4", "ADDRESS4"},     {"edtUnpackBinNo", "UNPACKBINNO"},
                     {"edtEmail", "EMAIL"},             {"edtPostalCode", "POSTALCODE"}, {"edtCountryCode", "COUNTRYCODE"},
                     {"edtHUB", "HUB"}};
        for (const auto &t : texts)
            FFields.value(QLatin1String(t.Field))->setText(FQuery->FieldByName(t.Column).AsString());
        const struct {
            const char *Box, *Column;
        } flags[] = {{"chkVAS", "VAS"},
                     {"chkSubpack", "SUBPACK"},
                     {"chkOverAllocate", "ALLOWOVERALLOCATE"},
                     {"chkWeightAndDims", "REQUIREWEIGHTANDDIMS"},
                     {"chkCrossDock", "ISXDOCK"}};
        // Flags are stored as numbers: 1 ticks the box, any other value clears it.
        for (const auto &f : flags)
            FBoxes.value(QLatin1String(f.Box))->setChecked(FQuery->FieldByName(f.Column).AsInteger() == 1);
        FVASText->setPlainText(FQuery->FieldByName("VASTEXT").AsString());
        // A type that is not in the list gives -1, which leaves the combo without a selection.
        FType->setCurrentIndex(FType->ValueList().indexOf(FQuery->FieldByName("LOCATIONTYPEID").AsString()));
        // The value is trimmed before the lookup, so "2 " from the database still matches the
        // entry "2".
        FCheckMethod->setCurrentIndex(
            FCheckMethod->ValueList().indexOf(FQuery->FieldByName("CHECKMETHODID").AsString().trimmed()));
        // TemplateIDs below runs on this same query, so the location's row must be finished with
        // by now.
        FQuery->Close();
        const QList<int> ids = TCLocations(*gCore, *FQuery).TemplateIDs(locationID, &FLoadedTemplates);
        // Each entry carries its template id as its object. With ids 3 and 8, the entries holding
        // 3 and 8 are ticked and the rest cleared.
        for (int i = 0; i < FTemplates->Count(); ++i)
            FTemplates->SetChecked(i, ids.contains(FTemplates->Object(i).toInt()));
    });
}

void TfrmEditLocation::btnOKClick()
{
    auto text = [this](const char *name) { return FFields.value(QLatin1String(name))->text(); };
    auto ticked = [this](const char *name) { return FBoxes.value(QLatin1String(name))->isChecked(); };
    // Starts with the id and the state as loaded; an id of 0 makes Save add a location.
    TLocationInput input;
    input.LocationID = FLocationID;
    input.Loaded = FLoaded;
    input.LoadedTemplates = FLoadedTemplates;
    input.LocationTypeID = FType->ActualInt();
    input.No = text("edtNumber");
    input.Name1 = text("edtName1");
    input.Name2 = text("edtName2");
    input.Address1 = text("edtAddress1");
    input.Address2 = text("edtAddress2");
    input.Address3 = text("edtAddress3");
    input.Address4 = text("edtAddress4");
    input.UnpackBinNo = text("edtUnpackBinNo");
    input.Email = text("edtEmail");
    input.PostalCode = text("edtPostalCode");
    input.CountryCode = text("edtCountryCode");
    input.HUB = text("edtHUB");
    input.VAS = ticked("chkVAS");
    input.VASText = FVASText->toPlainText();
    input.SubPack = ticked("chkSubpack");
    input.AllowOverAllocate = ticked("chkOverAllocate");
    input.RequireWeightAndDims = ticked("chkWeightAndDims");
    input.CrossDock = ticked("chkCrossDock");
    input.CheckMethodID = FCheckMethod->ActualInt();
    // Save replaces the location's templates with this list, so a template unticked here is
    // removed from the location.
    for (int i = 0; i < FTemplates->Count(); ++i)
        if (FTemplates->Checked(i))
            input.TemplateIDs << FTemplates->Object(i).toInt();
    // Checked before any database work; the message names the first missing field, and the dialog
    // stays open.
    const QString invalid = TCLocations::Validate(input);
    if (!invalid.isEmpty()) {
        ShowInformation(invalid);
        return;
    }
    try {
        // When Save raises, nothing is written and FLocationID keeps its value, so a failed add is
        // still an add at the next OK.
        FLocationID = TCLocations(*gCore, *FQuery).Save(input);
    } catch (const std::exception &e) {
        ShowInformation(QString::fromUtf8(e.what()));
        return;
    }
    // Reached only after a successful save.
    accept();
}
