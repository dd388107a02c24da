/*
 * Runs the dialog shared by the multi-site reports: a grid with one row per site, a log and a
 * Generate button. Each row carries a pointer to its site record, and choosing a period writes the
 * start and end into that record, not just into the cell. DateForAll and StyleForAll make the
 * current row's value spread to the other rows. Generate checks the selection, then Run connects
 * to the ticked sites one after another, calls LoadRow for each one reached and finally calls
 * WriteSheet once. The report object reloads the site list when it is made, so rows must be filled
 * after that.
 */
#include "reports/sites/ufrmRepMultiSiteBase.h"

#include "core/business/uCore.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/dialogs/ufrmSelectDateRange.h"
#include "core/shell/uEventDisplay.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uScreenParts.h"
#include "core/widgets/uWaitCursor.h"
#include "platform/exception.h"
#include "reports/sites/uSiteReports.h"
#include "reports/sites/uSites.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Matches no period in PeriodOf; grdReportEdit recognises it and opens the date range dialog.
const QString kCustomEntry = QStringLiteral("Custom...");
const QString kAllEntry = QStringLiteral("[all]");
// The order is tied to the back table in PeriodOf, which is read with the same index; a new entry
// needs a day count at the same place there.
const QStringList kDayPresets = {QStringLiteral("Today only"), QStringLiteral("Last 3 days"),
                                 QStringLiteral("Last 7 days"), QStringLiteral("Last 14 days"),
                                 QStringLiteral("Last 31 days")};
// Paired by index with the hours table in PeriodOf, and offered only when FHourPresets is set.
const QStringList kHourPresets = {QStringLiteral("Last hour"), QStringLiteral("Last 4 hours"),
                                  QStringLiteral("Last 8 hours")};

QTableWidgetItem *PlainCell(const QString &text = QString())
{
    auto *item = new QTableWidgetItem(text);
    // Leaves out the editable flag, so the text cannot be typed over. Callers add the checkable
    // flag where they need a tick box.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

} // namespace

void TSiteGridCombo::showPopup()
{
    // Emitted before the base class opens the list, so a connected slot can still fill the combo
    // and the popup shows the new entries.
    emit aboutToShowPopup();
    QComboBox::showPopup();
}

