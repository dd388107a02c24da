/*
 * Runs checks that only read the stock, movement and despatch tables, and gathers their results as
 * text lines in a memo that can be saved. A button's handler passes its check to Run, which puts
 * StartRun and EndRun around it and returns the dialog to idle if it throws. The checks loop over
 * FRead1 and use FRead2 and FRead3 for the look-ups of each row, so the outer result stays open
 * meanwhile. AddResultLine lets window messages through, so a click on Stop and the timer are
 * handled while a check is busy.
 */
#include "dbadmin/ufrmDatabaseQueries.h"

#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/grid/uGridTools.h"
#include "core/shell/udmMain.h"
#include "core/util/uStrings.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

#include <map>

namespace {

QPushButton *AddButton(QLayout *layout, QWidget *parent, const char *name, const QString &caption)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    layout->addWidget(button);
    return button;
}

// The despatch-unit make-up of one order from its STOCKDESPATCHED rows.
struct TOrderDUs {
    // The number of distinct HUNO values.
    int DUCount = 0;
    // DUs holding more than one PRODUCTID; two ITEMIDs of the same product do not make a DU count
    // here.
    int MultiSKUDUs = 0;
    qint64 Units = 0;
};

// Reads one row per HUNO and product and counts the rows of each HUNO in a map. Rows (A, 1, 5),
// (A, 2, 3) and (B, 1, 4) give A = 2 and B = 1, so DUCount is 2, MultiSKUDUs 1 and Units 12. An
// order without rows gives zeros. The query is closed again, so the caller can use it for the next
// look-up.
TOrderDUs ReadOrderDUs(TPgQuery &query, qint64 orderID)
{
    RunSQL(query,
           QStringLiteral("select s.HUNO, i.PRODUCTID, sum(s.UNITQTY) from STOCKDESPATCHED s "
                          "join ITEMS i on i.ITEMID = s.ITEMID where s.ORDERID = :ORDERID "
                          "group by s.HUNO, i.PRODUCTID order by s.HUNO"),
           {{QStringLiteral("ORDERID"), orderID}});
    TOrderDUs dus;
    std::map<QString, int> products;
    for (; !query.Eof(); query.Next()) {
        ++products[query.Fields(0).AsString()];
        dus.Units += query.Fields(2).AsLargeInt();
    }
    query.Close();
    dus.DUCount = int(products.size());
    for (const auto &p : products)
        if (p.second > 1)
            ++dus.MultiSKUDUs;
    return dus;
}

// Totals one movement type of an order, for a single item or, when itemID is a null QVariant, for
// all of its items. The aggregate returns one row even when nothing matches, and coalesce turns
// its null into 0, so the field is read without an Eof check.
qint64 MovedQty(TPgQuery &query, qint64 orderID, int tranType, const QVariant &itemID)
{
    // The cast tells PostgreSQL the parameter's type in the null test, where there is no column to
    // infer it from.
    RunSQL(query,
           QStringLiteral("select coalesce(sum(TRANQTY), 0) from MOVEMENTS where ORDERID = :ORDERID "
                          "and TRANTYPEID = :TRANTYPEID and (cast(:ITEMID as integer) is null or ITEMID = :ITEMID)"),
           {{QStringLiteral("ORDERID"), orderID}, {QStringLiteral("TRANTYPEID"), tranType},
            {QStringLiteral("ITEMID"), itemID}});
    const qint64 qty = query.Fields(0).AsLargeInt();
    query.Close();
    return qty;
}

QString Num(qint64 n)
{
    return QString::number(n);
}

} // namespace

