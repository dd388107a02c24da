/*
 * Lists the label printers in a grid and edits one of them on a panel that is shown only while
 * adding or editing. The popup menu starts each action; Add and Edit fill the panel and set
 * FEditMode, and btnSaveClick turns the panel back into a record for TCLabelPrinters. While the
 * panel is open the grid's group is disabled, so the listed row cannot change under the edit.
 * After a successful change the list is read again through ShowPrinters.
 */
#include "labels/ufrmLabelPrinters.h"
#include "core/widgets/uScreenParts.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/shell/uMainMenu.h"
#include "core/widgets/uEditHooks.h"
#include "labels/uLabelPrinters.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"

#include <QAction>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TfrmLabelPrinters::TfrmLabelPrinters(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmLabelPrinters"));
    setWindowTitle(QStringLiteral("Label Printer Maintenance"));
    // Without an opened form nothing below is built, and the query and widget pointers keep their
    // null defaults.
    if (!Opened())
        return;
    // The grid stays on FQuery, so saving, deleting and clearing run on a second query and leave
    // the listed rows open.
    FWork = new TPgQuery(&dmMain->dbMain(), this);

    FGroup = new QGroupBox(QStringLiteral(" Printers "), this);
    FGroup->setObjectName(QStringLiteral("grpPrinters"));
    const TDataGrid printers = MakeDataGrid(this, &dmMain->dbMain(), "qryPrinters", "grdPrinters",
                                            {{QStringLiteral("PRINTERCODE"), QStringLiteral("Code"), 90},
                                             {QStringLiteral("PRINTERNAME"), QStringLiteral("Name"), 180},
                                             {QStringLiteral("HOSTNAME"), QStringLiteral("Host"), 150},
                                             {QStringLiteral("PRINTPORT"), QStringLiteral("Port"), 80},
                                             {QStringLiteral("PRINTSPEED"), QStringLiteral("Speed"), 60},
                                             {QStringLiteral("PRINTDENSITY"), QStringLiteral("Density"), 60},
                                             {QStringLiteral("PRINTQEUE"), QStringLiteral("Print qeue"), 70}});
    FQuery = printers.Query;
    FSource = printers.Source;
    FGrid = printers.Grid;
    (new QVBoxLayout(FGroup))->addWidget(FGrid);

    FPanel = new QWidget(this);
    FPanel->setObjectName(QStringLiteral("pnlEdit"));
    FCode = new QLineEdit(FPanel);
    FCode->setObjectName(QStringLiteral("edtCode"));
    FCode->setMaxLength(20);
    // Affects what is typed into the code field; the name, host and port keep their letter case.
    UpperCaseLettersAsTyped(FCode);
    FName = new QLineEdit(FPanel);
    FName->setObjectName(QStringLiteral("edtName"));
    FName->setMaxLength(30);
    FHost = new QLineEdit(FPanel);
    FHost->setObjectName(QStringLiteral("edtHost"));
    FHost->setMaxLength(30);
    FPort = new QLineEdit(FPanel);
    FPort->setObjectName(QStringLiteral("edtPort"));
    FPort->setMaxLength(50);
    FSpeed = new QSpinBox(FPanel);
    FSpeed->setObjectName(QStringLiteral("edtSpeed"));
    // A spin box clamps what it is given, so a stored speed above 99999 would show as 99999 and be
    // saved that way. The density below behaves the same.
    FSpeed->setRange(0, 99999);
    FDensity = new QSpinBox(FPanel);
    FDensity->setObjectName(QStringLiteral("edtDensity"));
    FDensity->setRange(0, 99999);
    auto *save = new QPushButton(QStringLiteral("Save"), FPanel);
    save->setObjectName(QStringLiteral("btnSave"));
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), FPanel);
    cancel->setObjectName(QStringLiteral("btnCancelEdit"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Code"), FCode);
    form->addRow(QStringLiteral("Name"), FName);
    form->addRow(QStringLiteral("Host"), FHost);
    form->addRow(QStringLiteral("Port"), FPort);
    form->addRow(QStringLiteral("Speed"), FSpeed);
    form->addRow(QStringLiteral("Density"), FDensity);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    auto *panelLayout = new QVBoxLayout(FPanel);
    panelLayout->addLayout(form);
    panelLayout->addLayout(buttons);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FGroup, 1);
    layout->addWidget(FPanel);
    // Hidden until Add or Edit asks for it; the grid's stretch factor of 1 lets it take the freed
    // height.
    FPanel->hide();

    FPopup = MakeGridPopup(FGrid, "ppPrinters", this);
    connect(AddMenuItem(FPopup, "mnuNew", QStringLiteral("Add")), &QAction::triggered, this, [this] { mnuNewClick(); });
    connect(AddMenuItem(FPopup, "mnuEdit", QStringLiteral("Edit")), &QAction::triggered, this,
            [this] { mnuEditClick(); });
    connect(AddMenuItem(FPopup, "mnuDelete", QStringLiteral("Delete")), &QAction::triggered, this,
            [this] { mnuDeleteClick(); });
    FPopup->addSeparator();
    connect(AddMenuItem(FPopup, "mnuClearPrintQeue", QStringLiteral("Clear print queue")), &QAction::triggered, this,
            [this] { mnuClearPrintQeueClick(); });
    // A click on a column title lists the printers again, because ShowPrinters takes the order
    // from the grid's sort fields each time it runs.
    connect(FGrid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { ShowPrinters(); }); });
    connect(save, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { btnCancelEditClick(); });
}

