/*
 * Three multi-site report forms, for movement, user and order performance, which supply the grid
 * columns and the steps their base form calls for. Opening a choice drop-down leads to
 * LoadChoices, which fills it from the row's own site. LoadRow loads a row's data set into the
 * shared Report(), with filters made from the cells in the movement and order forms, and appends a
 * parameter record; WriteSheet then starts the report method of that kind. The column lists given
 * to the base constructor must keep the order of the column numbers in the header, which start at
 * 4, because cells are read by those numbers.
 */
#include "reports/sites/ufrmRepSitePerformance.h"

#include "reports/sites/uSiteReports.h"
#include "reports/sites/uSites.h"

#include <QLabel>

namespace {

// Names the look-up that LoadSiteChoices fetches, so that the forms can share one refill routine
// and differ in this value alone.
enum class TSiteLookup { Buildings, Areas, Departments, Priorities };

// The row's site's look-up into its drop-down: "[all]" first; the chosen text stays
// chosen when the new list has it. A failure leaves the list and tells why.
void LoadSiteChoices(TfrmRepMultiSiteBase &form, int row, QComboBox *combo, TSiteLookup kind)
{
    TCSiteDataSet *site = form.SiteOfRow(row);
    TCSites &sites = GetSites();
    TSiteLookupList list;
    QString error;
    // Whichever loader runs, the result arrives the same way, in list or as a text in error, so
    // the code below needs no case of its own.
    switch (kind) {
    case TSiteLookup::Buildings: sites.LoadBuildingsForSite(site, list, error); break;
    case TSiteLookup::Areas: sites.LoadAreasForSite(site, list, error); break;
    case TSiteLookup::Departments: sites.LoadDepartmentsForSite(site, list, error); break;
    case TSiteLookup::Priorities: sites.LoadPrioritiesForSite(site, list, error); break;
    }
    // This has to stay ahead of combo->clear(), otherwise a failed look-up would wipe the choices
    // and the selection the row already has.
    if (!error.isEmpty()) {
        form.lblMsg()->setText(form.CellText(row, TfrmRepMultiSiteBase::SiteColumn) + QStringLiteral(" - ") + error);
        return;
    }
    // Clearing the combo loses the selection, so the text is kept first. It is matched by text
    // later because the index may differ in the new list.
    const QString current = combo->currentText();
    // Clearing and adding items changes the current index several times. The blocker keeps those
    // signals from reaching the form as if the user had chosen something, and ends when the
    // function returns.
    const QSignalBlocker block(combo);
    combo->clear();
    // Key 0 is what ChosenKey gives for "[all]", and the entry must be first because the fallback
    // below selects index 0.
    combo->addItem(QStringLiteral("[all]"), 0);
    for (const TSiteLookupEntry &e : list)
        combo->addItem(e.Text, e.Number);
    // findText gives -1 when the old text is missing, and max(0, -1) = 0 selects "[all]". A text
    // found as the third entry gives 2 and stays chosen.
    combo->setCurrentIndex(std::max(0, combo->findText(current)));
}

// Builds the part of a parameter record that the three reports share; each LoadRow then adds its
// own fields. The row must have a site, since the pointer is used without a test.
TRSiteReportPars RowPeriod(const TfrmRepMultiSiteBase &form, int row)
{
    TRSiteReportPars p;
    const TCSiteDataSet *site = form.SiteOfRow(row);
    // The period comes from the dates held by the site object, not from the text of the date cell.
    p.StartDate = site->StartDate;
    p.EndDate = site->EndDate;
    p.SiteName = form.CellText(row, TfrmRepMultiSiteBase::SiteColumn);
    return p;
}

} // namespace

// ---- movement

TfrmRepSiteMovePerformance::TfrmRepSiteMovePerformance(QWidget *)
    : TfrmRepMultiSiteBase(QStringLiteral("Daily Movement Performance"),
                           QStringLiteral("Generate a multi-site report based on selection criteria"),
                           QStringLiteral(" Report "),
                           {{QStringLiteral("Building From"), TColumnKind::Choice},
                            {QStringLiteral("Building To"), TColumnKind::Choice},
                            {QStringLiteral("Area From"), TColumnKind::Choice},
                            {QStringLiteral("Area To"), TColumnKind::Choice},
                            {QStringLiteral("Department"), TColumnKind::Choice},
                            {QStringLiteral(" Style"), TColumnKind::Text}},
                           StyleColumn, false)
{
    setObjectName(QStringLiteral("frmRepSiteMovePerformance"));
}

QString TfrmRepSiteMovePerformance::ActivityText() const
{
    return QStringLiteral("Report movement performace");
}

QString TfrmRepSiteMovePerformance::StartText() const
{
    return QStringLiteral("-----------------------------------------  Starting move performance report "
                          "----------------------------------------");
}

void TfrmRepSiteMovePerformance::LoadChoices(int row, int column, QComboBox *combo)
{
    // Columns 4 and 5 give Buildings, 8 gives Departments, and the rest, meant for 6 and 7, give
    // Areas. A new choice column needs its own case here or it would be offered areas.
    const TSiteLookup kind = column == BuildingFromColumn || column == BuildingToColumn ? TSiteLookup::Buildings
        : column == DepartmentColumn                                                 ? TSiteLookup::Departments
                                                                                     : TSiteLookup::Areas;
    LoadSiteChoices(*this, row, combo, kind);
}

