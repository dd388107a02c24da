/*
 * Turns fixed-width Pelliborn text into database rows: products per style and size, customer
 * locations, and orders with their lines. Products and customers are handled one input line at a
 * time, while orders need the whole file, because a position can be booked only after its header.
 * The order code builds on what the other two write: a header looks up its customer's location,
 * and a position takes its ratios from the case product. The functions share the import's write
 * query, so values are taken from an open row before the next statement runs on it. Bad input is
 * raised as EImportError.
 */
#include "imports/formats/uImportPelliborn.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/util/uStrings.h"
#include "imports/engine/uImport.h"
#include "imports/engine/uImportError.h"
#include "imports/formats/uFormatSettings.h"
#include "imports/formats/uFormatValues.h"
#include "imports/formats/uRecordChecks.h"
#include "imports/processors/uIP_Order.h"
#include "imports/processors/uImportValues.h"
#include "platform/db/pgquery.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <tuple>
#include <vector>

using formatvalues::FixedField;
using formatvalues::ReadInt;
using formatvalues::ReadNumber;
using formatvalues::RequireText;
using formatvalues::TextOrNullValue;
using importvalues::TColumnChanges;

// Helpers under a name of their own: the library compiles its sources in batches.
namespace pelliborn {

// The text is taken by value, so the replacement changes this copy and not the caller's string.
// Each apostrophe becomes one blank, which keeps the length: "O'Neil" gives "O Neil".
QString BlanksForApostrophes(QString text)
{
    return text.replace(u'\'', u' ');
}

// Text that ReadNumber refuses becomes a null QVariant instead of 0, so a missing weight or cube
// can be told apart from a real zero.
QVariant NumberOrNull(const QString &text)
{
    double value = 0;
    return ReadNumber(text, value) ? QVariant(value) : QVariant();
}

// Integer counterpart of NumberOrNull, used for the two ratio columns. OrderPosition later refuses
// a case product whose ratios are not above zero.
QVariant IntOrNull(const QString &text)
{
    int value = 0;
    return ReadInt(text, value) ? QVariant(value) : QVariant();
}

// Tells an empty key from one that is not an integer: the first gets a message built from the key
// name, the second the caller's own text. The key is read through ThirdQuery, which leaves the
// write query alone.
int RequiredIntegerKey(TImport &import, const QString &keyName, const QString &notInteger)
{
    const QString value = import.Core().GetSystemKey(import.ThirdQuery(), keyName).trimmed();
    if (value.isEmpty())
        throw EImportError(QStringLiteral("System Key '") + keyName + QStringLiteral("' is empty"));
    int out = 0;
    if (!ReadInt(value, out))
        throw EImportError(notInteger);
    return out;
}

} // namespace pelliborn

