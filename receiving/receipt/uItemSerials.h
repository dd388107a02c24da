#pragma once
#include "core/db/uDatabasePG.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class TCore;
class TPgQuery;

// The filters of the item-serial enquiry. Blank texts (after trimming) and "[all]" add
// no condition; "<SHOW ALL>" in the client or customer list neither.
struct TItemSerialFilter
{
    QString SerialNo;
    QStringList SerialList; // lines of the multi-serial list; when any is filled it stands in for SerialNo
    QString HUNo;
    QString ClientNo;
    QString CustomerNo;
    QString StyleNo;
    QString SKUNo;
    QString OrderNo;
    QString Status = QStringLiteral("AVAILABLE"); // AVAILABLE, UNAVAILABLE or ALL
    QString OrderBy = QStringLiteral("Serial");
};

// An item that serial numbers are recorded against, with its product's template.
struct TSerialItem
{
    int ItemID = 0;
    QString SKUNo;
    QString CustomerNo;
    QString Template; // ".*" when the product has none
};

// The work behind the item-serial enquiry and the serial dialog: the lists, the
// template check, and the writes. Rows are never deleted: a check-out pairs the
// available row with a new "REMOVED" row. The writes join the caller's transaction;
// the item's row is locked first, so two workstations never both add or check out one
// number of an item.
class TCItemSerials
{
public:
    TCItemSerials(TCore &core, TPgQuery &query);

    static const QString ShowAllText; // "<SHOW ALL>"
    static const QString OverrideText; // "<OVERRIDE>"
    static const QStringList &StatusChoices();
    static const QStringList &OrderByChoices();

    // The enquiry statements; every value travels in params, the user's clients as one
    // integer array. Rows of clients outside the list never come back.
    static QString AdvancedSQL(const TItemSerialFilter &filter, const QStringList &userClientIDs, TSqlParams &params);
    static QString SimpleSQL(const TItemSerialFilter &filter, const QStringList &userClientIDs, TSqlParams &params);

    // Look-up lists, all kept to the user's clients where they name customers.
    QStringList UserClientNos();
    // Customer numbers of the client, or of all the user's clients for "<SHOW ALL>".
    QStringList CustomerNos(const QString &clientNo);
    // SKU numbers of serial-controlled products, in SKU order.
    QStringList SerialControlledSKUs();
    // Customer numbers that have items.
    QStringList CustomersWithItems();

    // The first item of the SKU and customer; false when there is none.
    bool FindItem(const QString &skuNo, const QString &customerNo, TSerialItem &item);
    bool ReadItem(int itemID, TSerialItem &item);

    // Searches each number with the template (case-sensitive, unanchored, "any" line
    // breaks, never an empty match) and raises the refusal of the first that fails:
    // the single form for one number, the list form naming the line otherwise. A
    // template that does not compile raises its offset and reason; one too complex to
    // decide a number fails that number.
    static void CheckTemplate(const QString &pattern, const QStringList &numbers, bool asList);

    // A change-log entry; op is INS, EDT or REM. The user's name is cut to 25 characters.
    static QString ChangeLogEntry(const QString &op, const QString &userName, const QDate &date,
                                  const QString &oldSerial = QString(), const QString &newSerial = QString());
    // The log with the entry appended, "|" between when the log already holds text.
    static QString AppendChangeLog(const QString &log, const QString &entry);

    // The add of the dialog: one "INSERTED" row per number on the current HU. In list
    // mode the numbers must differ (letters compared ignoring case). Every number must
    // not be available for the item already.
    void AddSerials(const QString &skuNo, const QString &customerNo, const QString &huNo, const QStringList &numbers,
                    bool asList, const QString &comments, const QDate &today);
    // The edit of the dialog: the available row of the old number gets the new one,
    // the comments and an edit entry in its change log.
    void EditSerial(const QString &skuNo, const QString &customerNo, const QString &oldSerial,
                    const QString &newSerial, const QString &comments, const QDate &today);
    // Sets the comments of the row, any row; no change-log entry.
    void EditComments(int itemSerialID, const QString &comments);
    // Checks out the row when it is still available: a "REMOVED" row pointing at it,
    // and every available row of its item and number pointing at the new one. False,
    // with nothing written, when the row is no longer available.
    bool CheckOut(int itemSerialID, const QString &comment, const QDate &today);

private:
    int FindItemID(const QString &skuNo, const QString &customerNo);
    void LockItem(int itemID);
    int AvailableCount(int itemID, const QString &serial);
    QString UserName() const;
    QStringList TextList(const QString &sql, const TSqlParams &params);

    TCore &FCore;
    TPgQuery &FQuery;
};
