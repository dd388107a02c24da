/*
 * Imports two kinds of file about outgoing orders. In the fixed-width pick note a P11 record
 * inserts an ORDERHEADER row, and the P12, P13 and P14 records after it add address, note and
 * order lines to that order, which is remembered between records. The comma-separated sub-pack
 * file splits lines of an existing order over destinations and ends with one ORDERHEADERSUB row
 * for its version. In both, a line is made current before its checks run and is marked correct
 * after its writes, so an exception is tied to the line that caused it.
 */
#include "imports/formats/uImportOlvana.h"

#include "core/business/uCore.h"
#include "core/business/uTrackingNumbers.h"
#include "core/db/uDatabasePG.h"
#include "core/util/uStrings.h"
#include "imports/engine/uImport.h"
#include "imports/engine/uImportError.h"
#include "imports/formats/uFormatSettings.h"
#include "imports/formats/uFormatValues.h"
#include "imports/formats/uRecordChecks.h"
#include "imports/processors/uIP_Order.h"
#include "platform/db/pgquery.h"

#include <QDateTime>
#include <QSet>

using formatvalues::ReadInt;
using formatvalues::RequireText;
using formatvalues::TextOrNullValue;

namespace {

// The date that the checks below compare with to recognise a text that gave no usable date.
const QDate ZeroDate(1899, 12, 30);

// Works on its own copy and swaps each apostrophe for a space, so the length stays the same:
// "O'Neil" becomes "O Neil".
QString NoApostrophes(QString text)
{
    return text.replace(u'\'', u' ');
}

// The order the pick note is filling.
struct TPickOrder
{
    // 0 means that no P11 has been read yet. The main loop uses this to refuse detail records
    // without a header.
    int OrderID = 0;
    QString OrderNo;
    // Found from the plant code of the P11 and written to the order's lines, since P14 handling
    // does not look up a customer itself.
    int CustomerID = 0;
    // Set once the order has been switched to mode 1480, so that the later lines skip both the
    // product test and the update.
    bool Blocked = false;
};

// State that must outlast a single line. ClientID and AllExist are fixed before the first record,
// while Order is replaced by each P11 that succeeds.
struct TPickRun
{
    int ClientID = 0;
    // Every P11 of the file names an order that exists: the file was imported before.
    bool AllExist = false;
    TPickOrder Order;
};

// Validates the record, inserts the order and, as its last step, makes it the current one. A throw
// therefore leaves run.Order as it was. acceptOnError is set in one case, the order that already
// exists, just before the exception that makes it matter.
void PickOrder(TImport &import, TPickRun &run, const QString &line, bool &acceptOnError)
{
    TCore &core = import.Core();
    TPgQuery &q = import.WriteQuery();
    const auto F = [&](int start, int width) { return OlvanaField(line, start, width); };
    const QString dest = NoApostrophes(F(5, 10)), order = F(15, 10), dueText = F(25, 8), plant = F(33, 10);
    const QString type = F(43, 4), priorityText = F(47, 2), destRef = F(164, 30), salesOrg = F(308, 10);
    // The field is 14 wide, but its first 8 characters are enough for ParseYMDDate, the same width
    // as the due date.
    const QString shipText = F(318, 14).left(8);
    const QString ref1 = F(332, 8), ref2 = F(340, 2), ref3 = F(342, 8);
    const QString keys = QStringLiteral("|ORDER=") + order;
    RequireText(order, QStringLiteral("Order number"), QStringLiteral("."));
    RequireText(dueText, QStringLiteral("Due date"), keys);
    RequireText(dest, QStringLiteral("Destination number"), keys);
    const QDate due = ParseYMDDate(dueText);
    if (due == ZeroDate)
        throw EImportError(QStringLiteral("Invalid due date") + keys + QStringLiteral(" DUEDATE=") + dueText);
    RequireText(plant, QStringLiteral("Plant code"), keys);
    RequireText(type, QStringLiteral("Delivery type"), keys);
    RequireText(priorityText, QStringLiteral("Delivery priority"), keys);
    // A default QDate is invalid, and that stands for no ship-from date. The insert below tests it
    // twice, for the export trigger and for the column itself.
    QDate shipFrom;
    if (!shipText.isEmpty()) {
        shipFrom = ParseYMDDate(shipText);
        if (shipFrom == ZeroDate)
            throw EImportError(QStringLiteral("Invalid ship from date") + keys + QStringLiteral(" SHIPFROMDATE=") + shipText);
    }
    // The plant code is searched among the customers of this client, so an equal number under
    // another client does not match.
    const int customerID =
        SelectInt(q, QStringLiteral("select min(CUSTOMERID) from CUSTOMERS where CLIENTID = :CLIENTID and CUSTOMERNO = :NO"),
                  {{QStringLiteral("CLIENTID"), run.ClientID}, {QStringLiteral("NO"), plant}});
    if (customerID == 0)
        throw EImportError(QStringLiteral("Invalid customer") + keys + QStringLiteral(" CUSTOMER=") + plant);
    // -1 is what the test below reads as no match, which leaves 0 usable as an order type ID.
    const int orderTypeID = SelectInt(q, QStringLiteral("select min(ORDERTYPEID) from ORDERTYPES where ORDERTYPENO = :NO"),
                                      {{QStringLiteral("NO"), type}}, -1);
    if (orderTypeID < 0)
        throw EImportError(QStringLiteral("Order type does not exist") + keys + QStringLiteral(" ORDERTYPE=") + type);
    // Locked before the test: two imports naming one new order cannot both insert it.
    LockOrderNumber(q, order);
    if (SelectInt(q, QStringLiteral("select count(*) from ORDERHEADER where CLIENTID = :CLIENTID and ORDERNO = :NO"),
                  {{QStringLiteral("CLIENTID"), run.ClientID}, {QStringLiteral("NO"), order}})
        > 0) {
        // Accepted only when the whole file was imported before: a file that also holds new
        // orders lost them with the rollback, so it must not pass as accepted.
        acceptOnError = run.AllExist;
        throw EImportError(QStringLiteral("Order already exists") + keys);
    }
    int priority = 0;
    if (!ReadInt(priorityText, priority))
        throw EImportError(QStringLiteral("'") + priorityText + QStringLiteral("' is not a valid integer value"));

    // These are the values for a destination without a LOCATIONS row: the configured check method,
    // no VAS, no sub-pack, and weight and dimensions required. The setting is fetched even if the
    // location replaces it afterwards.
    int checkMethod = formatsettings::RequiredInteger(import, QStringLiteral("CHECKMETHODID"));
    int vas = 0, subPack = 0, weightAndDims = 1;
    QString vasText;
    // If several locations share the number, the one with the lowest ID decides.
    RunSQL(q,
           QStringLiteral("select VAS, VASTEXT, SUBPACK, REQUIREWEIGHTANDDIMS, CHECKMETHODID from LOCATIONS where "
                          "LOCATIONNO = :NO order by LOCATIONID limit 1"),
           {{QStringLiteral("NO"), dest}});
    if (!q.Eof()) {
        vas = q.FieldByName("VAS").AsInteger();
        vasText = q.FieldByName("VASTEXT").AsString();
        subPack = q.FieldByName("SUBPACK").AsInteger();
        weightAndDims = q.FieldByName("REQUIREWEIGHTANDDIMS").AsInteger();
        // A null means that the location has no check method of its own, and it must not overwrite
        // the configured one.
        if (!q.FieldByName("CHECKMETHODID").IsNull())
            checkMethod = q.FieldByName("CHECKMETHODID").AsInteger();
    }
    q.Close();
    const QString sunPrefix = core.GetSystemKey(import.ThirdQuery(), QStringLiteral("SUN_PREFIX"));
    // The prefix goes into the tracking number made below, so an empty one stops the import before
    // an order ID is drawn.
    if (sunPrefix.trimmed().isEmpty())
        throw EImportError(QStringLiteral("System Key 'SUN_PREFIX' is empty"));
    const int serviceLevel = formatsettings::DefaultServiceLevel(import);

    // The ID is needed before the insert, because the courier reference is made from it and stored
    // in the same row.
    const int orderID = GetNextSequenceValue(q, QStringLiteral("GEN_ORDERID"));
    QString courierRef;
    MakeOrderTrackingNumber(sunPrefix, orderID, courierRef);
    // The name and address columns are left out here and filled by the P12 record. An order with a
    // ship-from date gets the trigger "SHIPMENT", one without gets "DESPATCH". The record text is
    // cut to 400 characters.
    RunSQL(q,
           QStringLiteral(
               "insert into ORDERHEADER (ORDERID, CLIENTID, ORDERNO, ORDERSOURCE, PRIORITY, DUEDATE, ORDERTYPEID, CREATEUID, "
               "SERVICELEVELID, DESTNO, DESTREF, INPUTLINE, STATUSID, EXPORTID, VAS, VASTEXT, SUBPACK, EXPORTTRIGGER, "
               "COURIERREF, CHECKMETHODID, SALESORG, SHIPFROMDATE, EXPORTID_PP, REFERENCE1, REFERENCE2, REFERENCE3, "
               "REQUIREWEIGHTANDDIMS) values (:ORDERID, :CLIENTID, :ORDERNO, 'Olvana SAP', :PRIORITY, :DUEDATE, :TYPE, 0, "
               ":LEVEL, :DESTNO, :DESTREF, :INPUTLINE, 1400, 0, :VAS, :VASTEXT, :SUBPACK, :TRIGGER, :COURIERREF, :CHECK, "
               ":SALESORG, :SHIPFROM, -1, :REF1, :REF2, :REF3, :WD)"),
           {{QStringLiteral("ORDERID"), orderID},
            {QStringLiteral("CLIENTID"), run.ClientID},
            {QStringLiteral("ORDERNO"), order},
            {QStringLiteral("PRIORITY"), priority},
            {QStringLiteral("DUEDATE"), QDateTime(due, QTime(0, 0))},
            {QStringLiteral("TYPE"), orderTypeID},
            {QStringLiteral("LEVEL"), serviceLevel},
            {QStringLiteral("DESTNO"), dest},
            {QStringLiteral("DESTREF"), TextOrNullValue(destRef)},
            {QStringLiteral("INPUTLINE"), line.left(400)},
            {QStringLiteral("VAS"), vas},
            {QStringLiteral("VASTEXT"), TextOrNullValue(vasText.trimmed())},
            {QStringLiteral("SUBPACK"), subPack},
            {QStringLiteral("TRIGGER"), shipFrom.isValid() ? QStringLiteral("SHIPMENT") : QStringLiteral("DESPATCH")},
            {QStringLiteral("COURIERREF"), courierRef},
            {QStringLiteral("CHECK"), checkMethod},
            {QStringLiteral("SALESORG"), TextOrNullValue(salesOrg)},
            {QStringLiteral("SHIPFROM"), shipFrom.isValid() ? QVariant(QDateTime(shipFrom, QTime(0, 0))) : QVariant()},
            {QStringLiteral("REF1"), TextOrNullValue(ref1)},
            {QStringLiteral("REF2"), TextOrNullValue(ref2)},
            {QStringLiteral("REF3"), TextOrNullValue(ref3)},
            {QStringLiteral("WD"), weightAndDims}});
    // Follows the insert because the templates are attached to the new order's ID.
    core.AddLocationTemplatesToOrder(import.ThirdQuery(), dest, orderID);
    // From here on the detail records belong to this order. The false resets the blocked flag,
    // which would otherwise carry over from the previous order.
    run.Order = {orderID, order, customerID, false};
}

// Completes the header row that the P11 inserted. Name 1, postal code and country are mandatory;
// the other columns are written even when blank, so a second P12 for the order replaces the first
// one completely.
void PickAddress(TImport &import, const TPickOrder &o, const QString &line)
{
    const auto F = [&](int start, int width) { return OlvanaField(line, start, width); };
    // Apostrophes are replaced in the two names alone. The address, city and contact fields are
    // passed on as they stand.
    const QString name1 = NoApostrophes(F(15, 30)), name2 = NoApostrophes(F(45, 30)), postal = F(216, 20);
    const QString country = F(246, 10);
    if (name1.isEmpty())
        throw EImportError(QStringLiteral("Destination name 1 cannot be empty|ORDER=") + o.OrderNo);
    if (postal.isEmpty())
        throw EImportError(QStringLiteral("Destination postal code cannot be empty|ORDER=") + o.OrderNo
                           + QStringLiteral(" DESTNAME=") + name1);
    if (country.isEmpty())
        throw EImportError(QStringLiteral("Destination country code cannot be empty|ORDER=") + o.OrderNo
                           + QStringLiteral(" DESTNAME=") + name1);
    // The address fields adjoin each other: 75 with width 71 ends before 146, 146 with 40 before
    // 186, and 186 with 30 before the postal code at 216.
    RunSQL(import.WriteQuery(),
           QStringLiteral("update ORDERHEADER set DESTNAME1 = :N1, DESTNAME2 = :N2, DESTADDRESS1 = :A1, DESTADDRESS2 = :A2, "
                          "DESTCITY = :CITY, DESTPOSTALCODE = :PC, DESTCOUNTRYCODE = :CC, DESTCONTACT = :CONTACT where "
                          "ORDERID = :ID"),
           {{QStringLiteral("N1"), name1},
            {QStringLiteral("N2"), TextOrNullValue(name2)},
            {QStringLiteral("A1"), TextOrNullValue(F(75, 71))},
            {QStringLiteral("A2"), TextOrNullValue(F(146, 40))},
            {QStringLiteral("CITY"), TextOrNullValue(F(186, 30))},
            {QStringLiteral("PC"), postal},
            {QStringLiteral("CC"), country},
            {QStringLiteral("CONTACT"), TextOrNullValue(F(456, 16))},
            {QStringLiteral("ID"), o.OrderID}});
}

// Records that agree in product, customer, grade and reference share one ORDERLINE. The first of
// them creates it and keeps its text there; from the second on, the line holds the total and
// ORDERLINEDETAIL holds the separate records.
void PickLine(TImport &import, TPickOrder &o, const QString &line)
{
    TCore &core = import.Core();
    TPgQuery &q = import.WriteQuery();
    const auto F = [&](int start, int width) { return OlvanaField(line, start, width); };
    const QString lineText = F(15, 7), qtyText = F(93, 12), size = F(129, 10), soItem = F(166, 6), so = F(173, 10);
    const QString article = F(183, 20), sku = F(203, 13), indicator = F(291, 1), grade = F(292, 1);
    const QString keys = QStringLiteral("|ORDER=") + o.OrderNo;
    int lineNo = 0, qty = 0;
    RequireText(lineText, QStringLiteral("Line number"), keys);
    if (!ReadInt(lineText, lineNo))
        throw EImportError(QStringLiteral("Invalid order line number") + keys + QStringLiteral(" LINENO= ") + lineText);
    RequireText(qtyText, QStringLiteral("Ordered quantity"), keys);
    if (!ReadInt(qtyText, qty))
        throw EImportError(QStringLiteral("Invalid ordered quantity") + keys + QStringLiteral(" QTY=") + qtyText);
    // Zero and negative quantities are errors here, unlike in the P24 import, which passes over
    // them.
    if (qty < 1)
        throw EImportError(QStringLiteral("Ordered quantity cannot be zero (or less)") + keys + QStringLiteral(" QTY=")
                           + qtyText);
    RequireText(size, QStringLiteral("Size index"), keys);
    RequireText(article, QStringLiteral("Article number"), keys);
    if (!indicator.isEmpty() && indicator != QLatin1String("E"))
        throw EImportError(QStringLiteral("Invalid special stock indicator") + keys + QStringLiteral(" IND=") + indicator);
    RequireText(grade, QStringLiteral("Grade"));
    if (grade != QLatin1String("A") && grade != QLatin1String("B") && grade != QLatin1String("C"))
        throw EImportError(QStringLiteral("Invalid grade") + keys + QStringLiteral(" GRADE=") + grade);
    // Stays empty unless the indicator is "E", even if the record has sales order fields. With "E"
    // both parts are required and joined, order first: "0000123456" and "000010" give
    // "0000123456000010".
    QString reference;
    if (indicator == QLatin1String("E")) {
        if (so.isEmpty())
            throw EImportError(QStringLiteral("Sales order number not supplied") + keys);
        if (soItem.isEmpty())
            throw EImportError(QStringLiteral("Sales order item number not supplied") + keys);
        reference = so + soItem;
    }
    QString foundSKU;
    const int productID = core.FindProductBySKUOrStyleSize(sku, article, size, foundSKU);
    if (productID <= 0)
        throw EImportError(QStringLiteral("Style/Size does not exist in the product master") + keys
                           + QStringLiteral(" STYLE=") + article + QStringLiteral(" SIZE=") + size);
    // A blank SKU skips this test, and the product found by article and size stands.
    if (!sku.isEmpty() && foundSKU != sku)
        throw EImportError(QStringLiteral("Style/Size exists, but with a different SKU number|STYLE=") + article
                           + QStringLiteral(" SIZE=") + size + QStringLiteral(" EXISTSKU=") + foundSKU
                           + QStringLiteral(" NEWSKU=") + sku);
    // The flag is tested first, so after one blocked product the rest of the order needs no
    // further lookup or update. One such product is enough to switch the mode of the whole order.
    if (!o.Blocked && core.IsProductBlocked(productID)) {
        RunSQL(q, QStringLiteral("update ORDERHEADER set MODEID = 1480 where ORDERID = :ID"), {{QStringLiteral("ID"), o.OrderID}});
        o.Blocked = true;
    }
    // "is not distinct from" treats two nulls as equal. With a plain "=" a line without a
    // reference would not match, and each repeat would insert another ORDERLINE. The row is locked
    // because its quantity is changed further down.
    RunSQL(q,
           QStringLiteral("select ORDERLINEID, LINENO, QTYORDERED, INPUTLINE, CREATEDATE, CREATEUID from ORDERLINE where "
                          "ORDERID = :ORDERID and PRODUCTID = :PRODUCTID and CUSTOMERID = :CUSTOMERID and ITEMATT1 = :ATT1 "
                          "and ITEMATT2 is not distinct from :ATT2 order by ORDERLINEID limit 1 for update"),
           {{QStringLiteral("ORDERID"), o.OrderID},
            {QStringLiteral("PRODUCTID"), productID},
            {QStringLiteral("CUSTOMERID"), o.CustomerID},
            {QStringLiteral("ATT1"), grade},
            {QStringLiteral("ATT2"), TextOrNullValue(reference)}});
    if (q.Eof()) {
        q.Close();
        // Both quantities start at the ordered amount. A filled INPUTLINE marks a line that stands
        // for a single record and has no details yet.
        RunSQL(q,
               QStringLiteral("insert into ORDERLINE (ORDERLINEID, ORDERID, LINENO, PRODUCTID, CUSTOMERID, ITEMATT1ENABLED, "
                              "ITEMATT1, ITEMATT2ENABLED, ITEMATT2, QTYORDERED, QTYNW, INPUTLINE, CREATEUID, STATUSID) "
                              "values (nextval('gen_orderlineid'), :ORDERID, :LINENO, :PRODUCTID, :CUSTOMERID, 1, :ATT1, 1, "
                              ":ATT2, :QTY, :QTY, :INPUTLINE, 0, 1400)"),
               {{QStringLiteral("ORDERID"), o.OrderID},
                {QStringLiteral("LINENO"), lineNo},
                {QStringLiteral("PRODUCTID"), productID},
                {QStringLiteral("CUSTOMERID"), o.CustomerID},
                {QStringLiteral("ATT1"), grade},
                {QStringLiteral("ATT2"), TextOrNullValue(reference)},
                {QStringLiteral("QTY"), qty},
                {QStringLiteral("INPUTLINE"), line.left(500)}});
        return;
    }
    const int orderLineID = q.FieldByName("ORDERLINEID").AsInteger();
    // Tells whether the line still holds the record that created it. It must be read before q is
    // closed, and before the final update clears the column.
    const bool ownInput = !q.FieldByName("INPUTLINE").IsNull();
    q.Close();
    // Tests the new total before anything is written, so neither a detail row nor the line is
    // changed when it is refused.
    records::CheckAddition(import, q, "ORDERLINE", "QTYORDERED", "ORDERLINEID", orderLineID, qty, [&](qint64 sum) {
        return QStringLiteral("Ordered quantity is too large") + keys + QStringLiteral(" QTY=") + QString::number(sum);
    });
    // Moves the first record into the details while the line still shows its original quantity.
    // For records of 5, 3 and 2, the second copies 5, adds 3 and raises the line to 8; the third
    // finds INPUTLINE null, adds 2 and reaches 10, which equals the sum of the details.
    if (ownInput)
        RunSQL(q,
               QStringLiteral("insert into ORDERLINEDETAIL (ORDERLINEID, LINENO, QTYORDERED, INPUTLINE, CREATEDATE, CREATEUID) "
                              "select ORDERLINEID, LINENO, QTYORDERED, INPUTLINE, CREATEDATE, CREATEUID from ORDERLINE where "
                              "ORDERLINEID = :ID"),
               {{QStringLiteral("ID"), orderLineID}});
    RunSQL(q,
           QStringLiteral("insert into ORDERLINEDETAIL (ORDERLINEID, LINENO, QTYORDERED, INPUTLINE, CREATEUID) values (:ID, "
                          ":LINENO, :QTY, :INPUTLINE, 0)"),
           {{QStringLiteral("ID"), orderLineID},
            {QStringLiteral("LINENO"), lineNo},
            {QStringLiteral("QTY"), qty},
            {QStringLiteral("INPUTLINE"), line.left(500)}});
    // Must come after the copy above, which needs the old quantity and text. Setting INPUTLINE to
    // null keeps the next record from copying the line again, now with the total as its quantity.
    RunSQL(q,
           QStringLiteral("update ORDERLINE set QTYORDERED = QTYORDERED + :QTY, QTYNW = QTYNW + :QTY, INPUTLINE = null where "
                          "ORDERLINEID = :ID"),
           {{QStringLiteral("QTY"), qty}, {QStringLiteral("ID"), orderLineID}});
}

// True when the file has P11 records and every one names an order the client has.
bool EveryOrderExists(TImport &import, int clientID, const QList<TLogLine> &lines)
{
    // A set, because the query counts distinct numbers. Three P11 records of which two share a
    // number give 2 on both sides, where a plain list would give 3 and fail the comparison.
    QSet<QString> numbers;
    for (const TLogLine &l : lines)
        if (l.InputLine.startsWith(QLatin1String("P11")))
            numbers.insert(OlvanaField(l.InputLine, 15, 10));
    // Without this a file that has no P11 would compare 0 with 0 and pass as already imported.
    if (numbers.isEmpty())
        return false;
    const QStringList list(numbers.begin(), numbers.end());
    // The numbers travel as one bound text, split again in the database at character 1. A control
    // character is used so that commas or spaces inside a number do not break it apart.
    return SelectInt(import.WriteQuery(),
                     QStringLiteral("select count(distinct ORDERNO) from ORDERHEADER where CLIENTID = :CLIENTID and ORDERNO "
                                    "= any(string_to_array(:NOS, chr(1)))"),
                     {{QStringLiteral("CLIENTID"), clientID}, {QStringLiteral("NOS"), list.join(QChar(1))}})
           == list.size();
}

} // namespace

