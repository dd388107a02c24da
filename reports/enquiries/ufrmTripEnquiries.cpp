/*
 * Lists trip transactions chosen by bin, period and custom criteria, and can repeat the search by
 * itself. Date list and criteria dialog only store their choice; ShowTrips gathers it, has
 * TCTripEnquiries build the statement and loads the grid. Auto-refresh is a countdown in
 * FCountdown: each one-second tick lowers it, zero triggers ShowTrips, and ShowTrips sets it back
 * to the chosen interval. FBusy keeps a tick from starting a search while another tick's search is
 * still running. The grid's popup opens the bin contents report for the row the query stands on.
 */
#include "reports/enquiries/ufrmTripEnquiries.h"

#include "core/dialogs/uMessageDlg.h"
#include "core/grid/uSelectionCriteria.h"
#include "core/grid/ufrmSelectionCriteria.h"
#include "core/shell/uScreenRegistry.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "platform/grid/dbgrid.h"
#include "reports/enquiries/uTripEnquiries.h"

#include <QAction>
#include <QCheckBox>
#include <QColor>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <limits>
#include <memory>

namespace {

// The run of blanks leaves room for the interval edit. The constructor measures the words before
// it to find the edit's place, so a change of wording here must be repeated there.
const QString kAutoRefreshCaption = QStringLiteral("Auto-refresh every                   seconds");

QString RefreshingCaption(int countdown)
{
    return QStringLiteral("Refreshing in ") + QString::number(countdown) + QStringLiteral(" seconds");
}

} // namespace

TfrmTripEnquiries::TfrmTripEnquiries(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmTripEnquiries"));
    setWindowTitle(QStringLiteral("Trip Enquiries"));
    // An early return here leaves the pointers null, which is why the destructor tests FTimer
    // before stopping it.
    if (!Opened())
        return;

    auto *trips = new QGroupBox(QStringLiteral("Trips"), this);
    trips->setObjectName(QStringLiteral("gbTrips"));
    auto *grid = new QGridLayout(trips);
    FBinNo = new QLineEdit(trips);
    FBinNo->setObjectName(QStringLiteral("edtBinNo"));
    FDateSelection = new TJHComboBox(trips);
    FDateSelection->setObjectName(QStringLiteral("cmbDateSelection"));
    // The number of days travels as the entry's value in text form, and SetDateTime turns it back
    // into a number.
    for (const TEnquiryDateRange &entry : TCTripEnquiries::DateSelections())
        FDateSelection->AddItem(entry.Text, QString::number(entry.DaysBack));
    FCustom = new QLineEdit(trips);
    FCustom->setObjectName(QStringLiteral("edtCustom"));
    FCustom->setReadOnly(true);
    FSelectionCriteria = new QPushButton(QStringLiteral("..."), trips);
    FSelectionCriteria->setObjectName(QStringLiteral("btnSelectionCriteria"));
    FShowTrips = new QPushButton(QStringLiteral("Show"), trips);
    FShowTrips->setObjectName(QStringLiteral("btnShowTrips"));
    FAutoRefresh = new QCheckBox(kAutoRefreshCaption, trips);
    FAutoRefresh->setObjectName(QStringLiteral("chkAutoRefresh"));
    // The interval edit sits in the blanks of the check box's caption.
    FRefreshInterval = new QSpinBox(FAutoRefresh);
    FRefreshInterval->setObjectName(QStringLiteral("edtRefreshInterval"));
    FRefreshInterval->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    FRefreshInterval->setValue(30);
    // The left edge is the width of the tick box, plus the style's gap, plus the measured words
    // before the blanks. Taking these from the style and font keeps the edit in the gap when
    // either differs.
    const int indicator = FAutoRefresh->style()->pixelMetric(QStyle::PM_IndicatorWidth)
                          + FAutoRefresh->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
    FRefreshInterval->move(indicator + FAutoRefresh->fontMetrics().horizontalAdvance(QStringLiteral("Auto-refresh every ")),
                           0);
    FRefreshInterval->setFixedWidth(FAutoRefresh->fontMetrics().horizontalAdvance(QStringLiteral("                 ")));
    // The edit is a child of the check box and in no layout, so the check box would not grow for
    // it by itself and could cut it off.
    FAutoRefresh->setMinimumHeight(FRefreshInterval->sizeHint().height());

    grid->addWidget(new QLabel(QStringLiteral("Bin"), trips), 0, 0);
    grid->addWidget(FBinNo, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Date"), trips), 0, 2);
    grid->addWidget(FDateSelection, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Custom"), trips), 1, 0);
    grid->addWidget(FCustom, 1, 1, 1, 3);
    grid->addWidget(FSelectionCriteria, 1, 4);
    grid->addWidget(FShowTrips, 0, 4);
    grid->addWidget(FAutoRefresh, 0, 5, 2, 1);
    grid->setColumnStretch(6, 1);
    ClickOnEnter(trips, FShowTrips);

    const TDataGrid data = MakeDataGrid(this, &dmMain->dbMain(), "dtTrips", "grdTrips", {});
    FQuery = data.Query;
    FSource = data.Source;
    FGrid = data.Grid;
    FGrid->SetMultiSelect(true);
    const QColor tint(0xE6, 0xF0, 0xFF);
    for (const TCTripEnquiries::TColumn &column : TCTripEnquiries::Columns()) {
        TDBGridColumn &added = FGrid->AddColumn(column.Field, column.Title, column.Width);
        if (TCTripEnquiries::IsLocationColumn(column.Field))
            added.SetColor(tint);
    }
    FPopup = MakeGridPopup(FGrid, "ppTrips", this);
    FPrintBinContents = FPopup->addAction(QStringLiteral("Print Bin Contents"));
    FPrintBinContents->setObjectName(QStringLiteral("mnuPrintBinContents"));

    FTimer = new QTimer(this);
    FTimer->setObjectName(QStringLiteral("timRefresh"));
    FTimer->setInterval(1000);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(trips);
    layout->addWidget(FGrid, 1);

    connect(FDateSelection, &TJHComboBox::changed, this, [this] { SetDateTime(); });
    connect(FSelectionCriteria, &QPushButton::clicked, this, [this] { btnSelectionCriteriaClick(); });
    connect(FShowTrips, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { ShowTrips(); }); });
    // The grid's sort columns go into the statement, so a title click searches again.
    connect(FGrid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { ShowTrips(); }); });
    connect(FAutoRefresh, &QCheckBox::clicked, this, [this] { ShowErrorsOf([this] { chkAutoRefreshClick(); }); });
    connect(FTimer, &QTimer::timeout, this, [this] { ShowErrorsOf([this] { timRefreshTimer(); }); });
    connect(FPopup, &QMenu::aboutToShow, this, [this] { ppTripsPopup(); });
    connect(FPrintBinContents, &QAction::triggered, this,
            [this] { ShowErrorsOf([this] { mnuPrintBinContentsClick(); }); });
}

