#pragma once
#include "core/widgets/ufrmBase.h"

#include <QList>

class QAction;
class QMenu;
class TDataSource;
class TDBGrid;
class TPgQuery;

// "Shipment HUBs": the hubs with their bins and lead times above, the current hub's
// destination locations below.
class TfrmShipmentHUBs : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmShipmentHUBs(QWidget *owner = nullptr);
    ~TfrmShipmentHUBs() override;

    TDBGrid *grdHubs() const { return FHubsGrid; }
    TPgQuery *dtHubs() const { return FHubs; }
    TDBGrid *grdLocations() const { return FLocationsGrid; }
    TPgQuery *dtLocations() const { return FLocations; }
    QMenu *ppHubs() const { return FHubsPopup; }
    QMenu *ppLocations() const { return FLocationsPopup; }
    // miNew, miEdit, miDelete, miAddLocation or miRemoveLocation.
    QAction *PopupItem(const QString &name) const;

    void ShowHubs();
    void ShowLocations();
    void UpdatePopups();
    void NewClick();
    void EditClick();
    void DeleteClick();
    // Opens the location picker and links what was chosen.
    void AddLocationsClick();
    void AddLocations(const QList<int> &locationIDs);
    void RemoveLocationsClick();

protected:
    void FormShow() override;

private:
    int CurrentHubID() const;
    void OpenEditor(bool add);

    TPgQuery *FHubs = nullptr;
    TPgQuery *FLocations = nullptr;
    TPgQuery *FWork = nullptr;
    TDataSource *FHubsSource = nullptr;
    TDataSource *FLocationsSource = nullptr;
    TDBGrid *FHubsGrid = nullptr;
    TDBGrid *FLocationsGrid = nullptr;
    QMenu *FHubsPopup = nullptr;
    QMenu *FLocationsPopup = nullptr;
};
