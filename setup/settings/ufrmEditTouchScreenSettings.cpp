/*
 * Builds a modal form from a static table of groups and fields, then moves text between its line
 * edits and a TTouchScreenSettings record. The constructor turns each table row into an edit
 * stored in FEdits under its TTouchField, so loading, clearing and saving are plain loops over the
 * enum. SetEditMode reads a record and keeps the FLoaded value that came with it, and btnOKClick
 * hands that value back when saving. Look-up buttons open pickers that write only into the edits,
 * so nothing reaches the database before OK.
 */
#include "setup/settings/ufrmEditTouchScreenSettings.h"

#include "core/business/uCore.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/dialogs/ufrmSelectBin.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uEditHooks.h"
#include "platform/db/pgquery.h"
#include "setup/layout/ufrmSelectArea.h"
#include "setup/settings/ufrmSelectBinsTouchUX.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The kind decides a row's extras: fkBin and fkArea get upper-case input and a look-up button,
// fkList gets a button only on the left field of a pair, and fkText gets neither.
enum TFieldKind { fkText, fkBin, fkArea, fkList };

struct TTouchFieldSpec {
    TTouchField Field;
    const char *Name;
    const char *Caption;
    TFieldKind Kind;
    // Zero sets no limit, which leaves the line edit at its own default length.
    int MaxLength;
};

// The groups and their fields, in the dialog's order.
struct TGroupSpec {
    const char *Name;
    const char *Caption;
    std::initializer_list<TTouchFieldSpec> Fields;
};

// Every TTouchField below tfCount needs a row here, because the loops that clear, load and save
// dereference each FEdits slot and a field without a row would leave a null pointer. The row order
// only sets the layout. The list pairs rely on the enum instead, where the right field must
// directly follow the left one.
const TGroupSpec Groups[] = {
    {"gbGeneral", "General",
     {{tfWorkstationName, "edtWorkstationName", "Workstation name", fkText, 30},
      {tfPrinterCode, "edtPrinterCode", "Printer code", fkText, 20}}},
    {"gbReceiving", "Receiving",
     {{tfReceivingBin, "edtReceivingBin", "Receiving bin", fkBin, 0},
      {tfDefaultReceivingBin, "edtDefaultReceivingBin", "Default receiving bin", fkBin, 0},
      {tfDefaultReceivedBin, "edtDefaultReceivedBin", "Default received bin", fkBin, 0},
      {tfDefaultReceivedPalletBin, "edtDefaultReceivedPalletBin", "Default received pallet bin", fkBin, 0},
      {tfDefaultDestinationWasteBin, "edtDefaultDestinationWasteBin", "Default destination waste bin", fkBin, 0}}},
    {"gbOutbound", "Outbound / Packing",
     {{tfOrderAgeLimit, "edtPackingOrderAgeLimit", "Packing order age limit", fkText, 0},
      {tfPackingArea, "edtPackingArea", "Packing area", fkArea, 0},
      {tfPackingBin, "edtPackingBin", "Packing bin", fkBin, 0},
      {tfPackedBin, "edtPackedBin", "Packed bin", fkBin, 0}}},
    {"gbDUCount", "DU Count",
     {{tfCheckedBin, "edtCheckedBin", "Checked bin", fkBin, 0},
      {tfErrorBin, "edtErrorBin", "Error bin", fkBin, 0}}},
    {"gbRouting", "Routing",
     {{tfSplittingBin, "edtSplittingBin", "Splitting bin", fkBin, 0},
      {tfCompleteSortingBins, "edtCompleteOrderSortingBins", "Completed order sorting bins", fkList, 2048},
      {tfCompletePackingBins, "edtCompleteOrderPackingBins", "Completed order packing bins", fkList, 2048},
      {tfPartialSortingBins, "edtPartialOrderSortingBins", "Partial order sorting bins", fkList, 2048},
      {tfPartialPackingBins, "edtPartialOrderPackingBins", "Partial order packing bins", fkList, 2048},
      {tfAvailableSortingBins, "edtAvailableSortingBins", "Available sorting bins", fkList, 2048},
      {tfAvailablePutawayBins, "edtAvailablePutawayBins", "Available putaway bins", fkList, 2048}}},
};

} // namespace

