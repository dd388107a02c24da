#pragma once
#include "core/db/uDatabasePG.h"

#include <QList>
#include <QString>

class TCore;
class TPgQuery;

// An UPDATE recorded through the data-history writer: the statement with its values,
// held to the rows its condition addresses (or to one row when keyValue is given).
void UpdateWithHistory(TPgQuery &query, const QString &sql, const TSqlParams &params, const QString &table = {},
                       const QString &keyField = {}, int keyValue = 0);

// The order's value-added-service text and the activation of its sub-pack versions.
// Each writing call runs in its own transaction, or joins the caller's.
class TCOrderVAS
{
public:
    TCOrderVAS(TCore &core, TPgQuery &query);

    QString ReadText(int orderID);
    // VAS 1 exactly for a text that is not blank after trimming; VASTEXT the trimmed
    // text, NULL when blank.
    void Save(int orderID, const QString &text);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};

class TCSubPacks
{
public:
    TCSubPacks(TCore &core, TPgQuery &query);

    // The order's versions (bound :ORDERID) in orderBy, and the lines of one version
    // (bound :VERSION and :ORDERID).
    static QString VersionsSQL(const QString &orderBy);
    static QString InstructionsSQL();

    // Orders in these statuses may change their active version.
    static bool StatusAllows(int orderStatusID);

    // Makes the version the order's active one; units packed beyond what the version
    // asks for a line go back to packing. Raises, with nothing written, on a refusal.
    void Activate(int orderID, int version);

private:
    void ReturnToPacking(int orderLineID, int excess, const QString &skuNo);

    TCore &FCore;
    TPgQuery &FQuery;
};

// What the despatch-options dialog starts from for a set of orders.
struct TDespatchPreset
{
    QString OrderNo;              // the number, or "[multi]"
    bool PrintDespatchNote = true;
    bool PrintConsignmentNote = false;
    int ServiceLevelID = 0;       // 0: none to preselect
    QString CourierName;          // empty: none to preselect
    QList<int> CheckedTemplateIDs; // templates queued for any of the orders
};

struct TDespatchChoice
{
    int ServiceLevelID = 0;
    int CourierID = 0;
    QString CourierName;
    bool PrintDespatchNote = false;
    bool PrintConsignmentNote = false;
    QList<int> TemplateIDs;
};

class TCDespatchOptions
{
public:
    TCDespatchOptions(TCore &core, TPgQuery &query);

    TDespatchPreset Read(const QList<int> &orderIDs);
    // The despatch label templates the dialog offers, by description.
    QList<std::pair<int, QString>> Templates();
    // The information text that keeps the dialog open, empty when the choice may be saved.
    QString Refusal(const QList<int> &orderIDs, const TDespatchChoice &choice);
    // Writes the templates and the options in one transaction. False (nothing written)
    // when the user declines to save without despatch labels.
    bool Save(const QList<int> &orderIDs, const TDespatchChoice &choice);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};

struct TLocationUpdateOptions
{
    bool Address = true;
    bool CheckingMethod = true;
    bool VAS = true;
    bool SubPack = true;
    bool LabelTemplates = true;
    bool Any() const { return Address || CheckingMethod || VAS || SubPack || LabelTemplates; }
};

// Copies each order's destination location onto the order, all orders in one transaction.
class TCUpdateOrdersFromLocations
{
public:
    TCUpdateOrdersFromLocations(TCore &core, TPgQuery &query);

    void Update(const QList<int> &orderIDs, const TLocationUpdateOptions &options);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