// Finds the product by style and size, then inserts it or updates the columns that differ, and
// returns its PRODUCTID either way. The size description and sort order are written on insert
// only; an existing row keeps its own. Weight, cube and the two ratios may be passed empty, which
// means "not given": null on insert, left unchanged on update.
int UpsertProductByStyleSize(TImport &import, const QString &departmentNo, const QString &styleNo,
                             const QString &styleDesc, const QString &sizeCode, const QString &sizeDesc,
                             const QString &productWeight, const QString &productCube, const QString &skuNo,
                             const QString &childQty, const QString &parentQty, int sizeSort)
{
    using namespace pelliborn;
    TPgQuery &q = import.WriteQuery();
    // If several rows share the style and size, the lowest PRODUCTID is the one maintained. "for
    // update" locks that row until the transaction ends, so the values compared below cannot be
    // changed by another import before they are written.
    RunSQL(q,
           QStringLiteral("select PRODUCTID, SKUNO, DEPARTMENTNO, STYLEDESC, PRODUCTWEIGHT, PRODUCTCUBE, CHILDQTY, PARENTQTY "
                          "from PRODUCTMASTER where STYLENO = :STYLE and SIZECODE = :SIZE order by PRODUCTID limit 1 for "
                          "update"),
           {{QStringLiteral("STYLE"), styleNo}, {QStringLiteral("SIZE"), sizeCode}});
    if (q.Eof()) {
        q.Close();
        const int id = GetNextSequenceValue(q, QStringLiteral("GEN_PRODUCTID"));
        RunSQL(q,
               QStringLiteral("insert into PRODUCTMASTER (PRODUCTID, DEPARTMENTNO, STYLENO, STYLEDESC, SIZECODE, SIZEDESC, "
                              "SIZESORT, SKUNO, PRODUCTWEIGHT, PRODUCTCUBE, CHILDQTY, PARENTQTY, CREATEUID) values (:ID, "
                              ":DEP, :STYLE, :STYLEDESC, :SIZE, :SIZEDESC, :SORT, :SKU, :WEIGHT, :CUBE, :CHILD, :PARENT, 0)"),
               {{QStringLiteral("ID"), id},
                {QStringLiteral("DEP"), TextOrNullValue(departmentNo)},
                {QStringLiteral("STYLE"), styleNo},
                {QStringLiteral("STYLEDESC"), TextOrNullValue(styleDesc)},
                {QStringLiteral("SIZE"), TextOrNullValue(sizeCode)},
                {QStringLiteral("SIZEDESC"), TextOrNullValue(sizeDesc)},
                {QStringLiteral("SORT"), sizeSort},
                {QStringLiteral("SKU"), skuNo},
                {QStringLiteral("WEIGHT"), NumberOrNull(productWeight)},
                {QStringLiteral("CUBE"), NumberOrNull(productCube)},
                {QStringLiteral("CHILD"), IntOrNull(childQty)},
                {QStringLiteral("PARENT"), IntOrNull(parentQty)}});
        return id;
    }
    // The row stays open from here until the last comparison, because the three lambdas below read
    // the stored values from it.
    const int id = q.FieldByName("PRODUCTID").AsInteger();
    TColumnChanges changes;
    // Unlike the two lambdas after it, this one does not skip an empty value: an empty department
    // or description replaces the stored text by way of TextOrNullValue.
    const auto text = [&](const char *column, const QString &value) {
        if (q.FieldByName(column).AsString() != value)
            changes.Set(QLatin1String(column), TextOrNullValue(value));
    };
    // An empty or unreadable number leaves the column as it is. A stored null is tested
    // separately, so that a given 0 is still written over it.
    const auto number = [&](const char *column, const QString &value) {
        double given = 0;
        if (value.isEmpty() || !ReadNumber(value, given))
            return;
        if (q.FieldByName(column).IsNull() || importvalues::NumbersDiffer(q.FieldByName(column).AsFloat(), given))
            changes.Set(QLatin1String(column), given);
    };
    // Compares as text, so "12" against a stored 12 is no change. The empty test matters for
    // bottles and pallets, which are passed without ratios and must not wipe stored ones.
    const auto quantity = [&](const char *column, const QString &value) {
        if (!value.isEmpty() && q.FieldByName(column).AsString() != value)
            changes.Set(QLatin1String(column), IntOrNull(value));
    };
    text("SKUNO", skuNo);
    text("DEPARTMENTNO", departmentNo);
    text("STYLEDESC", styleDesc);
    number("PRODUCTWEIGHT", productWeight);
    number("PRODUCTCUBE", productCube);
    quantity("CHILDQTY", childQty);
    quantity("PARENTQTY", parentQty);
    // The comparisons are finished, and Apply runs its statement on this same query, so the row
    // has to be closed first.
    q.Close();
    changes.Apply(q, QStringLiteral("PRODUCTMASTER"), QStringLiteral("PRODUCTID"), id);
    return id;
}

