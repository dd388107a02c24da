#pragma once
#include <QList>
#include <QString>

class TCore;
class TPgQuery;

// What the location dialog saves.
struct TLocationInput {
    int LocationID = 0; // 0 adds a location
    int LocationTypeID = 0;
    QString No, Name1, Name2;
    QString Address1, Address2, Address3, Address4;
    QString PostalCode, CountryCode, Email;
    QString UnpackBinNo; // blank for none
    bool VAS = false;
    QString VASText;
    bool SubPack = false;
    bool AllowOverAllocate = false;
    bool RequireWeightAndDims = true;
    bool CrossDock = false;
    int CheckMethodID = 0;
    QString HUB;
    QList<int> TemplateIDs;
};

// Destination and supplier locations with their despatch label templates.
class TCLocations
{
public:
    TCLocations(TCore &core, TPgQuery &query);

    // The first missing required field's message, or empty.
    static QString Validate(const TLocationInput &input);
    // Inserts or updates the location and replaces its templates, all in one
    // transaction; returns its id. A failure leaves nothing written.
    int Save(const TLocationInput &input);
    QList<int> TemplateIDs(int locationID);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