void TfrmRepSiteMovePerformance::LoadRow(int row)
{
    // The filters take keys and codes, with key 0 standing for "[all]". The "to" building and area
    // go in twice, once for the receipt locations and once for the target locations.
    Report().LoadMovePerformanceDataSet(
        SiteProductFilter(ChosenCode(row, DepartmentColumn), CellText(row, StyleColumn)),
        SiteFromLocationFilter(ChosenKey(row, BuildingFromColumn), ChosenKey(row, AreaFromColumn)),
        SiteReceiptLocationFilter(ChosenKey(row, BuildingToColumn), ChosenKey(row, AreaToColumn)),
        SiteToLocationFilter(ChosenKey(row, BuildingToColumn), ChosenKey(row, AreaToColumn)));
    TRMoveReportPars p = RowPeriod(*this, row);
    // The record keeps the cell texts as shown, not the keys. A department cell "12 - Shoes"
    // filters by the code "12" above but is recorded whole.
    p.BuildingFrom = CellText(row, BuildingFromColumn);
    p.BuildingTo = CellText(row, BuildingToColumn);
    p.AreaFrom = CellText(row, AreaFromColumn);
    p.AreaTo = CellText(row, AreaToColumn);
    p.Department = CellText(row, DepartmentColumn);
    p.Style = CellText(row, StyleColumn);
    Report().Parameters.append(p);
}

// Takes no row, because it works on what LoadRow has already put into Report(); calling it first
// would leave it without that row's data and parameters.
bool TfrmRepSiteMovePerformance::WriteSheet()
{
    return Report().ReportSiteMovePerformance();
}

// ---- user

TfrmRepSiteUserPerformance::TfrmRepSiteUserPerformance(QWidget *)
    : TfrmRepMultiSiteBase(QStringLiteral("Daily User Performance"),
                           QStringLiteral("Generate multi-site reports based on selection criteria"),
                           QStringLiteral(" Report"), {{QStringLiteral("User"), TColumnKind::FixedChoice}}, -1, true)
{
    setObjectName(QStringLiteral("frmRepSiteUserPerformance"));
}

QString TfrmRepSiteUserPerformance::ActivityText() const
{
    return QStringLiteral("Report user performace");
}

QString TfrmRepSiteUserPerformance::StartText() const
{
    return QStringLiteral("-----------------------------------------  Starting user performance report "
                          "-----------------------------------------");
}

void TfrmRepSiteUserPerformance::LoadRow(int row)
{
    // No filter is passed here, unlike in the other two forms; the chosen user travels in the
    // parameter record below.
    Report().LoadUserPerformanceDataSet();
    TRUserReportPars p = RowPeriod(*this, row);
    p.User = CellText(row, UserColumn);
    const QString period = CellText(row, DateColumn);
    // The match is exact, so these texts must equal the entries of the date list. "Last 4 hours"
    // is copied to Preset, while a period in days leaves Preset at its initial value.
    if (period == QLatin1String("Last hour") || period == QLatin1String("Last 4 hours")
        || period == QLatin1String("Last 8 hours"))
        p.Preset = period;
    Report().Parameters.append(p);
}

bool TfrmRepSiteUserPerformance::WriteSheet()
{
    return Report().ReportSiteUserPerformance();
}

// ---- order

TfrmRepSiteOrderPerformance::TfrmRepSiteOrderPerformance(QWidget *)
    : TfrmRepMultiSiteBase(QStringLiteral("Daily Order Performance"),
                           QStringLiteral("Generate multi-site reports based on selection criteria"),
                           QStringLiteral(" Report "),
                           {{QStringLiteral("Department"), TColumnKind::Choice},
                            {QStringLiteral(" Style"), TColumnKind::Text},
                            {QStringLiteral("Priority"), TColumnKind::Choice},
                            {QStringLiteral("VAS"), TColumnKind::YesNo},
                            {QStringLiteral("Sub pack"), TColumnKind::YesNo}},
                           StyleColumn, false)
{
    setObjectName(QStringLiteral("frmRepSiteOrderPerformance"));
}

QString TfrmRepSiteOrderPerformance::ActivityText() const
{
    return QStringLiteral("Report order performace");
}

QString TfrmRepSiteOrderPerformance::StartText() const
{
    return QStringLiteral("-----------------------------------------  Starting order performance report "
                          "----------------------------------------");
}

void TfrmRepSiteOrderPerformance::LoadChoices(int row, int column, QComboBox *combo)
{
    // Column 6 loads priorities; the other choice column, 4, loads departments.
    LoadSiteChoices(*this, row, combo, column == PriorityColumn ? TSiteLookup::Priorities : TSiteLookup::Departments);
}

void TfrmRepSiteOrderPerformance::LoadRow(int row)
{
    // Priority is used as the full cell text, both in the filter and in the record, whereas the
    // department is filtered by its code.
    const QString priority = CellText(row, PriorityColumn);
    // A yes/no cell counts as yes when it holds any text and as no when it is empty. Reading both
    // flags once here keeps the filter and the record in agreement.
    const bool vas = !CellText(row, VASColumn).isEmpty();
    const bool subPack = !CellText(row, SubPackColumn).isEmpty();
    Report().LoadOrderPerformanceDataSet(SiteOrderFilter(ChosenCode(row, DepartmentColumn),
                                                         CellText(row, StyleColumn).trimmed(), priority, vas, subPack));
    TROrderReportPars p = RowPeriod(*this, row);
    p.Department = CellText(row, DepartmentColumn);
    // Trimmed in the same way as for the filter, so the record names the style that was really
    // searched for.
    p.Style = CellText(row, StyleColumn).trimmed();
    p.Priority = priority;
    p.VAS = vas;
    p.Subpack = subPack;
    Report().Parameters.append(p);
}

bool TfrmRepSiteOrderPerformance::WriteSheet()
{
    return Report().ReportSiteOrderPerformance();
}
