/*
 * Loads fixed-width purchase order files into POHEADER and INTAKELINE. One format works record by
 * record: a P24 record carries header and item data together, and the PO number of the previous
 * record tells whether the PO must first be emptied. The other format is a single document: L1,
 * L2, L3 and L7 records are collected in memory, and the PO rows are written after the last record
 * has been read. Both take the client from a system key, resolve products and items through TCore,
 * and lock an existing PO before testing that it may be changed. Quantities for an item that
 * already has a line are added to that line.
 */
#include "imports/formats/uImportOlvana.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/util/uStrings.h"
#include "imports/engine/uImport.h"
#include "imports/engine/uImportError.h"
#include "imports/formats/uFormatValues.h"
#include "imports/formats/uRecordChecks.h"
#include "imports/processors/uImportValues.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

using formatvalues::ReadInt;
using formatvalues::RequireText;
using formatvalues::TextOrNullValue;
using importvalues::TColumnChanges;

// A missing key row is turned into empty text and goes through the same integer check as a stored
// value, so an unreadable setting ends in an EImportError that quotes it. The third query is used,
// which leaves the caller's write query alone.
int OlvanaClientID(TImport &import)
{
    TPgQuery &q = import.ThirdQuery();
    RunSQL(q, QStringLiteral("select KEY_VALUE from SYSTEMKEYS where KEY_NAME = 'CLIENTID_OLVANA'"));
    const QString value = q.Eof() ? QString() : q.Fields(0).AsString().trimmed();
    q.Close();
    int id = 0;
    if (!ReadInt(value, id))
        throw EImportError(QStringLiteral("'") + value + QStringLiteral("' is not a valid integer value"));
    return id;
}

