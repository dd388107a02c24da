#pragma once
#include "core/db/uLoadedRows.h"

#include <QString>

class TPgQuery;

// The bill of materials of one kit product. Each writing action is one transaction
// on the query given.
class TCProductBOM
{
public:
    TCProductBOM(TPgQuery &query, int kitID);

    // The kit's rows with the component products (:PARENTPID).
    static QString ComponentsSQL();

    // The refusal of childID as a new component before any quantity is asked, or an
    // empty text: a component already listed, the kit itself, or a product that holds
    // the kit somewhere in its own bill (receiving explodes kits and would loop).
    QString ComponentRefusal(int childID);
    // The quantity of a text, or 0 with the refusal in refusal.
    static int UnitQuantity(const QString &text, QString &refusal);

    // Each checks again and raises its refusal.
    void AddComponent(int childID, int unitQty);
    void SetUnitQuantity(int productBOMID, int unitQty, const TLoadedRows &loaded = {});
    void DeleteComponent(int productBOMID);

private:
    TPgQuery &FQuery;
    int FKitID;
};