TfrmEditTouchScreenSettings::TfrmEditTouchScreenSettings(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmEditTouchScreenSettings"));
    setWindowTitle(QStringLiteral("Touch Screen Settings"));
    setModal(true);
    // One query serves both the reading and the saving of settings. The dialog is its parent and
    // so destroys it.
    FQuery = new TPgQuery(&dmMain->dbMain(), this);
    FQuery->setObjectName(QStringLiteral("qryWork"));

    auto *layout = new QVBoxLayout(this);
    for (const TGroupSpec &group : Groups) {
        auto *box = new QGroupBox(QLatin1String(group.Caption), this);
        box->setObjectName(QLatin1String(group.Name));
        auto *grid = new QGridLayout(box);
        int row = 0;
        for (const TTouchFieldSpec &entry : group.Fields) {
            auto *edit = new QLineEdit(box);
            edit->setObjectName(QLatin1String(entry.Name));
            if (entry.MaxLength > 0)
                edit->setMaxLength(entry.MaxLength);
            FEdits[entry.Field] = edit;
            grid->addWidget(new QLabel(QLatin1String(entry.Caption), box), row, 0);
            grid->addWidget(edit, row, 1);
            if (entry.Kind == fkBin || entry.Kind == fkArea)
                MakeUpperCaseEdit(edit);
            // The button sits beside the left list of a pair and fills both edits at once. The
            // right list gets none, so its FButtons slot stays null and LookupButton returns null
            // for it.
            const bool pairStart = entry.Kind == fkList
                                   && (entry.Field == tfCompleteSortingBins || entry.Field == tfPartialSortingBins
                                       || entry.Field == tfAvailableSortingBins);
            if (entry.Kind == fkBin || entry.Kind == fkArea || pairStart) {
                auto *button = new QPushButton(QStringLiteral("..."), box);
                // The three-letter prefix is swapped, so edtPackingBin gives btnPackingBin. Names
                // in the table must therefore start with a prefix of exactly three letters.
                QString name = QLatin1String(entry.Name);
                button->setObjectName(name.replace(0, 3, QStringLiteral("btn")));
                button->setFixedWidth(30);
                FButtons[entry.Field] = button;
                grid->addWidget(button, row, 2);
                // A local copy lets the click handlers capture the field by value, as they run
                // long after this loop has ended.
                const TTouchField field = entry.Field;
                if (entry.Kind == fkBin)
                    connect(button, &QPushButton::clicked, this, [this, field] { BinLookupClick(field); });
                else if (entry.Kind == fkArea)
                    connect(button, &QPushButton::clicked, this, [this] { AreaLookupClick(); });
                else
                    connect(button, &QPushButton::clicked, this, [this, field] { ListLookupClick(field); });
            }
            // The unit label can use column 2 because a text field has no look-up button there.
            if (entry.Field == tfOrderAgeLimit)
                grid->addWidget(new QLabel(QStringLiteral("mins"), box), row, 2);
            ++row;
        }
        layout->addWidget(box);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { btnOKClick(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // This must come after the loop above, since clearing dereferences every edit.
    SetAddMode();
}

void TfrmEditTouchScreenSettings::ClearFields()
{
    for (QLineEdit *edit : FEdits)
        edit->clear();
    // The loaded state goes with the texts, so that a later save can't send the state of an
    // earlier workstation along with new values.
    FLoaded = TLoadedRows();
}

void TfrmEditTouchScreenSettings::SetAddMode()
{
    // Zero stands for a workstation that has no ID yet. btnOKClick passes it on to Save unchanged.
    FWorkstationID = 0;
    ClearFields();
}

void TfrmEditTouchScreenSettings::SetEditMode(int workstationID, const QString &workstationName)
{
    // Clearing comes first, so a read that fails or finds no row leaves empty fields and not those
    // of the workstation shown before.
    ClearFields();
    FWorkstationID = workstationID;
    ShowErrorsOf([&] {
        TTouchScreenSettings settings;
        if (!TCTouchScreenSettings(*gCore, *FQuery).Read(workstationID, settings)) {
            ShowWarning(QStringLiteral("Settings for workstation '") + workstationName + QStringLiteral("' not found."));
            return;
        }
        // The edits change only once Read has succeeded, and FLoaded is taken from the same read
        // so that the two belong together.
        for (int f = 0; f < tfCount; ++f)
            FEdits[f]->setText(settings.Values[f]);
        FLoaded = settings.Loaded;
    });
}

// Sends the raw texts to Save and leaves the checking to it. A reported problem or an exception
// keeps the dialog open with the typed values intact; only a clean result reaches accept.
void TfrmEditTouchScreenSettings::btnOKClick()
{
    TTouchScreenSettings settings;
    settings.WorkstationID = FWorkstationID;
    settings.Loaded = FLoaded;
    for (int f = 0; f < tfCount; ++f)
        settings.Values[f] = FEdits[f]->text();
    // Override cursors stack in Qt, so each path out of the save must restore exactly once. Both
    // do so before showing a message, or the message box would appear under the wait cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TTouchSaveProblem problem;
    try {
        problem = TCTouchScreenSettings(*gCore, *FQuery).Save(settings);
    } catch (const std::exception &e) {
        QApplication::restoreOverrideCursor();
        ShowException(e);
        return;
    }
    QApplication::restoreOverrideCursor();
    if (problem.Stopped()) {
        // The focus moves before the message opens, so the user is back in the offending field
        // when it closes. A missing value is shown as a warning, any other problem as an error.
        FEdits[problem.Field]->setFocus();
        if (problem.Missing)
            ShowWarning(problem.Message);
        else
            ShowError(problem.Message);
        return;
    }
    // Taken back from the record before closing, so the caller can read the ID from
    // WorkstationID() after exec returns.
    FWorkstationID = settings.WorkstationID;
    accept();
}

// Shared by all bin fields, with the field bound when the button was connected. Cancelling the
// picker leaves the present text alone.
void TfrmEditTouchScreenSettings::BinLookupClick(TTouchField field)
{
    TfrmSelectBin picker(this);
    if (picker.exec() == QDialog::Accepted)
        FEdits[field]->setText(picker.SelectedBinText);
}

void TfrmEditTouchScreenSettings::AreaLookupClick()
{
    TfrmSelectArea picker(this);
    // The edit receives the result of AreaNoOf, not the text as the picker shows it.
    if (picker.exec() == QDialog::Accepted)
        FEdits[tfPackingArea]->setText(TfrmSelectArea::AreaNoOf(picker.SelectedAreaText));
}

// Expects the left field of a pair. Any field other than the first two cases gets the captions of
// the available bins.
void TfrmEditTouchScreenSettings::PreparePairPicker(TTouchField first, TfrmSelectBinsTouchUX &picker) const
{
    if (first == tfCompleteSortingBins)
        picker.SetCaptions(QStringLiteral("Completed Sorting Bins"), QStringLiteral("Completed Packing Bins"));
    else if (first == tfPartialSortingBins)
        picker.SetCaptions(QStringLiteral("Partial Sorting Bins"), QStringLiteral("Partial Packing Bins"));
    else
        picker.SetCaptions(QStringLiteral("Available Sorting Bins"), QStringLiteral("Available Putaway Bins"));
    // Trimming makes a field of blanks count as empty. SetLists needs both texts, so a blank left
    // list beside "B1" opens the picker with two empty sides.
    picker.SetLists(FEdits[first]->text().trimmed(), FEdits[first + 1]->text().trimmed());
}

void TfrmEditTouchScreenSettings::ListLookupClick(TTouchField first)
{
    TfrmSelectBinsTouchUX picker(this);
    PreparePairPicker(first, picker);
    if (picker.exec() != QDialog::Accepted)
        return;
    // Both edits are replaced together, because entry n of one list belongs to entry n of the
    // other. The picker accepts only sides of equal length, which keeps the pair matched.
    FEdits[first]->setText(picker.LeftList());
    FEdits[first + 1]->setText(picker.RightList());
}