namespace {

// A PO holds one item per product: true when another item of the product has a line.
bool OtherItemOfProduct(TPgQuery &q, int poID, int productID, int itemID)
{
    // The item itself is excluded from the count, so repeating it is allowed. If the PO has a line
    // for item 7 of a product, asking with item 7 counts 0 and gives false, while asking with item
    // 9 of the same product counts 1 and gives true.
    return SelectInt(q,
                     QStringLiteral("select count(*) from INTAKELINE l join ITEMS i on i.ITEMID = l.ITEMID where "
                                    "l.POID = :POID and i.PRODUCTID = :PRODUCTID and l.ITEMID <> :ITEMID"),
                     {{QStringLiteral("POID"), poID},
                      {QStringLiteral("PRODUCTID"), productID},
                      {QStringLiteral("ITEMID"), itemID}})
           > 0;
}

// One P24 record; currentPO is the PO number the file is building.
void ImportP24(TImport &import, int clientID, const QString &line, QString &currentPO)
{
    // Fields are cut by start position and width, and most follow each other directly: articleSize
    // starts at 33 with width 20, so plant starts at 53. Changing one width means checking the
    // start of the field after it.
    const auto F = [&](int start, int width) { return OlvanaField(line, start, width); };
    const QString po = F(15, 10), articleSize = F(33, 20), plant = F(53, 10), dateText = F(63, 8);
    // The description arrives in two halves of 50. The trim removes the joining space when a half
    // is blank, and leaves an empty text when both are, which the update path below reads as
    // nothing to change.
    const QString desc = (F(71, 50) + QLatin1Char(' ') + F(121, 50)).trimmed();
    const QString qtyText = F(171, 12);
    QString recText = F(183, 12);
    const QString article = F(233, 20), size = F(253, 10), sku = F(293, 13), supplier = F(360, 10);
    const QString att1 = F(370, 10);
    QString att2 = F(380, 6);
    const QString grade = F(386, 1), ref = F(387, 40);
    // Error suffixes shared by the checks below. The shorter one serves where the size is itself
    // in doubt or has no bearing on the error.
    const QString where = QStringLiteral("|PO=") + po + QStringLiteral(" ARTICLE=") + article;
    const QString keys = where + QStringLiteral(" SIZE=") + size;
    int sizeIndex = 0, qty = 0, received = 0;
    RequireText(po, QStringLiteral("Purchase order number"), QStringLiteral("."));
    RequireText(article, QStringLiteral("Article number"), QStringLiteral("|PO=") + po);
    RequireText(size, QStringLiteral("Size index"), where);
    if (!ReadInt(size, sizeIndex))
        throw EImportError(QStringLiteral("Invalid size index") + where + QStringLiteral(" SIZEINDEX= ") + size);
    RequireText(articleSize, QStringLiteral("ArticleSize"), keys);
    // The combined field must equal its two parts as text: article "ABC123" with size "040" needs
    // "ABC123040". Leading zeros count, so "ABC12340" is refused although both sizes read as 40.
    if (articleSize != article + size)
        throw EImportError(QStringLiteral("ArticleSize number does not match individual fields|PO=") + po
                           + QStringLiteral(" ARTICLESIZE=") + articleSize + QStringLiteral(" ARTICLE=") + article
                           + QStringLiteral(" SIZE=") + size);
    RequireText(plant, QStringLiteral("Plant code"), keys);
    RequireText(dateText, QStringLiteral("Delivery date"), keys);
    const QDate deliveryDate = ParseYMDDate(dateText);
    // 1899-12-30, the zero day of OLE date values, is taken here as the sign that the text held no
    // usable date.
    if (deliveryDate == QDate(1899, 12, 30))
        throw EImportError(QStringLiteral("Invalid delivery date") + keys + QStringLiteral(" DELIVERYDATE=") + dateText);
    RequireText(qtyText, QStringLiteral("Ordered quantity"), keys);
    if (!ReadInt(qtyText, qty))
        throw EImportError(QStringLiteral("Invalid ordered quantity") + keys + QStringLiteral(" QTY=") + qtyText);
    // The received quantity is optional, so a blank is replaced by zero before the integer check
    // instead of being reported as invalid.
    if (recText.isEmpty())
        recText = QStringLiteral("0");
    if (!ReadInt(recText, received))
        throw EImportError(QStringLiteral("Invalid received quantity") + keys + QStringLiteral(" RECQTY=") + recText);
    // New lines are written with RECEIVEDQTY 0, so a record that reports receipts is refused
    // rather than stored without them.
    if (received > 0)
        throw EImportError(QStringLiteral("Received quantity greater than zero is not allowed") + keys
                           + QStringLiteral(" RECQTY=") + recText);
    RequireText(grade, QStringLiteral("Grade"), keys);
    if (grade != QLatin1String("A") && grade != QLatin1String("B") && grade != QLatin1String("C"))
        throw EImportError(QStringLiteral("Invalid grade") + keys + QStringLiteral(" GRADE=") + grade);
    // Placed after the validation, so a bad record is reported even when it orders nothing. It
    // also comes before currentPO is touched: a PO whose records all have quantity zero is neither
    // created nor emptied.
    if (qty <= 0)
        return;

    TCore &core = import.Core();
    TPgQuery &q = import.WriteQuery();
    // min() yields one row even when no customer matches, and it picks the lowest ID when a number
    // occurs more than once. The test below reads 0 as no match.
    const int customerID = SelectInt(q, QStringLiteral("select min(CUSTOMERID) from CUSTOMERS where CUSTOMERNO = :NO"),
                                     {{QStringLiteral("NO"), plant}});
    if (customerID == 0)
        throw EImportError(QStringLiteral("Invalid customer|CUSTOMERNO=") + plant);
    QString foundSKU;
    const int productID = core.FindProductBySKUOrStyleSize(sku, article, size, foundSKU);
    if (productID <= 0)
        throw EImportError(QStringLiteral("Style/Size does not exist in the product master") + keys);
    // The product's SKU is compared in its 13-character form, so a supplied "12345678" becomes
    // "0000012345678" first. A blank SKU skips the comparison and leaves the match to article and
    // size.
    const QString padded = sku.isEmpty() ? QString() : sku.rightJustified(13, QLatin1Char('0'));
    if (!sku.isEmpty() && foundSKU != padded)
        throw EImportError(QStringLiteral("Style/Size exists, but with a different SKU number|STYLE=") + article
                           + QStringLiteral(" SIZE=") + size + QStringLiteral(" EXISTSKU=") + foundSKU
                           + QStringLiteral(" NEWSKU=") + padded);
    // Stays 0 when the record names no supplier. A new PO then gets a null LOCATIONID, and an
    // existing one keeps the location it has.
    int locationID = 0;
    if (!supplier.isEmpty()) {
        locationID = SelectInt(q, QStringLiteral("select min(LOCATIONID) from LOCATIONS where LOCATIONTYPEID = 1 and "
                                                 "LOCATIONNO = :NO"),
                               {{QStringLiteral("NO"), supplier}});
        // An unknown supplier number is added as a location of type 1, the type the lookup above
        // searches, so the next record with this number finds it. The number doubles as the name
        // because the record's other fields offer none here.
        if (locationID == 0) {
            locationID = GetNextSequenceValue(q, QStringLiteral("GEN_LOCATIONID"));
            RunSQL(q,
                   QStringLiteral("insert into LOCATIONS (LOCATIONID, LOCATIONNO, LOCATIONNAME1, LOCATIONTYPEID, CREATEUID) "
                                  "values (:ID, :NO, :NO, 1, 0)"),
                   {{QStringLiteral("ID"), locationID}, {QStringLiteral("NO"), supplier}});
            // Has to follow the insert, since the templates are attached to the new location's ID.
            core.AddDefaultDespatchTemplatesToLocation(import.ThirdQuery(), locationID);
        }
    }
    // Six zeros count as no value, so the item attribute becomes att1 alone. With att1 "100234",
    // an att2 of "000000" gives "100234", while "000010" gives "100234000010".
    if (att2 == QLatin1String("000000"))
        att2.clear();

    // "for update" holds the header row until the transaction ends, so its status, delivery and
    // update flag cannot be changed by another session between the tests below and the writes.
    RunSQL(q,
           QStringLiteral("select POID, ALLOWPOUPDATE, STATUSID, DELIVERYID, PODESC, LOCATIONID, REF2 from POHEADER "
                          "where CLIENTID = :CLIENTID and PONO = :PONO for update"),
           {{QStringLiteral("CLIENTID"), clientID}, {QStringLiteral("PONO"), po}});
    int poID = 0;
    if (q.Eof()) {
        q.Close();
        // Marks the PO as being built by the current file. Without this the next record of the
        // same PO would find the header just inserted, take it for an older one and delete the
        // lines added so far.
        currentPO = po;
        poID = GetNextSequenceValue(q, QStringLiteral("GEN_POID"));
        // ALLOWPOUPDATE 1 and status 1020 are the values the branch for existing POs insists on,
        // so the next record, or a later file, can still work on this PO.
        RunSQL(q,
               QStringLiteral("insert into POHEADER (POID, CLIENTID, PONO, POSOURCE, PODESC, REF2, DELIVERYDATE, "
                              "ALLOWPOUPDATE, ALLOWASNUPDATE, ALLOWMANUPDATE, CREATEUID, STATUSID, LOCATIONID) values "
                              "(:POID, :CLIENTID, :PONO, 'Olvana SAP', :PODESC, :REF2, :DELIVERYDATE, 1, 0, 0, 0, 1020, "
                              ":LOCATIONID)"),
               {{QStringLiteral("POID"), poID},
                {QStringLiteral("CLIENTID"), clientID},
                {QStringLiteral("PONO"), po},
                {QStringLiteral("PODESC"), TextOrNullValue(desc)},
                {QStringLiteral("REF2"), TextOrNullValue(ref)},
                {QStringLiteral("DELIVERYDATE"), QDateTime(deliveryDate, QTime(0, 0))},
                {QStringLiteral("LOCATIONID"), locationID ? QVariant(locationID) : QVariant()}});
    } else {
        // The header values must be read before q is closed below, because the same query object
        // then runs the update and the deletes.
        poID = q.FieldByName("POID").AsInteger();
        if (q.FieldByName("ALLOWPOUPDATE").AsInteger() == 0)
            throw EImportError(QStringLiteral("PO exists, but can not be updated via this interface|PO=") + po);
        if (q.FieldByName("STATUSID").AsInteger() != 1020)
            throw EImportError(QStringLiteral("PO exists, but not in an OPEN status") + where + QStringLiteral(" STATUSID=")
                               + q.FieldByName("STATUSID").AsString());
        if (!q.FieldByName("DELIVERYID").IsNull())
            throw EImportError(
                QStringLiteral("PO exists, but is currently in a delivery. Complete or cancel the delivery first|PO=") + po
                + QStringLiteral(" DELIVERY=") + q.FieldByName("DELIVERYID").AsString());
        // Collects differences from the stored header. A blank field in the record is no
        // difference, so it does not wipe out a value that is already there.
        TColumnChanges changes;
        if (!desc.isEmpty() && q.FieldByName("PODESC").AsString().trimmed() != desc)
            changes.Set(QStringLiteral("PODESC"), desc);
        if (locationID != 0 && q.FieldByName("LOCATIONID").AsInteger() != locationID)
            changes.Set(QStringLiteral("LOCATIONID"), locationID);
        if (!ref.isEmpty() && q.FieldByName("REF2").AsString().trimmed() != ref)
            changes.Set(QStringLiteral("REF2"), ref);
        q.Close();
        changes.Apply(q, QStringLiteral("POHEADER"), QStringLiteral("POID"), poID);
        // True for the first record of a PO in a run of equal numbers. Records for POs 100, 100,
        // 200 clear 100 once and 200 once, and the second 100 adds to what the first one wrote. As
        // just the latest number is remembered, the records of one PO must stand together in the
        // file.
        if (currentPO != po) {
            currentPO = po;
            TPgQuery &db = q;
            // In PostgreSQL a failed statement blocks the whole transaction until a rollback. The
            // savepoint limits that to the two deletes, so the connection can be used again when
            // the error is reported.
            db.Connection()->Savepoint(QStringLiteral("olvana_po_clear"));
            try {
                // The details go first because they are found through INTAKELINE. Once the lines
                // were deleted, the subquery would return nothing to match.
                RunSQL(db, QStringLiteral("delete from INTAKELINEDETAIL where INTAKELINEID in (select INTAKELINEID from "
                                          "INTAKELINE where POID = :POID)"),
                       {{QStringLiteral("POID"), poID}});
                RunSQL(db, QStringLiteral("delete from INTAKELINE where POID = :POID"), {{QStringLiteral("POID"), poID}});
                db.Connection()->ReleaseSavepoint(QStringLiteral("olvana_po_clear"));
            } catch (const std::exception &) {
                // Undoes both deletes, so a PO whose details could be removed but whose lines
                // could not keeps its details. The database error is then replaced by one that
                // names the PO.
                db.Connection()->RollbackToSavepoint(QStringLiteral("olvana_po_clear"));
                throw EImportError(QStringLiteral("PO exists, could not remove/update the PO due to transactions already "
                                                  "linked to this PO.|PO=")
                                   + po);
            }
        }
    }

    // Grade and attribute take part in the item lookup, so two records for one product can lead to
    // two different items. The check that follows refuses the second of them on the same PO.
    const int itemID = core.FindOrCreateItem(q, productID, customerID, grade, att1 + att2, QString(), QString(), QString(),
                                             QString(), QString(), QString());
    if (OtherItemOfProduct(q, poID, productID, itemID))
        throw EImportError(QStringLiteral("Multiple items with the same SKU number not allowed on a single PO") + where
                           + QStringLiteral(" SKU=") + padded);
    // Sorting null ASNIDs first brings a line without an ASN to the front whenever there is one.
    // The code then looks at the first row alone.
    RunSQL(q,
           QStringLiteral("select INTAKELINEID, ASNID, STATUSID from INTAKELINE where POID = :POID and ITEMID = :ITEMID "
                          "order by ASNID nulls first, INTAKELINEID for update"),
           {{QStringLiteral("POID"), poID}, {QStringLiteral("ITEMID"), itemID}});
    if (q.Eof()) {
        q.Close();
        // Status 1030 is what the update path below requires, so a further record for the item can
        // add to this line. The raw record is kept with it, cut to 500 characters.
        RunSQL(q,
               QStringLiteral("insert into INTAKELINE (POID, ITEMID, ORDEREDQTY, RECEIVEDQTY, STACKEDQTY, STAGEDQTY, "
                              "REJECTEDQTY, CREATEUID, INPUTLINE, STATUSID) values (:POID, :ITEMID, :QTY, 0, 0, 0, 0, 0, "
                              ":INPUTLINE, 1030)"),
               {{QStringLiteral("POID"), poID},
                {QStringLiteral("ITEMID"), itemID},
                {QStringLiteral("QTY"), qty},
                {QStringLiteral("INPUTLINE"), line.left(500)}});
        return;
    }
    // Since nulls sort first, an ASN on this row means that the item has no line on the PO outside
    // an ASN.
    if (!q.FieldByName("ASNID").IsNull())
        throw EImportError(QStringLiteral("Could not update PO, item is only available in ASN|PO=") + po);
    if (q.FieldByName("STATUSID").AsInteger() != 1030)
        throw EImportError(QStringLiteral("Intake line is not in an OPEN status") + where + QStringLiteral(" STATUSID=")
                           + q.FieldByName("STATUSID").AsString());
    const int intakeLineID = q.FieldByName("INTAKELINEID").AsInteger();
    q.Close();
    // Runs before the update, while ORDEREDQTY still holds the old quantity. The message takes the
    // total as qint64, which can show a sum such as 2,000,000,000 + 500,000,000 that a 32-bit int
    // cannot hold.
    records::CheckAddition(import, q, "INTAKELINE", "ORDEREDQTY", "INTAKELINEID", intakeLineID, qty, [&](qint64 sum) {
        return QStringLiteral("Ordered quantity is too large") + keys + QStringLiteral(" QTY=") + QString::number(sum);
    });
    // Repeated records add up: 10 followed by 5 leaves 15 on one line. INPUTLINE is replaced, so
    // it shows the latest record and not the first.
    RunSQL(q,
           QStringLiteral("update INTAKELINE set ORDEREDQTY = ORDEREDQTY + :QTY, INPUTLINE = :INPUTLINE where "
                          "INTAKELINEID = :ID"),
           {{QStringLiteral("QTY"), qty}, {QStringLiteral("INPUTLINE"), line.left(500)}, {QStringLiteral("ID"), intakeLineID}});
}

} // namespace

