#pragma once
#include "imports/processors/uImportClasses.h"
#include "imports/processors/uImportProcess.h"

#include <QList>
#include <QSet>
#include <QString>

class TCore;
class TPgQuery;

// The purchase-order processor: writes purchase-order headers and their ordered items on
// the caller's query, inside the caller's transaction. It never commits or rolls back;
// a refusal is raised with its text ("message|DATA").
class TIP_PO : public TIP_Base
{
public:
    TIP_PO(TCore &core, TPgQuery &query);

    TCPOHeader &POHeader() { return FPOHeader; }
    TCIntakeLine &IntakeLine() { return FIntakeLine; }
    void SetDefaults() override {}

    // Fills the header from the purchase order of that number: of the header's client when
    // it has one; without a client the number must belong to one purchase order only.
    void LoadPO(const QString &poNo);
    // By client and number. Mode 0 refuses an existing order, 1 keeps it, 2 to 4 update
    // it while it is open and in no delivery.
    void WritePOHeader(int mode);
    // Matches by the conditions, columns of POHEADER only.
    void WritePOHeaderWhere(int mode, const TImportConditions &conditions);
    void InsertPOHeader();
    void UpdatePOHeader();

    // Writes IntakeLine for its POID and ItemID. A missing line is inserted whatever the
    // mode (mode 4 excepted); an existing one: 0 refuses, 1 keeps it, 2 sets, 3 adds, 4
    // subtracts the quantity. allowZero lets an update reach 0; withDetail keeps the
    // earlier input and the new one as INTAKELINEDETAIL rows.
    void WriteIntakeLine(int mode, bool allowZero, bool withDetail);
    // WriteIntakeLine without detail rows for each line in turn, with the same outcome and
    // messages, as a few statements for the whole list. The first line that fails raises
    // its message, with its position in failed (-1 when none failed); the lines before it
    // are written. newItems are items the caller's transaction has just made: no stored line
    // can hold one, so they are not looked up.
    void WriteIntakeLines(int mode, bool allowZero, const QList<TCIntakeLine> &lines, int &failed,
                          const QSet<int> &newItems = {});
    void InsertIntakeLine();
    void UpdateIntakeLine();
    void UpdateIntakeLineWithDetail();
    void DeleteIntakeLine(int intakeLineID);
    // Locks the purchase orders' headers (in key order) to the end of the transaction:
    // every writer of their lines' ordered quantities locks the header first.
    void LockPOHeaders(const QList<int> &poIDs);
    // The refusal of an ordered quantity beyond the column's range.
    static QString TooLargeText(int poID, qint64 quantity);
    // True with the line's id when the PO has a line for the item; false with -1.
    bool FindIntakeLine(int poID, int itemID, int &intakeLineID);
    // True when ALLOWMULTI_ITEMS_PER_SKU is off and the PO has a line of another item of
    // the product; always false with the setting on.
    bool ProductHasOtherItemOnPO(int poID, int itemID, int productID);

    // The columns a header condition may name.
    static const QStringList &HeaderMatchColumns();

private:
    void WriteFoundHeader(int mode, const QString &where, const TSqlParams &params);

    TCPOHeader FPOHeader;
    TCIntakeLine FIntakeLine;
    // Whether the line found by the last write held an input line.
    bool FStoredInputLineNull = true;
    // ALLOWPOUPDATE of the header found by the last write.
    int FStoredAllowPOUpdate = 0;
};
