/*
 * Takes a once-off replenishment from card text to a row in ONCEOFFRPL, and changes or deletes
 * that row while it is unprocessed. ParseCard cuts the text into parts, Resolve turns bin, SKU and
 * customer into ids, LimitReached compares the open work with the product's limit, and Insert
 * writes the row. LimitReached and Insert belong in one transaction, in that order, because the
 * lock that guards the count lasts until the transaction ends. The methods share one query object,
 * so a result has to be read before the next statement runs.
 */
#include "inventory/replenishment/uOnceOffRPL.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/db/uLoadedRows.h"
#include "core/util/uStrings.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

TCOnceOffRPL::TCOnceOffRPL(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

// The card is fixed-width: bin at 0 to 5, SKU at 6 to 18, quantity at 19 to 23, then the card
// code. A part is read once the text is long enough to hold it, so 19 characters give bin and SKU
// but no quantity. Positions count from the untrimmed text, so a leading blank shifts everything.
TRPLCard TCOnceOffRPL::ParseCard(const QString &text, bool kanban)
{
    TRPLCard c;
    if (text.trimmed().isEmpty())
        return c;
    if (text.size() >= 6)
        c.BinNo = text.mid(0, 6);
    if (text.size() >= 19)
        c.SKU = text.mid(6, 13);
    if (text.size() >= 24) {
        c.Qty = text.mid(19, 5);
        // A quantity that is no integer, such as "12A45", discards bin and SKU too. BadQty lets
        // the caller tell this from a text that was merely too short; the card code is still read
        // below.
        if (!IsInteger(c.Qty)) {
            c.BadQty = true;
            c.BinNo.clear();
            c.SKU.clear();
            c.Qty.clear();
        }
    }
    // The code ends the text at 28 characters, or at 29 for kanban, where the line side follows
    // directly and needs 33 in all.
    const int codeLength = kanban ? 5 : 4;
    if (text.size() >= 24 + codeLength)
        c.CardCode = text.mid(24, codeLength);
    if (kanban && text.size() >= 33)
        c.LineSide = text.mid(29, 4);
    return c;
}

// Brings a SKU to the form the product search compares with: "00-0123-40" loses its hyphens to
// become "00012340", then its leading zeros to become "12340". Hyphens go first so that zeros
// behind one are still leading. A SKU of nothing but zeros comes out empty.
QString TCOnceOffRPL::NormalisedSKU(const QString &sku)
{
    QString s = sku.trimmed();
    s.remove(u'-');
    qsizetype n = 0;
    while (n < s.size() && s[n] == u'0')
        ++n;
    return s.mid(n);
}

QString TCOnceOffRPL::WaitingSQL()
{
    // The left joins keep a waiting row in the list even when its bin, item or user is not found.
    // The coalesce calls stop a missing description or surname from turning the whole text null,
    // and nullif gives null instead of a blank name when there is no user.
    return QStringLiteral(
        "select r.RPLID, bl.BUILDINGNO || ' - ' || coalesce(bl.BUILDINGDESC, '') as BUILDING,"
        " ar.AREANO || ' - ' || coalesce(ar.AREADESC, '') as AREA, bn.BINNO, cl.CLIENTDESC, cs.CUSTOMERDESC,"
        " it.ITEMATT1, it.ITEMATT2, dp.DEPARTMENTDESC, pr.STYLENO, pr.STYLEDESC, pr.COLOURDESC, pr.SIZEDESC, pr.SKUNO,"
        " r.DEMANDQTY, r.CARDCODE, r.CREATEDATE,"
        " nullif(trim(coalesce(cu.USERNAME, '') || ' ' || coalesce(cu.USERSURNAME, '')), '') as CREATEDBY,"
        " r.PROCESSEDDATE, r.ITEMAVAILQTY, r.ITEMAVAILALLQTY, r.PROCESSRESULT,"
        " nullif(trim(coalesce(su.USERNAME, '') || ' ' || coalesce(su.USERSURNAME, '')), '') as SUPERVISOR"
        " from ONCEOFFRPL r left join BINS bn on bn.BINID = r.BINID left join AREAS ar on ar.AREAID = bn.AREAID"
        " left join BUILDINGS bl on bl.BUILDINGID = ar.BUILDINGID left join ITEMS it on it.ITEMID = r.ITEMID"
        " left join PRODUCTMASTER pr on pr.PRODUCTID = it.PRODUCTID"
        " left join DEPARTMENTS dp on dp.DEPARTMENTNO = pr.DEPARTMENTNO"
        " left join CUSTOMERS cs on cs.CUSTOMERID = it.CUSTOMERID left join CLIENTS cl on cl.CLIENTID = cs.CLIENTID"
        " left join SYSUSERS cu on cu.UID = r.CREATEUID left join SYSUSERS su on su.UID = r.SUPERVISORUID"
        " where r.PROCESSED = 0 order by r.RPLID");
}

int TCOnceOffRPL::FindProduct(const QString &skuNo, int &rplLimit)
{
    // PASS ranks a match on the product's own SKU number before one on a barcode, and the lowest
    // PRODUCTID settles ties. Product and limit come from the same row.
    RunSQL(FQuery,
           QStringLiteral("select PRODUCTID, RPLLIMIT from (select PRODUCTID, RPLLIMIT, 0 as PASS from PRODUCTMASTER"
                          " where SKUNO = :SKU union all select p.PRODUCTID, p.RPLLIMIT, 1 from PRODUCTBARCODES b"
                          " join PRODUCTMASTER p on p.PRODUCTID = b.PRODUCTID where b.BARCODEVALUE = :SKU) x"
                          " order by PASS, PRODUCTID limit 1"),
           {{QStringLiteral("SKU"), skuNo}});
    // Both values are read before Close drops the row; no match gives 0 for each.
    const int productID = FQuery.Eof() ? 0 : FQuery.FieldByName("PRODUCTID").AsInteger();
    rplLimit = FQuery.Eof() ? 0 : FQuery.FieldByName("RPLLIMIT").AsInteger();
    FQuery.Close();
    return productID;
}

// Checks bin, product and item in that order, so the first one missing decides the message. The
// bin is matched without regard to case or outer blanks.
TRPLTarget TCOnceOffRPL::Resolve(const QString &binNo, const QString &sku, int customerID)
{
    TRPLTarget t;
    t.BinID = SelectInt(FQuery, QStringLiteral("select BINID from BINS where upper(BINNO) = upper(:BINNO) limit 1"),
                        {{QStringLiteral("BINNO"), binNo.trimmed()}});
    if (t.BinID == 0)
        throw Exception(QStringLiteral("Bin number '") + binNo.trimmed() + QStringLiteral("' does not exist"));
    const QString skuNo = NormalisedSKU(sku);
    const int productID = FindProduct(skuNo, t.RPLLimit);
    if (productID == 0)
        throw Exception(QStringLiteral("A product with SKU number '") + skuNo + QStringLiteral("' does not exist"));
    // A customer can have several items of one product. Those without ITEMATT1 come first, then
    // the lowest ITEMID: of item 40 with "A" and item 52 with null, 52 is taken.
    t.ItemID = SelectInt(FQuery,
                         QStringLiteral("select ITEMID from ITEMS where PRODUCTID = :P::int and CUSTOMERID = :C::int"
                                        " order by ITEMATT1 nulls first, ITEMID limit 1"),
                         {{QStringLiteral("P"), productID}, {QStringLiteral("C"), customerID}});
    if (t.ItemID == 0)
        throw Exception(QStringLiteral("An item with SKU number '") + skuNo
                        + QStringLiteral("' does not exist for this customer"));
    return t;
}

// Locks before counting, so a second station asking for the same bin and item waits until the
// first one's transaction ends and then counts its row as well. Without a surrounding transaction
// the lock would be gone before the count. The slash keeps pairs apart: bin 1 with item 23 and bin
// 12 with item 3 would otherwise both read "123".
int TCOnceOffRPL::LockOpenWork(const TRPLTarget &target)
{
    // A key of its own kind: a plain (bin, item) pair could meet another two-key lock.
    RunSQL(FQuery,
           QStringLiteral("select pg_advisory_xact_lock(hashtext('ONCEOFFRPL'), hashtext(:BIN::int::text || '/' || "
                          ":ITEM::int::text))"),
           {{QStringLiteral("BIN"), target.BinID}, {QStringLiteral("ITEM"), target.ItemID}});
    FQuery.Close();
    // Open work is the unprocessed rows here plus the matching handling lines already routed to
    // the bin; a unit with two lines of the item counts twice.
    return SelectInt(FQuery,
                     QStringLiteral("select (select count(*) from ONCEOFFRPL where BINID = :BIN::int"
                                    " and ITEMID = :ITEM::int and PROCESSED = 0)"
                                    " + (select count(*) from HUROUTE r join HULINE hl on hl.HUID = r.HUID"
                                    " where r.ROUTETYPEID = 201 and r.BINID = :BIN::int and hl.ITEMID = :ITEM::int)"),
                     {{QStringLiteral("BIN"), target.BinID}, {QStringLiteral("ITEM"), target.ItemID}});
}

bool TCOnceOffRPL::LimitReached(const TRPLTarget &target)
{
    // A limit of 0 or less means no limit, and then no lock is taken. With a limit of 2, one open
    // entry still allows another and two refuse it.
    return target.RPLLimit > 0 && LockOpenWork(target) >= target.RPLLimit;
}

// Does not check the limit itself; the caller asks LimitReached first. A quantity of 0 is
// accepted.
int TCOnceOffRPL::Insert(const TRPLTarget &target, int qty, const QString &cardCode, int supervisorUID)
{
    if (qty < 0)
        throw Exception(QStringLiteral("Please enter a valid integer value as a quantity."));
    const int id = GetNextSequenceValue(FQuery, QStringLiteral("GEN_ONCEOFFRPLID"));
    FQuery.Close();
    // PROCESSED is not named, so the table's default applies. A supervisor id of 0 or less is
    // stored as null, meaning none.
    RunSQL(FQuery,
           QStringLiteral("insert into ONCEOFFRPL (RPLID, BINID, ITEMID, DEMANDQTY, CARDCODE, CREATEUID, SUPERVISORUID)"
                          " values (:ID::int, :BIN::int, :ITEM::int, :QTY::int, :CODE, :UID::int, :SUP::int)"),
           {{QStringLiteral("ID"), id},
            {QStringLiteral("BIN"), target.BinID},
            {QStringLiteral("ITEM"), target.ItemID},
            {QStringLiteral("QTY"), qty},
            {QStringLiteral("CODE"), TextOrNull(cardCode)},
            {QStringLiteral("UID"), FCore.User().FUID},
            {QStringLiteral("SUP"), supervisorUID > 0 ? QVariant(supervisorUID) : QVariant()}});
    return id;
}

void TCOnceOffRPL::UpdateQty(int rplID, int qty, const QVariant &shownQty)
{
    if (qty < 0)
        throw Exception(QStringLiteral("Please enter a valid integer value as a quantity."));
    // Set against the quantity the window showed, when given: another station's change
    // since refuses instead of being written over.
    TSqlParams params{{QStringLiteral("QTY"), qty}, {QStringLiteral("ID"), rplID}};
    QString sql = QStringLiteral("update ONCEOFFRPL set DEMANDQTY = :QTY::int where RPLID = :ID::int and PROCESSED = 0");
    // An invalid variant skips the check, while a null one means the window showed no quantity.
    // "is not distinct from" lets null match null, which "=" would not.
    if (shownQty.isValid()) {
        sql += QStringLiteral(" and DEMANDQTY is not distinct from :SHOWN::int");
        params.append({QStringLiteral("SHOWN"), shownQty.isNull() ? QVariant() : shownQty});
    }
    RunSQL(FQuery, sql, params);
    if (FQuery.RowsAffected() != 1) {
        // No row was hit, so find out why. If the window showed 10 and another station has since
        // set 12, the row is still open and the message says it changed; otherwise it is gone or
        // processed.
        if (shownQty.isValid() &&
            SelectInt(FQuery, QStringLiteral("select count(*) from ONCEOFFRPL where RPLID = :ID::int and PROCESSED = 0"),
                      {{QStringLiteral("ID"), rplID}}) > 0)
            throw Exception(RecordChangedText);
        throw Exception(QStringLiteral("The item does not exist anymore or has been processed."));
    }
}

void TCOnceOffRPL::Delete(int rplID)
{
    // Testing PROCESSED within the delete leaves no gap between check and removal. An id that does
    // not exist raises the same message.
    RunSQL(FQuery, QStringLiteral("delete from ONCEOFFRPL where RPLID = :ID::int and PROCESSED = 0"),
           {{QStringLiteral("ID"), rplID}});
    if (FQuery.RowsAffected() != 1)
        throw Exception(QStringLiteral("No items deleted. The item has already been processed."));
}
