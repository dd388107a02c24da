/*
 * Builds two report forms about bins, one on their age and one on their status, each with a
 * building and area choice plus its own check boxes. The constructors create the controls,
 * FormShow fills the location lists, and RunReport hands the chosen ids and ticks to the matching
 * TFlexCelReports call. The bool from that call goes back unchanged as the form's own result.
 */
#include "reports/stock/ufrmRepBins.h"

#include "core/widgets/uJHComboBox.h"
#include "platform/db/pgquery.h"
#include "reports/workbook/uFlexCelReports.h"

#include <QCheckBox>
#include <QVBoxLayout>

TfrmRepBinAge::TfrmRepBinAge(QWidget *owner, TPgConnection *connection) : TfrmReportBase(owner, connection)
{
    setObjectName(QStringLiteral("frmRepBinAge"));
    setWindowTitle(QStringLiteral("Report -> Bin Age"));
    FLocation = AddBuildingAreaCombos(this, Selection());
    FCountOnly = new QCheckBox(QStringLiteral("Only HU count movements"), this);
    FCountOnly->setObjectName(QStringLiteral("chkHUCountOnly"));
    Selection()->addWidget(FCountOnly);
}

void TfrmRepBinAge::FormShow()
{
    FLocation.Fill();
    FLocation.Buildings->setFocus();
    TfrmReportBase::FormShow();
}

QString TfrmRepBinAge::ActivityText() const
{
    return QStringLiteral("Report bin activity");
}

bool TfrmRepBinAge::RunReport(TFlexCelReports &report)
{
    auto query = report.SetupQuery();
    return report.ReportBinAge(*query, FLocation.BuildingID(), FLocation.AreaID(), FCountOnly->isChecked());
}

TfrmRepBinStatus::TfrmRepBinStatus(QWidget *owner, TPgConnection *connection) : TfrmReportBase(owner, connection)
{
    setObjectName(QStringLiteral("frmRepBinStatus"));
    setWindowTitle(QStringLiteral("Report -> Bin Status"));
    FLocation = AddBuildingAreaCombos(this, Selection());
    FEmptyOnly = new QCheckBox(QStringLiteral("Show empty bins only"), this);
    FEmptyOnly->setObjectName(QStringLiteral("chkOnlyEmptyBins"));
    FReserved = new QCheckBox(QStringLiteral("Also exclude reserved bins"), this);
    FReserved->setObjectName(QStringLiteral("chkReservedBins"));
    // Starts disabled because FEmptyOnly starts unticked; the handler below keeps the two in step.
    FReserved->setEnabled(false);
    Selection()->addWidget(FEmptyOnly);
    Selection()->addWidget(FReserved);
    // clicked comes from a user's click or click(), not from setChecked(), so code that ticks
    // FEmptyOnly with setChecked() does not enable FReserved.
    connect(FEmptyOnly, &QCheckBox::clicked, this, [this] {
        FReserved->setEnabled(FEmptyOnly->isChecked());
        // The tick is removed as well as the box disabled, because RunReport reads FReserved
        // without looking at FEmptyOnly.
        if (!FEmptyOnly->isChecked())
            FReserved->setChecked(false);
    });
}

void TfrmRepBinStatus::FormShow()
{
    FLocation.Fill();
    FLocation.Buildings->setFocus();
    TfrmReportBase::FormShow();
}

QString TfrmRepBinStatus::ActivityText() const
{
    return QStringLiteral("Report bin status");
}

bool TfrmRepBinStatus::RunReport(TFlexCelReports &report)
{
    auto query = report.SetupQuery();
    return report.ReportBinStatus(*query, FLocation.BuildingID(), FLocation.AreaID(), FEmptyOnly->isChecked(),
                                  FReserved->isChecked());
}