TfrmTripEnquiries::~TfrmTripEnquiries()
{
    if (FTimer)
        FTimer->stop();
}

// Selects the first date entry, which ShowTrips treats as no period at all, and clears the busy
// flag so that ticks are accepted.
void TfrmTripEnquiries::FormShow()
{
    TfrmBase::FormShow();
    FDateSelection->setCurrentIndex(0);
    FBusy = false;
}

void TfrmTripEnquiries::SetTickDriver(std::function<void(bool run)> driver)
{
    FTickDriver = std::move(driver);
}

// A driver, once set, replaces the timer completely: FTimer is then neither started nor stopped
// here.
void TfrmTripEnquiries::RunTicks(bool run)
{
    if (FTickDriver)
        return FTickDriver(run);
    if (run)
        FTimer->start();
    else
        FTimer->stop();
}

// Turns the chosen entry into whole days ending today. With 7 days back on 10 March the period is
// 3 March to 10 March. The dates are fixed at the moment of choosing, and ShowTrips uses them as
// stored.
void TfrmTripEnquiries::SetDateTime()
{
    const QDate today = QDate::currentDate();
    bool ok = false;
    const int daysBack = FDateSelection->Actual().toInt(&ok);
    FEnd = today;
    // "[all]" leaves the start as it was; the list then ignores the period.
    if (ok && daysBack >= 0)
        FStart = today.addDays(-daysBack);
}

TfrmSelectionCriteria *TfrmTripEnquiries::Criteria()
{
    if (!FCriteria) {
        FCriteria = new TfrmSelectionCriteria(this);
        // The dialog is reused through FCriteria, so closing it must not delete it; otherwise the
        // pointer would dangle at the next call.
        FCriteria->setAttribute(Qt::WA_DeleteOnClose, false);
        // The prefixes tr, ar, su and tt have to match the table aliases in the statement the
        // condition is put into. ShowTrips also looks for "tr.TranDate" by this exact text.
        FCriteria->AddCriteriaField(QStringLiteral("tr.BuildingID"), QStringLiteral("Building"), QString(), ckLookup);
        FCriteria->AddCriteriaField(QStringLiteral("ar.AreaID"), QStringLiteral("Area"), QString(), ckLookup);
        FCriteria->AddCriteriaField(QStringLiteral("tr.HUNo"), QStringLiteral("HU No"), QString(), ckText);
        FCriteria->AddCriteriaField(QStringLiteral("su.UserNo"), QStringLiteral("User No"), QString(), ckText);
        FCriteria->AddCriteriaField(QStringLiteral("tt.TransactionTypeID"), QStringLiteral("Transaction type"),
                                    QString(), ckLookup);
        FCriteria->AddCriteriaField(QStringLiteral("tr.TranDate"), QStringLiteral("Trip date"), QString(), ckDate);
    }
    return FCriteria;
}

