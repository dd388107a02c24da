/*
 * Loads stock into bins from comma-separated text, one record per call, and leaves a stock
 * adjustment for the lines it adds. Counted stock goes into bins that are in stocktake: the record
 * finds or creates the operator, the bin count, the handling unit and its count, then adds a unit
 * line. Stock on hand comes in two layouts that both fill a TSohTarget and hand it to
 * AddStockOnHand, which does the writing. The steps share the import's write query, so values are
 * read out of a result before the next statement runs on it. A record that fails a check ends with
 * EImportError, whose text carries the bin, unit or SKU concerned.
 */
#include "imports/formats/uImportStock.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/util/uStrings.h"
#include "core/stock/uStockWrites.h"
#include "imports/engine/uImport.h"
#include "imports/engine/uImportError.h"
#include "imports/formats/uFormatSettings.h"
#include "imports/formats/uFormatValues.h"
#include "imports/formats/uRecordChecks.h"
#include "platform/db/pgquery.h"

#include <QDateTime>

using formatvalues::ReadInt;
using formatvalues::RequireText;

// Helpers under a name of their own: the library compiles its sources in batches.
namespace stocklines {

// The callers number the fields from 1. Blanks around a value are dropped, so a field of spaces
// counts as empty in the RequireText checks.
QString Field(const QString &line, int n)
{
    return GetDelimitedField(line, n, u',').trimmed();
}

// The counting operator; one not yet known is created without a PIN in "Operator".
int CountingUser(TPgQuery &q, const QString &userNo)
{
    // min() gives one row even when nothing matches, so an unknown operator arrives as the -1
    // default and a double number settles on the lowest UID.
    const int uid = SelectInt(q, QStringLiteral("select min(UID) from SYSUSERS where USERNO = :NO"),
                              {{QStringLiteral("NO"), userNo}}, -1);
    if (uid >= 0)
        return uid;
    // The access level is looked up before the table lock, so a missing level fails without
    // holding up other imports.
    const int level = SelectInt(q, QStringLiteral("select min(ACCESSLEVELID) from ACCESSLEVELS where ACCESSLEVELNAME = "
                                                  "'Operator'"),
                                {}, -1);
    if (level < 0)
        throw EImportError(QStringLiteral("Cannot create user, \"Operator\" accesslevel does not exist"));
    // Two imports drawing the next key at once would take the same one.
    RunSQL(q, QStringLiteral("lock table SYSUSERS in share row exclusive mode"));
    // The highest key plus one, or 1 in an empty table. This holds only under the lock above,
    // which PostgreSQL keeps until the transaction ends.
    const int next = SelectInt(q, QStringLiteral("select coalesce(max(UID), 0) + 1 from SYSUSERS"));
    // The operator number also serves as USERNAME, since the record brings no name.
    RunSQL(q,
           QStringLiteral("insert into SYSUSERS (UID, USERNO, USERNAME, USERSURNAME, ACCESSLEVELID, STATUSID, CREATEDATE, "
                          "CREATEUID, NOTE) values (:UID, :NO, :NO, 'AutoCreated', :LEVEL, 1001, now(), 0, 'Created by the "
                          "HUCreate batch function')"),
           {{QStringLiteral("UID"), next}, {QStringLiteral("NO"), userNo}, {QStringLiteral("LEVEL"), level}});
    // The caller uses the new key just like a found one, as the user of the bin count, the unit
    // and the adjustment.
    return next;
}

} // namespace stocklines

