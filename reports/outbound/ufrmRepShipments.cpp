/*
 * Implements a shipments dialog built on the report base and a timing dialog that stands on its
 * own. The first lets at most one of two tick boxes stay ticked by the user and picks the report
 * from it. The second turns two milestone captions into column names by their list position,
 * checks dates and milestones, then creates and runs the report itself. Its two pages share one
 * date range and one record box, so Generate takes a flag saying which page's controls to read.
 */
#include "reports/outbound/ufrmRepShipments.h"

#include "core/dialogs/uMessageDlg.h"
#include "core/shell/uEventDisplay.h"
#include "core/shell/udmMain.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "reports/workbook/uFlexCelReports.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

TfrmRepShipments::TfrmRepShipments(QWidget *owner, TPgConnection *connection) : TfrmReportBase(owner, connection)
{
    setObjectName(QStringLiteral("frmRepShipments"));
    setWindowTitle(QStringLiteral("Report -> Shipments"));
    AddDateRange();
    FByOrder = new QCheckBox(QStringLiteral("Shipments by order"), this);
    FByOrder->setObjectName(QStringLiteral("chkByOrder"));
    FByDU = new QCheckBox(QStringLiteral("Shipments by DU"), this);
    FByDU->setObjectName(QStringLiteral("chkByDU"));
    auto *row = new QHBoxLayout;
    row->addWidget(FByOrder);
    row->addWidget(FByDU);
    Selection()->addLayout(row);
    // Neither box is ticked at the start; Ticked enables the button once there is a choice.
    btnGenerate()->setEnabled(false);
    // clicked fires for user clicks but not for setChecked. Ticked can thus clear the other box
    // without being called again, and code that sets a box through its accessor does not update
    // the Generate button.
    connect(FByOrder, &QCheckBox::clicked, this, [this] { Ticked(FByOrder); });
    connect(FByDU, &QCheckBox::clicked, this, [this] { Ticked(FByDU); });
}

// Makes the boxes exclusive while still allowing none. With by-order ticked, ticking by-DU clears
// by-order and Generate stays enabled; unticking by-DU then leaves both empty and disables
// Generate.
void TfrmRepShipments::Ticked(QCheckBox *box)
{
    QCheckBox *other = box == FByOrder ? FByDU : FByOrder;
    if (box->isChecked())
        other->setChecked(false);
    btnGenerate()->setEnabled(FByOrder->isChecked() || FByDU->isChecked());
}

QString TfrmRepShipments::ActivityText() const
{
    return QStringLiteral("Report shipments");
}

bool TfrmRepShipments::RunReport(TFlexCelReports &report)
{
    auto query = report.SetupQuery();
    // By-DU is the remaining case and is not tested: the disabled Generate button keeps the user
    // from getting here with both boxes empty.
    if (FByOrder->isChecked())
        return report.ReportShipmentsByOrder(*query, DateFrom(), DateTo());
    return report.ReportShipmentsByDU(*query, DateFrom(), DateTo());
}

// ---- timing

namespace {

// Captions and columns are paired by position: "Despatched" is entry 2 and so is despatchdate.
// Insert, remove or move entries in both lists together. The sequence matters as well, since
// Generate compares positions to tell which milestone comes earlier.
const QStringList kOrderChoices{"Allocated", "First Packed", "Despatched", "Confirmed", "Shipped"};
const QStringList kPOChoices{"PO Create", "First Delivery Start", "Last Delivery Accept", "PO Close"};
const QStringList kOrderColumns{"firstallocateddate", "firstpackdate", "despatchdate", "firstconfirmdate",
                                "lastshipdate"};
const QStringList kPOColumns{"createdate", "firstdeliveryacceptdate", "lastdeliveryacceptdate", "closedate"};

QComboBox *TimingCombo(QWidget *owner, const char *name, const QStringList &items, const QString &chosen)
{
    auto *box = new QComboBox(owner);
    box->setObjectName(QLatin1String(name));
    box->addItems(items);
    // The text must equal one of the items; in a combo box that is not editable, an unknown text
    // leaves the selection unchanged.
    box->setCurrentText(chosen);
    return box;
}

QPushButton *TimingButton(QWidget *owner, const char *name, const QString &caption)
{
    auto *button = new QPushButton(caption, owner);
    button->setObjectName(QLatin1String(name));
    return button;
}

} // namespace

