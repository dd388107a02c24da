/*
 * Keeps the list of workstations with their despatch-note printer and polling interval, edited in
 * a panel below the grid. StartAdd or EditClick fills the panel, sets FMode and disables the grid;
 * SaveClick then uses FMode to choose between Add and Update, and HidePanel gives the grid back.
 * The grid stays disabled meanwhile because saving an edit still reads the current row of FQuery.
 * The rows are read on the first show, after a click on a title and after each save or delete.
 */
#include "setup/settings/ufrmWorkstationSettings.h"

#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/uMainMenu.h"
#include "core/shell/udmMain.h"
#include "core/util/uComputerName.h"
#include "core/widgets/uScreenParts.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"
#include "platform/report/printernames.h"
#include "setup/settings/uWorkstationSettings.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

TfrmWorkstationSettings::TfrmWorkstationSettings(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmWorkstationSettings"));
    setWindowTitle(QStringLiteral("Workstation Settings"));
    setModal(true);
    resize(640, 480);

    const TDataGrid list = MakeDataGrid(this, &dmMain->dbMain(), "qryWorkstations", "grdWorkstations",
                                        {{"PCNAME", "PC Name", 180},
                                         {"DESPNOTE_PRINTER", "Despatch Note Printer", 220},
                                         {"POLLINGTIMER", "Despatch Note Interval (s)", 160}});
    FQuery = list.Query;
    FGrid = list.Grid;
    // Saves and deletes run on this query, so the rows shown from FQuery stay loaded until
    // ShowWorkstations reads them again.
    FWork = new TPgQuery(&dmMain->dbMain(), this);
    FWork->setObjectName(QStringLiteral("qryWork"));

    FPanel = new QWidget(this);
    FPanel->setObjectName(QStringLiteral("pnlEdit"));
    FPCName = new QLineEdit(FPanel);
    FPCName->setObjectName(QStringLiteral("edtPCName"));
    FPCName->setMaxLength(255);
    FCurrent = new QPushButton(QStringLiteral("Current"), FPanel);
    FCurrent->setObjectName(QStringLiteral("btnCurrent"));
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(FPCName, 1);
    nameRow->addWidget(FCurrent);

    auto *polling = new QGroupBox(QStringLiteral(" Despatch Note Polling"), FPanel);
    polling->setObjectName(QStringLiteral("grpPolling"));
    // Editable: the printer may be one of another computer.
    FPrinter = new QComboBox(polling);
    FPrinter->setObjectName(QStringLiteral("cmbPrinterName"));
    FPrinter->setEditable(true);
    // Without this, pressing Enter on a typed printer name would add it to the drop-down list,
    // which is meant to hold the installed printers.
    FPrinter->setInsertPolicy(QComboBox::NoInsert);
    FInterval = new QSpinBox(polling);
    FInterval->setObjectName(QStringLiteral("sePollInterval"));
    // The spin box forces values into this range, so a stored interval above 100000 would show as
    // 100000. Zero stands for no polling and unticks the box.
    FInterval->setRange(0, 100000);
    FInterval->setSingleStep(5);
    FEnabled = new QCheckBox(QStringLiteral("Enabled on this workstation"), polling);
    FEnabled->setObjectName(QStringLiteral("chkEnabled"));
    auto *pollingFields = new QFormLayout(polling);
    pollingFields->addRow(QStringLiteral("Printer Name"), FPrinter);
    pollingFields->addRow(QStringLiteral("Poll Interval"), FInterval);
    pollingFields->addRow(QString(), FEnabled);

    auto *panelLayout = new QVBoxLayout(FPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    auto *nameFields = new QFormLayout;
    nameFields->addRow(QStringLiteral("PC Name"), nameRow);
    panelLayout->addLayout(nameFields);
    panelLayout->addWidget(polling);
    const QList<QPushButton *> buttons = AddButtonRow(
        panelLayout, FPanel, {{"btnSave", QStringLiteral("Save"), true}, {"btnCancel", QStringLiteral("Cancel")}});
    FPanel->hide();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(MakeGroupBox(this, "grpWorkstations", QStringLiteral(" Workstations "), FGrid), 1);
    layout->addWidget(FPanel);
    const QList<QPushButton *> closeRow = AddButtonRow(layout, this, {{"btnClose", QStringLiteral("Close")}});
    connect(closeRow[0], &QPushButton::clicked, this, [this] { close(); });

    FPopup = MakeGridPopup(FGrid, "ppWorkstations", this);
    connect(AddMenuItem(FPopup, "miAdd", QStringLiteral("Add")), &QAction::triggered, this, [this] { AddClick(); });
    connect(AddMenuItem(FPopup, "miAddCurrent", QStringLiteral("Add current workstation")), &QAction::triggered, this,
            [this] { AddCurrentClick(); });
    connect(AddMenuItem(FPopup, "miEdit", QStringLiteral("Edit")), &QAction::triggered, this, [this] { EditClick(); });
    connect(AddMenuItem(FPopup, "miDelete", QStringLiteral("Delete")), &QAction::triggered, this,
            [this] { DeleteClick(); });
    // Edit and Delete are set again each time the menu opens, so they fit the rows present at that
    // moment.
    connect(FPopup, &QMenu::aboutToShow, this, [this] { ppWorkstationsPopup(); });
    connect(FGrid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { ShowWorkstations(); }); });
    connect(FCurrent, &QPushButton::clicked, this, [this] { CurrentClick(); });
    connect(buttons[0], &QPushButton::clicked, this, [this] { SaveClick(); });
    connect(buttons[1], &QPushButton::clicked, this, [this] { CancelClick(); });
    // The box follows the interval; a click on the box sets the usual interval or none.
    connect(FInterval, &QSpinBox::valueChanged, this, [this](int value) { FEnabled->setChecked(value != 0); });
    // Uses clicked, which setChecked does not emit, so the two connections cannot drive each other
    // in a loop. Typing 45 ticks the box and keeps 45; unticking it sets 0, and ticking it again
    // sets 30, not the earlier 45.
    connect(FEnabled, &QCheckBox::clicked, this, [this](bool on) { FInterval->setValue(on ? 30 : 0); });
}