// Keeps two forms of the same choice: the readable one for the edit and the SQL condition for the
// next search. Cancelling the dialog leaves both as they were, and nothing is searched until
// ShowTrips runs.
void TfrmTripEnquiries::btnSelectionCriteriaClick()
{
    if (Criteria()->ShowModal() != mrOk)
        return;
    FCustom->setText(FCriteria->Criteria().ReadableText());
    FCustomCondition = FCriteria->Criteria().CriteriaText();
}

void TfrmTripEnquiries::ShowTrips()
{
    TCTripEnquiries::TSelection selection;
    selection.BinNo = FBinNo->text();
    // A custom trip date replaces the period of the list.
    const bool customDate = FCriteria && FCriteria->CriteriaHasField(QStringLiteral("tr.TranDate"));
    // Entry 0 stands for no period, so Start and End stay unset then.
    if (FDateSelection->currentIndex() > 0 && !customDate) {
        selection.Start = FStart;
        selection.End = FEnd;
    }
    // The condition counts only while the edit shows a text, so clearing the edit switches the
    // custom filter off even though FCustomCondition still holds its value.
    if (!FCustom->text().isEmpty())
        selection.CustomCondition = FCustomCondition;
    const TExportStatement s = TCTripEnquiries::TripsSQL(selection, FGrid->SortColumns());
    RefreshQuery(*FQuery, s.SQL, s.Params, 0);
    // Every successful search restarts the wait, so pressing Show while auto-refresh is on also
    // puts the next refresh a full interval away.
    FCountdown = FRefreshInterval->value();
}

void TfrmTripEnquiries::chkAutoRefreshClick()
{
    if (FAutoRefresh->isChecked()) {
        // A short start instead of the full interval. The direct call below lowers 3 to 2 and
        // shows that at once; the first tick makes it 1 and the second makes it 0 and searches,
        // about two seconds after the box was ticked.
        FCountdown = 3;
        FRefreshInterval->hide();
        timRefreshTimer();
        RunTicks(true);
    } else {
        RunTicks(false);
        FAutoRefresh->setText(kAutoRefreshCaption);
        FRefreshInterval->show();
    }
}

// One step of the countdown. With an interval of 30, the search sets FCountdown to 30, the last
// line shows "Refreshing in 30 seconds", and the thirtieth tick after it searches again.
void TfrmTripEnquiries::timRefreshTimer()
{
    // A tick that comes while a list is being read starts no second one.
    if (FBusy)
        return;
    --FCountdown;
    FAutoRefresh->setText(RefreshingCaption(FCountdown));
    if (FCountdown > 0)
        return;
    FBusy = true;
    // Clears the flag even when ShowTrips throws; a flag left set would make every later tick
    // return at once and end the refreshing silently.
    const auto idle = qScopeGuard([this] { FBusy = false; });
    ShowTrips();
    FAutoRefresh->setText(RefreshingCaption(FCountdown));
}

void TfrmTripEnquiries::ppTripsPopup()
{
    FPrintBinContents->setEnabled(FQuery->Active() && !FQuery->IsEmpty());
}

void TfrmTripEnquiries::mnuPrintBinContentsClick()
{
    // Checked again although the popup disables the entry, because the method is public and the
    // field read below needs a current row.
    if (!FQuery->Active() || FQuery->IsEmpty())
        return;
    // The unique_ptr deletes the screen on every way out, also when it turns out to be no dialog
    // and the exception is thrown. Deleting a child this way is allowed, as Qt removes it from its
    // parent.
    std::unique_ptr<QWidget> screen(gScreenRegistry().create(QStringLiteral("TfrmRepBinContents"), this));
    auto *dialog = qobject_cast<QDialog *>(screen.get());
    if (!dialog)
        throw Exception(QStringLiteral("The bin contents report is not available."));
    // The bin goes over as a dynamic property because the screen is known here only as a QDialog.
    // It is taken from the query's current row, even when several grid rows are selected, and must
    // be set before exec blocks.
    dialog->setProperty("BinNo", FQuery->FieldByName("TRANBINNO").AsString());
    dialog->exec();
}
