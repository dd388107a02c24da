/*
 * Holds the dialogs of the Vix reports on a common base, TfrmRepVix, which sets button texts and a
 * fixed window size and, on request, adds a date range with an "[all]" preset. The derived dialogs
 * add their inputs and hand them to a TFlexCelReports method in RunReport. Screens that need
 * nothing but a period share TfrmRepVixPeriod and differ in texts and report method. On showing,
 * lists are filled first and the base then resets the dates.
 */
#include "reports/inbound/ufrmRepVix.h"

#include "core/business/uCore.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/grid/uEnquiryParts.h"
#include "core/grid/uGridTools.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uWindowFit.h"
#include "platform/db/pgquery.h"
#include "reports/inbound/uVixReports.h"
#include "reports/workbook/uFlexCelReports.h"

#include <QSpacerItem>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <iterator>

namespace vixscreens_detail {

// Both the text inserted as the first date preset and the one KeyOf compares a combo's entry with.
const QString kAllText = QStringLiteral("[all]");

// The key of a look-up combo, 0 for "[all]".
int KeyOf(TJHComboBox *box, int (TCore::*selected)(TJHComboBox *))
{
    // A combo with nothing selected also gives 0, so the getter is not asked for a missing entry.
    // Passing the getter as a member pointer lets clients and customers share this test.
    return box->currentIndex() < 0 || box->currentText() == kAllText ? 0 : (gCore->*selected)(box);
}

} // namespace vixscreens_detail

namespace vxd = vixscreens_detail;

// --- the pack's shared part -----------------------------------------------------------------

TfrmRepVix::TfrmRepVix(QWidget *owner, TPgConnection *connection, const char *name, const QString &caption,
                       bool dateRange)
    : TfrmReportBase(owner, connection)
{
    setObjectName(QLatin1String(name));
    setWindowTitle(caption);
    btnGenerate()->setText(QStringLiteral("Generate"));
    btnCancel()->setText(QStringLiteral("Cancel"));
    btnStop()->setText(QStringLiteral("Stop"));
    // The window follows the layout's size hint, so it also shrinks when the hold screen hides its
    // selection box.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // A fixed dialog cannot be widened later: room for its whole title from the start.
    layout()->addItem(new QSpacerItem(TitleFitWidth(this), 0, QSizePolicy::Fixed, QSizePolicy::Minimum));
    if (!dateRange)
        return;
    AddDateRange();
    // Shifts the base's presets up by one, which is why SetDateTime looks them up with preset - 1.
    cmbDateSelection()->insertItem(0, vxd::kAllText);
    Selection()->insertWidget(0, new QLabel(QStringLiteral("Date range"), this));
}

// Gives "[all]" a fixed start, so it remains a bounded range that the reports can treat like any
// other.
QDate TfrmRepVix::AllFrom()
{
    return QDate(2020, 4, 1);
}

void TfrmRepVix::SetDateTime()
{
    if (!HasDateRange())
        return;
    // Days to go back from today, which itself counts: preset 3 takes 6, so on 10 March the range
    // is 4 to 10 March, shown as 7 days. An index of -1 or above 5 leaves the start date as it is
    // and moves just the end to today.
    static const int back[] = {0, 2, 6, 13, 30}; // after "[all]"
    const QDate today = QDate::currentDate();
    const int preset = cmbDateSelection()->currentIndex();
    dtpTo()->setDate(today);
    if (preset == 0)
        dtpFrom()->setDate(AllFrom());
    else if (preset > 0 && preset <= int(std::size(back)))
        dtpFrom()->setDate(today.addDays(-back[preset - 1]));
    ShowDuration();
}

void TfrmRepVix::ShowDuration()
{
    // Both end days count, hence the + 1: the same day at both ends gives 1.
    if (HasDateRange())
        lblDuration()->setText(FormatThousands(qint64(DateFrom().daysTo(DateTo()) + 1)) + QStringLiteral(" days"));
}

QString TfrmRepVix::ReversedRangeText() const
{
    return QStringLiteral("Start date must be before end date.");
}

void TfrmRepVix::FormShow()
{
    if (!HasDateRange())
        return;
    // setCurrentIndex(0) signals no change when 0 is already current, so in that case the dates
    // are set directly. Otherwise a dialog reopened on a later day would keep its old end date.
    if (cmbDateSelection()->currentIndex() == 0)
        SetDateTime();
    else
        cmbDateSelection()->setCurrentIndex(0);
}

// --- Report 29 ------------------------------------------------------------------------------

TfrmRepVixReport29::TfrmRepVixReport29(QWidget *owner, TPgConnection *connection)
    : TfrmRepVix(owner, connection, "frmRepVixReport29", QStringLiteral("Report 29"), true)
{
    auto *form = new QFormLayout;
    FClients = new TJHComboBox(this);
    FClients->setObjectName(QStringLiteral("cmbClients"));
    FCustomer = new TJHComboBox(this);
    FCustomer->setObjectName(QStringLiteral("cmbCustomer"));
    form->addRow(QStringLiteral("Client"), FClients);
    form->addRow(QStringLiteral("Customer"), FCustomer);
    Selection()->addLayout(form);
    CustomersFollowClient(this, FClients, FCustomer);
}

void TfrmRepVixReport29::FormShow()
{
    gCore->FillUserClients(FClients, true);
    FClients->setCurrentIndex(0);
    // Called directly because selecting index 0 signals nothing when it is already current. It has
    // to follow the client selection, whose text decides which customers are listed.
    gCore->FillCustomersOfClient(FCustomer, FClients->currentText(), true);
    TfrmRepVix::FormShow();
}

QString TfrmRepVixReport29::ActivityText() const
{
    return QStringLiteral("Report 29");
}