TfrmRepTiming::TfrmRepTiming(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmRepTiming"));
    setWindowTitle(QStringLiteral("Report -> PO and Order Timing"));
    FPages = new QTabWidget(this);
    FPages->setObjectName(QStringLiteral("pcMain"));
    // Builds one page and stores the new widgets through references to the member pointers, so the
    // same code fills the order set and the PO set. The page name also decides the combo names:
    // "Orders" gives the cmbOrder pair, other names give the cmbPO pair.
    auto page = [this](const char *name, const QString &caption, QComboBox *&start, QComboBox *&end,
                       const QStringList &items, const QString &from, const QString &to, QPushButton *&generate,
                       QPushButton *&cancel, const char *generateName, const char *cancelName) {
        auto *w = new QWidget(FPages);
        w->setObjectName(QLatin1String(name));
        auto *form = new QFormLayout(w);
        start = TimingCombo(w, name == QLatin1String("Orders") ? "cmbOrderStart" : "cmbPOStart", items, from);
        end = TimingCombo(w, name == QLatin1String("Orders") ? "cmbOrderEnd" : "cmbPOEnd", items, to);
        form->addRow(QStringLiteral("Start of Measurement"), start);
        form->addRow(QStringLiteral("End of Measurement"), end);
        generate = TimingButton(w, generateName, QStringLiteral("Generate"));
        cancel = TimingButton(w, cancelName, QStringLiteral("Cancel"));
        auto *buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(generate);
        buttons->addWidget(cancel);
        form->addRow(buttons);
        FPages->addTab(w, caption);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    };
    page("Orders", QStringLiteral("Orders"), FOrderStart, FOrderEnd, kOrderChoices, QStringLiteral("Allocated"),
         QStringLiteral("Shipped"), FOrderGenerate, FOrderCancel, "btnOrderGenerate", "btnOrderCancel");
    page("tsPurchaseOrders", QStringLiteral("Purchase Orders"), FPOStart, FPOEnd, kPOChoices,
         QStringLiteral("PO Create"), QStringLiteral("PO Close"), FPOGenerate, FPOCancel, "btnPOGenerate",
         "btnPOCancel");
    FOrderGenerate->setDefault(true);

    auto *range = new QGroupBox(QStringLiteral(" Date Range "), this);
    range->setObjectName(QStringLiteral("grpDateRange"));
    auto *form = new QFormLayout(range);
    FFrom = new QDateEdit(QDate::currentDate(), range);
    FFrom->setObjectName(QStringLiteral("dtpFrom"));
    FFrom->setCalendarPopup(true);
    FFrom->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    FTo = new QDateEdit(QDate::currentDate(), range);
    FTo->setObjectName(QStringLiteral("dtpTo"));
    FTo->setCalendarPopup(true);
    FTo->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    FByRange = new QRadioButton(QStringLiteral("Specific Date Range"), range);
    FByRange->setObjectName(QStringLiteral("rbDateRange"));
    // Both radio buttons have the group box as parent, which makes them exclusive without a button
    // group.
    FByRange->setChecked(true);
    FByRecord = new QRadioButton(QStringLiteral("Specific Record"), range);
    FByRecord->setObjectName(QStringLiteral("rbSpecificRecord"));
    FRecord = new QLineEdit(range);
    FRecord->setObjectName(QStringLiteral("edtSpecificRecord"));
    form->addRow(QStringLiteral("Date From"), FFrom);
    form->addRow(QStringLiteral("Date To"), FTo);
    form->addRow(FByRange);
    form->addRow(FByRecord, FRecord);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FPages);
    layout->addWidget(range);
    resize(420, 374);

    // Connected after the pages are filled because adding the first tab already emits
    // currentChanged, at which time FRecord does not exist yet. Clearing on a page change keeps an
    // order number from being used as a PO number, or the reverse.
    connect(FPages, &QTabWidget::currentChanged, this, [this] { FRecord->clear(); });
    connect(FByRecord, &QRadioButton::clicked, this, [this] { FRecord->clear(); });
    connect(FOrderGenerate, &QPushButton::clicked, this, [this] { Generate(false); });
    connect(FPOGenerate, &QPushButton::clicked, this, [this] { Generate(true); });
}

void TfrmRepTiming::Generate(bool purchaseOrders)
{
    // Equal dates pass, giving a range of one day. Both checks return before the buttons are
    // disabled, so a refused request leaves the dialog usable.
    if (FTo->date() < FFrom->date()) {
        ShowInformation(QStringLiteral("Your end date is earlier than your start date - can not do time travel yet, sorry."));
        return;
    }
    QComboBox *start = purchaseOrders ? FPOStart : FOrderStart;
    QComboBox *end = purchaseOrders ? FPOEnd : FOrderEnd;
    // Compares list positions, not dates. "Shipped" (4) to "Allocated" (0) is refused since 0 < 4;
    // the same milestone at both ends is accepted.
    if (end->currentIndex() < start->currentIndex()) {
        ShowInformation(QStringLiteral("The latter measurement cannot be before the earlier measurement."));
        return;
    }
    const QStringList &columns = purchaseOrders ? kPOColumns : kOrderColumns;
    QPushButton *generate = purchaseOrders ? FPOGenerate : FOrderGenerate;
    QPushButton *cancel = purchaseOrders ? FPOCancel : FOrderCancel;
    // Only the buttons of the page in use are disabled for the run; they are enabled again after
    // ShowErrorsOf returns.
    generate->setEnabled(false);
    cancel->setEnabled(false);
    ShowErrorsOf([&] {
        if (dmMain)
            dmMain->UpdateActivity(purchaseOrders ? QStringLiteral("Report PO Timing")
                                                  : QStringLiteral("Report Order Timing"));
        // Declared before the report because locals are destroyed in reverse order: the query goes
        // first, then the report, and the display it is bound to last.
        TCEventDisplay display(this);
        TFlexCelReports report(dmMain->dbMain());
        BindEventDisplay(report, display);
        auto query = report.SetupQuery();
        // Positions become column names here: PO choices 0 and 3 give createdate and closedate.
        const QString startColumn = columns.at(start->currentIndex()), endColumn = columns.at(end->currentIndex());
        // Dates and trimmed record text are passed in either mode; the last argument tells the
        // report whether the date range button is the checked one.
        const bool ok = purchaseOrders
            ? report.ReportPOTiming(*query, startColumn, endColumn, FFrom->date(), FTo->date(), FRecord->text().trimmed(),
                                    FByRange->isChecked())
            : report.ReportOrderTiming(*query, startColumn, endColumn, FFrom->date(), FTo->date(),
                                       FRecord->text().trimmed(), FByRange->isChecked());
        if (!ok)
            ShowError(report.LastError);
    });
    generate->setEnabled(true);
    cancel->setEnabled(true);
}