// Walks through the records in file order, with run carrying the current order from a P11 to its
// details. An exception ends the walk, and acceptOnError then holds what the failing line left in
// it.
bool ProcessFileOlvanaPickNote(TImport &import, int logFileID, bool &acceptOnError)
{
    TPickRun run;
    return import.RunFileMethod(logFileID, [&](TImportFileRun &file) {
        run.ClientID = OlvanaClientID(import);
        // Has to be computed before the first record is handled. Later on, orders inserted from
        // this very file would be counted as existing.
        run.AllExist = EveryOrderExists(import, run.ClientID, file.Lines());
        for (int i = 0; i < file.Lines().size(); ++i) {
            file.SetCurrent(i);
            // Cleared for every line, so that it can be true just when the current line is a P11
            // for an existing order.
            acceptOnError = false;
            const QString &line = file.Lines().at(i).InputLine;
            const QString type = line.left(3);
            const bool detail = type == QLatin1String("P12") || type == QLatin1String("P13") || type == QLatin1String("P14");
            // Without an order ID the updates for P12 and P13 would match no proper order. Types
            // other than P11 to P14 are let through and marked correct without any write.
            if (detail && run.Order.OrderID == 0)
                throw EImportError(QStringLiteral("Detail record before header|ORDER="));
            if (type == QLatin1String("P11"))
                PickOrder(import, run, line, acceptOnError);
            else if (type == QLatin1String("P12"))
                PickAddress(import, run.Order, line);
            else if (type == QLatin1String("P13")) {
                // A blank note leaves NOTE1 alone. A further note for the same order replaces the
                // earlier one instead of being appended.
                const QString note = OlvanaField(line, 15, 150);
                if (!note.isEmpty())
                    RunSQL(import.WriteQuery(), QStringLiteral("update ORDERHEADER set NOTE1 = :NOTE where ORDERID = :ID"),
                           {{QStringLiteral("NOTE"), note.left(255)}, {QStringLiteral("ID"), run.Order.OrderID}});
            } else if (type == QLatin1String("P14"))
                PickLine(import, run.Order, line);
            file.LineCorrect(i);
            if (import.Progress())
                import.Progress()->Step();
        }
        // No line is current any more, so a failure after the loop is not put down to the last
        // record.
        file.SetCurrent(-1);
    });
}