TfrmDatabaseQueries::TfrmDatabaseQueries(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmDatabaseQueries"));
    setWindowTitle(QStringLiteral("Database queries"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);

    auto *group = new QGroupBox(QStringLiteral(" Execute function "), this);
    group->setObjectName(QStringLiteral("grpExecute"));
    auto *buttons = new QHBoxLayout(group);
    FMultiItem = AddButton(buttons, group, "btnMultiItemHUs", QStringLiteral("Multi Item HUs"));
    FDuplicates = AddButton(buttons, group, "btnDuplicateTransactions", QStringLiteral("Duplicate transactions"));
    FScanSessions = AddButton(buttons, group, "btnScanSessions", QStringLiteral("View Scan Sessions"));
    FOrderDU = AddButton(buttons, group, "btnOrderDUAnalysis", QStringLiteral("Order/DU Analysis"));
    FOrderDUSummary =
        AddButton(buttons, group, "btnOrderDUAnalysisSummary", QStringLiteral("Order/DU Analysis Summary"));
    FBackTrace = AddButton(buttons, group, "btnDeliveryBackTrace", QStringLiteral("Delivery Back Trace"));
    buttons->addStretch();
    FStop = AddButton(buttons, group, "btnStop", QStringLiteral("Stop"));
    // Stop is enabled only between StartRun and the end of the run.
    FStop->setEnabled(false);
    FSave = AddButton(buttons, group, "btnSaveToFile", QStringLiteral("Save"));
    layout->addWidget(group);

    auto *status = new QHBoxLayout;
    FMessage = new QLabel(QStringLiteral("---"), this);
    FMessage->setObjectName(QStringLiteral("lblMessage"));
    FDuration = new QLabel(QStringLiteral("00:00:00.000"), this);
    FDuration->setObjectName(QStringLiteral("lblDuration"));
    FDuration->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FPosition = new QLabel(QStringLiteral("0 of 1,000"), this);
    FPosition->setObjectName(QStringLiteral("lblPosition"));
    FPosition->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    status->addWidget(FMessage, 1);
    status->addWidget(FPosition);
    status->addWidget(FDuration);
    layout->addLayout(status);
    FProgress = new QProgressBar(this);
    FProgress->setObjectName(QStringLiteral("pgbMain"));
    FProgress->setValue(0);
    layout->addWidget(FProgress);

    FMemo = new QPlainTextEdit(this);
    FMemo->setObjectName(QStringLiteral("mmMain"));
    FMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    FMemo->setFont(QFont(QStringLiteral("Lucida Console"), 8));
    layout->addWidget(FMemo, 1);
    resize(900, 560);

    FSaveDialog = new QFileDialog(this, QStringLiteral("Save query results"));
    FSaveDialog->setObjectName(QStringLiteral("dlgSave"));
    FSaveDialog->setAcceptMode(QFileDialog::AcceptSave);
    FSaveDialog->setDefaultSuffix(QStringLiteral("csv"));
    FSaveDialog->setNameFilters({QStringLiteral("Comma separated values (*.csv)"), QStringLiteral("Text files (*.txt)"),
                                 QStringLiteral("All files (*.*)")});

    FTimer = new QTimer(this);
    FTimer->setObjectName(QStringLiteral("timDuration"));
    FTimer->setInterval(1000);
    connect(FTimer, &QTimer::timeout, this, &TfrmDatabaseQueries::timDurationTimer);
    FTimer->start();

    // Three queries on the same connection, because up to three results are in use at once: the
    // order, its items and the movements of one item.
    for (auto [query, name] : {std::pair{&FRead1, "qryRead1"}, {&FRead2, "qryRead2"}, {&FRead3, "qryRead3"}}) {
        *query = new TPgQuery(&dmMain->dbMain(), this);
        (*query)->setObjectName(QLatin1String(name));
    }
    // The clock behind the run's start and duration, held as a function so that another can take
    // its place.
    Now = [] { return QDateTime::currentDateTime(); };
    ChooseFile = [this]() -> QString {
        // A cancelled dialog and an empty selection both give an empty name, on which
        // btnSaveToFileClick returns without writing.
        return FSaveDialog->exec() == QDialog::Accepted && !FSaveDialog->selectedFiles().isEmpty()
                   ? FSaveDialog->selectedFiles().first()
                   : QString();
    };

    // Puts ShowErrorsOf around a handler. Run rethrows after its own clean-up, so an error in a
    // check arrives here with the dialog already idle.
    const auto wire = [this](QPushButton *button, void (TfrmDatabaseQueries::*handler)()) {
        connect(button, &QPushButton::clicked, this, [this, handler] { ShowErrorsOf([this, handler] { (this->*handler)(); }); });
    };
    wire(FMultiItem, &TfrmDatabaseQueries::btnMultiItemHUsClick);
    wire(FDuplicates, &TfrmDatabaseQueries::btnDuplicateTransactionsClick);
    wire(FScanSessions, &TfrmDatabaseQueries::btnScanSessionsClick);
    wire(FOrderDU, &TfrmDatabaseQueries::btnOrderDUAnalysisClick);
    wire(FOrderDUSummary, &TfrmDatabaseQueries::btnOrderDUAnalysisSummaryClick);
    wire(FBackTrace, &TfrmDatabaseQueries::btnDeliveryBackTraceClick);
    wire(FSave, &TfrmDatabaseQueries::btnSaveToFileClick);
    connect(FStop, &QPushButton::clicked, this, &TfrmDatabaseQueries::btnStopClick);
}

TfrmDatabaseQueries::~TfrmDatabaseQueries() = default;

// Sets the running state before a check begins. The memo is not cleared, so the lines of
// successive checks follow one another and are saved together.
void TfrmDatabaseQueries::StartRun()
{
    FStop->setEnabled(true);
    // Without this reset, a run that was stopped would make the loops of the next one end at once.
    FStopFlag = false;
    FRunStart = Now();
    FLastPosition = 0;
    // Painting after every line would slow down a long result; AddResultLine turns painting on for
    // a moment at intervals.
    FMemo->setUpdatesEnabled(false);
    timDurationTimer();
}

void TfrmDatabaseQueries::EndRun()
{
    // Replaces the status text that the check had set. A stopped check returns normally from its
    // loop, so the flag is what tells the two endings apart.
    FMessage->setText(FStopFlag ? QStringLiteral("Stopped") : QStringLiteral("Done"));
    FMemo->setUpdatesEnabled(true);
    FStop->setEnabled(false);
    // Called while FRunStart is still valid, so that the labels take the final position and time.
    // Clearing FRunStart afterwards freezes them.
    timDurationTimer();
    FRunStart = QDateTime();
}

// Runs the check synchronously: control returns to the button's handler only when the check has
// finished, was stopped or has thrown.
void TfrmDatabaseQueries::Run(const std::function<void()> &check)
{
    StartRun();
    try {
        check();
    } catch (...) {
        // Back to idle before the error is shown.
        FMemo->setUpdatesEnabled(true);
        // EndRun is skipped on this path, so a failed check does not show "Done" and the label
        // keeps its last status.
        FStop->setEnabled(false);
        FRunStart = QDateTime();
        throw;
    }
    EndRun();
}

// The single way by which checks put out text, so that painting, the LineAdded callback and event
// handling happen alike for all of them.
void TfrmDatabaseQueries::AddResultLine(const QString &text)
{
    FMemo->appendPlainText(text);
    // Each appended line is a block, so the memo is painted when it holds 2000, 4000 and so on.
    // repaint() draws at once; an update() would only be queued and find painting switched off
    // again.
    if (FMemo->blockCount() % 2000 == 0) {
        FMemo->setUpdatesEnabled(true);
        FMemo->repaint();
        FMemo->setUpdatesEnabled(false);
    }
    if (LineAdded)
        LineAdded(text);
    // A Stop click is handled here, and the loops then see FStopFlag before their next row.
    QApplication::processEvents();
}

void TfrmDatabaseQueries::ShowStatus(const QString &text)
{
    FMessage->setText(text);
    QApplication::processEvents();
}

// Runs on each tick and also at the start and end of a run; outside a run the labels are left as
// they are.
void TfrmDatabaseQueries::timDurationTimer()
{
    if (FRunStart.isValid()) {
        // QProgressBar holds a value below its minimum until one is set, which is shown as 0.
        const int position = FProgress->value() < 0 ? 0 : FProgress->value();
        // The rate is the distance covered since the previous call, which is per second because
        // the timer ticks every 1000 ms: from 1200 to 1500 it is 300.
        FPosition->setText(FormatThousands(qint64(position - FLastPosition)) + QStringLiteral("/sec   ") +
                           FormatThousands(qint64(position)) + QStringLiteral(" of ") +
                           FormatThousands(qint64(FProgress->maximum())));
        FLastPosition = position;
        // QTime covers a single day, so the display wraps after 24 hours: 90000000 ms, or 25
        // hours, leaves 3600000 and shows 01:00:00. The remainder also fits the int that addMSecs
        // takes.
        const qint64 ms = FRunStart.msecsTo(Now());
        FDuration->setText(QTime(0, 0).addMSecs(int(ms % 86400000)).toString(QStringLiteral("HH:mm:ss")));
    }
    QApplication::processEvents();
}

void TfrmDatabaseQueries::btnMultiItemHUsClick()
{
    Run([this] {
        ShowStatus(QStringLiteral("Checking for multi item HUs..."));
        // "is distinct from" keeps the units whose HUTYPEID is null, which a plain <> would drop.
        // The left join likewise keeps units without a bin, with an empty BINNO in the output.
        const QString units = QStringLiteral("select h.HUID, h.HUNO, b.BINNO from HUHEADER h "
                                             "left join BINS b on b.BINID = h.BINID "
                                             "where h.HUTYPEID is distinct from 4 order by b.BINNO, h.HUNO");
        FProgress->setValue(0);
        // The floor of 1 matters when no units are found, as QProgressBar turns into a moving busy
        // indicator when its minimum and maximum are both 0.
        FProgress->setMaximum(qMax(1, CountQueryRows(*FRead1, units)));
        RunSQL(*FRead1, units);
        for (; !FRead1->Eof() && !FStopFlag; FRead1->Next()) {
            // The filter adds up only lines tied to an order line, so the second figure is the
            // allocated units out of the whole HU. FRead1 is still open on the list of units,
            // hence the second query.
            RunSQL(*FRead2,
                   QStringLiteral("select count(distinct ITEMID), "
                                  "coalesce(sum(UNITQTY) filter (where ORDERLINEID is not null), 0) "
                                  "from HULINE where HUID = :HUID"),
                   {{QStringLiteral("HUID"), FRead1->Fields(0).AsLargeInt()}});
            const qint64 items = FRead2->Fields(0).AsLargeInt();
            const qint64 allocated = FRead2->Fields(1).AsLargeInt();
            FRead2->Close();
            // A unit with 3 items and 12 allocated units in bin A1 gives
            // "A1,HU7,contains,3,items,of which,12,units is allocated". Units with one item or
            // none produce no line but still move the bar.
            if (items > 1) {
                QString line = FRead1->Fields(2).AsString() + QLatin1Char(',') + FRead1->Fields(1).AsString() +
                               QStringLiteral(",contains,") + Num(items) + QStringLiteral(",items");
                line += allocated <= 0 ? QStringLiteral(",none of which is allocated")
                                       : QStringLiteral(",of which,") + Num(allocated) + QStringLiteral(",units is allocated");
                AddResultLine(line);
            }
            FProgress->setValue(FProgress->value() + 1);
        }
        FRead1->Close();
    });
}

void TfrmDatabaseQueries::btnDuplicateTransactionsClick()
{
    Run([this] {
        ShowStatus(QStringLiteral("Checking for duplicate transactions..."));
        // Rows count as duplicates when they agree in every grouped column; TRANDATE is left out
        // of the grouping, so the same movement booked at different times is found. Group by
        // treats nulls as equal, so empty bins or pallets do not keep rows apart.
        RunSQL(*FRead1, QStringLiteral(
                            "select min(m.TRANDATE), max(m.TRANDATE), count(*), m.TRANQTY, m.ORDERID, m.FROMHUNO, m.TOHUNO "
                            "from MOVEMENTS m left join TRANSACTIONTYPES t on t.TRANSACTIONTYPEID = m.TRANTYPEID "
                            "where m.TRANTYPEID = 121 "
                            "group by t.TRANSACTIONTYPEDESC, m.TRANQTY, m.TRANUID, m.ITEMID, m.FROMBUILDINGID, "
                            "m.FROMAREAID, m.FROMBINID, m.FROMPALLETNO, m.FROMHUNO, m.TOBUILDINGID, m.TOAREAID, "
                            "m.TOBINID, m.TOPALLETNO, m.TOHUNO, m.ORDERID, m.ORDERLINEID, m.ROUTEID "
                            "having count(*) > 1 order by min(m.TRANDATE)"));
        const QLocale locale;
        for (; !FRead1->Eof() && !FStopFlag; FRead1->Next()) {
            const QDateTime first = FRead1->Fields(0).AsDateTime();
            const QDateTime last = FRead1->Fields(1).AsDateTime();
            // The gap between the first and last booking is split into days and a time of day,
            // because QTime cannot pass 24 hours: 90061500 ms gives "1 01:01:01.500".
            const qint64 ms = first.msecsTo(last);
            const QString age = Num(ms / 86400000) + QLatin1Char(' ') +
                                QTime(0, 0).addMSecs(int(ms % 86400000)).toString(QStringLiteral("hh:mm:ss.zzz"));
            // Qty is padded to two digits, so 5 is written as 05; longer numbers are not cut.
            AddResultLine(QStringLiteral("MinDate=") + locale.toString(first, QLocale::ShortFormat) +
                          QStringLiteral("  MaxDate=") + locale.toString(last, QLocale::ShortFormat) +
                          QStringLiteral("  Count=") + FRead1->Fields(2).AsString() + QStringLiteral("  Age=") + age +
                          QStringLiteral("  Qty=") + QStringLiteral("%1").arg(FRead1->Fields(3).AsInteger(), 2, 10, QLatin1Char('0')) +
                          QStringLiteral("  OrderID=") + FRead1->Fields(4).AsString() + QStringLiteral("  FromHU=") +
                          FRead1->Fields(5).AsString() + QStringLiteral("  ToHU=") + FRead1->Fields(6).AsString());
        }
        FRead1->Close();
    });
}

void TfrmDatabaseQueries::btnScanSessionsClick()
{
    Run([this] {
        ShowStatus(QStringLiteral("Reading scan sessions..."));
        // The heading's columns are 15, 15, 20, 10 and 10 characters wide and must keep to the
        // widths used in the padding below.
        AddResultLine(QStringLiteral("DEVICEID       |SESSIONID      |SESSIONDATE         |FUNCTIONID|DUPLICATES"));
        RunSQL(*FRead1, QStringLiteral("select DEVICEID, SESSIONID, SESSIONDATE, FUNCTIONID, DUPLICATES "
                                       "from SCANSESSION order by SESSIONDATE, DEVICEID, SESSIONID"));
        for (; !FRead1->Eof() && !FStopFlag; FRead1->Next())
            AddResultLine(PadRight(FRead1->Fields(0).AsString(), 15) + QLatin1Char('|') +
                          PadLeft(FRead1->Fields(1).AsString(), 15) + QLatin1Char('|') +
                          PadRight(FRead1->Fields(2).AsString(), 20) + QLatin1Char('|') +
                          PadLeft(FRead1->Fields(3).AsString(), 10) + QLatin1Char('|') +
                          PadLeft(FRead1->Fields(4).AsString(), 10));
        FRead1->Close();
    });
}

void TfrmDatabaseQueries::btnOrderDUAnalysisClick()
{
    Run([this] { OrderDUAnalysis(false); });
}

void TfrmDatabaseQueries::btnOrderDUAnalysisSummaryClick()
{
    Run([this] { OrderDUAnalysis(true); });
}

// Writes one line per order in the summary and one per despatched item otherwise. An order with no
// STOCKDESPATCHED rows therefore still has a line in the summary but none in the detail. The Stop
// flag is read between orders, so the lines of an order already begun are completed.
void TfrmDatabaseQueries::OrderDUAnalysis(bool summary)
{
    ShowStatus(QStringLiteral("Analysing closed orders..."));
    // The column order matters: fields 1 to 5 are copied in sequence under the headings Order to
    // Despatched.
    const QString orders = QStringLiteral("select ORDERID, ORDERNO, DESTNAME1, SUBPACK, VAS, CLOSEDATE "
                                          "from ORDERHEADER where STATUSID = 1450 order by CLOSEDATE, ORDERID");
    FProgress->setValue(0);
    // The count uses FRead1 itself, so it has to come before the query is opened for the loop.
    FProgress->setMaximum(CountQueryRows(*FRead1, orders));
    AddResultLine(summary ? QStringLiteral("Order,Destination,SUB,VAS,Despatched,DU Count,MultiSKUDUs,UnitsDesp,"
                                           "PickedQty,PackedQty,SKUCount,MultiDUSKUs")
                          : QStringLiteral("Order,Destination,SUB,VAS,Despatched,DU Count,MultiSKUDUs,UnitsDesp,,"
                                           "Style,Size,SKU,SKUQty,PickedQty,PackedQty,DUCount"));
    RunSQL(*FRead1, orders);
    for (; !FRead1->Eof() && !FStopFlag; FRead1->Next()) {
        const qint64 orderID = FRead1->Fields(0).AsLargeInt();
        const TOrderDUs dus = ReadOrderDUs(*FRead2, orderID);
        QStringList head;
        // These fields are quoted for CSV because a destination name, for instance, may contain a
        // comma that would shift the columns after it.
        for (int f = 1; f <= 5; ++f)
            head << CsvQuote(FRead1->Fields(f).AsString());
        head << Num(dus.DUCount) << Num(dus.MultiSKUDUs) << Num(dus.Units);
        // Grouped by ITEMID, where ReadOrderDUs groups by HUNO and product. FRead2 is free again,
        // since ReadOrderDUs closes it.
        RunSQL(*FRead2,
               QStringLiteral("select s.ITEMID, p.STYLENO, p.SIZECODE, p.SKUNO, sum(s.UNITQTY), "
                              "count(distinct s.HUNO) from STOCKDESPATCHED s join ITEMS i on i.ITEMID = s.ITEMID "
                              "left join PRODUCTMASTER p on p.PRODUCTID = i.PRODUCTID where s.ORDERID = :ORDERID "
                              "group by s.ITEMID, p.STYLENO, p.SIZECODE, p.SKUNO order by p.SKUNO, s.ITEMID"),
               {{QStringLiteral("ORDERID"), orderID}});
        int skus = 0;
        int multiDUSkus = 0;
        for (; !FRead2->Eof(); FRead2->Next()) {
            ++skus;
            // Field 5 is the number of distinct HUNO values, so an item spread over two DUs adds
            // one to multiDUSkus.
            if (FRead2->Fields(5).AsLargeInt() > 1)
                ++multiDUSkus;
            // The summary still needs the whole loop for its two counts; only the lines and the
            // movement look-ups per item are skipped.
            if (summary)
                continue;
            const qint64 itemID = FRead2->Fields(0).AsLargeInt();
            // The double comma leaves the blank column that the detail heading has between
            // UnitsDesp and Style. Movement type 120 fills PickedQty and 121 fills PackedQty, read
            // through FRead3 because FRead2 is still on the item.
            AddResultLine(head.join(QLatin1Char(',')) + QStringLiteral(",,") +
                          QStringList{FRead2->Fields(1).AsString(), FRead2->Fields(2).AsString(),
                                      FRead2->Fields(3).AsString(), FRead2->Fields(4).AsString(),
                                      Num(MovedQty(*FRead3, orderID, 120, itemID)),
                                      Num(MovedQty(*FRead3, orderID, 121, itemID)), FRead2->Fields(5).AsString()}
                              .join(QLatin1Char(',')));
        }
        FRead2->Close();
        // The null QVariant makes MovedQty total all items of the order, so the picked and packed
        // figures here cover the whole order.
        if (summary)
            AddResultLine(head.join(QLatin1Char(',')) + QLatin1Char(',') +
                          QStringList{Num(MovedQty(*FRead3, orderID, 120, QVariant())),
                                      Num(MovedQty(*FRead3, orderID, 121, QVariant())), Num(skus), Num(multiDUSkus)}
                              .join(QLatin1Char(',')));
        FProgress->setValue(FProgress->value() + 1);
    }
    FRead1->Close();
}

void TfrmDatabaseQueries::btnDeliveryBackTraceClick()
{
    Run([this] {
        ShowStatus(QStringLiteral("Tracing received stock to its deliveries..."));
        // The left joins keep a stock line whose item or product record is not found; its SKUNO is
        // then empty. A HU with several lines of the same item is listed once for each of them.
        const QString lines = QStringLiteral("select h.HUNO, h.HUID, h.DELIVERYID, l.ITEMID, p.SKUNO, l.UNITQTY "
                                             "from HULINE l join HUHEADER h on h.HUID = l.HUID "
                                             "left join ITEMS i on i.ITEMID = l.ITEMID "
                                             "left join PRODUCTMASTER p on p.PRODUCTID = i.PRODUCTID "
                                             "where l.STATUSID = 1060 order by h.HUNO, l.ITEMID, l.HULINEID");
        FProgress->setValue(0);
        FProgress->setMaximum(CountQueryRows(*FRead1, lines));
        AddResultLine(QStringLiteral("HUNO,HUID,HUDeliveryID,ItemID,SKUNO,UnitQty,DeliveryID,ReceivedQty,TranDate"));
        RunSQL(*FRead1, lines);
        for (; !FRead1->Eof() && !FStopFlag; FRead1->Next()) {
            QStringList head;
            for (int f = 0; f < 6; ++f)
                head << FRead1->Fields(f).AsString();
            // Matches on both the HU and the item. Two matching DELIVERYLINE rows give two output
            // lines with the same first six fields, while a stock line without a match gives none.
            RunSQL(*FRead2,
                   QStringLiteral("select DELIVERYID, RECEIVEDQTY, TRANDATE from DELIVERYLINE "
                                  "where HUID = :HUID and ITEMID = :ITEMID and TRANTYPEID = 101 "
                                  "order by DELIVERYLINEID"),
                   {{QStringLiteral("HUID"), FRead1->Fields(1).AsLargeInt()},
                    {QStringLiteral("ITEMID"), FRead1->Fields(3).AsLargeInt()}});
            for (; !FRead2->Eof(); FRead2->Next())
                AddResultLine(head.join(QLatin1Char(',')) + QLatin1Char(',') + FRead2->Fields(0).AsString() +
                              QLatin1Char(',') + FRead2->Fields(1).AsString() + QLatin1Char(',') +
                              FRead2->Fields(2).AsDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
            FRead2->Close();
            FProgress->setValue(FProgress->value() + 1);
        }
        FRead1->Close();
    });
}

void TfrmDatabaseQueries::btnSaveToFileClick()
{
    // Checked before the file is asked for, so a memo holding nothing but blanks opens no dialog.
    if (FMemo->toPlainText().trimmed().isEmpty())
        return;
    const QString file = ChooseFile();
    if (file.isEmpty())
        return;
    // Split for the count in the final message, which takes in heading lines as well: a heading
    // with two results is reported as 3 records.
    const QStringList lines = FMemo->toPlainText().split(QLatin1Char('\n'));
    QFile out(file);
    // An existing file is emptied on opening. In text mode Qt writes the platform's line ends, so
    // "\n" becomes CR LF on Windows.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        throw Exception(QStringLiteral("Cannot write ") + file + QStringLiteral(": ") + out.errorString());
    // The added line end closes the last line, as join puts separators only between lines. The
    // text is stored as UTF-8 without a byte order mark.
    out.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    out.close();
    ShowInformation(Num(lines.size()) + QStringLiteral(" record(s) saved to file"));
}
