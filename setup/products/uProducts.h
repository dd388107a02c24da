#pragma once
#include "core/db/uLoadedRows.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

class TCore;

// How the editor writes a product column from its text.
enum class TProductColumnKind {
    Text,    // trimmed, NULL when blank (the numeric texts too: the database reads them)
    Integer, // integer of the text, NULL when blank
    Float,   // floating-point of the text, NULL when blank
    Check    // "1" or "0"
};

struct TProductColumn {
    QString Name;
    TProductColumnKind Kind;
};

// A product as the editor holds it: column name -> text. STORAGETYPEID holds the id of
// the chosen storage type (-1 for "[none]"), LOTDIMENSIONID an id or blank for none.
using TProductValues = QMap<QString, QString>;

// Reads and writes one product of PRODUCTMASTER.
class TCProducts
{
public:
    TCProducts(TCore &core, TPgQuery &query);

    // The columns the editor writes, in the order of the statements; RPLLIMIT and
    // STORAGETYPEID are written by their own rules.
    static const QList<TProductColumn> &EditorColumns();

    // The first failed check before any writing, or an empty text; rplLimit gets the limit.
    static QString CheckText(const TProductValues &values, int &rplLimit);

    // Every column of the product; false when there is none with that id. Runs in a
    // transaction that is rolled back.
    // loaded, when given, keeps the row for the save's check.
    bool Load(int productID, QMap<QString, QVariant> &row, TLoadedRows *loaded = nullptr);

    // Adds (productID 0) or changes a product in one transaction and gives its id. Raises
    // the failed check (CheckText), the SKU rules and any database error; nothing stays
    // written then.
    // An edit is refused when the product no longer matches loaded.
    int Save(int productID, const TProductValues &values, const TLoadedRows &loaded = {});

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