// Finds the action by its object name among the children of the popup, and gives nullptr for an
// unknown name. ppWorkstationsPopup uses the result untested, so the names there must match those
// given in the constructor.
QAction *TfrmWorkstationSettings::PopupItem(const QString &name) const
{
    return FPopup->findChild<QAction *>(name);
}

// A dialog gets a show event each time it is shown, but the printers and rows are loaded only the
// first time. FShown is set before the loading, so a load that fails is not repeated by the next
// show event.
void TfrmWorkstationSettings::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (FShown)
        return;
    FShown = true;
    FPrinter->clear();
    FPrinter->addItems(InstalledPrinterNames());
    // Filling an empty combo box selects its first item; this takes the choice back, so that no
    // printer looks chosen.
    FPrinter->setCurrentIndex(-1);
    HidePanel();
    ShowErrorsOf([this] { ShowWorkstations(); });
}

// Sets the menu items right after the read as well, so their state already fits the new rows
// before the menu is opened.
void TfrmWorkstationSettings::ShowWorkstations()
{
    RefreshQuery(*FQuery, TCWorkstationSettings::ListSQL(FGrid->SortFields()), 1);
    ppWorkstationsPopup();
}

bool TfrmWorkstationSettings::HasRows() const
{
    return FQuery->Active() && !FQuery->IsEmpty();
}

void TfrmWorkstationSettings::ppWorkstationsPopup()
{
    PopupItem(QStringLiteral("miEdit"))->setEnabled(HasRows());
    PopupItem(QStringLiteral("miDelete"))->setEnabled(HasRows());
}

// Resets each field of the panel, because it still holds the values of the previous add or edit.
// The grid is disabled until HidePanel runs.
void TfrmWorkstationSettings::StartAdd(const QString &pcName)
{
    FMode = QStringLiteral("ADD");
    FEditPCName.clear();
    FPCName->setText(pcName);
    // The box is set directly as well, since the spin box signals only a changed value and stays
    // silent when it already holds 0.
    FEnabled->setChecked(false);
    FInterval->setValue(0);
    // An editable combo box can show a text that belongs to no list item, so the index and the
    // text are both reset.
    FPrinter->setCurrentIndex(-1);
    FPrinter->setEditText(QString());
    FPCName->setEnabled(true);
    FCurrent->setEnabled(true);
    FPanel->show();
    FGrid->setEnabled(false);
    FPCName->setFocus();
}

