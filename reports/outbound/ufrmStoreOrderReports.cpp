/*
 * Implements two date-range reports that add one filter each: a single client, or a set of ticked
 * locations. The filter lists are loaded in FormShow, not in the constructors, and before the base
 * FormShow runs. RunReport then turns the selection into the argument of the report call and
 * returns its result.
 */
#include "reports/outbound/ufrmStoreOrderReports.h"

#include "core/widgets/uWindowFit.h"
#include "core/business/uCore.h"
#include "core/widgets/uCheckListBox.h"
#include "core/widgets/uJHComboBox.h"
#include "platform/db/pgquery.h"
#include "reports/workbook/uFlexCelReports.h"

#include <QSpacerItem>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>

TfrmStoreOrderRep::TfrmStoreOrderRep(QWidget *owner, TPgConnection *connection) : TfrmReportBase(owner, connection)
{
    setObjectName(QStringLiteral("frmStoreOrderRep"));
    setWindowTitle(QStringLiteral("Report -> Store Order"));
    AddDateRange();
    auto *row = new QHBoxLayout;
    FClient = new TJHComboBox(this);
    FClient->setObjectName(QStringLiteral("cmbClient"));
    row->addWidget(new QLabel(QStringLiteral("Filter by client "), this));
    row->addWidget(FClient, 1);
    Selection()->addLayout(row);
    // The group is looked up by its object name among the child widgets; if none has that name,
    // nothing is hidden.
    if (auto *progress = findChild<QGroupBox *>(QStringLiteral("grpProgress")))
        progress->hide();
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // A fixed dialog cannot be widened later: room for its whole title from the start.
    layout()->addItem(new QSpacerItem(TitleFitWidth(this), 0, QSizePolicy::Fixed, QSizePolicy::Minimum));
}

// Refills the list whenever it runs and then selects the first entry, so an earlier client choice
// is not kept.
void TfrmStoreOrderRep::FormShow()
{
    gCore->FillClientsByNo(FClient, true, false);
    FClient->setCurrentIndex(0);
    TfrmReportBase::FormShow();
}

QString TfrmStoreOrderRep::ReversedRangeText() const
{
    return QStringLiteral("Your end date is earlier than your start date - can not do time travel yet, sorry.");
}

QString TfrmStoreOrderRep::ActivityText() const
{
    return QStringLiteral("Store Order");
}

bool TfrmStoreOrderRep::RunReport(TFlexCelReports &report)
{
    btnStop()->setVisible(false);
    // The comparison is with the displayed text, so "[all]" must match the list entry exactly. It
    // becomes a null string, meaning no client number; for other entries the number is looked up
    // from the combo.
    const QString client =
        FClient->currentText() == QLatin1String("[all]") ? QString() : gCore->GetSelectedClientNo(FClient);
    auto query = report.SetupQuery();
    return report.ReportStoreOrder(*query, client, DateFrom(), DateTo());
}

TfrmRepDespatchedOrderExport::TfrmRepDespatchedOrderExport(QWidget *owner, TPgConnection *connection)
    : TfrmReportBase(owner, connection)
{
    setObjectName(QStringLiteral("frmRepDespatchedOrderExport"));
    setWindowTitle(QStringLiteral("Report -> Despatched Order Export"));
    AddDateRange();
    lblDuration()->hide();
    auto *locations = new QGroupBox(QStringLiteral(" Locations "), this);
    locations->setObjectName(QStringLiteral("grpLocations"));
    FLocations = new TCheckListBox(locations);
    FLocations->setObjectName(QStringLiteral("chkLocations"));
    (new QVBoxLayout(locations))->addWidget(FLocations);
    Selection()->addWidget(locations);
    btnGenerate()->setText(QStringLiteral("Generate"));
    btnCancel()->setText(QStringLiteral("Cancel"));
    btnStop()->setText(QStringLiteral("Stop"));
}

// Fills the location list before handing over to the base, so the boxes exist by the time the base
// part of showing runs.
void TfrmRepDespatchedOrderExport::FormShow()
{
    gCore->FillLocationChecks(FLocations, 0, false, true, false);
    TfrmReportBase::FormShow();
}

QString TfrmRepDespatchedOrderExport::ActivityText() const
{
    return QStringLiteral("Report despatched order export");
}

bool TfrmRepDespatchedOrderExport::RunReport(TFlexCelReports &report)
{
    auto query = report.SetupQuery();
    // The ticks are read at the moment of the run and passed as one list text, next to the two
    // dates.
    return report.ReportDespatchedOrderExport(*query, CheckedItemsToSQLList(*FLocations), DateFrom(), DateTo());
}
