/*
 * Provides the selection screens for three daily reports: order performance, movement performance
 * and throughput. TfrmRepDailyBase holds the criteria they share, namely department, style and
 * product types, next to the date range, and offers them as ready values to its subclasses. Each
 * subclass adds its own controls in its constructor, fills its lists in FormShow before passing on
 * to the base, and in RunReport gathers the criteria into one call on TFlexCelReports. Lists are
 * filled through gCore, which must be set before a form is shown.
 */
#include "reports/performance/ufrmRepDailyPerformance.h"

#include "core/business/uCore.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/widgets/uCheckListBox.h"
#include "core/widgets/uJHComboBox.h"
#include "platform/db/pgquery.h"
#include "reports/workbook/uFlexCelReports.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace dailyscreens_detail {

// Takes two grid columns for each combo: the label in col and the box in col + 1. Two combos side
// by side therefore need start columns two apart, such as 0 and 2.
TJHComboBox *AddCombo(QGridLayout *grid, QWidget *owner, const char *name, const QString &caption, int row, int col)
{
    auto *box = new TJHComboBox(owner);
    box->setObjectName(QLatin1String(name));
    grid->addWidget(new QLabel(caption, owner), row, col);
    grid->addWidget(box, row, col + 1);
    return box;
}

} // namespace dailyscreens_detail

namespace dsd = dailyscreens_detail;

TfrmRepDailyBase::TfrmRepDailyBase(QWidget *owner, TPgConnection *connection) : TfrmReportBase(owner, connection)
{
    AddDateRange();
    // Rows 0 and 1 of this grid are taken here by department and style. Subclasses that add
    // criteria to it start at row 2.
    FCriteria = new QGridLayout;
    Selection()->addLayout(FCriteria);
    FDepartments = dsd::AddCombo(FCriteria, this, "cmbDepartments", QStringLiteral("Dep"), 0, 0);
    FStyle = new QLineEdit(this);
    FStyle->setObjectName(QStringLiteral("ebStyle"));
    FCriteria->addWidget(new QLabel(QStringLiteral("Style"), this), 1, 0);
    FCriteria->addWidget(FStyle, 1, 1);
    auto *types = new QGroupBox(QStringLiteral(" Product Types "), this);
    types->setObjectName(QStringLiteral("grpProductTypes"));
    FProductTypes = new TCheckListBox(types);
    FProductTypes->setObjectName(QStringLiteral("clbProductTypes"));
    (new QVBoxLayout(types))->addWidget(FProductTypes);
    Selection()->addWidget(types);
}

// Fills the shared lists first and only then runs the base form's own show step, so that step
// already finds them loaded. Overrides keep the same order by filling their own lists before
// calling this one.
void TfrmRepDailyBase::FormShow()
{
    gCore->FillDepartments(FDepartments, true, false);
    gCore->FillProductTypeChecks(FProductTypes);
    TfrmReportBase::FormShow();
}

QString TfrmRepDailyBase::DepartmentNo() const
{
    // "[all]" carries the key 0, which no department has: it means no filter.
    if (FDepartments->currentIndex() < 0 || FDepartments->currentText() == QLatin1String("[all]"))
        return QString();
    return gCore->GetSelectedDepartmentNo(FDepartments);
}

QString TfrmRepDailyBase::StyleNo() const
{
    // Surrounding blanks are dropped, so a field holding only spaces gives the same empty style as
    // one left untouched.
    return FStyle->text().trimmed();
}

QStringList TfrmRepDailyBase::ProductTypes() const
{
    return CheckedItemsToSQLList(*FProductTypes);
}

// --- order performance ----------------------------------------------------------------------

TfrmRepDailyOrderPerformance::TfrmRepDailyOrderPerformance(QWidget *owner, TPgConnection *connection)
    : TfrmRepDailyBase(owner, connection)
{
    setObjectName(QStringLiteral("frmRepDailyOrderPerformance"));
    setWindowTitle(QStringLiteral("Report -> Daily Order Performance"));
    FPriority = dsd::AddCombo(Criteria(), this, "cmbPriority", QStringLiteral("Priority"), 2, 0);
    FVAS = new QCheckBox(QStringLiteral("VAS"), this);
    FVAS->setObjectName(QStringLiteral("chkVAS"));
    FSubpack = new QCheckBox(QStringLiteral("Subpack"), this);
    FSubpack->setObjectName(QStringLiteral("chkSubpack"));
    Criteria()->addWidget(FVAS, 3, 1);
    Criteria()->addWidget(FSubpack, 4, 1);
}

void TfrmRepDailyOrderPerformance::FormShow()
{
    // Must come before the inherited call, which ends in the show step of TfrmReportBase.
    gCore->FillOrderPriorities(FPriority, true);
    TfrmRepDailyBase::FormShow();
}

QString TfrmRepDailyOrderPerformance::ActivityText() const
{
    return QStringLiteral("Report daily performace");
}