// Hands RunFileLines one callback for the records and one that fetches the client. clientID and
// currentPO live outside both and are captured by reference, which is how they last from line to
// line. The client callback has to run before the first P24, because clientID starts at 0.
bool ProcessFileOlvanaPO(TImport &import, int logFileID, bool &)
{
    int clientID = 0;
    QString currentPO;
    return import.RunFileLines(
        logFileID,
        [&](const TLogLine &line) {
            const QString type = line.InputLine.left(3);
            // P99 records are accepted without any action. A type other than P99 and P24 is an
            // error on its own line.
            if (type == QLatin1String("P99"))
                return;
            if (type != QLatin1String("P24"))
                throw EImportError(QStringLiteral("Invalid record type."));
            ImportP24(import, clientID, line.InputLine, currentPO);
        },
        [&] { clientID = OlvanaClientID(import); });
}

namespace {

// One article and size of the document. An L2 record supplies the line number and article, and an
// L3 record adds category, product, item and quantity. ProductID 0 means that no size has been
// filled in yet, and two later steps depend on that.
struct TZrqtEntry
{
    QString LineNo;
    QString Article;
    QString Category;
    int ProductID = 0;
    int ItemID = 0;
    int Qty = 0;
};

} // namespace

// Codes are compared in full, so a code that merely starts with "A" is not enough for grade A.
// Whatever is not listed, an empty code included, becomes "DEFECTIVE".
QString OlvanaStockGrade(const QString &categoryCode)
{
    if (categoryCode == QLatin1String("A58000001") || categoryCode == QLatin1String("A58000007"))
        return QStringLiteral("A");
    if (categoryCode == QLatin1String("B58000001"))
        return QStringLiteral("B");
    return QStringLiteral("DEFECTIVE");
}

