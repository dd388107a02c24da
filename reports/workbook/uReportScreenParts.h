#pragma once
class QBoxLayout;
class QWidget;
class TJHComboBox;

// The building and area pair of the location reports: cmbBuildings over cmbAreas, the
// areas refilled (with "[all]") whenever the building changes.
struct TBuildingAreaCombos
{
    TJHComboBox *Buildings = nullptr;
    TJHComboBox *Areas = nullptr;

    // Fills both with "[all]" first (on show).
    void Fill() const;
    int BuildingID() const;
    int AreaID() const;
};
TBuildingAreaCombos AddBuildingAreaCombos(QWidget *owner, QBoxLayout *layout);