bool TfrmRepDailyOrderPerformance::RunReport(TFlexCelReports &report)
{
    // No selection (-1) and the first entry (0) both give an empty priority. From index 1 on, the
    // trimmed caption itself is passed, not a key, so the texts in the list matter to the report.
    const QString priority = FPriority->currentIndex() <= 0 ? QString() : FPriority->currentText().trimmed();
    // The local variable keeps the query alive until the report call returns, since the report is
    // given only a reference to it. The other RunReport methods do the same.
    auto query = report.SetupQuery();
    return report.ReportDailyOrderPerformance(*query, DepartmentNo(), StyleNo(), priority, ProductTypes(),
                                              FVAS->isChecked(), FSubpack->isChecked(), DateFrom(), DateTo());
}

// --- movement performance -------------------------------------------------------------------

TfrmRepMovePerformance::TfrmRepMovePerformance(QWidget *owner, TPgConnection *connection)
    : TfrmRepDailyBase(owner, connection)
{
    setObjectName(QStringLiteral("frmRepMovePerformance"));
    setWindowTitle(QStringLiteral("Report -> Daily Movement Performance"));
    auto *locations = new QGroupBox(this);
    locations->setObjectName(QStringLiteral("grpLocations"));
    auto *grid = new QGridLayout(locations);
    // The headings sit in columns 1 and 3 because AddCombo puts the boxes there, with their labels
    // in columns 0 and 2.
    grid->addWidget(new QLabel(QStringLiteral("From"), locations), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("To"), locations), 0, 3);
    FBuildingsFrom = dsd::AddCombo(grid, locations, "cmbBuildingsFrom", QStringLiteral("Building"), 1, 0);
    FAreasFrom = dsd::AddCombo(grid, locations, "cmbAreasFrom", QStringLiteral("Area"), 2, 0);
    FBuildingsTo = dsd::AddCombo(grid, locations, "cmbBuildingsTo", QStringLiteral("Building"), 1, 2);
    FAreasTo = dsd::AddCombo(grid, locations, "cmbAreasTo", QStringLiteral("Area"), 2, 2);
    // The base constructor has already added the criteria and the product types. Inserting at
    // position 1 puts the locations above the product types, where addWidget would place them
    // last.
    Selection()->insertWidget(1, locations);
    // Each connection captures its own combo by value, so the handler knows which side changed
    // after the loop variable is gone. LoadArea runs inside ShowErrorsOf, as an exception must not
    // escape from a slot into Qt's event loop.
    for (TJHComboBox *b : {FBuildingsFrom, FBuildingsTo})
        connect(b, &TJHComboBox::changed, this, [this, b] { ShowErrorsOf([this, b] { LoadArea(b); }); });
}

void TfrmRepMovePerformance::FormShow()
{
    // The buildings come first because each area list is derived from the building selected at
    // that moment. The two explicit LoadArea calls give the area lists their first contents
    // without depending on a change signal.
    gCore->FillBuildings(FBuildingsFrom, true);
    gCore->FillBuildings(FBuildingsTo, true);
    LoadArea(FBuildingsFrom);
    LoadArea(FBuildingsTo);
    TfrmRepDailyBase::FormShow();
    // Set after the inherited show step, so that nothing done there can take the focus away again.
    FBuildingsFrom->setFocus();
}

void TfrmRepMovePerformance::LoadArea(TJHComboBox *buildings)
{
    // Picks the area combo on the same side as the building combo. Any argument other than
    // FBuildingsTo is treated as the "From" side, so a third building combo would need its own
    // case here.
    gCore->FillAreasOfBuildingCombo(buildings == FBuildingsTo ? FAreasTo : FAreasFrom, buildings, false, true);
}

QString TfrmRepMovePerformance::ActivityText() const
{
    return QStringLiteral("Report movement performace");
}

bool TfrmRepMovePerformance::RunReport(TFlexCelReports &report)
{
    auto query = report.SetupQuery();
    // The location arguments go in as building then area, first for "From" and then for "To".
    // Swapping the pairs would reverse the direction of the movements asked for.
    return report.ReportDailyMovementPerformance(
        *query, DepartmentNo(), StyleNo(), ProductTypes(), gCore->GetSelectedBuildingID(FBuildingsFrom),
        gCore->GetSelectedAreaID(FAreasFrom), gCore->GetSelectedBuildingID(FBuildingsTo),
        gCore->GetSelectedAreaID(FAreasTo), DateFrom(), DateTo());
}

// --- throughput -----------------------------------------------------------------------------

TfrmRepDailyThroughput::TfrmRepDailyThroughput(QWidget *owner, TPgConnection *connection)
    : TfrmRepDailyBase(owner, connection)
{
    setObjectName(QStringLiteral("frmRepDailyThroughput"));
    setWindowTitle(QStringLiteral("Report -> Daily Throughput"));
}

QString TfrmRepDailyThroughput::ActivityText() const
{
    return QStringLiteral("Report daily performace");
}

bool TfrmRepDailyThroughput::RunReport(TFlexCelReports &report)
{
    auto query = report.SetupQuery();
    // Uses nothing beyond the criteria of the base class, which is why this form needs neither
    // controls of its own nor a FormShow override.
    return report.ReportDailyThroughput(*query, DepartmentNo(), StyleNo(), ProductTypes(), DateFrom(), DateTo());
}
