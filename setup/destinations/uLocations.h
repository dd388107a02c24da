#pragma once
#include "core/db/uLoadedRows.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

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
    TLoadedRows Loaded;          // the location's row as the dialog showed it
    TLoadedRows LoadedTemplates; // its templates as TemplateIDs read them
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
    QList<int> TemplateIDs(int locationID, TLoadedRows *loaded = nullptr);

    // The upper grid: all locations, or only parents; name1 filters by :NAME1 (bind it
    // with NAME1Pattern). order is the grid's checked sort list, "" for none.
    static QString ListSQL(bool onlyParents, bool byName1, const QString &order);
    static QString NAME1Pattern(const QString &text) { return QStringLiteral("%") + text.trimmed() + QStringLiteral("%"); }
    static QString ChildrenSQL(int parentID, const QString &order);
    static QString ClientBinsSQL(int locationID);

    // Those of ids that have no children of their own; skipped counts the others.
    QList<int> Markable(const QList<int> &ids, int &skipped);
    // shown: the version (ROW_VERSION of ListSQL or ChildrenSQL) of each location as the
    // window showed it; one changed or gone since refuses the whole setting. A location
    // without a version there is set unchecked.
    void SetParent(int parentID, const QList<int> &childIDs, const QHash<int, QString> &shown = {});
    void RemoveChildren(const QList<int> &childIDs, const QHash<int, QString> &shown = {});
    // binID 0 clears the bin; one transaction.
    void SetUnpackBin(const QList<int> &locationIDs, int binID, const QHash<int, QString> &shown = {});
    void Delete(int locationID);
    // Every other location gets exactly this one's templates; step runs per location.
    void ApplyTemplatesToAll(int locationID, const std::function<void(int done, int total)> &step = {});

    // The first failing bin text's message (information), or empty; the ids are set.
    QString CheckClientBins(const QString &shipmentBin, const QString &unpackBin, int &shipmentBinID,
                            int &unpackBinID);
    // clientID 0 adds a row for every client of the site that has none for the location.
    void AddClientBin(int locationID, int clientID, int shipmentBinID, int unpackBinID);
    // loaded: the client bin's row as the list showed it.
    void EditClientBin(int locationClientID, int shipmentBinID, int unpackBinID, const TLoadedRows &loaded = {});
    void DeleteClientBin(int locationClientID);
    // Copies the client-bin rows to every listed location but the current one that has
    // none; copied and skipped count locations.
    void CopyClientBins(int currentID, const QList<int> &locationClientIDs, const QList<int> &listedIDs, int &copied,
                        int &skipped);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