// Works through one counted record in a fixed order: check the fields, find the operator, lock the
// bin, count it, then find or create the unit and add the line. A return inside the lambda ends
// the record as done; a failed check leaves it by exception.
bool ProcessLineHUCreate(TImport &import, int logFileID, const QString &inputLine)
{
    using namespace stocklines;
    return import.RunLineMethod([&] {
        TCore &core = import.Core();
        TPgQuery &q = import.WriteQuery();
        // The record's order is bin, unit, SKU, quantity, scan date, operator.
        const QString binNo = Field(inputLine, 1), hu = Field(inputLine, 2), qtyText = Field(inputLine, 4);
        const QString dateText = Field(inputLine, 5), userNo = Field(inputLine, 6);
        QString sku = Field(inputLine, 3);
        int qty = 0;
        RequireText(binNo, QStringLiteral("Bin number"));
        RequireText(hu, QStringLiteral("HU number"), QStringLiteral("|BIN=") + binNo);
        // The keys grow with each field that has passed, so a later message names the bin, then
        // the unit, then the SKU.
        const QString keys = QStringLiteral("|BIN=") + binNo + QStringLiteral(" HU=") + hu;
        RequireText(sku, QStringLiteral("SKU number"), keys);
        const QString skuKeys = keys + QStringLiteral(" SKU=") + sku;
        RequireText(qtyText, QStringLiteral("Quantity"), skuKeys);
        if (!ReadInt(qtyText, qty))
            throw EImportError(QStringLiteral("Invalid quantity") + skuKeys + QStringLiteral(" QTY=") + qtyText);
        RequireText(userNo, QStringLiteral("User number"));
        RequireText(dateText, QStringLiteral("Scan date"));
        QDateTime scanned;
        if (!TryParseDMYDateTime(dateText, scanned))
            throw EImportError(QStringLiteral("Invalid scan date") + skuKeys);
        // PRODUCTMASTER is searched with 13 characters, so 12345 becomes 0000000012345. The
        // messages above were built earlier and show the SKU as the file has it.
        sku = PadLeftZeros(sku, 13);

        const int uid = CountingUser(q, userNo);
        // The lock is on the bin row alone, not on its area. It makes two imports counting the
        // same bin take turns, so the look-up and insert of the bin count below cannot create two.
        RunSQL(q,
               QStringLiteral("select b.BINID, b.AREAID, a.BUILDINGID, b.STATUSID, b.STKMETHODID from BINS b join AREAS a on "
                              "a.AREAID = b.AREAID where b.BINNO = :NO order by b.BINID limit 1 for update of b"),
               {{QStringLiteral("NO"), binNo}});
        if (q.Eof())
            throw EImportError(QStringLiteral("Bin does not exist|BIN=") + binNo);
        // Everything needed from the bin is copied out here, because q is used again for the next
        // statement.
        const int binID = q.FieldByName("BINID").AsInteger(), areaID = q.FieldByName("AREAID").AsInteger();
        const int buildingID = q.FieldByName("BUILDINGID").AsInteger(), status = q.FieldByName("STATUSID").AsInteger();
        // A bin without a stocktake method passes NULL on to the count rows, not method 0.
        const QVariant method = q.FieldByName("STKMETHODID").IsNull() ? QVariant()
                                                                       : QVariant(q.FieldByName("STKMETHODID").AsInteger());
        q.Close();
        // Status 1710 is the one in which a bin accepts counts; in any other the record is refused
        // before it writes to the bin.
        if (status != 1710)
            throw EImportError(QStringLiteral("Bin is not in stocktake status|BIN=") + binNo);
        // The bin's count is shared by its records: the first one creates it, later ones find it
        // here and add to it.
        int binCountID = SelectInt(q, QStringLiteral("select min(BINCOUNTID) from BINCOUNT where BINID = :ID"),
                                   {{QStringLiteral("ID"), binID}}, -1);
        if (binCountID < 0) {
            binCountID = GetNextSequenceValue(q, QStringLiteral("GEN_BINCOUNT_ID"));
            // Taken once, so that the count's start and end are the same moment.
            const QDateTime now = QDateTime::currentDateTime();
            RunSQL(q,
                   QStringLiteral("insert into BINCOUNT (BINCOUNTID, BINID, BINCOUNTUID, BINCOUNTSTARTDATE, BINCOUNTENDDATE, "
                                  "STKMETHODID, ERRORHUCOUNT) values (:ID, :BINID, :UID, :NOW, :NOW, :METHOD, 0)"),
                   {{QStringLiteral("ID"), binCountID},
                    {QStringLiteral("BINID"), binID},
                    {QStringLiteral("UID"), uid},
                    {QStringLiteral("NOW"), now},
                    {QStringLiteral("METHOD"), method}});
        }
        // STKCOUNT rises once per record, not once per bin: from NULL, three records for a bin
        // leave it at 3. The bin also points to the count and operator used last.
        RunSQL(q,
               QStringLiteral("update BINS set STKCOUNT = coalesce(STKCOUNT, 0) + 1, STKUID = :UID, BINCOUNTID = :COUNT where "
                              "BINID = :ID"),
               {{QStringLiteral("UID"), uid}, {QStringLiteral("COUNT"), binCountID}, {QStringLiteral("ID"), binID}});
        // A unit number that starts with an asterisk counts the bin and adds no stock. SKU and
        // quantity must still be present and readable, as they were checked above.
        if (hu.startsWith(u'*'))
            return;

        const int productID = SelectInt(q, QStringLiteral("select min(PRODUCTID) from PRODUCTMASTER where SKUNO = :SKU"),
                                        {{QStringLiteral("SKU"), sku}}, -1);
        if (productID < 0)
            throw EImportError(QStringLiteral("Product does not exist|SKU=") + sku);
        // The item is the product under customer 1 with blank attributes, so counted stock of one
        // SKU comes together on one item.
        const int itemID = core.FindOrCreateItem(q, productID, 1, QString(), QString(), QString(), QString(), QString(),
                                                 QString(), QString(), QString());
        // Locking the unit keeps another import from changing its bin, status or count between the
        // checks below and the new line.
        RunSQL(q,
               QStringLiteral("select HUID, REPORTIND, BINID, STATUSID, HUCOUNTID from HUHEADER where HUNO = :NO order by HUID "
                              "limit 1 for update"),
               {{QStringLiteral("NO"), hu}});
        int huID = 0, huCountID = 0;
        if (q.Eof()) {
            q.Close();
            huID = GetNextSequenceValue(q, QStringLiteral("GEN_HUID"));
            // REPORTIND keeps the log file's ID. Later records of the same file recognise the unit
            // by it and may add lines; another file may not.
            RunSQL(q,
                   QStringLiteral("insert into HUHEADER (HUID, HUNO, HUTYPEID, BINID, CREATEUID, STATUSID, REPORTIND) values "
                                  "(:ID, :NO, 1, :BINID, :UID, 1054, :LOG)"),
                   {{QStringLiteral("ID"), huID},
                    {QStringLiteral("NO"), hu},
                    {QStringLiteral("BINID"), binID},
                    {QStringLiteral("UID"), uid},
                    {QStringLiteral("LOG"), logFileID}});
            // The unit and its count refer to each other, so the unit is written first, then the
            // count with its HUID, and last the unit's HUCOUNTID. The quantity starts at 0 because
            // the shared step below adds this record's amount.
            huCountID = GetNextSequenceValue(q, QStringLiteral("GEN_HUCOUNT_ID"));
            RunSQL(q,
                   QStringLiteral("insert into HUCOUNT (HUCOUNTID, HUID, HUCOUNTUID, HUCOUNTDATE, STKMETHODID, BINCOUNTID, QTY) "
                                  "values (:ID, :HUID, :UID, now(), :METHOD, :BINCOUNT, 0)"),
                   {{QStringLiteral("ID"), huCountID},
                    {QStringLiteral("HUID"), huID},
                    {QStringLiteral("UID"), uid},
                    {QStringLiteral("METHOD"), method},
                    {QStringLiteral("BINCOUNT"), binCountID}});
            RunSQL(q, QStringLiteral("update HUHEADER set HUCOUNTID = :COUNT where HUID = :ID"),
                   {{QStringLiteral("COUNT"), huCountID}, {QStringLiteral("ID"), huID}});
        } else {
            huID = q.FieldByName("HUID").AsInteger();
            // A unit without REPORTIND was not created by a counting file and is treated like one
            // from another file.
            const bool ours = !q.FieldByName("REPORTIND").IsNull() && q.FieldByName("REPORTIND").AsInteger() == logFileID;
            const bool here = q.FieldByName("BINID").AsInteger() == binID;
            const bool counting = q.FieldByName("STATUSID").AsInteger() == 1054;
            const bool hasCount = !q.FieldByName("HUCOUNTID").IsNull();
            // Read along with the test for NULL above it; the value is used only when that test
            // shows a count.
            huCountID = q.FieldByName("HUCOUNTID").AsInteger();
            q.Close();
            if (!ours)
                throw EImportError(QStringLiteral("HU Created with another file, cannot append|HU=") + hu);
            if (!here)
                throw EImportError(QStringLiteral("HU moved to another bin|HU=") + hu);
            if (!counting)
                throw EImportError(QStringLiteral("HU is not in STOCKTAKE status|HU=") + hu);
            if (!hasCount)
                throw EImportError(QStringLiteral("SYSERR634 HU does not have a CountID|HU=") + hu);
        }
        const int existing = SelectInt(q,
                                       QStringLiteral("select min(HULINEID) from HULINE where HUID = :HUID and ITEMID = :ITEMID "
                                                      "and STATUSID = 1070"),
                                       {{QStringLiteral("HUID"), huID}, {QStringLiteral("ITEMID"), itemID}}, -1);
        if (existing >= 0)
            throw EImportError(QStringLiteral("SYSERR843: HULine already exists|HULINEID=") + QString::number(existing));
        // From here new and existing units take the same path, with huID and huCountID set by
        // either branch.
        const int lineID = GetNextSequenceValue(q, QStringLiteral("GEN_HULINEID"));
        RunSQL(q,
               QStringLiteral("insert into HULINE (HULINEID, HUID, ITEMID, UNITQTY, CREATEDATE, CREATEUID, STATUSID) values "
                              "(:ID, :HUID, :ITEMID, :QTY, now(), 0, 1071)"),
               {{QStringLiteral("ID"), lineID},
                {QStringLiteral("HUID"), huID},
                {QStringLiteral("ITEMID"), itemID},
                {QStringLiteral("QTY"), qty}});
        // Checked before the update, so a sum that does not fit is reported with the record's own
        // keys. The sum comes as 64 bits and can be shown in full.
        records::CheckAddition(import, q, "HUCOUNT", "QTY", "HUCOUNTID", huCountID, qty, [&](qint64 sum) {
            return QStringLiteral("Quantity is too large") + skuKeys + QStringLiteral(" QTY=") + QString::number(sum);
        });
        // Adds to the unit's count, which runs over its lines: 5 of one SKU and 3 of another give
        // 0 + 5 + 3 = 8.
        RunSQL(q, QStringLiteral("update HUCOUNT set QTY = QTY + :QTY where HUCOUNTID = :ID"),
               {{QStringLiteral("QTY"), qty}, {QStringLiteral("ID"), huCountID}});
        // Written last, because the adjustment refers to the unit and line created above. Counted
        // stock has reason 110, stock on hand reason 100.
        TCStockAdjustments(core, q)
            .Write({.TranUID = uid, .ReasonID = 110, .ItemID = itemID, .UnitQty = qty, .BuildingID = buildingID,
                    .AreaID = areaID, .BinID = binID, .HUNo = hu, .HUID = huID, .HULineID = lineID});
    });
}

