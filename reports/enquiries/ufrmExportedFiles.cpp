/*
 * Runs the exported files enquiry: the dates, the chosen kind and the grid's title sorts go
 * through BuildExportSQL into one statement, and its rows fill the grid through FQuery. The period
 * combo only sets the two date pickers, and the statement reads the pickers, not the combo. The
 * kind buttons change the grid's columns at once, while rows are read only by ShowExportedFiles,
 * from the button or a title click.
 */
#include "reports/enquiries/ufrmExportedFiles.h"

#include "core/db/uDatabasePG.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"
#include "reports/enquiries/uEnquiryParts.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QVBoxLayout>

TfrmExportedFiles::TfrmExportedFiles(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmExportedFiles"));
    setWindowTitle(QStringLiteral("Exported files"));
    // When the base form did not open, the constructor stops here and all the widget and query
    // pointers stay null.
    if (!Opened())
        return;

    auto *search = new QGroupBox(QStringLiteral(" Search for exported files "), this);
    search->setObjectName(QStringLiteral("gbSearch"));
    auto *grid = new QGridLayout(search);
    FDateRange = new TJHComboBox(search);
    FDateRange->setObjectName(QStringLiteral("cmbDateRange"));
    FillEnquiryDateRanges(FDateRange);
    FStart = MakeEnquiryDatePicker(search, "dtpStartDate");
    FEnd = MakeEnquiryDatePicker(search, "dtpEndDate");
    grid->addWidget(new QLabel(QStringLiteral("Date range"), search), 0, 0);
    grid->addWidget(FDateRange, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Start date"), search), 1, 0);
    grid->addWidget(FStart, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("End date"), search), 2, 0);
    grid->addWidget(FEnd, 2, 1);
    // The buttons share one parent, so Qt lets only one be checked at a time. The signal is
    // clicked, not toggled, because clicked comes from the user alone: the setChecked on FAll
    // below would otherwise run CreateColumns while FGrid is still null.
    auto radio = [&](const char *name, const QString &caption, int column) {
        auto *button = new QRadioButton(caption, search);
        button->setObjectName(QLatin1String(name));
        grid->addWidget(button, 0, column);
        connect(button, &QRadioButton::clicked, this, [this] { CreateColumns(); });
        return button;
    };
    FAll = radio("rbAll", QStringLiteral("All"), 2);
    FGRN = radio("rbGRN", QStringLiteral("GRN"), 3);
    FPicknotes = radio("rbPicknotes", QStringLiteral("Pick notes"), 4);
    FShipment = radio("rbShipment", QStringLiteral("Shipment"), 5);
    FAll->setChecked(true);
    FShow = new QPushButton(QStringLiteral("Show"), search);
    FShow->setObjectName(QStringLiteral("btnShow"));
    grid->addWidget(FShow, 2, 5);
    grid->setColumnStretch(6, 1);

    const TDataGrid data = MakeDataGrid(this, &dmMain->dbMain(), "dtExportedFiles", "grdExportedFiles", {});
    FQuery = data.Query;
    FSource = data.Source;
    FGrid = data.Grid;
    // The fixed columns go in first and stay leftmost; CreateColumns relies on that when it cuts
    // the grid back to their number.
    for (const auto &column : TCExportedFiles::FixedColumns())
        FGrid->AddColumn(column.Field, column.Title, column.Width);
    auto *results = MakeGroupBox(this, "gbResults", QStringLiteral(" Results "), FGrid);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(search);
    layout->addWidget(results, 1);

    connect(FDateRange, &TJHComboBox::changed, this, [this] { cmbDateRangeChange(); });
    connect(FShow, &QPushButton::clicked, this, [this] { ShowExportedFiles(); });
    // The sort is part of the statement, so a title click reads the rows again, with the dates and
    // kind as they stand at that moment.
    connect(FGrid, &TDBGrid::TitleClick, this, [this] { ShowExportedFiles(); });
}

TfrmExportedFiles::~TfrmExportedFiles() = default;

void TfrmExportedFiles::FormShow()
{
    TfrmBase::FormShow();
    // Puts the period back to the second entry, then sets the dates by a direct call, so they are
    // filled whether or not the combo signals a change. No rows are read here.
    FDateRange->setCurrentIndex(1);
    cmbDateRangeChange();
}

void TfrmExportedFiles::cmbDateRangeChange()
{
    ApplyEnquiryDateRange(FDateRange, FStart, FEnd);
}

// At most one button is checked, so the order of the tests does not matter; All is also the answer
// when none is.
TExportKind TfrmExportedFiles::Kind() const
{
    if (FGRN->isChecked())
        return TExportKind::GRN;
    if (FPicknotes->isChecked())
        return TExportKind::PickNotes;
    if (FShipment->isChecked())
        return TExportKind::Shipment;
    return TExportKind::All;
}

// Removes columns from the right until only the fixed ones are left, then adds those of the
// current kind. With 5 fixed columns and 7 in the grid, indexes 6 and 5 would go and 0 to 4 stay
// untouched.
void TfrmExportedFiles::CreateColumns()
{
    // The rows are not read again: the kind's columns stay empty until Show.
    while (FGrid->ColumnCount() > int(TCExportedFiles::FixedColumns().size()))
        FGrid->RemoveColumn(FGrid->ColumnCount() - 1);
    for (const auto &column : TCExportedFiles::KindColumns(Kind()))
        FGrid->AddColumn(column.Field, column.Title, column.Width);
}

TExportStatement TfrmExportedFiles::BuildExportSQL() const
{
    return TCExportedFiles::BuildExportSQL(Kind(), FStart->date(), FEnd->date(), FGrid->SortColumns());
}

void TfrmExportedFiles::ShowExportedFiles()
{
    dmMain->UpdateActivity(QStringLiteral("Exported files enquiry"));
    const TExportStatement statement = BuildExportSQL();
    FShow->setEnabled(false);
    // Turns the button on again on every way out, also when the query throws.
    const auto enable = qScopeGuard([this] { FShow->setEnabled(true); });
    RefreshQuery(*FQuery, statement.SQL, statement.Params, 0);
}
