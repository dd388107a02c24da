/*
 * Builds an enquiry screen from a filter panel, a result grid and a total label, and runs its
 * search. A click on search asks for confirmation, copies the panel into a TSubstitutionFilter and
 * has TCDespatchEnquiries run it on FQuery, the query that belongs to the result grid. The total
 * is taken from that same query, so it refers to the last search and not to what the panel shows
 * now.
 */
#include "despatch/ufrmSubstitutions.h"

#include "core/business/uCore.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "core/grid/uEnquiryFilters.h"
#include "core/grid/uFilterPanel.h"
#include "platform/db/pgquery.h"
#include "platform/db/dbdatasource.h"
#include "platform/grid/dbgrid.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

TfrmSubstitutions::TfrmSubstitutions(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmSubstitutions"));
    setWindowTitle(QStringLiteral("Substitution enquiries"));
    // When the base form did not open, the constructor stops here and the widget pointers stay
    // null. Filter() and the click handlers use them without a test, so they must not be called on
    // such a form.
    if (!Opened())
        return;

    auto *panel = new QGroupBox(this);
    panel->setObjectName(QStringLiteral("gbSearch"));
    TFilterPanelLayout filterLayout(panel, 5);
    FDates.Create(filterLayout);
    FUser = filterLayout.Edit(QStringLiteral("edtUser"), QStringLiteral("User"));
    FFromBuildings = filterLayout.Combo("cmbFromBuildings", QStringLiteral("F Building"));
    FFromAreas = filterLayout.Combo("cmbFromAreas", QStringLiteral("F Area"));
    FFromBin = filterLayout.Edit(QStringLiteral("edtFromBin"), QStringLiteral("F Bin"));
    FFromPallet = filterLayout.Edit(QStringLiteral("edtFromPallet"), QStringLiteral("F Pallet"));
    FFromHU = filterLayout.Edit(QStringLiteral("edtFromHU"), QStringLiteral("F HU"));
    FToBuildings = filterLayout.Combo("cmbToBuildings", QStringLiteral("T Building"));
    FToAreas = filterLayout.Combo("cmbToAreas", QStringLiteral("T Area"));
    FToBin = filterLayout.Edit(QStringLiteral("edtToBin"), QStringLiteral("T Bin"));
    FToPallet = filterLayout.Edit(QStringLiteral("edtToPallet"), QStringLiteral("T Pallet"));
    FToHU = filterLayout.Edit(QStringLiteral("edtToHU"), QStringLiteral("T HU"));
    FSearch = AddSearchButton(filterLayout, panel);

    // The columns come from the class that also runs the search; a field added to one has to be
    // matched in the other.
    const TEnquiryResults results = MakeEnquiryResults(this, TCDespatchEnquiries::SubstitutionColumns());
    FQuery = results.Query;
    FSource = results.Source;
    FGrid = results.Grid;

    FTotalUnits = LayOutEnquiry(this, panel, results, FSearch, [this] { btnSearchClick(); },
                                [this] { lblTotalUnitsClick(); });

    connect(FDates.Range, &TJHComboBox::changed, this, [this] { FDates.Apply(); });
    // Linked before the building combos are filled below, so that a selection made by the fill can
    // already carry over to the areas.
    AreasFollowBuilding(this, FFromBuildings, FFromAreas);
    AreasFollowBuilding(this, FToBuildings, FToAreas);

    // Called once by hand, because the connection above reacts only to later changes of the range.
    FDates.Apply();
    // Both fills share one call, so an exception from the first skips the second.
    ShowErrorsOf([this] {
        gCore->FillBuildings(FFromBuildings, true);
        gCore->FillBuildings(FToBuildings, true);
    });
    // Fills only an area combo that is still empty after the building fills, which avoids loading
    // the same list twice. Each pair has its own ShowErrorsOf call.
    for (auto [areas, buildings] : {std::pair{FFromAreas, FFromBuildings}, std::pair{FToAreas, FToBuildings}})
        if (areas->count() == 0)
            ShowErrorsOf([=] { gCore->FillAreasOfBuildingCombo(areas, buildings, false, true); });
}

TfrmSubstitutions::~TfrmSubstitutions() = default;

// Text goes into the filter as typed, neither trimmed nor checked here.
TSubstitutionFilter TfrmSubstitutions::Filter()
{
    TSubstitutionFilter f;
    f.StartDate = FDates.Start->date();
    f.EndDate = FDates.End->date();
    f.UserNo = FUser->text();
    f.FromBuildingID = SelectedKeyOrAll(FFromBuildings);
    f.FromAreaID = SelectedKeyOrAll(FFromAreas);
    f.FromBinNo = FFromBin->text();
    f.FromPalletNo = FFromPallet->text();
    f.FromHUNo = FFromHU->text();
    f.ToBuildingID = SelectedKeyOrAll(FToBuildings);
    f.ToAreaID = SelectedKeyOrAll(FToAreas);
    f.ToBinNo = FToBin->text();
    f.ToPalletNo = FToPallet->text();
    f.ToHUNo = FToHU->text();
    return f;
}

void TfrmSubstitutions::btnSearchClick()
{
    if (!gCore->ConfirmLongSearchOnForm(this, 2))
        return;
    // Taken once before the run, so the search works on one fixed set of values. The lambda below
    // holds a reference to this local and therefore has to run before the method returns.
    const TSubstitutionFilter filter = Filter();
    RunEnquirySearch(FSearch, FTotalUnits, *FQuery, QStringLiteral("Substitution enquiry"),
                     [&] { TCDespatchEnquiries(*gCore, *FQuery).RunSubstitutions(filter); });
}

void TfrmSubstitutions::lblTotalUnitsClick()
{
    CountTotalUnits(*FQuery, FTotalUnits, "TRANQTY");
}