void TfrmWorkstationSettings::AddClick()
{
    StartAdd(QString());
}

void TfrmWorkstationSettings::AddCurrentClick()
{
    // Cut to the 255 characters that the name field accepts.
    StartAdd(GetLocalComputerName().left(255));
}

// Replaces only the name and leaves the printer and the interval as entered. EditClick disables
// the button, so this serves adding only.
void TfrmWorkstationSettings::CurrentClick()
{
    FPCName->setText(GetLocalComputerName().left(255));
}

// Copies the selected row into the panel. The PC name is the key of the row, so its field and the
// Current button are locked, and SaveClick uses the name kept in FEditPCName.
void TfrmWorkstationSettings::EditClick()
{
    if (!HasRows())
        return;
    FMode = QStringLiteral("EDIT");
    FEditPCName = FQuery->FieldByName("PCNAME").AsString();
    FPCName->setText(FEditPCName);
    const QString printer = FQuery->FieldByName("DESPNOTE_PRINTER").AsString();
    // findText gives -1 for a printer that is not installed here. The text is set after the index,
    // because choosing an index replaces the text: a stored "Dock 2" missing from the list still
    // shows as "Dock 2" and is saved unchanged.
    const int found = FPrinter->findText(printer);
    FPrinter->setCurrentIndex(found);
    FPrinter->setEditText(printer);
    const int interval = FQuery->FieldByName("POLLINGTIMER").AsInteger();
    FInterval->setValue(interval);
    FEnabled->setChecked(interval != 0);
    FPCName->setEnabled(false);
    FCurrent->setEnabled(false);
    FPanel->show();
    FGrid->setEnabled(false);
    FPrinter->setFocus();
}

// The panel closes only after the write went through. An exception or a refused confirmation
// leaves before HidePanel, so the entered values stay on screen for another try.
void TfrmWorkstationSettings::SaveClick()
{
    ShowErrorsOf([this] {
        const QString printer = FPrinter->currentText();
        const int interval = FInterval->value();
        TCWorkstationSettings settings(*FWork);
        QString pcName;
        if (FMode == QLatin1String("EDIT")) {
            // Checked before the question, so the user is not asked to confirm values that the
            // check refuses.
            TCWorkstationSettings::CheckPrinter(printer, interval);
            if (!Confirm(QStringLiteral("Commit your changes?")))
                return;
            // Also passes the current row as the list read it. This relies on the grid having
            // stayed on the edited row since EditClick.
            settings.Update(FEditPCName, printer, interval, TLoadedRows::Current(*FQuery));
            pcName = FEditPCName;
        } else {
            settings.Add(FPCName->text(), printer, interval);
            pcName = FPCName->text().trimmed();
        }
        HidePanel();
        ShowWorkstations();
        // Reading the list again comes first, since an added row is not in the earlier result;
        // then the cursor moves to the saved workstation.
        FQuery->Locate(QStringLiteral("PCNAME"), pcName);
    });
}

// Undoes what StartAdd and EditClick did to the panel and the grid. FMode and FEditPCName keep
// their values until the next add or edit sets them.
void TfrmWorkstationSettings::HidePanel()
{
    FPanel->hide();
    FGrid->setEnabled(true);
}

// Writes nothing; the entered values are simply overwritten when the panel is next filled.
void TfrmWorkstationSettings::CancelClick()
{
    HidePanel();
}

void TfrmWorkstationSettings::DeleteClick()
{
    ShowErrorsOf([this] {
        if (!HasRows())
            return;
        if (!Confirm(QStringLiteral("Are you sure you want to delete the workstation?")))
            return;
        // The name is taken from the current row, so the delete has to come before the list is
        // read again.
        TCWorkstationSettings(*FWork).Delete(FQuery->FieldByName("PCNAME").AsString());
        ShowWorkstations();
    });
}