TfrmRepMultiSiteBase::TfrmRepMultiSiteBase(const QString &reportName, const QString &subtitle,
                                           const QString &groupTitle, const QList<TColumnSpec> &columns,
                                           int styleColumn, bool hourPresets)
    : QDialog(nullptr), FStyleColumn(styleColumn), FHourPresets(hourPresets), FColumns(columns)
{
    setWindowTitle(QStringLiteral("Multi-Site Report"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    auto *layout = new QVBoxLayout(this);
    AddTitleBanner(layout, this, reportName, subtitle);

    FGrid = new QTableWidget(this);
    FGrid->setObjectName(QStringLiteral("grdReport"));
    // Four fixed columns come first, then the report's own. FormShow and grdReportCellClick rely
    // on FColumns entry i standing at column DateColumn + 1 + i.
    QStringList captions{QString(), QString(), QStringLiteral("Site"), QStringLiteral(" Date Range")};
    for (const TColumnSpec &c : FColumns)
        captions << c.Caption;
    FGrid->setColumnCount(int(captions.size()));
    FGrid->setHorizontalHeaderLabels(captions);
    FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FGrid->setShowGrid(true);
    FGrid->verticalHeader()->setVisible(false);
    FLog = new QPlainTextEdit(this);
    FLog->setObjectName(QStringLiteral("mmLog"));
    FLog->setReadOnly(true);
    FLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(FGrid);
    splitter->addWidget(FLog);
    layout->addWidget(MakeGroupBox(this, "grpReport", groupTitle, splitter), 1);

    auto *bottom = new QHBoxLayout;
    FMessage = new QLabel(QStringLiteral("..."), this);
    FMessage->setObjectName(QStringLiteral("lblMsg"));
    FProgress = new QProgressBar(this);
    FProgress->setObjectName(QStringLiteral("ProgressBar"));
    FGenerate = new QPushButton(QStringLiteral("&Generate"), this);
    FGenerate->setObjectName(QStringLiteral("btnGenerate"));
    FGenerate->setDefault(true);
    FCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    FCancel->setObjectName(QStringLiteral("btnCancel"));
    bottom->addWidget(FMessage, 1);
    bottom->addWidget(FProgress, 1);
    bottom->addWidget(FGenerate);
    bottom->addWidget(FCancel);
    layout->addLayout(bottom);
    resize(900, 560);

    FDisplay = std::make_unique<TCEventDisplay>();
    FDisplay->SetLabel(FMessage);
    FDisplay->SetProgressBar(FProgress);
    FDisplay->SetMemo(FLog);
    // Making the report loads the site list again and so replaces its records. FormShow stores
    // pointers to them and therefore has to run later. A failed load is shown, but the dialog
    // still opens.
    FReport = std::make_unique<TCSiteReports>(dmMain->dbMain(), GetSites());
    if (!FReport->LastError.isEmpty())
        ShowError(FReport->LastError);
    BindEventDisplay(*FReport, *FDisplay);

    connect(FGenerate, &QPushButton::clicked, this, [this] { btnGenerateClick(); });
    connect(FCancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(FGrid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { grdReportHeaderClick(c); });
    connect(FGrid, &QTableWidget::cellClicked, this, [this](int r, int c) { grdReportCellClick(r, c); });
    // Reports ticks, yes/no boxes and typed texts; the combos have their own signals. A change in
    // the style column also goes through grdReportEdit, so that it can spread to the other rows.
    connect(FGrid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (item->column() == FStyleColumn)
            grdReportEdit(item->row(), item->column());
        SelectionValid();
    });
}

TfrmRepMultiSiteBase::~TfrmRepMultiSiteBase() = default;

void TfrmRepMultiSiteBase::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Show events come again when a hidden dialog reappears. Filling the grid a second time would
    // throw away the user's ticks and periods.
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

void TfrmRepMultiSiteBase::reject()
{
    // QDialog sends Esc and the window's close button here as well, so while Run is on the stack
    // none of them can close the form.
    if (!FRunning)
        QDialog::reject();
}

void TfrmRepMultiSiteBase::FillDateList(QComboBox *combo) const
{
    // Rebuilding the list loses the selection, so it is found again by its text. A text that is no
    // longer listed gives index -1 and leaves the combo blank.
    const QString current = combo->currentText();
    combo->clear();
    combo->addItems(kDayPresets);
    if (FHourPresets)
        combo->addItems(kHourPresets);
    combo->addItem(kCustomEntry);
    combo->addItem(TCore::RecentSearchSeparator);
    combo->addItems(gCore->RecentSearches());
    combo->setMaxVisibleItems(combo->count());
    combo->setCurrentIndex(combo->findText(current));
}

// Called after a new range has joined the recent searches, so that each row offers it.
void TfrmRepMultiSiteBase::RefillDateLists()
{
    for (int r = 0; r < FGrid->rowCount(); ++r) {
        QComboBox *combo = ComboAt(r, DateColumn);
        const QSignalBlocker block(combo);
        FillDateList(combo);
    }
}

void TfrmRepMultiSiteBase::FormShow()
{
    TCSites &sites = GetSites();
    // Without the block, setting the first cells would raise itemChanged and run SelectionValid,
    // which reads tick cells that later rows do not have yet.
    const QSignalBlocker block(FGrid);
    FGrid->setRowCount(sites.Count());
    // Taken once, so the rows all start with exactly the same period.
    const QDateTime now = Now();
    for (int r = 0; r < sites.Count(); ++r) {
        TCSiteDataSet *site = sites.Items(r);
        static const QStyle::StandardPixmap pictures[] = {QStyle::SP_DialogApplyButton, QStyle::SP_MessageBoxCritical,
                                                          QStyle::SP_MessageBoxQuestion};
        QTableWidgetItem *picture = PlainCell();
        // The record is not owned by the grid. SiteOfRow turns the number back into a pointer,
        // which holds only while the site list is neither reloaded nor released.
        picture->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(site)));
        picture->setData(StatePictureRole, site->ConnectionState);
        // The state is the index into the pictures, and the clamp keeps an unexpected value inside
        // the three entries.
        picture->setIcon(style()->standardIcon(pictures[std::clamp(site->ConnectionState, 0, 2)]));
        FGrid->setItem(r, PictureColumn, picture);
        QTableWidgetItem *tick = PlainCell();
        tick->setFlags(tick->flags() | Qt::ItemIsUserCheckable);
        tick->setCheckState(Qt::Unchecked);
        FGrid->setItem(r, TickColumn, tick);
        FGrid->setItem(r, SiteColumn, PlainCell(site->SiteName));

        FGrid->setItem(r, DateColumn, PlainCell());
        auto *dates = new TSiteGridCombo(FGrid);
        FillDateList(dates);
        dates->setCurrentText(QStringLiteral("Last 7 days"));
        FGrid->setCellWidget(r, DateColumn, dates);
        // The row number is captured by value, which fits because rows are neither sorted nor
        // removed after filling. Only a user's choice raises activated; setting the combo from
        // code does not.
        connect(dates, &QComboBox::activated, this, [this, r] {
            // The order matters: CopyDateToAll takes the period from the current row's record, so
            // the row is made current and its period stored before grdReportEdit spreads it.
            FGrid->setCurrentCell(r, DateColumn);
            colDateSelectionCloseUp(r);
            grdReportEdit(r, DateColumn);
        });
        for (int i = 0; i < FColumns.size(); ++i) {
            const int column = DateColumn + 1 + i;
            const TColumnSpec &def = FColumns.at(i);
            switch (def.Kind) {
            case TColumnKind::Choice:
            case TColumnKind::FixedChoice: {
                FGrid->setItem(r, column, PlainCell());
                auto *choice = new TSiteGridCombo(FGrid);
                // Key 0 goes with "[all]", so ChosenKey returns 0 when nothing is narrowed.
                choice->addItem(kAllEntry, 0);
                // A FixedChoice column shows the same combo but cannot be opened.
                choice->setEnabled(def.Kind == TColumnKind::Choice);
                FGrid->setCellWidget(r, column, choice);
                // Loads the choices on opening rather than when the form fills, so no site is
                // contacted before its list is wanted.
                connect(choice, &TSiteGridCombo::aboutToShowPopup, this, [this, r, column] {
                    FGrid->setCurrentCell(r, column);
                    grdReportCellClick(r, column);
                });
                connect(choice, &QComboBox::activated, this, [this] { SelectionValid(); });
                break;
            }
            case TColumnKind::Text: {
                // Keeps the default flags, so this cell can be typed in; the result arrives
                // through itemChanged.
                auto *text = new QTableWidgetItem;
                FGrid->setItem(r, column, text);
                break;
            }
            case TColumnKind::YesNo: {
                QTableWidgetItem *yesNo = PlainCell();
                yesNo->setFlags(yesNo->flags() | Qt::ItemIsUserCheckable);
                yesNo->setCheckState(Qt::Unchecked);
                FGrid->setItem(r, column, yesNo);
                break;
            }
            }
        }
        QDateTime start, end;
        // Setting the combo text above stored no period, so it is worked out and written to the
        // site here.
        PeriodOf(QStringLiteral("Last 7 days"), now, start, end);
        SetPeriod(r, start, end);
    }
    if (FGrid->rowCount() > 0)
        FGrid->setCurrentCell(0, SiteColumn);
    DateText = QStringLiteral("Last 7 days");
}