namespace stocklines {

// Where a stock-on-hand line puts its quantity.
struct TSohTarget
{
    int ProductID = 0;
    // Taken from a setting of the format, not from the record.
    int CustomerID = 0;
    // Set by the Druvo format only, to the record's fourth field and its expiry date as text;
    // otherwise empty.
    QString Att1, Att2;
    QString BinNo;
    // The Druvo format puts the bin number here as well, which gives one unit per bin.
    QString HUNo;
    QString HostBin;  // Druvo: the host bin the unit must carry
    bool Druvo = false;
    // Stored on a new unit of the generic format; a Druvo unit gets NULL instead.
    int DimensionID = 0;
    // At least 1, as both callers take it from QuantityOrRaise.
    int Qty = 0;
};

// Adds one available line to a unit, creating the unit if its number is new. The bin named in the
// record must exist even when the unit turns out to stand elsewhere.
void AddStockOnHand(TImport &import, const TSohTarget &t)
{
    TCore &core = import.Core();
    TPgQuery &q = import.WriteQuery();
    const int itemID = core.FindOrCreateItem(q, t.ProductID, t.CustomerID, t.Att1, t.Att2, QString(), QString(), QString(),
                                             QString(), QString(), QString());
    // The start of two look-ups, by bin number here and by bin ID for a unit that exists, so both
    // return the same three columns.
    const QString binSQL = QStringLiteral("select b.BINID, b.AREAID, a.BUILDINGID from BINS b join AREAS a on a.AREAID = "
                                          "b.AREAID where ");
    RunSQL(q, binSQL + QStringLiteral("b.BINNO = :NO order by b.BINID limit 1"), {{QStringLiteral("NO"), t.BinNo}});
    if (q.Eof())
        throw EImportError(QStringLiteral("Bin does not exist|BIN=") + t.BinNo);
    // Not const: a unit that already stands in another bin replaces all three.
    int binID = q.Fields(0).AsInteger(), areaID = q.Fields(1).AsInteger(), buildingID = q.Fields(2).AsInteger();
    q.Close();
    // The lock makes two records for the same existing unit take turns, so the test for an
    // existing line below stays true until the insert.
    RunSQL(q, QStringLiteral("select HUID, BINID, coalesce(NOTE1, '') from HUHEADER where HUNO = :NO order by HUID limit 1 "
                             "for update"),
           {{QStringLiteral("NO"), t.HUNo}});
    int huID = 0;
    if (q.Eof()) {
        q.Close();
        huID = GetNextSequenceValue(q, QStringLiteral("GEN_HUID"));
        // For Druvo, NOTE1 holds the host bin, which later records are compared with; the generic
        // format leaves it NULL.
        RunSQL(q,
               QStringLiteral("insert into HUHEADER (HUID, HUNO, HUTYPEID, BINID, CREATEUID, CREATEDATE, STATUSID, "
                              "DIMENSIONID, NOTE1) values (:ID, :NO, 1, :BINID, 0, now(), 1053, :DIM, :NOTE)"),
               {{QStringLiteral("ID"), huID},
                {QStringLiteral("NO"), t.HUNo},
                {QStringLiteral("BINID"), binID},
                {QStringLiteral("DIM"), t.Druvo ? QVariant() : QVariant(t.DimensionID)},
                {QStringLiteral("NOTE"), t.Druvo ? QVariant(t.HostBin) : QVariant()}});
    } else {
        huID = q.Fields(0).AsInteger();
        const int huBin = q.Fields(1).AsInteger();
        const QString note = q.Fields(2).AsString();
        q.Close();
        // A Druvo unit without a note is refused as well: NULL was read as empty text, and the
        // host bin is a required field.
        if (t.Druvo && note != t.HostBin)
            throw EImportError(QStringLiteral("HU already exist with different Tolven bin|BINNO=") + t.BinNo);
        // The unit stays where it is; the adjustment records its own bin.
        RunSQL(q, binSQL + QStringLiteral("b.BINID = :ID"), {{QStringLiteral("ID"), huBin}});
        // If the unit's bin cannot be found, the adjustment keeps the bin named in the record.
        if (!q.Eof()) {
            binID = q.Fields(0).AsInteger();
            areaID = q.Fields(1).AsInteger();
            buildingID = q.Fields(2).AsInteger();
        }
        q.Close();
    }
    // Makes a repeated record harmless: with 5 already on the unit, a second record for the item
    // with 7 leaves 5 and writes no adjustment.
    if (SelectInt(q, QStringLiteral("select count(*) from HULINE where HUID = :HUID and ITEMID = :ITEMID and STATUSID = 1070"),
                  {{QStringLiteral("HUID"), huID}, {QStringLiteral("ITEMID"), itemID}})
        > 0)
        return;
    const int lineID = GetNextSequenceValue(q, QStringLiteral("GEN_HULINEID"));
    RunSQL(q,
           QStringLiteral("insert into HULINE (HULINEID, HUID, ITEMID, UNITQTY, CREATEDATE, CREATEUID, STATUSID) values (:ID, "
                          ":HUID, :ITEMID, :QTY, now(), 0, 1070)"),
           {{QStringLiteral("ID"), lineID}, {QStringLiteral("HUID"), huID}, {QStringLiteral("ITEMID"), itemID},
            {QStringLiteral("QTY"), t.Qty}});
    // Reached only when a line was added, so each new line has its one adjustment, under user 0.
    TCStockAdjustments(core, q)
        .Write({.TranUID = 0, .ReasonID = 100, .ItemID = itemID, .UnitQty = t.Qty, .BuildingID = buildingID,
                .AreaID = areaID, .BinID = binID, .HUNo = t.HUNo, .HUID = huID, .HULineID = lineID});
}

// Below one is no stock to load.
int QuantityOrRaise(const QString &text)
{
    // Text that is no number and numbers below 1 end in the same message: 0 and -3 raise, 1
    // passes.
    int qty = 0;
    if (!ReadInt(text, qty) || qty < 1)
        throw EImportError(QStringLiteral("Invalid quantity|QTY=") + text);
    return qty;
}

// Expects the SKU as PRODUCTMASTER stores it; the callers pad it or strip its dots first. Of
// several products with one SKU the lowest ID is taken.
int ProductBySKU(TPgQuery &q, const QString &sku)
{
    const int id = SelectInt(q, QStringLiteral("select min(PRODUCTID) from PRODUCTMASTER where SKUNO = :SKU"),
                             {{QStringLiteral("SKU"), sku}}, -1);
    if (id < 0)
        throw EImportError(QStringLiteral("SKU does not exist|SKU=") + sku);
    return id;
}

} // namespace stocklines