// Makes two or three products out of one line: bottle, case and, if the line has a pallet barcode,
// pallet. All checks come before the first write, so a line refused by one of them has changed
// nothing. The three share one style number and differ in size code.
bool ProcessLinePellibornBaseData(TImport &import, int, const QString &inputLine)
{
    using namespace pelliborn;
    return import.RunLineMethod([&] {
        TPgQuery &q = import.WriteQuery();
        // Columns count from 1: the code fills 1 to 10, the description 11 to 55, and the bottle
        // size starts at 56.
        const auto F = [&](int start, int width) { return FixedField(inputLine, start, width); };
        const QString code = F(1, 10), desc = F(11, 45), bottleSize = F(56, 2), weight = F(58, 7), volume = F(65, 7);
        const QString caseSize = F(72, 2), perCaseText = F(74, 5), perPalletText = F(79, 5), depNo = F(126, 2);
        const QString depDesc = F(128, 15);
        QString bottleSKU = F(84, 20), caseSKU = F(104, 20), palletSKU = F(143, 20);
        const QString key = QStringLiteral("|PRODUCTODE=") + code;
        // Receives the parsed weight and then the parsed volume, just to prove that they are
        // readable. The texts themselves are passed on and converted again by
        // UpsertProductByStyleSize.
        double number = 0;
        int perCase = 0, perPallet = 0;
        RequireText(code, QStringLiteral("Product code"));
        RequireText(desc, QStringLiteral("Product description"), QStringLiteral("|PRODUCTCODE=") + code);
        if (bottleSKU.isEmpty())
            throw EImportError(QStringLiteral("Product does not contain a barcode for bottles") + key);
        if (!ReadNumber(weight, number))
            throw EImportError(QStringLiteral("Invalid product weight") + key + QStringLiteral(" WEIGHT=") + weight);
        if (!ReadNumber(volume, number))
            throw EImportError(QStringLiteral("Invalid product volume") + key + QStringLiteral(" VOLUME=") + volume);
        if (caseSKU.isEmpty())
            throw EImportError(QStringLiteral("Product does not contain a barcode for cases") + key);
        if (!ReadInt(perCaseText, perCase))
            throw EImportError(QStringLiteral("Invalid bottles per case") + key + QStringLiteral(" BOTTLESPERCASE=")
                               + perCaseText);
        if (!ReadInt(perPalletText, perPallet))
            throw EImportError(QStringLiteral("Invalid bottles per pallet") + key + QStringLiteral(" BOTTLESPERPALLET=")
                               + perPalletText);
        // Both parsed counts must be other than zero before going on; perCase is the divisor of
        // casesPerPallet below.
        if (perCase == 0)
            throw EImportError(QStringLiteral("Bottles per case cannot be zero") + key);
        if (perPallet == 0)
            throw EImportError(QStringLiteral("Bottles per pallet cannot be zero") + key);
        // OrderPosition strips the material number in the same way before it searches STYLENO.
        // Both places must keep the same form, or positions would no longer find their product.
        const QString style = StripLeadingZeros(code);
        bottleSKU = PadLeftZeros(bottleSKU, 14);
        caseSKU = PadLeftZeros(caseSKU, 14);
        // The pallet barcode is optional, and its being empty is what later suppresses the pallet
        // product. Padding it without this test would turn "no barcode" into a string of zeros and
        // create a pallet row.
        if (!palletSKU.isEmpty())
            palletSKU = PadLeftZeros(palletSKU, 14);
        // The line gives bottles per pallet, but the case product stores cases per pallet. With 12
        // bottles per case and 720 per pallet this is 720 / 12 = 60. The division is between
        // integers, so a pallet count smaller than the case count gives 0, which OrderPosition
        // refuses as a ratio.
        const QString casesPerPallet = QString::number(perPallet / perCase);
        // Departments are matched by description, not by number: a known description adds no row,
        // even if the line carries another number. The products take the number from the line in
        // either case.
        if (SelectInt(q, QStringLiteral("select count(*) from DEPARTMENTS where DEPARTMENTDESC = :D"),
                      {{QStringLiteral("D"), depDesc}})
            == 0)
            RunSQL(q,
                   QStringLiteral("insert into DEPARTMENTS (DEPARTMENTNO, DEPARTMENTDESC, CREATEUID) values (:NO, :D, 0)"),
                   {{QStringLiteral("NO"), depNo}, {QStringLiteral("D"), depDesc}});
        UpsertProductByStyleSize(import, depNo, style, desc, bottleSize, QStringLiteral("Bottle"), weight, volume, bottleSKU,
                                 {}, {}, 1);
        // The case row is the one that carries the ratios: CHILDQTY is bottles per case and
        // PARENTQTY cases per pallet. OrderPosition looks for it under the literal size 'CS', so
        // the size code read from the line decides whether orders can find it.
        UpsertProductByStyleSize(import, depNo, style, desc, caseSize, QStringLiteral("Case"), {}, {}, caseSKU,
                                 QString::number(perCase), casesPerPallet, 2);
        if (!palletSKU.isEmpty())
            UpsertProductByStyleSize(import, depNo, style, desc, QStringLiteral("PA"), QStringLiteral("Pallet"), {}, {},
                                     palletSKU, {}, {}, 3);
    });
}