// Reads one order and one version per file. The version is checked on the first line, each line
// adds a quantity for one destination, and the version row is written last, when the lines have
// succeeded.
bool ProcessFileOlvanaSubPack(TImport &import, int logFileID, bool &acceptOnError)
{
    return import.RunFileMethod(logFileID, [&](TImportFileRun &file) {
        TCore &core = import.Core();
        TPgQuery &q = import.WriteQuery();
        const int clientID = OlvanaClientID(import);
        // Guarantees that the loop runs at least once. Otherwise orderID would still be 0 when the
        // version row is written after it.
        if (file.Lines().isEmpty())
            throw EImportError(QStringLiteral("File contains no lines."));
        // The name is fetched at the start but stored with the version row at the end. A missing
        // log row gives an empty name, not an error.
        RunSQL(q, QStringLiteral("select FILENAME from LOGFILES where LOGFILEID = :ID"), {{QStringLiteral("ID"), logFileID}});
        const QString fileName = q.Eof() ? QString() : q.Fields(0).AsString();
        q.Close();
        // Declared outside the loop for two reasons: the texts are compared with those of the next
        // line, and the order ID and version are needed once more after the last line.
        QString orderNo, versionText;
        int orderID = 0, version = 0;
        for (int i = 0; i < file.Lines().size(); ++i) {
            file.SetCurrent(i);
            acceptOnError = false;
            const QString &line = file.Lines().at(i).InputLine;
            const auto F = [&](int n) { return GetDelimitedField(line, n, u',').trimmed(); };
            const QString order = F(1), store = F(4), storeName = F(5), article = F(6), size = F(8), qtyText = F(9);
            const QString versionField = F(10);
            // The first line has nothing to be compared with. As this runs before the
            // required-field checks, a later line with a blank order number is reported as a
            // second order.
            if (i > 0 && order != orderNo)
                throw EImportError(QStringLiteral("Multiple orders found|ORDER=") + orderNo + QStringLiteral(" NEWORDER=")
                                   + order);
            // Versions are compared as text, so "1" and "01" in one file count as different
            // although both read as the number 1.
            if (i > 0 && versionField != versionText)
                throw EImportError(QStringLiteral("Multiple versions found|VERSION=") + versionText
                                   + QStringLiteral(" NEWVERSION=") + versionField);
            orderNo = order;
            versionText = versionField;
            const QString keys = QStringLiteral("|ORDER=") + order;
            int qty = 0;
            RequireText(order, QStringLiteral("Order number"), QStringLiteral("."));
            RequireText(store, QStringLiteral("Store number"), keys);
            RequireText(storeName, QStringLiteral("Store name"), keys + QStringLiteral(" STORENO=") + store);
            RequireText(article, QStringLiteral("Article number"), keys);
            RequireText(size, QStringLiteral("Size desc"), keys);
            if (!ReadInt(qtyText, qty))
                throw EImportError(QStringLiteral("Invalid quantity") + keys + QStringLiteral(" QTY=") + qtyText);
            // "00" or "-2" would be a sub-pack of nothing or of less than nothing.
            if (qty < 1)
                throw EImportError(QStringLiteral("Quantity cannot be zero") + keys);
            if (!ReadInt(versionField, version))
                throw EImportError(QStringLiteral("Invalid sub-pack version") + keys + QStringLiteral(" VERSION=")
                                   + versionField);
            orderID = SelectInt(q,
                                QStringLiteral("select min(ORDERID) from ORDERHEADER where CLIENTID = :CLIENTID and ORDERNO = "
                                               ":NO"),
                                {{QStringLiteral("CLIENTID"), clientID}, {QStringLiteral("NO"), order}});
            if (orderID == 0)
                throw EImportError(QStringLiteral("Order does not exist") + keys);
            // Testing the first line is enough, because the checks above hold the others to the
            // same order and version. The version must be higher than the stored maximum: with 3
            // stored, 3 is refused as existing, 2 as older, and 4 is accepted.
            if (i == 0) {
                RunSQL(q, QStringLiteral("select max(SUBPACKVERSION) from ORDERHEADERSUB where ORDERID = :ID"),
                       {{QStringLiteral("ID"), orderID}});
                // max() is null when the order has no sub-pack yet. This is kept apart from the
                // number, so that having none is not confused with a stored version 0.
                const bool has = !q.Fields(0).IsNull();
                const int existing = q.Fields(0).AsInteger();
                q.Close();
                if (has && existing == version)
                    throw EImportError(QStringLiteral("Sub-pack version for order already exists") + keys
                                       + QStringLiteral(" VERSION=") + versionField);
                if (has && existing > version)
                    throw EImportError(QStringLiteral("Existing sub-pack version is greater than imported version") + keys
                                       + QStringLiteral(" VERSION=") + QString::number(existing)
                                       + QStringLiteral(" NEWVERSION=") + versionField);
            }
            const QString where = keys + QStringLiteral(" STYLE=") + article + QStringLiteral(" SIZE=") + size;
            // The size is matched against SIZEDESC, so the file must give the size description and
            // not the size index that the pick note uses.
            const int productID =
                SelectInt(q,
                          QStringLiteral("select PRODUCTID from PRODUCTMASTER where STYLENO = :STYLE and SIZEDESC = :SIZE "
                                         "order by PRODUCTID limit 1"),
                          {{QStringLiteral("STYLE"), article}, {QStringLiteral("SIZE"), size}}, -1);
            if (productID < 0)
                throw EImportError(QStringLiteral("Style/Size does not exist in the product master") + where);
            // An order can have several lines for one product, since the pick note separates them
            // by grade and reference. The sub-pack is tied to the one with the lowest ID.
            const int orderLineID =
                SelectInt(q,
                          QStringLiteral("select ORDERLINEID from ORDERLINE where ORDERID = :ORDERID and PRODUCTID = "
                                         ":PRODUCTID order by ORDERLINEID limit 1"),
                          {{QStringLiteral("ORDERID"), orderID}, {QStringLiteral("PRODUCTID"), productID}}, -1);
            if (orderLineID < 0)
                throw EImportError(QStringLiteral("Order line does not exist") + where);
            // Number and name must both match. A known store number with a different name
            // therefore leads to a new location.
            int locationID = SelectInt(q,
                                       QStringLiteral("select min(LOCATIONID) from LOCATIONS where LOCATIONNO = :NO and "
                                                      "LOCATIONNAME1 = :NAME"),
                                       {{QStringLiteral("NO"), store}, {QStringLiteral("NAME"), storeName}}, -1);
            if (locationID < 0) {
                locationID = GetNextSequenceValue(q, QStringLiteral("GEN_LOCATIONID"));
                RunSQL(q,
                       QStringLiteral("insert into LOCATIONS (LOCATIONID, LOCATIONTYPEID, LOCATIONNO, LOCATIONNAME1, "
                                      "CREATEUID) values (:ID, 1, :NO, :NAME, 0)"),
                       {{QStringLiteral("ID"), locationID}, {QStringLiteral("NO"), store}, {QStringLiteral("NAME"), storeName}});
                core.AddDefaultDespatchTemplatesToLocation(import.ThirdQuery(), locationID);
            }
            // A second quantity for the same order line, destination and version is refused
            // instead of added up, whether the first one was stored earlier or came from a
            // previous line of the file.
            if (SelectInt(q,
                          QStringLiteral("select count(*) from ORDERLINESUB where SUBPACKVERSION = :V and ORDERLINEID = "
                                         ":LINE and DESTLOCATIONID = :LOC"),
                          {{QStringLiteral("V"), version},
                           {QStringLiteral("LINE"), orderLineID},
                           {QStringLiteral("LOC"), locationID}})
                > 0)
                throw EImportError(QString::number(orderLineID)
                                   + QStringLiteral(" Sub-pack order already exists for this destination") + keys
                                   + QStringLiteral(" VERSION=") + versionField + QStringLiteral(" DEST=") + store);
            RunSQL(q,
                   QStringLiteral("insert into ORDERLINESUB (SUBPACKVERSION, ORDERLINEID, DESTLOCATIONID, QTYORDERED, "
                                  "QTYPACKED) values (:V, :LINE, :LOC, :QTY, 0)"),
                   {{QStringLiteral("V"), version},
                    {QStringLiteral("LINE"), orderLineID},
                    {QStringLiteral("LOC"), locationID},
                    {QStringLiteral("QTY"), qty}});
            file.LineCorrect(i);
            if (import.Progress())
                import.Progress()->Step();
        }
        // The version row belongs to the file as a whole, so an error in writing it is not tied to
        // the last line.
        file.SetCurrent(-1);
        // This row is what the version check of the next import reads. orderID and version hold
        // the last line's values, which equal those of the first because mixed files are refused.
        RunSQL(q,
               QStringLiteral("insert into ORDERHEADERSUB (ORDERID, SUBPACKVERSION, FILENAME, IMPORTDATE) values (:ID, :V, "
                              ":FILE, :DATE)"),
               {{QStringLiteral("ID"), orderID},
                {QStringLiteral("V"), version},
                {QStringLiteral("FILE"), fileName},
                {QStringLiteral("DATE"), QDateTime::currentDateTime()}});
    });
}
