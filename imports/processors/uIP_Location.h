#pragma once
#include "imports/processors/uImportClasses.h"
#include "imports/processors/uImportProcess.h"

// Writes one location (a customer's delivery address or a supplier); a new one gets the
// default despatch label templates.
class TIP_Location : public TIP_Base
{
public:
    TIP_Location(TCore &core, TPgQuery &query);

    TCLocation &Location() { return FLocation; }
    // The location type becomes the setting DEFAULT_LOCATIONTYPEID.
    void SetDefaults() override;

    // Matches by number exactly; LocationID holds the location afterwards.
    void WriteLocation(bool update);
    bool FindLocation(const QString &locationNo, int &locationID);
    // -1 for an empty description.
    int GetLocationTypeID(const QString &description);
    void AddDefaultLocationTemplates(int locationID);

private:
    TCLocation FLocation;
};