// Works in two phases. The loop gathers header values and entries, looking up customers, products,
// items and locations on the way; after it the old PO is removed and the new one written from the
// gathered data. The lines are reported correct in one go at the end, so none is marked while a
// later step can still throw.
bool ProcessFileOlvanaZRQT(TImport &import, int logFileID, bool &)
{
    return import.RunFileMethod(logFileID, [&](TImportFileRun &run) {
        // Every failure of the document is booked on its first line.
        run.SetCurrent(run.Lines().isEmpty() ? -1 : 0);
        TCore &core = import.Core();
        TPgQuery &q = import.WriteQuery();
        const int clientID = OlvanaClientID(import);
        bool hasHeader = false;
        QString po;
        // Slots 1 to 11 match the columns REF1 to REF11, and slot 0 is left unused so that no
        // index has to be shifted. L1 fills 1 to 8 and 11; an L7 record fills 9 and 10.
        QString refs[12];
        int locationID = 0, customerID = 0;
        QString customerNo;
        QList<TZrqtEntry> entries;
        for (const TLogLine &l : run.Lines()) {
            const QString &line = l.InputLine;
            const auto F = [&](int start, int width) { return OlvanaField(line, start, width); };
            const QString tag = line.left(2);
            if (tag == QLatin1String("L1")) {
                hasHeader = true;
                po = F(14, 10);
                refs[1] = F(24, 4); refs[2] = F(28, 2); refs[3] = F(30, 4); refs[4] = F(34, 3);
                refs[5] = F(37, 8); refs[6] = F(45, 2); refs[7] = F(64, 3); refs[8] = F(67, 4); refs[11] = F(71, 35);
            } else if (tag == QLatin1String("L2")) {
                TZrqtEntry entry;
                entry.LineNo = F(3, 6);
                entry.Article = F(9, 18);
                entries << entry;
                // The customer applies to the L3 records that follow, until the next L2 replaces
                // it. An L2 must therefore come before its sizes.
                customerNo = F(27, 4);
                customerID = SelectInt(q, QStringLiteral("select min(CUSTOMERID) from CUSTOMERS where CUSTOMERNO = :NO"),
                                       {{QStringLiteral("NO"), customerNo}});
                if (customerID == 0)
                    throw EImportError(QStringLiteral("Invalid customer|CUSTOMERNO=") + customerNo);
            } else if (tag == QLatin1String("L3")) {
                const QString lineNo = F(3, 6), size = F(9, 8), category = F(34, 16);
                // Finds the first entry with this line number. Copies made below share the number
                // but sit further back, so the search lands on the entry the L2 record created. A
                // size whose number has no L2 adds nothing.
                int at = -1;
                for (int i = 0; i < entries.size() && at < 0; ++i)
                    if (entries[i].LineNo == lineNo)
                        at = i;
                if (at < 0)
                    continue;
                // The entry already holds a size, so this one gets its own copy of line number and
                // article. For one L2 with sizes S, M and L, S fills the original entry, while M
                // and L each append a copy, giving three entries.
                if (entries[at].ProductID != 0) {
                    TZrqtEntry copy;
                    copy.LineNo = entries[at].LineNo;
                    copy.Article = entries[at].Article;
                    entries << copy;
                    at = int(entries.size()) - 1;
                }
                // The reference is taken after the append, because growing the list may move its
                // elements and leave an earlier reference dangling.
                TZrqtEntry &entry = entries[at];
                entry.Category = category;
                QString found;
                // No SKU is passed, so the product is looked up by article and size alone.
                entry.ProductID = core.FindProductBySKUOrStyleSize(QString(), entry.Article, size, found);
                if (entry.ProductID <= 0)
                    throw EImportError(QStringLiteral("Style/Size does not exist in the product master|PO=") + po
                                       + QStringLiteral(" ARTICLE=") + entry.Article + QStringLiteral(" SIZE=") + size);
                // The argument that the P24 import fills with att1 + att2 stays empty here, and
                // the one after it carries "QI". The grade comes from the category code instead of
                // a field of its own.
                entry.ItemID = core.FindOrCreateItem(q, entry.ProductID, customerID, OlvanaStockGrade(category), QString(),
                                                     QStringLiteral("QI"), QString(), QString(), QString(), QString(),
                                                     QString());
                ReadInt(F(17, 17), entry.Qty);
            } else if (tag == QLatin1String("L7")) {
                const QString role = F(3, 2), number = F(5, 10), name = F(15, 35);
                // Role AG decides the PO's location, and role WE is kept as two references on the
                // header. Other roles are ignored.
                if (role == QLatin1String("AG"))
                    locationID = core.FindOrCreateLocation(q, number, name);
                else if (role == QLatin1String("WE")) {
                    refs[9] = number;
                    refs[10] = name;
                }
            }
            if (import.Progress())
                import.Progress()->Step();
        }
        // Tested after the loop, so L1 may stand anywhere in the document.
        if (!hasHeader)
            throw EImportError(QStringLiteral("PO header (L1) not found"));
        // An entry still at ProductID 0 comes from an L2 record that no L3 completed. Stopping
        // here keeps it from reaching the PO, which has not been touched yet.
        for (const TZrqtEntry &entry : entries)
            if (entry.ProductID == 0)
                throw EImportError(QStringLiteral("Article line without size lines|PO=") + po + QStringLiteral(" ARTICLE=")
                                   + entry.Article);

        RunSQL(q,
               QStringLiteral("select POID, ALLOWPOUPDATE, STATUSID, DELIVERYID from POHEADER where CLIENTID = :CLIENTID "
                              "and PONO = :PONO for update"),
               {{QStringLiteral("CLIENTID"), clientID}, {QStringLiteral("PONO"), po}});
        if (!q.Eof()) {
            const int oldID = q.FieldByName("POID").AsInteger();
            if (q.FieldByName("ALLOWPOUPDATE").AsInteger() == 0)
                throw EImportError(QStringLiteral("PO exists, but can not be updated via this interface|PO=") + po);
            if (q.FieldByName("STATUSID").AsInteger() != 1020)
                throw EImportError(QStringLiteral("PO exists, but not in an OPEN status|PO=") + po
                                   + QStringLiteral(" STATUSID=") + q.FieldByName("STATUSID").AsString());
            if (!q.FieldByName("DELIVERYID").IsNull())
                throw EImportError(
                    QStringLiteral("PO exists, but is currently in a delivery. Complete or cancel the delivery first|PO=") + po
                    + QStringLiteral(" DELIVERY=") + q.FieldByName("DELIVERYID").AsString());
            q.Close();
            // Unlike the P24 import, the old header is deleted too and the PO is rebuilt under a
            // new POID. The savepoint lets a refused delete be undone and reported without leaving
            // the transaction blocked.
            q.Connection()->Savepoint(QStringLiteral("olvana_zrqt_clear"));
            try {
                RunSQL(q, QStringLiteral("delete from INTAKELINE where POID = :POID"), {{QStringLiteral("POID"), oldID}});
                RunSQL(q, QStringLiteral("delete from POHEADER where POID = :POID"), {{QStringLiteral("POID"), oldID}});
                q.Connection()->ReleaseSavepoint(QStringLiteral("olvana_zrqt_clear"));
            } catch (const std::exception &) {
                q.Connection()->RollbackToSavepoint(QStringLiteral("olvana_zrqt_clear"));
                throw EImportError(QStringLiteral("PO exists, could not remove/update the PO due to transactions already "
                                                  "linked to this PO.|PO=")
                                   + po);
            }
        }
        q.Close();
        const int poID = GetNextSequenceValue(q, QStringLiteral("GEN_POID"));
        TSqlParams header = {{QStringLiteral("POID"), poID},
                             {QStringLiteral("CLIENTID"), clientID},
                             {QStringLiteral("PONO"), po},
                             {QStringLiteral("LOCATIONID"), locationID ? QVariant(locationID) : QVariant()}};
        QString columns, values;
        // Builds ", REF1, REF2" and so on next to ", :REF1, :REF2", in step up to 11, so columns
        // and placeholders stay paired. The leading commas let both texts be attached straight
        // after LOCATIONID in the insert.
        for (int i = 1; i <= 11; ++i) {
            columns += QStringLiteral(", REF%1").arg(i);
            values += QStringLiteral(", :REF%1").arg(i);
            header.append({QStringLiteral("REF%1").arg(i), TextOrNullValue(refs[i])});
        }
        RunSQL(q,
               QStringLiteral("insert into POHEADER (POID, CLIENTID, PONO, POSOURCE, POTYPE, ALLOWPOUPDATE, ALLOWASNUPDATE, "
                              "ALLOWMANUPDATE, CREATEUID, STATUSID, LOCATIONID")
                   + columns + QStringLiteral(") values (:POID, :CLIENTID, :PONO, 'Olvana SAP', 'ZRQT', 1, 0, 0, 0, 1020, "
                                              ":LOCATIONID")
                   + values + QStringLiteral(")"),
               header);
        for (const TZrqtEntry &entry : entries) {
            if (OtherItemOfProduct(q, poID, entry.ProductID, entry.ItemID))
                throw EImportError(QStringLiteral("Multiple items with the same SKU number not allowed on a single PO|PO=")
                                   + po + QStringLiteral(" ARTICLE=") + entry.Article);
            // The PO was created just above, so a line found here comes from an earlier entry of
            // the same document, for instance two L3 records that lead to the same item.
            RunSQL(q,
                   QStringLiteral("select INTAKELINEID, ASNID, STATUSID, (select sum(RECEIVEDQTY) from INTAKELINE x where "
                                  "x.POID = :POID and x.ITEMID = :ITEMID) as RECEIVED from INTAKELINE where POID = :POID "
                                  "and ITEMID = :ITEMID order by ASNID nulls first, INTAKELINEID"),
                   {{QStringLiteral("POID"), poID}, {QStringLiteral("ITEMID"), entry.ItemID}});
            if (q.Eof()) {
                q.Close();
                RunSQL(q,
                       QStringLiteral("insert into INTAKELINE (POID, ITEMID, ORDEREDQTY, RECEIVEDQTY, STACKEDQTY, STAGEDQTY, "
                                      "REJECTEDQTY, CREATEUID, STATUSID, INTAKELINENO, REF1) values (:POID, :ITEMID, :QTY, "
                                      "0, 0, 0, 0, 0, 1030, :LINENO, :REF1)"),
                       {{QStringLiteral("POID"), poID},
                        {QStringLiteral("ITEMID"), entry.ItemID},
                        {QStringLiteral("QTY"), entry.Qty},
                        {QStringLiteral("LINENO"), entry.LineNo},
                        {QStringLiteral("REF1"), TextOrNullValue(entry.Category)}});
                continue;
            }
            const int receivedSum = q.FieldByName("RECEIVED").AsInteger();
            if (entry.Qty < 0 && entry.Qty < -receivedSum)
                throw EImportError(QStringLiteral("Can not decrease ordered qty, already received more|PO=") + po
                                   + QStringLiteral(" ARTICLE=") + entry.Article + QStringLiteral(" EXISTREC=")
                                   + QString::number(receivedSum) + QStringLiteral(" NEWORD=") + QString::number(entry.Qty));
            if (!q.FieldByName("ASNID").IsNull())
                throw EImportError(QStringLiteral("Could not update PO, item is only available in ASN|PO=") + po);
            if (q.FieldByName("STATUSID").AsInteger() != 1030)
                throw EImportError(QStringLiteral("Intake line is not in an OPEN status|PO=") + po
                                   + QStringLiteral(" ARTICLE=") + entry.Article + QStringLiteral(" STATUSID=")
                                   + q.FieldByName("STATUSID").AsString());
            const int intakeLineID = q.FieldByName("INTAKELINEID").AsInteger();
            q.Close();
            records::CheckAddition(import, q, "INTAKELINE", "ORDEREDQTY", "INTAKELINEID", intakeLineID, entry.Qty,
                                   [&](qint64 sum) {
                                       return QStringLiteral("Ordered quantity is too large|PO=") + po
                                              + QStringLiteral(" ARTICLE=") + entry.Article + QStringLiteral(" QTY=")
                                              + QString::number(sum);
                                   });
            // The line number of the latest entry replaces the earlier one, while REF1 keeps the
            // category of the entry that inserted the line.
            RunSQL(q,
                   QStringLiteral("update INTAKELINE set ORDEREDQTY = ORDEREDQTY + :QTY, INTAKELINENO = :LINENO where "
                                  "INTAKELINEID = :ID"),
                   {{QStringLiteral("QTY"), entry.Qty}, {QStringLiteral("LINENO"), entry.LineNo},
                    {QStringLiteral("ID"), intakeLineID}});
        }
        // Reached when every write has succeeded. The document counts as a whole, so the IDs of
        // all its lines are reported together.
        QList<int> ids;
        for (const TLogLine &l : run.Lines())
            ids << l.LogDetailID;
        run.LinesCorrect(ids);
    });
}