// Creates or updates the location whose number is the customer code. The default location type
// from the system keys is needed in both cases: a new location receives it, and an existing one
// must already have it.
bool ProcessLinePellibornCustomers(TImport &import, int, const QString &inputLine)
{
    using namespace pelliborn;
    return import.RunLineMethod([&] {
        TCore &core = import.Core();
        TPgQuery &q = import.WriteQuery();
        const auto F = [&](int start, int width) { return FixedField(inputLine, start, width); };
        const QString code = F(1, 10);
        // These offsets count from 0, unlike F: mid(10, 35) covers columns 11 to 45, straight
        // after the code. Trimming comes after the replacement, so an apostrophe at either end
        // leaves no blank behind.
        const QString name1 = BlanksForApostrophes(inputLine.mid(10, 35)).trimmed();
        const QString name2 = BlanksForApostrophes(inputLine.mid(45, 35)).trimmed();
        RequireText(code, QStringLiteral("Customer code"));
        RequireText(name1, QStringLiteral("Customer Name 1"), QStringLiteral("|CUSTOMERCODE=") + code);
        const QString typeText = core.GetSystemKey(import.ThirdQuery(), QStringLiteral("DEFAULT_LOCATIONTYPEID")).trimmed();
        if (typeText.isEmpty())
            throw EImportError(QStringLiteral("SYSERR12: Default location type ID not setup"));
        int typeID = 0;
        if (!ReadInt(typeText, typeID))
            throw EImportError(QStringLiteral("SYSERR13: Default location type ID is not a valid integer"));
        // Column, the line's value, and the width it is stored in.
        const std::vector<std::tuple<const char *, QString, int>> kept = {
            {"LOCATIONNAME1", name1, 60},   {"LOCATIONNAME2", name2, 60},  {"ADDRESS1", F(81, 60), 50},
            {"ADDRESS2", F(141, 60), 50},   {"ADDRESS3", F(201, 60), 50},  {"ADDRESS4", F(261, 60), 50},
            {"POSTALCODE", F(381, 10), 20}, {"COUNTRYCODE", F(391, 3), 10}, {"REF1", F(434, 25), 30}};
        // Takes the lowest LOCATIONID if the number occurs more than once, and locks the row for
        // the comparison and update that follow.
        RunSQL(q,
               QStringLiteral("select * from LOCATIONS where LOCATIONNO = :NO order by LOCATIONID limit 1 for update"),
               {{QStringLiteral("NO"), code}});
        if (q.Eof()) {
            q.Close();
            const int id = GetNextSequenceValue(q, QStringLiteral("GEN_LOCATIONID"));
            // Telephone and fax stand here and not in the kept table, so they are written for a
            // new location but not compared or changed on an existing one.
            TSqlParams values{{QStringLiteral("ID"), id},
                              {QStringLiteral("NO"), code},
                              {QStringLiteral("TYPE"), typeID},
                              {QStringLiteral("UID"), core.User().FUID},
                              {QStringLiteral("TELEPHONE"), TextOrNullValue(F(394, 20).left(30))},
                              {QStringLiteral("FAX"), TextOrNullValue(F(414, 20).left(30))}};
            QString columns, names;
            // Each column name serves twice, as the column and as the name of its bound parameter.
            // The names are literals from the table above; text from the line reaches the
            // statement as parameter values only. Columns and names must grow in step, or the
            // insert would not match its value list.
            for (const auto &[column, value, width] : kept) {
                columns += QStringLiteral(", ") + QLatin1String(column);
                names += QStringLiteral(", :") + QLatin1String(column);
                values.append({QLatin1String(column), TextOrNullValue(value.left(width))});
            }
            RunSQL(q,
                   QStringLiteral("insert into LOCATIONS (LOCATIONID, LOCATIONNO, LOCATIONTYPEID, CREATEUID, TELEPHONE, FAX")
                       + columns + QStringLiteral(") values (:ID, :NO, :TYPE, :UID, :TELEPHONE, :FAX") + names
                       + QStringLiteral(")"),
                   values);
            // Needs the id of the inserted row, so it follows the insert. Locations that already
            // existed do not get here, and their templates are left alone.
            core.AddDefaultDespatchTemplatesToLocation(import.ThirdQuery(), id);
            return;
        }
        const int id = q.FieldByName("LOCATIONID").AsInteger();
        // The null test refuses a location without a type as well, whatever AsInteger yields for
        // it. The check runs before any change is collected, so a location of another type is not
        // touched.
        if (q.FieldByName("LOCATIONTYPEID").AsInteger() != typeID || q.FieldByName("LOCATIONTYPEID").IsNull())
            throw EImportError(QStringLiteral("Location already exists, but with a different location type|LOCATIONNO=")
                               + code + QStringLiteral(" LOCATIONTYPEID=") + q.FieldByName("LOCATIONTYPEID").AsString());
        TColumnChanges changes;
        for (const auto &[column, value, width] : kept)
            if (q.FieldByName(column).AsString() != value)
                changes.Set(QLatin1String(column), value.left(width).isNull() ? QStringLiteral("") : value.left(width));
        q.Close();
        changes.Apply(q, QStringLiteral("LOCATIONS"), QStringLiteral("LOCATIONID"), id);
    });
}