bool TfrmRepVixReport29::RunReport(TFlexCelReports &report)
{
    // The period, client and customer filter the query through this condition. The combo texts and
    // dates go to the report as well, as separate arguments.
    const TReportFilter condition =
        VixReport29Condition(DateFrom(), DateTo(), vxd::KeyOf(FClients, &TCore::GetSelectedClientID),
                             vxd::KeyOf(FCustomer, &TCore::GetSelectedCustomerID));
    auto query = report.SetupQuery();
    return report.ReportVixReport29(*query, condition, FClients->currentText(), FCustomer->currentText(), DateFrom(),
                                    DateTo());
}

// --- the period screens ---------------------------------------------------------------------

TfrmRepVixPeriod::TfrmRepVixPeriod(QWidget *owner, TPgConnection *connection, const char *name,
                                   const QString &caption, const QString &activity, TPeriodReport report)
    : TfrmRepVix(owner, connection, name, caption, true), FActivity(activity), FReportMethod(report)
{
}

// Calls the report method given at construction, so a further period screen needs just its texts
// and a method taking a query and two dates. The pointer is not tested and must not be null.
bool TfrmRepVixPeriod::RunReport(TFlexCelReports &report)
{
    auto query = report.SetupQuery();
    return (report.*FReportMethod)(*query, DateFrom(), DateTo());
}

TfrmRepVixRecevingAgeing::TfrmRepVixRecevingAgeing(QWidget *owner, TPgConnection *connection)
    : TfrmRepVixPeriod(owner, connection, "frmRepVixRecevingAgeing", QStringLiteral("Receiving Ageing"),
                       QStringLiteral("Receiving Ageing Report"), &TFlexCelReports::ReportVixReceivingAgeing)
{
}

TfrmRepVixGRVPOVariance::TfrmRepVixGRVPOVariance(QWidget *owner, TPgConnection *connection)
    : TfrmRepVixPeriod(owner, connection, "frmRepVixGRVPOVariance", QStringLiteral("GRV Variance PO"),
                       QStringLiteral("GRV Variance Report"), &TFlexCelReports::ReportVixGRVVariancePO)
{
}

TfrmRepVixPutawayReport::TfrmRepVixPutawayReport(QWidget *owner, TPgConnection *connection)
    : TfrmRepVixPeriod(owner, connection, "frmRepVixPutawayReport", QStringLiteral("Putaway Report"),
                       QStringLiteral("Putaway Report"), &TFlexCelReports::ReportVixPutaway)
{
}

// --- hold, stock status, shipment -----------------------------------------------------------

TfrmRepVixHold::TfrmRepVixHold(QWidget *owner, TPgConnection *connection)
    : TfrmRepVix(owner, connection, "frmRepVixHold", QStringLiteral("HOLD Report"), false)
{
    // Nothing to choose.
    if (auto *selection = findChild<QGroupBox *>(QStringLiteral("grpSelection")))
        selection->hide();
}

QString TfrmRepVixHold::ActivityText() const
{
    return QStringLiteral("HOLD Report");
}

bool TfrmRepVixHold::RunReport(TFlexCelReports &report)
{
    auto query = report.SetupQuery();
    // Passes no date, which leaves the ageing day to the parameter's default; the report turns an
    // invalid date into the current day.
    return report.ReportVixHold(*query);
}

TfrmRepVixStockStatus::TfrmRepVixStockStatus(QWidget *owner, TPgConnection *connection)
    : TfrmRepVix(owner, connection, "frmRepVixStockStatus", QStringLiteral("Stock status report"), false)
{
    // Radio buttons under one parent exclude each other and this one starts checked, so testing
    // FPO alone is enough to tell the two layouts apart.
    FPOSKU = new QRadioButton(QStringLiteral("By PO-SKU"), this);
    FPOSKU->setObjectName(QStringLiteral("radPOSKU"));
    FPOSKU->setChecked(true);
    FPO = new QRadioButton(QStringLiteral("By PO"), this);
    FPO->setObjectName(QStringLiteral("radPO"));
    Selection()->addWidget(FPOSKU);
    Selection()->addWidget(FPO);
}

// Follows the choice at the time of the call, so the activity names the layout that is run.
QString TfrmRepVixStockStatus::ActivityText() const
{
    return FPO->isChecked() ? QStringLiteral("Stock Status PO Report") : QStringLiteral("Stock Status PO-SKU Report");
}

bool TfrmRepVixStockStatus::RunReport(TFlexCelReports &report)
{
    auto query = report.SetupQuery();
    return FPO->isChecked() ? report.ReportVixStockStatusPO(*query) : report.ReportVixStockStatusPOSKU(*query);
}

TfrmRepVixShipment::TfrmRepVixShipment(QWidget *owner, TPgConnection *connection)
    : TfrmRepVix(owner, connection, "frmRepVixShipment", QStringLiteral("Shipment report"), false)
{
    auto *form = new QFormLayout;
    FOrderNo = new QLineEdit(this);
    FOrderNo->setObjectName(QStringLiteral("edtOrderNo"));
    form->addRow(QStringLiteral("Order No"), FOrderNo);
    Selection()->addLayout(form);
}

// Checks just that something other than blanks was entered. An unknown order number passes and
// leads to a report with a zero total line.
bool TfrmRepVixShipment::ValidateSelection()
{
    if (!FOrderNo->text().trimmed().isEmpty())
        return true;
    ShowInformation(QStringLiteral("Please enter an Order No"));
    return false;
}

QString TfrmRepVixShipment::ActivityText() const
{
    return QStringLiteral("Shipment Report");
}

bool TfrmRepVixShipment::RunReport(TFlexCelReports &report)
{
    auto query = report.SetupQuery();
    return report.ReportVixShipmentVariance(*query, FOrderNo->text().trimmed());
}
