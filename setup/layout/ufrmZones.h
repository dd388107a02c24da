#pragma once
#include "core/widgets/ufrmBase.h"

class QMenu;
class TDataSource;
class TDBGrid;
class TPgQuery;

// "Zones": the zones and the areas of the current zone; new, edit and delete zones, add
// areas through the area picker and remove them.
class TfrmZones : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmZones(QWidget *owner = nullptr);
    ~TfrmZones() override;

    TDBGrid *grdZones() const { return FZonesGrid; }
    TDBGrid *grdAreas() const { return FAreasGrid; }
    TPgQuery *dtZones() const { return FZones; }
    TPgQuery *dtAreas() const { return FAreas; }
    QMenu *ppZones() const { return FZonesMenu; }
    QMenu *ppAreas() const { return FAreasMenu; }

    void LoadZones();
    void LoadZoneAreas();
    void UpdateMenus();

    void mnuNewClick();
    void mnuEditClick();
    void mnuDeleteClick();
    void mnuAddAreasClick();
    void mnuRemoveAreasClick();
    // The work after the area picker: the chosen areas, in its order.
    void AddAreas(const QList<int> &areaIDs);

protected:
    void FormShow() override;

private:
    int CurrentZoneID() const;

    TPgQuery *FZones = nullptr;
    TPgQuery *FAreas = nullptr;
    TPgQuery *FWrite = nullptr;
    TDataSource *FZonesSource = nullptr;
    TDataSource *FAreasSource = nullptr;
    TDBGrid *FZonesGrid = nullptr;
    TDBGrid *FAreasGrid = nullptr;
    QMenu *FZonesMenu = nullptr;
    QMenu *FAreasMenu = nullptr;
};