TfrmLabelPrinters::~TfrmLabelPrinters() = default;

void TfrmLabelPrinters::FormShow()
{
    TfrmBase::FormShow();
    // Hidden again on each show, so the form opens on the bare list.
    FPanel->hide();
    ShowErrorsOf([this] { ShowPrinters(); });
    SetFormLoading(false);
}

void TfrmLabelPrinters::ShowPrinters()
{
    // SortFields only ever holds plain or quoted names with an optional " DESC".
    const QString sql = TCLabelPrinters::ListSQL(FGrid->SortFields());
    RefreshQuery(*FQuery, sql, 1);
}

// An empty result means that no printer is selected: the query is closed or has no rows. The edit,
// delete and clear actions test for it and then do nothing.
QString TfrmLabelPrinters::CurrentCode() const
{
    if (!FQuery->Active() || FQuery->IsEmpty())
        return QString();
    return FQuery->FieldByName("PRINTERCODE").AsString();
}

void TfrmLabelPrinters::mnuNewClick()
{
    FEditMode = QStringLiteral("NEW");
    // Drops the row remembered by an earlier edit, which btnSaveClick would otherwise send along
    // with the new printer.
    FLoaded = {};
    // Only host, speed and density come from the proposal; code, name and port start blank for the
    // user to fill in.
    const TLabelPrinterRecord proposal = TCLabelPrinters::NewPrinter();
    FPanel->show();
    FGroup->setEnabled(false);
    FCode->setEnabled(true);
    FCode->clear();
    FName->clear();
    FPort->clear();
    FHost->setText(proposal.HostName);
    FSpeed->setValue(proposal.PrintSpeed);
    FDensity->setValue(proposal.PrintDensity);
    FCode->setFocus();
}

void TfrmLabelPrinters::mnuEditClick()
{
    if (CurrentCode().isEmpty())
        return;
    FEditMode = QStringLiteral("EDIT");
    // Taken from the same current row that fills the fields below, so the record handed to Save
    // carries the row as it was when editing began.
    FLoaded = TLoadedRows::Current(*FQuery);
    FGroup->setEnabled(false);
    FPanel->show();
    // The code identifies the printer in the list and stays fixed during an edit; only a new
    // printer gets one typed in.
    FCode->setEnabled(false);
    FCode->setText(CurrentCode());
    FName->setText(FQuery->FieldByName("PRINTERNAME").AsString());
    FHost->setText(FQuery->FieldByName("HOSTNAME").AsString());
    FPort->setText(FQuery->FieldByName("PRINTPORT").AsString());
    FSpeed->setValue(FQuery->FieldByName("PRINTSPEED").AsInteger());
    FDensity->setValue(FQuery->FieldByName("PRINTDENSITY").AsInteger());
}

void TfrmLabelPrinters::btnSaveClick()
{
    ShowErrorsOf([this] {
        TLabelPrinterRecord record;
        record.PrinterCode = FCode->text();
        record.PrinterName = FName->text();
        record.HostName = FHost->text();
        record.PrintPort = FPort->text();
        record.PrintSpeed = FSpeed->value();
        record.PrintDensity = FDensity->value();
        record.Loaded = FLoaded;
        TCLabelPrinters printers(*gCore, *FWork);
        // When Save returns false the panel stays open with everything the user entered, and the
        // list is not read again.
        if (!printers.Save(FEditMode, record))
            return;
        ShowPrinters();
        // Must follow ShowPrinters, which reads the rows anew. The code is trimmed for the search,
        // so one typed with a trailing blank is looked up without it.
        FQuery->Locate(QStringLiteral("PRINTERCODE"), record.PrinterCode.trimmed());
        // Serves as the common way to close the panel, after a save as well as on Cancel.
        btnCancelEditClick();
    });
}

void TfrmLabelPrinters::btnCancelEditClick()
{
    // Gives the grid back to the user; without this the list would stay disabled after the first
    // edit.
    FGroup->setEnabled(true);
    FPanel->hide();
    FCode->setEnabled(true);
    FCode->clear();
    FHost->clear();
    FPort->clear();
    // Plain resting values for the hidden panel. Add and Edit both set speed and density again
    // before the user sees them.
    FSpeed->setValue(3);
    FDensity->setValue(5);
}

void TfrmLabelPrinters::mnuDeleteClick()
{
    ShowErrorsOf([this] {
        const QString code = CurrentCode();
        if (code.isEmpty())
            return;
        TCLabelPrinters printers(*gCore, *FWork);
        // The list is read again only if the deletion went through; otherwise the grid keeps its
        // rows and position.
        if (printers.DeletePrinter(code))
            ShowPrinters();
    });
}

void TfrmLabelPrinters::mnuClearPrintQeueClick()
{
    ShowErrorsOf([this] {
        const QString code = CurrentCode();
        if (code.isEmpty())
            return;
        TCLabelPrinters printers(*gCore, *FWork);
        // The grid shows the number of queued jobs, so it has to be read again once the queue has
        // been cleared.
        if (printers.ClearPrintQueue(code))
            ShowPrinters();
    });
}