TCSiteDataSet *TfrmRepMultiSiteBase::SiteOfRow(int row) const
{
    const QTableWidgetItem *item = FGrid->item(row, PictureColumn);
    // A row without cells gives null, and so does row -1, which currentRow returns when nothing is
    // selected.
    return item ? reinterpret_cast<TCSiteDataSet *>(item->data(Qt::UserRole).value<quintptr>()) : nullptr;
}

void TfrmRepMultiSiteBase::SetTicked(int row, bool ticked)
{
    FGrid->item(row, TickColumn)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

bool TfrmRepMultiSiteBase::Ticked(int row) const
{
    // Needs the tick cell to exist, which holds for each row once FormShow is done.
    return FGrid->item(row, TickColumn)->checkState() == Qt::Checked;
}

QComboBox *TfrmRepMultiSiteBase::ComboAt(int row, int column) const
{
    return qobject_cast<QComboBox *>(FGrid->cellWidget(row, column));
}

QString TfrmRepMultiSiteBase::CellText(int row, int column) const
{
    // The combo is asked first because the item beneath it is an empty placeholder. Tick boxes
    // read as "True" or empty, so an empty result means unset for them too.
    if (const QComboBox *combo = ComboAt(row, column))
        return combo->currentText();
    const QTableWidgetItem *item = FGrid->item(row, column);
    if (!item)
        return {};
    if (item->flags() & Qt::ItemIsUserCheckable)
        return item->checkState() == Qt::Checked ? QStringLiteral("True") : QString();
    return item->text();
}

void TfrmRepMultiSiteBase::SetCellText(int row, int column, const QString &text)
{
    if (QComboBox *combo = ComboAt(row, column)) {
        const QSignalBlocker block(combo);
        // A combo can only show a text from its own list; for another one findText gives -1 and
        // the cell becomes blank.
        combo->setCurrentIndex(combo->findText(text));
        return;
    }
    if (QTableWidgetItem *item = FGrid->item(row, column))
        item->setText(text);
}

int TfrmRepMultiSiteBase::ChosenKey(int row, int column) const
{
    const QComboBox *combo = ComboAt(row, column);
    // Also 0 for a cell without a combo and for a combo with nothing selected.
    return combo ? combo->currentData().toInt() : 0;
}

QString TfrmRepMultiSiteBase::ChosenCode(int row, int column) const
{
    const QString text = CellText(row, column);
    if (text.isEmpty() || text == kAllEntry)
        return {};
    // Look-up entries read "number - description", so "12 - Shirts" gives "12". The blanks belong
    // to the separator, which keeps "A-1 - Coats" as "A-1". A text without it, such as a priority,
    // is returned whole.
    const qsizetype dash = text.indexOf(QLatin1String(" - "));
    return (dash < 0 ? text : text.left(dash)).trimmed();
}

// Tries day presets, then hour presets, then a written range. On false, start and end are
// unchanged, and callers keep the row's earlier period. That start lies before end is not checked
// here; Run does that.
bool TfrmRepMultiSiteBase::PeriodOf(const QString &entry, const QDateTime &now, QDateTime &start, QDateTime &end) const
{
    const QDateTime midnight(now.date(), QTime(0, 0));
    const int dayIndex = int(kDayPresets.indexOf(entry));
    if (dayIndex >= 0) {
        // One less than the days named, because today counts: on 15 March "Last 7 days" goes back
        // 6 and starts on 9 March at midnight.
        static const int back[] = {0, 2, 6, 13, 30};
        start = midnight.addDays(-back[dayIndex]);
        // With hour presets the period ends at the present moment, otherwise at today's midnight,
        // where the end stands for the whole day.
        end = FHourPresets ? now : midnight;
        return true;
    }
    const int hourIndex = FHourPresets ? int(kHourPresets.indexOf(entry)) : -1;
    if (hourIndex >= 0) {
        // From the current moment, so near midnight the period reaches into the day before.
        static const int hours[] = {1, 4, 8};
        // At 02:00 "Last 4 hours" starts at 22:00 on the previous day.
        start = now.addSecs(-3600 * hours[hourIndex]);
        end = now;
        return true;
    }
    // Not anchored at the end, so text after the second date is ignored.
    static const QRegularExpression range(
        QStringLiteral("^(\\d{2})/(\\d{2})/(\\d{4}) - (\\d{2})/(\\d{2})/(\\d{4})"));
    const QRegularExpressionMatch m = range.match(entry);
    if (!m.hasMatch())
        return false;
    // The text is day/month/year and QDate takes year, month, day, hence the reversed captures:
    // "01/02/2024 - 05/02/2024" is 1 to 5 February. Impossible dates such as 31/02 make the entry
    // fail.
    const QDate from(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    const QDate to(m.captured(6).toInt(), m.captured(5).toInt(), m.captured(4).toInt());
    if (!from.isValid() || !to.isValid())
        return false;
    start = QDateTime(from, QTime(0, 0));
    // The user report reads moments: a range of days runs to the end of its last day.
    end = FHourPresets ? QDateTime(to, QTime(23, 59, 59, 999)) : QDateTime(to, QTime(0, 0));
    return true;
}

void TfrmRepMultiSiteBase::SetPeriod(int row, const QDateTime &start, const QDateTime &end)
{
    if (TCSiteDataSet *site = SiteOfRow(row)) {
        site->StartDate = start;
        site->EndDate = end;
    }
}

bool TfrmRepMultiSiteBase::SelectionValid()
{
    // Unticked rows are not examined. The first ticked row without a date ends the check with its
    // site's name in the message; with no row ticked the result is false as well.
    bool anyTicked = false;
    for (int r = 0; r < FGrid->rowCount(); ++r) {
        if (!Ticked(r))
            continue;
        if (CellText(r, DateColumn).isEmpty()) {
            FMessage->setText(CellText(r, SiteColumn) + QStringLiteral(" requires a date range"));
            return false;
        }
        anyTicked = true;
    }
    FMessage->setText(anyTicked ? QStringLiteral("...") : QStringLiteral("No sites selected!"));
    return anyTicked;
}

void TfrmRepMultiSiteBase::grdReportCellClick(int row, int column)
{
    if (row < 0 || row >= FGrid->rowCount())
        return;
    const QString period = CellText(row, DateColumn);
    // With hour presets a row that has no period leaves the remembered texts as they were.
    if (!FHourPresets || !period.isEmpty()) {
        DateText = period;
        if (FStyleColumn >= 0)
            StyleText = CellText(row, FStyleColumn);
    }
    // The first report column gives 0 and the fixed columns give a negative number, so a click on
    // the tick or the site name stops here.
    const int choiceIndex = column - DateColumn - 1;
    if (choiceIndex < 0 || choiceIndex >= FColumns.size() || FColumns.at(choiceIndex).Kind != TColumnKind::Choice)
        return;
    QComboBox *combo = ComboAt(row, column);
    if (!combo)
        return;
    // A look-up that fails must not leave the hourglass behind.
    const TWaitCursor busy;
    LoadChoices(row, column, combo);
}

// Does nothing by itself, so a combo keeps the single "[all]" entry that FormShow gave it.
void TfrmRepMultiSiteBase::LoadChoices(int, int, QComboBox *) {}

void TfrmRepMultiSiteBase::colDateSelectionCloseUp(int row)
{
    const QString entry = CellText(row, DateColumn);
    QDateTime start, end;
    // "Custom..." is no period, so the row keeps its earlier one, which grdReportEdit then offers
    // as the dialog's starting dates.
    if (PeriodOf(entry, Now(), start, end))
        SetPeriod(row, start, end);
}

void TfrmRepMultiSiteBase::grdReportEdit(int row, int column)
{
    if (column == DateColumn) {
        const QString entry = CellText(row, DateColumn);
        DateText = entry;
        if (entry == kCustomEntry) {
            TCSiteDataSet *site = SiteOfRow(row);
            QDate from = site && site->StartDate.isValid() ? site->StartDate.date() : QDate();
            QDate to = site && site->EndDate.isValid() ? site->EndDate.date() : QDate();
            QString duration, rangeText;
            if (SelectDateRange(from, to, duration, rangeText) == mrOk) {
                // Recorded before the lists are refilled, so that rangeText is among the entries
                // when SetCellText looks for it below.
                gCore->AddRecentSearch(rangeText);
                RefillDateLists();
                SetPeriod(row, QDateTime(from, QTime(0, 0)),
                          FHourPresets ? QDateTime(to, QTime(23, 59, 59, 999)) : QDateTime(to, QTime(0, 0)));
                SetCellText(row, DateColumn, rangeText);
                DateText = rangeText;
            }
        }
        // Runs for presets and custom ranges alike, after the record holds the new period; without
        // DateForAll it changes no other row.
        CopyDateToAll();
    } else if (column == FStyleColumn) {
        StyleText = CellText(row, column);
        CopyStyleToAll();
    }
    SelectionValid();
}

void TfrmRepMultiSiteBase::grdReportHeaderClick(int column)
{
    const int row = FGrid->currentRow();
    if (row < 0)
        return;
    if (column == DateColumn && !CellText(row, DateColumn).isEmpty()) {
        // A second click switches the mode off: the copied values stay in the rows and only the
        // highlight goes. An empty cell is ignored, so a blank is never spread.
        DateForAll = !DateForAll;
        DateText = CellText(row, DateColumn);
        CopyDateToAll();
    } else if (FStyleColumn >= 0 && column == FStyleColumn && !CellText(row, FStyleColumn).isEmpty()) {
        StyleForAll = !StyleForAll;
        StyleText = CellText(row, FStyleColumn);
        CopyStyleToAll();
    } else {
        return;
    }
    SelectionValid();
}

void TfrmRepMultiSiteBase::Highlight(int column, bool on)
{
    for (int r = 0; r < FGrid->rowCount(); ++r) {
        // Cells with a combo need both steps, since the widget covers the item's background.
        if (QTableWidgetItem *item = FGrid->item(r, column))
            item->setBackground(on ? QBrush(ForAllColour) : QBrush());
        if (QWidget *w = FGrid->cellWidget(r, column))
            w->setStyleSheet(on ? QStringLiteral("background-color: rgb(219, 243, 241);") : QString());
    }
}

void TfrmRepMultiSiteBase::CopyDateToAll()
{
    const QSignalBlocker block(FGrid);
    if (DateForAll) {
        // The stored moments are copied rather than worked out again from the text, so each row
        // gets the very same start and end.
        const TCSiteDataSet *selected = SiteOfRow(FGrid->currentRow());
        for (int r = 0; r < FGrid->rowCount(); ++r) {
            SetCellText(r, DateColumn, DateText);
            if (selected)
                SetPeriod(r, selected->StartDate, selected->EndDate);
        }
    }
    Highlight(DateColumn, DateForAll);
}

void TfrmRepMultiSiteBase::CopyStyleToAll()
{
    if (FStyleColumn < 0)
        return;
    // Changing a cell's text or background raises itemChanged, which would lead back into this
    // method through grdReportEdit.
    const QSignalBlocker block(FGrid);
    if (StyleForAll)
        for (int r = 0; r < FGrid->rowCount(); ++r)
            SetCellText(r, FStyleColumn, StyleText);
    Highlight(FStyleColumn, StyleForAll);
}

void TfrmRepMultiSiteBase::SetStatus(const QString &text)
{
    FDisplay->SetStatus(text, -1);
    // An empty text clears the message but leaves no blank line in the log.
    if (!text.isEmpty())
        FDisplay->AddLogLine(text);
}

void TfrmRepMultiSiteBase::btnGenerateClick()
{
    // The caption is the state: while Run works the button reads "&Stop", and a click then asks
    // for cancellation instead of starting another run.
    if (FGenerate->text() == QLatin1String("&Stop")) {
        aStopExecute();
        return;
    }
    if (!SelectionValid()) {
        FReport->SetCancel(true);
        return;
    }
    FCancel->setEnabled(false);
    FGenerate->setText(QStringLiteral("&Stop"));
    // A previous Stop leaves the flag set, so it is cleared before each run.
    FReport->SetCancel(false);
    // Makes reject ignore closing until Run returns. Run catches standard exceptions itself, so
    // the reset below is reached after a failed report too.
    FRunning = true;
    Run();
    FRunning = false;
}

void TfrmRepMultiSiteBase::aStopExecute()
{
    // This only raises the flag on the report; Run is still on the stack and restores the form
    // itself when it gets to its end.
    FReport->SetCancel(true);
    FGenerate->setText(QStringLiteral("&Generate"));
}

// A site that cannot be reached is logged and skipped, and the others still count. A wrong period
// or an exception from LoadRow ends the whole loop, and no sheet is written.
void TfrmRepMultiSiteBase::Run()
{
    TCSiteReports &report = *FReport;
    try {
        dmMain->UpdateActivity(ActivityText());
        FLog->clear();
        report.Parameters.clear();
        report.Results.clear();
        SetStatus(StartText());
        TCSites &sites = GetSites();
        for (int r = 0; r < FGrid->rowCount(); ++r) {
            if (!Ticked(r))
                continue;
            TCSiteDataSet *site = SiteOfRow(r);
            const QString name = CellText(r, SiteColumn);
            SetStatus(QStringLiteral("Connecting to ") + name);
            QString error;
            if (!sites.ConnectToSite(site, error)) {
                SetStatus(QStringLiteral("Cannot connect to ") + name);
                continue;
            }
            if (site->EndDate < site->StartDate)
                throw Exception(name + QStringLiteral(" - End Date cannot be before Start Date"));
            if (!site->StartDate.isValid() || !site->EndDate.isValid())
                throw Exception(name + QStringLiteral(" - Start date or End date is 0"));
            // Fetched anew for each site, because a failed ConnectToSite replaces the query object
            // and a pointer kept from an earlier row would dangle.
            report.SiteQuery = &sites.SiteQuery();
            report.StartDate = site->StartDate;
            report.EndDate = site->EndDate;
            LoadRow(r);
            FDisplay->SetStatus(QString(), -1);
        }
        // Only a message: WriteSheet is still called when there are no records.
        if (report.Results.isEmpty()) {
            SetStatus(QStringLiteral("No data found for the selection!"));
            FMessage->setText(QStringLiteral("No data found for selection!"));
        }
        if (!WriteSheet())
            ShowError(report.LastError);
    } catch (const std::exception &e) {
        ShowError(ExceptionText(e));
    }
    // Reached after success and failure alike. A later look-up may replace the site query, so the
    // report must not keep pointing at it between runs.
    report.SiteQuery = nullptr;
    SetStatus(QStringLiteral("--------------------------------------------------------- Completed "
                             "-----------------------------------------------------"));
    FCancel->setEnabled(true);
    FGenerate->setText(QStringLiteral("&Generate"));
    FMessage->setText(QStringLiteral("Completed"));
    // The records are needed only until the sheet is written, and the next run starts from empty
    // lists.
    report.Parameters.clear();
    report.Results.clear();
}
