/*
 * Builds a building combo above an area combo on a grid and reads the user's choice back through
 * gCore. Both Fill and the change handler load the areas from the building combo's selection, so
 * the buildings have to be filled first.
 */
#include "reports/workbook/uReportScreenParts.h"

#include "core/business/uCore.h"
#include "core/widgets/uJHComboBox.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>

TBuildingAreaCombos AddBuildingAreaCombos(QWidget *owner, QBoxLayout *layout)
{
    TBuildingAreaCombos combos;
    auto *grid = new QGridLayout;
    combos.Buildings = new TJHComboBox(owner);
    combos.Buildings->setObjectName(QStringLiteral("cmbBuildings"));
    combos.Areas = new TJHComboBox(owner);
    combos.Areas->setObjectName(QStringLiteral("cmbAreas"));
    grid->addWidget(new QLabel(QStringLiteral("Building"), owner), 0, 0);
    grid->addWidget(combos.Buildings, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Area"), owner), 1, 0);
    grid->addWidget(combos.Areas, 1, 1);
    layout->addLayout(grid);
    // The lambda copies the struct, so it keeps both pointers after the local one is gone; with
    // owner as context the connection ends when owner is destroyed.
    QObject::connect(combos.Buildings, &QComboBox::currentIndexChanged, owner, [combos] {
        gCore->FillAreasOfBuildingCombo(combos.Areas, combos.Buildings, false, true);
    });
    return combos;
}

void TBuildingAreaCombos::Fill() const
{
    gCore->FillBuildings(Buildings, true);
    gCore->FillAreasOfBuildingCombo(Areas, Buildings, false, true);
}

int TBuildingAreaCombos::BuildingID() const
{
    return gCore->GetSelectedBuildingID(Buildings);
}

int TBuildingAreaCombos::AreaID() const
{
    return gCore->GetSelectedAreaID(Areas);
}