// Reads area, bin, unit, SKU and quantity. The area must be filled in, but it serves the messages
// only: the bin is found by its number alone.
bool ProcessLineSOH(TImport &import, int, const QString &inputLine)
{
    using namespace stocklines;
    return import.RunLineMethod([&] {
        const QString area = Field(inputLine, 1), bin = Field(inputLine, 2), hu = Field(inputLine, 3);
        const QString sku = Field(inputLine, 4), qtyText = Field(inputLine, 5);
        RequireText(area, QStringLiteral("Area number"), QStringLiteral("."));
        RequireText(bin, QStringLiteral("Bin number"), QStringLiteral("|AREANO=") + area);
        RequireText(hu, QStringLiteral("HU number"),
                    QStringLiteral("|AREANO=") + area + QStringLiteral(" BINNO=") + bin);
        RequireText(sku, QStringLiteral("SKU number"),
                    QStringLiteral("|AREANO=") + area + QStringLiteral(" BINNO=") + bin + QStringLiteral(" HUNO=")
                        + hu);
        RequireText(qtyText, QStringLiteral("Quantity"),
                    QStringLiteral("|SKU=") + sku + QStringLiteral(" AREANO=") + area + QStringLiteral(" BINNO=")
                        + bin + QStringLiteral(" HUNO=") + hu);
        TSohTarget t;
        t.Qty = QuantityOrRaise(qtyText);
        // The padded form is used for the search only, so a message from an earlier check shows
        // the SKU as it was sent.
        t.ProductID = ProductBySKU(import.WriteQuery(), PadLeftZeros(sku, 13));
        // Customer and dimension can be set per installation; 1 and 8143 are the fallbacks passed
        // along.
        t.CustomerID = formatsettings::Integer(import, QStringLiteral("SOH_CUSTOMERID"), 1);
        t.DimensionID = formatsettings::Integer(import, QStringLiteral("SOH_DIMENSIONID"), 8143);
        t.BinNo = bin;
        t.HUNo = hu;
        AddStockOnHand(import, t);
    });
}