namespace pelliborn {

// The orders the file's headers made, by delivery number.
struct THeaderOrder
{
    // ClientID and CustomerID both come from the CUSTOMERS row found for the header's plant.
    // OrderID is the new ORDERHEADER key, under which the positions file their lines.
    int ClientID = 0;
    int OrderID = 0;
    int CustomerID = 0;
};

// Checks a "TH" line, resolves the rows it refers to, inserts the ORDERHEADER and records it in
// headers for OrderPosition. The order date and storage location just have to be present; the
// delivery date must also parse, since it becomes the due date.
void OrderHeader(TImport &import, QHash<QString, THeaderOrder> &headers, const QString &line)
{
    TCore &core = import.Core();
    TPgQuery &q = import.WriteQuery();
    const auto F = [&](int start, int width) { return FixedField(line, start, width); };
    const QString type1 = F(3, 4), delivery = F(17, 10), plant = F(27, 4), storage = F(31, 4), customerNo = F(35, 10);
    const QString orderDate = F(45, 8), dateText = F(53, 8), ref = F(61, 25), type2 = F(86, 5), note = F(142, 50);
    const QString keys = QStringLiteral("|ORDER=") + delivery;
    RequireText(type1, QStringLiteral("Delivery type(1)"));
    RequireText(delivery, QStringLiteral("Delivery number"));
    RequireText(plant, QStringLiteral("Plant"), keys);
    RequireText(storage, QStringLiteral("Storage location"), keys);
    RequireText(customerNo, QStringLiteral("Customer number"), keys);
    RequireText(orderDate, QStringLiteral("Order date"), keys);
    RequireText(dateText, QStringLiteral("Delivery date"), keys);
    QDate due;
    if (!TryParseYMDDate(dateText, due))
        throw EImportError(QStringLiteral("Invalid delivery date|DELIVERYDATE=") + dateText);
    RequireText(type2, QStringLiteral("Delivery type(2)"), keys);
    if (type2 != QLatin1String("CUST") && type2 != QLatin1String("DEPOT"))
        throw EImportError(QStringLiteral("Invalid delivery type(2)") + keys + QStringLiteral(" DELIVERYTYPE2=") + type2);
    // Two lookups cross over in name: the line's plant is matched against CUSTOMERS.CUSTOMERNO and
    // gives the client and customer, while the line's customer number is matched further down
    // against LOCATIONS.LOCATIONNO and gives the ship-to address.
    RunSQL(q, QStringLiteral("select CUSTOMERID, CLIENTID from CUSTOMERS where CUSTOMERNO = :NO order by CUSTOMERID limit 1"),
           {{QStringLiteral("NO"), plant}});
    if (q.Eof())
        throw EImportError(QStringLiteral("Plant does not exist|PLANT=") + plant);
    THeaderOrder order;
    order.CustomerID = q.FieldByName("CUSTOMERID").AsInteger();
    order.ClientID = q.FieldByName("CLIENTID").AsInteger();
    q.Close();
    // min() over no matching row yields one SQL null, not an empty result. The -1 handed over as
    // fallback is what the next test takes as "type not found".
    const int orderTypeID = SelectInt(q, QStringLiteral("select min(ORDERTYPEID) from ORDERTYPES where ORDERTYPEDESC = :D"),
                                      {{QStringLiteral("D"), type1}}, -1);
    if (orderTypeID < 0)
        throw EImportError(QStringLiteral("Delivery type does not exist|DELIVERYTYPE=") + type1);
    RunSQL(q, QStringLiteral("select * from LOCATIONS where LOCATIONNO = :NO order by LOCATIONID limit 1"),
           {{QStringLiteral("NO"), customerNo}});
    if (q.Eof())
        throw EImportError(QStringLiteral("Customer does not exist|CUSTOMER=") + customerNo);
    // Destination column, its width, and the ship-to column it is taken from.
    const std::vector<std::tuple<const char *, int, const char *>> destination = {
        {"DESTNAME1", 50, "LOCATIONNAME1"}, {"DESTNAME2", 30, "LOCATIONNAME2"}, {"DESTADDRESS1", 30, "ADDRESS1"},
        {"DESTADDRESS2", 30, "ADDRESS2"},   {"DESTCITY", 30, "ADDRESS3"},       {"DESTTOWNCODE", 10, "ADDRESS4"},
        {"DESTPOSTALCODE", 20, "POSTALCODE"}, {"DESTCOUNTRYCODE", 10, "COUNTRYCODE"}};
    TSqlParams values;
    QString columns, names;
    // Copies the address into the order while the location row is still open. Values are cut to
    // the order's narrower columns: a 45-character ADDRESS1 keeps its first 30, and ADDRESS4 keeps
    // 10.
    for (const auto &[column, width, from] : destination) {
        columns += QStringLiteral(", ") + QLatin1String(column);
        names += QStringLiteral(", :") + QLatin1String(column);
        values.append({QLatin1String(column), TextOrNullValue(q.FieldByName(from).AsString().trimmed().left(width))});
    }
    q.Close();
    const int serviceLevel = formatsettings::DefaultServiceLevel(import);
    const int checkMethod =
        RequiredIntegerKey(import, QStringLiteral("CHECKMETHODID"), QStringLiteral("System Key 'CHECKMETHODID' is invalid"));
    const int courierID = SelectInt(q, QStringLiteral("select min(COURIERID) from COURIERS"), {}, -1);
    if (courierID < 0)
        throw EImportError(QStringLiteral("No default courier found") + keys);
    // Locked before the test: two imports naming one new order cannot both insert it.
    LockOrderNumber(q, delivery);
    // An order number is unique per client, not overall, so the same delivery number may exist
    // under another client. An existing order is refused, not updated.
    if (SelectInt(q, QStringLiteral("select count(*) from ORDERHEADER where CLIENTID = :CLIENTID and ORDERNO = :NO"),
                  {{QStringLiteral("CLIENTID"), order.ClientID}, {QStringLiteral("NO"), delivery}})
        > 0)
        throw EImportError(QStringLiteral("Order already exists") + keys);
    order.OrderID = GetNextSequenceValue(q, QStringLiteral("GEN_ORDERID"));
    values.append({QStringLiteral("ORDERID"), order.OrderID});
    values.append({QStringLiteral("CLIENTID"), order.ClientID});
    values.append({QStringLiteral("ORDERNO"), delivery});
    values.append({QStringLiteral("PRIORITY"), order.CustomerID});
    // The line gives a date without a time, so the order falls due at midnight at the start of
    // that day.
    values.append({QStringLiteral("DUE"), QDateTime(due, QTime(0, 0))});
    values.append({QStringLiteral("TYPE"), orderTypeID});
    values.append({QStringLiteral("LEVEL"), serviceLevel});
    values.append({QStringLiteral("COURIER"), courierID});
    values.append({QStringLiteral("DESTNO"), customerNo.left(10)});
    values.append({QStringLiteral("DESTREF"), TextOrNullValue(ref.left(30))});
    values.append({QStringLiteral("INPUTLINE"), line.left(400)});
    values.append({QStringLiteral("CHECK"), checkMethod});
    values.append({QStringLiteral("NOTE"), TextOrNullValue(note)});
    // SUBPACK keeps its default: the column takes no NULL.
    RunSQL(q,
           QStringLiteral("insert into ORDERHEADER (ORDERID, CLIENTID, ORDERNO, ORDERSOURCE, PRIORITY, DUEDATE, ORDERTYPEID, "
                          "SERVICELEVELID, COURIERID, DESTNO, DESTREF, INPUTLINE, STATUSID, EXPORTID, VAS, EXPORTTRIGGER, "
                          "CHECKMETHODID, NOTE1, CREATEUID")
               + columns
               + QStringLiteral(") values (:ORDERID, :CLIENTID, :ORDERNO, 'Pelliborn SAP', :PRIORITY, :DUE, :TYPE, :LEVEL, "
                                ":COURIER, :DESTNO, :DESTREF, :INPUTLINE, 1400, 0, 0, 'DESPATCH', :CHECK, :NOTE, 0")
               + names + QStringLiteral(")"),
           values);
    core.AddLocationTemplatesToOrder(import.ThirdQuery(), customerNo, order.OrderID);
    // Positions find their order through this entry alone, not through the database. A position
    // whose header is not in the same file is therefore refused, even if an order with that number
    // was imported earlier.
    headers.insert(delivery, order);
}

// Books a "TD" line onto the order of its delivery number. The quantity, given in bottles, cases
// or pallets, is converted to cases, and it must make up whole pallets. Positions for the same
// product add up in one ORDERLINE, while each keeps a row of its own in ORDERLINEDETAIL.
void OrderPosition(TImport &import, const QHash<QString, THeaderOrder> &headers, const QString &line)
{
    TPgQuery &q = import.WriteQuery();
    const auto F = [&](int start, int width) { return FixedField(line, start, width); };
    const QString delivery = F(3, 10), positionText = F(13, 10), materialText = F(23, 10), uom = F(50, 2);
    QString qtyText = F(33, 17);
    const QString keys = QStringLiteral("|ORDER=") + delivery;
    int position = 0, qty = 0;
    RequireText(delivery, QStringLiteral("Delivery number"));
    RequireText(positionText, QStringLiteral("Position number"), keys);
    if (!ReadInt(positionText, position))
        throw EImportError(QStringLiteral("Invalid position number") + keys + QStringLiteral(" POSITION=") + positionText);
    RequireText(materialText, QStringLiteral("Material number"), keys);
    RequireText(qtyText, QStringLiteral("Ordered quantity"), keys + QStringLiteral(" MATERIAL=") + materialText);
    // A whole quantity may arrive with three decimals, which would not pass as an integer:
    // "24.000" becomes "24". Other decimals such as "24.500" are left in place for ReadInt to
    // judge.
    const int dot = qtyText.indexOf(QLatin1String(".000"));
    if (dot >= 0)
        qtyText.remove(dot, 4);
    if (!ReadInt(qtyText, qty))
        throw EImportError(QStringLiteral("Invalid ordered quantity") + keys + QStringLiteral(" MATERIAL=") + materialText
                           + QStringLiteral(" QTY=") + qtyText);
    RequireText(uom, QStringLiteral("Unit of measure"), keys + QStringLiteral(" MATERIAL=") + materialText);
    if (uom != QLatin1String("BO") && uom != QLatin1String("CS") && uom != QLatin1String("PA"))
        throw EImportError(QStringLiteral("Invalid unit of measure - can only be BO,CS or PA") + keys
                           + QStringLiteral(" UOM=") + uom);
    const QString material = StripLeadingZeros(materialText);
    // A position belongs to the header of its own delivery number.
    const auto header = headers.constFind(delivery);
    if (header == headers.constEnd())
        throw EImportError(QStringLiteral("Order does not exist in detail") + keys);
    const QString where = keys + QStringLiteral(" MATERIAL=") + material;
    RunSQL(q,
           QStringLiteral("select PRODUCTID, CHILDQTY, PARENTQTY from PRODUCTMASTER where STYLENO = :STYLE and SIZECODE = "
                          "'CS' order by PRODUCTID limit 1"),
           {{QStringLiteral("STYLE"), material}});
    // The case product is needed for every unit, since it holds the ratios. The unit just selects
    // the message: for cases the ordered article itself is missing, for bottles and pallets the
    // means of converting.
    if (q.Eof()) {
        if (uom == QLatin1String("CS"))
            throw EImportError(QStringLiteral("Material does not exist in the product master") + where
                               + QStringLiteral(" UOM=") + uom);
        throw EImportError(QStringLiteral("Conversion failed - case product does not exist") + where + QStringLiteral(" UOM=")
                           + uom);
    }
    const int productID = q.FieldByName("PRODUCTID").AsInteger();
    const int perCase = q.FieldByName("CHILDQTY").AsInteger(), perPallet = q.FieldByName("PARENTQTY").AsInteger();
    q.Close();
    // No ratio would divide by zero or give a position of no cases.
    if (perCase <= 0 || perPallet <= 0)
        throw EImportError(QStringLiteral("Conversion failed - case ratios not set") + where);
    // With 12 bottles per case and 60 cases per pallet, 1440 bottles, 120 cases and 2 pallets all
    // end as 120 cases.
    int cases = qty;
    if (uom == QLatin1String("BO")) {
        // Any quantity failing this test would fail the next one too, but it gets the more exact
        // message. At 12 and 60, 1445 bottles leave 5 over a case; 732 bottles are 61 full cases
        // but leave 12 over the pallet's 720.
        if (qty % perCase != 0)
            throw EImportError(QStringLiteral("Conversion failed - bottle qty not in case ratio") + where
                               + QStringLiteral(" BOQTY=") + qtyText);
        if (qty % (perCase * perPallet) != 0)
            throw EImportError(QStringLiteral("Conversion failed - bottle qty not in pallet ratio") + where
                               + QStringLiteral(" BOQTY=") + qtyText);
        cases = qty / perCase;
    } else if (uom == QLatin1String("CS")) {
        if (qty % perPallet != 0)
            throw EImportError(QStringLiteral("Ordered quantity is not in pallet ratio") + where + QStringLiteral(" UOM=")
                               + uom + QStringLiteral(" QTY=") + qtyText);
    } else {
        // The product is formed in 64 bits, so it cannot wrap before CheckedSum has judged it, and
        // it is narrowed to int afterwards. The message and its keys are separate arguments here,
        // hence where.mid(1), which drops the leading '|'.
        cases = int(records::CheckedSum(import, "ORDERLINE", "QTYORDERED", 0, qint64(qty) * perPallet,
                                        QStringLiteral("Ordered quantity is too large"),
                                        where.mid(1) + QStringLiteral(" QTY=") + QString::number(qint64(qty) * perPallet)));
    }
    const THeaderOrder &order = header.value();
    // Looks for a line that an earlier position of this order made for the same product, and locks
    // it because its quantity may be raised below.
    RunSQL(q,
           QStringLiteral("select ORDERLINEID from ORDERLINE where ORDERID = :ORDERID and PRODUCTID = :PRODUCTID and "
                          "CUSTOMERID = :CUSTOMERID order by ORDERLINEID limit 1 for update"),
           {{QStringLiteral("ORDERID"), order.OrderID},
            {QStringLiteral("PRODUCTID"), productID},
            {QStringLiteral("CUSTOMERID"), order.CustomerID}});
    int orderLineID = 0;
    if (q.Eof()) {
        q.Close();
        orderLineID = GetNextSequenceValue(q, QStringLiteral("GEN_ORDERLINEID"));
        // LINENO comes from the first position handled for the product. As the file is worked
        // through in descending order, that is the highest of its equally padded position numbers:
        // of 10 and 20 it is 20.
        RunSQL(q,
               QStringLiteral("insert into ORDERLINE (ORDERLINEID, ORDERID, LINENO, PRODUCTID, CUSTOMERID, QTYORDERED, QTYNW, "
                              "CREATEUID, STATUSID) values (:ID, :ORDERID, :LINENO, :PRODUCTID, :CUSTOMERID, :QTY, :QTY, 0, "
                              "1400)"),
               {{QStringLiteral("ID"), orderLineID},
                {QStringLiteral("ORDERID"), order.OrderID},
                {QStringLiteral("LINENO"), position},
                {QStringLiteral("PRODUCTID"), productID},
                {QStringLiteral("CUSTOMERID"), order.CustomerID},
                {QStringLiteral("QTY"), cases}});
    } else {
        orderLineID = q.Fields(0).AsInteger();
        q.Close();
        // The sum is checked before the update, so a total that is too large is reported with the
        // order and material instead of being written.
        records::CheckAddition(import, q, "ORDERLINE", "QTYORDERED", "ORDERLINEID", orderLineID, cases, [&](qint64 sum) {
            return QStringLiteral("Ordered quantity is too large") + where + QStringLiteral(" QTY=") + QString::number(sum);
        });
        // Both quantities rise by the same amount, as they started equal on insert: positions of
        // 60 and 120 cases give one line of 180. The line now stands for several input lines,
        // whose texts are in the detail rows.
        RunSQL(q,
               QStringLiteral("update ORDERLINE set QTYORDERED = QTYORDERED + :QTY, QTYNW = QTYNW + :QTY, INPUTLINE = null "
                              "where ORDERLINEID = :ID"),
               {{QStringLiteral("QTY"), cases}, {QStringLiteral("ID"), orderLineID}});
    }
    // Written for new and extended lines alike, so the detail quantities this import adds match
    // what it adds to the ORDERLINE.
    RunSQL(q,
           QStringLiteral("insert into ORDERLINEDETAIL (ORDERLINEID, LINENO, QTYORDERED, INPUTLINE, CREATEUID) values (:ID, "
                          ":LINENO, :QTY, :INPUTLINE, 0)"),
           {{QStringLiteral("ID"), orderLineID},
            {QStringLiteral("LINENO"), position},
            {QStringLiteral("QTY"), cases},
            {QStringLiteral("INPUTLINE"), line.left(500)}});
}

} // namespace pelliborn