// Reads host bin, bin, SKU, an attribute, expiry date and quantity. The SKU is searched without
// dots and without padding, unlike the generic format.
bool ProcessLineSOHDruvo(TImport &import, int, const QString &inputLine)
{
    using namespace stocklines;
    return import.RunLineMethod([&] {
        const QString host = Field(inputLine, 1), bin = Field(inputLine, 2), att1 = Field(inputLine, 4);
        const QString expiry = Field(inputLine, 5), qtyText = Field(inputLine, 6);
        QString sku = Field(inputLine, 3);
        RequireText(host, QStringLiteral("Tolven bin number"), QStringLiteral("."));
        RequireText(bin, QStringLiteral("Bin number"), QStringLiteral("|TOLVENBIN=") + host);
        // The date is parsed only to check it; the second attribute receives the text from the
        // file. A blank expiry is allowed.
        QDate date;
        if (!expiry.isEmpty() && !TryParseYMDDate(expiry, date))
            throw EImportError(QStringLiteral("Invalid expiry date|BINNO=") + bin);
        RequireText(sku, QStringLiteral("SKU number"), QStringLiteral("|BINNO=") + bin);
        RequireText(qtyText, QStringLiteral("Quantity"),
                    QStringLiteral("|BINNO=") + bin + QStringLiteral(" SKU=") + sku);
        TSohTarget t;
        t.Qty = QuantityOrRaise(qtyText);
        // remove() changes sku itself, so 12.345.6 is searched as 123456. The messages above were
        // built before this and still show the dots.
        t.ProductID = ProductBySKU(import.WriteQuery(), sku.remove(u'.'));
        t.CustomerID = formatsettings::Integer(import, QStringLiteral("SOH_DRUVO_CUSTOMERID"), 23);
        t.Att1 = att1;
        t.Att2 = expiry;
        t.BinNo = bin;
        // The bin number doubles as the unit number, so all records for a bin land on one unit,
        // whose host bin must then agree.
        t.HUNo = bin;
        t.HostBin = host;
        t.Druvo = true;
        AddStockOnHand(import, t);
    });
}