// Runs the headers first and then the positions, whatever their order in the file. An exception
// from a line leaves the loop, so the lines after it are not processed.
bool ProcessFilePellibornOrder(TImport &import, int logFileID, bool &acceptOnError)
{
    using namespace pelliborn;
    return import.RunFileMethod(logFileID, [&](TImportFileRun &file) {
        // Descending text puts every "TH" before every "TD".
        QList<int> order;
        // Sorts indexes instead of the lines, because SetCurrent and LineCorrect need a line's
        // place in the file as it was read.
        for (int i = 0; i < file.Lines().size(); ++i)
            order << i;
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return file.Lines().at(a).InputLine > file.Lines().at(b).InputLine; });
        QHash<QString, THeaderOrder> headers;
        for (int i : order) {
            file.SetCurrent(i);
            // Set from the first line onwards; a file without lines leaves the caller's value as
            // it was.
            acceptOnError = false;
            const QString &line = file.Lines().at(i).InputLine;
            const QString type = line.left(2);
            if (type == QLatin1String("TH"))
                OrderHeader(import, headers, line);
            else if (type == QLatin1String("TD"))
                OrderPosition(import, headers, line);
            // Reached by lines of any other type as well: they cause no database work but count as
            // correct and advance the progress.
            file.LineCorrect(i);
            if (import.Progress())
                import.Progress()->Step();
        }
        // Not reached when a line throws, so on a failure the current index still points at the
        // line that caused it.
        file.SetCurrent(-1);
    });
}
