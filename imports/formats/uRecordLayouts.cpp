/*
 * Holds a table from method name to the TFormat that records::Check applies to that method's
 * records. Small builders (Csv, Delimited, Fixed, Text, Quantity, Input, ProductKeys) make the
 * entries, Formats assembles them once, and LayoutOfMethod looks one up. The field numbers repeat
 * what the import methods themselves read, so a method that starts reading a further field or
 * writes to another column needs its entry changed with it. Otherwise good records are refused for
 * their field count, or a text is measured against the wrong column.
 */
#include "imports/formats/uRecordChecks.h"

#include <QHash>

// What each built-in format reads of its records: its fields (the last one it reads, or
// the record's width where its files carry more), and the fields that reach a column as
// they stand (the processors cut the product master's own fields).
namespace records {
namespace {

// With typeField left at 0 no record type is read, so only a layout with an empty type can match.
TFormat Csv(QList<TLayout> layouts, int typeField = 0)
{
    TFormat f;
    f.Split = TSplit::Csv;
    f.TypeField = typeField;
    f.Layouts = std::move(layouts);
    return f;
}

// Quotes mean nothing in this split: with a comma as delimiter, "a,b" in quotes still counts as
// two fields. An entry must therefore use the split its method reads with, or the count and the
// field numbers drift apart.
TFormat Delimited(QChar delimiter, QList<TLayout> layouts, int typeField = 0)
{
    TFormat f;
    f.Split = TSplit::Delimited;
    f.Delimiter = delimiter;
    f.TypeField = typeField;
    f.Layouts = std::move(layouts);
    return f;
}

// Fixed-column records: their fields are no wider than the format reads.
TFormat Fixed(QList<TLayout> layouts = {TLayout{}})
{
    // The default argument is one empty layout, which matches any record and lists no checks, and
    // fixed records are not counted. For a method entered as plain Fixed(), Check therefore
    // refuses nothing but a carriage return.
    TFormat f;
    f.Split = TSplit::Fixed;
    f.Layouts = std::move(layouts);
    return f;
}

// The width stays 0 because it matters only for fixed columns; here the field is found by its
// number. TField keeps the bare pointers, so the three names must be string literals or live as
// long as the table.
TField Text(int n, const char *what, const char *table, const char *column)
{
    return TField{n, 0, what, table, column, false};
}

// Differs from Text only in the last flag, which makes Check compare the number with the column's
// range instead of the text's length with its width.
TField Quantity(int n, const char *what, const char *table, const char *column)
{
    return TField{n, 0, what, table, column, true};
}

// The whole record where a format keeps it as its input line.
TField Input(const char *table, const char *column)
{
    // Field number 0 makes TRecord hand out the entire line, so a refusal reads "Record longer
    // than ... characters".
    return TField{0, 0, "Record", table, column, false};
}

// Product-master lines: the department, type and group the processors store as given.
QList<TField> ProductKeys(int department, int departmentDesc, int type)
{
    // A field number of 0 leaves that check out: ProductKeys(2, 0, 4) checks the department number
    // and the type, while ProductKeys(3, 4, 5) checks the department description as well.
    QList<TField> fields;
    if (department > 0)
        fields << Text(department, "Department number", "DEPARTMENTS", "DEPARTMENTNO");
    if (departmentDesc > 0)
        fields << Text(departmentDesc, "Department description", "DEPARTMENTS", "DEPARTMENTDESC");
    if (type > 0)
        fields << Text(type, "Product type", "PRODUCTTYPES", "TYPENO");
    return fields;
}

const QHash<QString, TFormat> &Formats()
{
    // Built on the first call and kept for the life of the program. The initialisation of a local
    // static runs once even when threads meet here, and the map is const from then on.
    static const QHash<QString, TFormat> formats = [] {
        QHash<QString, TFormat> m;
        // Names are stored in upper case and LayoutOfMethod raises its argument the same way, so
        // case does not matter in a lookup. A second entry under the same name would replace the
        // first.
        const auto add = [&m](const char *name, TFormat f) { m.insert(QString::fromLatin1(name).toUpper(), std::move(f)); };

        // --- standard formats ---
        add("ProcessLineSTD_BaseData", Csv({{QString(), 31, ProductKeys(2, 0, 4)}}));
        {
            // The braces fill TLayout by position: type, last field read, checks, key name, key
            // field. Checks run in the order listed and the first failure throws, so a record with
            // several overlong fields is refused for the earliest one here.
            TLayout h{QStringLiteral("H"), 38,
                      {Text(4, "Order number", "ORDERHEADER", "ORDERNO"),
                       Text(11, "VAS text", "ORDERHEADER", "VASTEXT"),
                       Text(18, "Customer (destination) number", "ORDERHEADER", "DESTNO"),
                       Text(19, "Destination name 1", "ORDERHEADER", "DESTNAME1"),
                       Text(20, "Destination name 2", "ORDERHEADER", "DESTNAME2"),
                       Text(21, "Destination address 1", "ORDERHEADER", "DESTADDRESS1"),
                       Text(22, "Destination address 2", "ORDERHEADER", "DESTADDRESS2"),
                       Text(23, "Destination city", "ORDERHEADER", "DESTCITY"),
                       Text(25, "Destination postal code", "ORDERHEADER", "DESTPOSTALCODE"),
                       Text(26, "Destination country code", "ORDERHEADER", "DESTCOUNTRYCODE"),
                       Text(27, "Destination hub", "ORDERHEADER", "DESTHUB"),
                       Text(28, "Destination contact", "ORDERHEADER", "DESTCONTACT"),
                       Text(29, "Destination telephone", "ORDERHEADER", "DESTTELEPHONE"),
                       Text(30, "Destination reference", "ORDERHEADER", "DESTREF"),
                       Text(31, "Note", "ORDERHEADER", "NOTE1"),
                       Text(32, "Sales organisation", "ORDERHEADER", "SALESORG"),
                       Text(33, "Export trigger", "ORDERHEADER", "EXPORTTRIGGER"),
                       Text(38, "Source", "ORDERHEADER", "ORDERSOURCE")},
                      "ORDER", 4};
            // No key is given, so a refusal names the record type instead: a quantity above the
            // column's range ends in "|TYPE=D QTY=" and the value.
            TLayout d{QStringLiteral("D"), 3,
                      {Quantity(3, "Ordered quantity", "ORDERLINE", "QTYORDERED"),
                       Input("ORDERLINE", "INPUTLINE")}};
            // The type stands in field 1. A record that is neither H nor D matches no layout and
            // passes once it is known to hold no carriage return.
            add("ProcessFileSTD_Order", Csv({h, d}, 1));
        }
        // With no layout at all, a carriage return is the only thing refused; fields are neither
        // counted nor measured.
        add("ProcessFileSTD_PO", Csv({}));

        // --- KT ---
        add("ProcessLineKTIntake_LDL", Csv({{QString(), 5,
                                             {Text(1, "Order key", "INTAKELINE", "INPUTLINE"),
                                              Text(2, "Claim key", "ITEMS", "ITEMATT1"),
                                              Text(4, "Part number", "PRODUCTMASTER", "STYLENO"),
                                              Quantity(5, "Quantity", "INTAKELINE", "ORDEREDQTY")},
                                             "ORDERKEY", 1}}));
        // The claim key is measured against ORDERLINE here, but against ITEMS in the entry above:
        // the column has to be the one the method's value ends up in, as widths may differ between
        // tables.
        add("ProcessFileKTOrder_REQ", Csv({{QString(), 3,
                                            {Text(1, "Claim key", "ORDERLINE", "ITEMATT1"),
                                             Text(2, "Part number", "PRODUCTMASTER", "STYLENO"),
                                             Quantity(3, "Quantity", "ORDERLINE", "QTYORDERED"),
                                             Input("ORDERLINE", "INPUTLINE")},
                                            "CLAIMKEY", 1}}));
        // Fields 4 and 5 count towards the limit of seven but carry no check of their own.
        add("ProcessFileKT_SHIP", Csv({{QString(), 7,
                                        {Text(1, "Claim key", "ORDERLINE", "ITEMATT1"),
                                         Text(2, "Part number", "PRODUCTMASTER", "STYLENO"),
                                         Quantity(3, "Quantity", "INTAKELINE", "ORDEREDQTY"),
                                         Text(6, "Receiver", "ORDERHEADER", "DESTNAME1"),
                                         Text(7, "Address", "ORDERHEADER", "DESTADDRESS1"),
                                         Input("ORDERLINE", "INPUTLINE")},
                                        "CLAIMKEY", 1}}));

        // --- ZOV ---
        add("ProcessLineZOVBaseData", Csv({{QString(), 9, ProductKeys(3, 4, 5), "SKU", 1}}));
        // The key need not be a checked field: a supplier code that is too long is reported under
        // the supplier's name from field 1.
        add("ProcessLineZOVSuppliers", Csv({{QString(), 3,
                                             {Text(2, "Supplier code", "LOCATIONS", "LOCATIONNO")},
                                             "SUPPLIERNAME", 1}}));
        // The numbers match those zov::PurchaseOrderLine reads. Supplier (3), delivery date (7)
        // and SKU (8) are missing because that function looks them up or parses them instead of
        // storing them as they stand.
        add("ProcessFileZOVPO", Csv({{QString(), 9,
                                      {Text(1, "PO number", "POHEADER", "PONO"),
                                       Text(2, "PO description", "POHEADER", "PODESC"),
                                       Text(4, "Reference 1", "POHEADER", "REF1"),
                                       Text(6, "Reference 2", "POHEADER", "REF2"),
                                       Quantity(9, "Ordered quantity", "INTAKELINE", "ORDEREDQTY"),
                                       Input("INTAKELINE", "INPUTLINE")},
                                      "PONO", 1}}));

        // --- WUL ---
        add("ProcessFileWUL_BOM", Delimited(u',', {{QString(), 11,
                                                    {Quantity(10, "Quantity", "PRODUCTBOMS", "UNITQTY")},
                                                    "PARENTSTYLE", 2}}));

        // --- stock lines ---
        add("ProcessLineHUCreate", Delimited(u',', {{QString(), 6,
                                                     {Text(2, "HU number", "HUHEADER", "HUNO"),
                                                      Quantity(4, "Quantity", "HUCOUNT", "QTY")},
                                                     "BIN", 1}}));
        // The key name shows up only in width and range refusals: a quantity of 99999999999 for
        // bin B1, beyond an integer column's range, gives "|BINNO=B1 QTY=99999999999". A line of
        // six fields gives just "|FIELDS=6", as the count refusal names the record type and there
        // is none here.
        add("ProcessLineSOH", Delimited(u',', {{QString(), 5,
                                                {Text(3, "HU number", "HUHEADER", "HUNO"),
                                                 Quantity(5, "Quantity", "HUCOUNT", "QTY")},
                                                "BINNO", 2}}));
        // Field 2 does double duty: it is measured against the width of HUHEADER.HUNO and also
        // named as the key in refusals.
        add("ProcessLineSOHDruvo", Delimited(u',', {{QString(), 6,
                                                     {Text(2, "Bin number", "HUHEADER", "HUNO"),
                                                      Text(4, "Attribute 1", "ITEMS", "ITEMATT1"),
                                                      Quantity(6, "Quantity", "HUCOUNT", "QTY")},
                                                     "BINNO", 2}}));

        // --- Druvo ---
        add("ProcessLineDruvoBaseData", Csv({{QString(), 18, {}, "STYLENO", 1}}));
        // The key is the checked field itself, so the refusal shows the overlong number in full.
        add("ProcessLineDruvoCustomers", Csv({{QString(), 11,
                                               {Text(1, "Customer number", "LOCATIONS", "LOCATIONNO")},
                                               "CUSTOMERNO", 1}}));
        {
            // The limit is 30 although the highest field checked is 24: it follows the last field
            // read, not the last one checked.
            TLayout h{QStringLiteral("H"), 30,
                      {Text(6, "Order number", "ORDERHEADER", "ORDERNO"),
                       Text(11, "Destination reference", "ORDERHEADER", "DESTREF"),
                       Text(12, "Destination number", "ORDERHEADER", "DESTNO"),
                       Text(15, "Destination name", "ORDERHEADER", "DESTNAME1"),
                       Text(22, "Note", "ORDERHEADER", "NOTE1"),
                       Text(24, "VAS text", "ORDERHEADER", "VASTEXT")},
                      "ORDER", 6};
            // As with the standard order lines, there is no key, so refusals name type D.
            TLayout d{QStringLiteral("D"), 12,
                      {Quantity(8, "Quantity", "ORDERLINE", "QTYORDERED"), Input("ORDERLINE", "INPUTLINE")}};
            add("ProcessFileDruvoPick", Csv({h, d}, 1));
        }
        // Their records carry more fields than these methods read: not counted.
        add("ProcessFileDruvoPOShipment",
            Csv({{QStringLiteral("H"), 0,
                  {Text(2, "Shipment number (ref1)", "POHEADER", "REF1"),
                   Text(3, "Supplier number", "LOCATIONS", "LOCATIONNO")},
                  "SHIPMENT", 2},
                 {QStringLiteral("D"), 0,
                  {Text(2, "Line number", "INTAKELINE", "INTAKELINENO"),
                   Quantity(12, "Quantity", "INTAKELINE", "ORDEREDQTY"), Input("INTAKELINE", "INPUTLINE")}},
                 {QStringLiteral("BO"), 0,
                  {Text(2, "Line number", "INTAKELINE", "INTAKELINENO"),
                   Quantity(17, "Quantity", "INTAKELINE", "ORDEREDQTY"), Input("INTAKELINE", "INPUTLINE")}}},
                1));
        // A field limit of 0 turns off only the count. A header of 40 fields passes, yet its
        // document number in field 6 is still measured against POHEADER.REF1.
        add("ProcessFileDruvoPOCollectionNote",
            Csv({{QStringLiteral("H"), 0,
                  {Text(6, "Document number (ref1)", "POHEADER", "REF1"),
                   Text(16, "Supplier number", "LOCATIONS", "LOCATIONNO"),
                   Text(28, "Reference", "POHEADER", "REF2")},
                  "DOCUMENT", 6},
                 {QStringLiteral("D"), 0,
                  {Text(2, "Line number", "INTAKELINE", "INTAKELINENO"),
                   Quantity(6, "Quantity", "INTAKELINE", "ORDEREDQTY"), Text(11, "Invoice number", "POHEADER", "INVOICENO"),
                   Input("INTAKELINE", "INPUTLINE")}}},
                1));
        // Close to the collection note but not the same: in the header the ref1 and supplier
        // fields stand one place further on, at 7 and 17, and the reference is field 31 instead of
        // 28. The detail record has no invoice number to check.
        add("ProcessFileDruvoPOStockTransfer",
            Csv({{QStringLiteral("H"), 0,
                  {Text(7, "Delivery number (ref1)", "POHEADER", "REF1"),
                   Text(17, "Supplier number", "LOCATIONS", "LOCATIONNO"),
                   Text(31, "Reference", "POHEADER", "REF2")},
                  "DELIVERY", 7},
                 {QStringLiteral("D"), 0,
                  {Text(2, "Line number", "INTAKELINE", "INTAKELINENO"),
                   Quantity(6, "Quantity", "INTAKELINE", "ORDEREDQTY"), Input("INTAKELINE", "INPUTLINE")}}},
                1));

        // --- HLVD ---
        add("ProcessLineHLVDBaseData", Delimited(u'\t', {{QString(), 17, ProductKeys(3, 0, 4), "SKU", 8}}));
        add("ProcessLineHLVD_PO", Csv({{QString(), 9,
                                        {Text(8, "PO number", "POHEADER", "PONO"),
                                         Quantity(9, "Quantity", "INTAKELINE", "ORDEREDQTY"),
                                         Input("INTAKELINE", "INPUTLINE")},
                                        "PONO", 8}}));
        // The quantity is the only value checked, and a refusal names the case from field 3. The
        // limit of 13 is counted on the bar character, so commas inside a field do not matter.
        add("ProcessFileHLVD_ASN", Delimited(u'|', {{QString(), 13,
                                                     {Quantity(8, "Quantity", "INTAKELINE", "ORDEREDQTY")},
                                                     "CASE", 3}}));

        // --- Olvana ---
        add("ProcessLineOlvanaEAN", Fixed());
        add("ProcessLineOlvanaMAT", Fixed());
        add("ProcessLineOlvanaCUST", Fixed());
        add("ProcessFileOlvanaPO", Fixed());
        add("ProcessFileOlvanaZRQT", Fixed());
        add("ProcessFileOlvanaPickNote", Fixed());
        // Each type has its own limit: a DTL record of ten fields passes, while a CTN record of
        // ten is refused with "|TYPE=CTN FIELDS=10". Only DTL has a value to check, and for want
        // of a key its refusal names the type.
        add("ProcessFileOlvanaASN", Delimited(u'^',
                                              {{QStringLiteral("HDR"), 3, {}},
                                               {QStringLiteral("PPL"), 5, {}},
                                               {QStringLiteral("ITM"), 9, {}},
                                               {QStringLiteral("CON"), 2, {}},
                                               {QStringLiteral("CTN"), 9, {}},
                                               {QStringLiteral("DTL"), 10,
                                                {Quantity(4, "Quantity", "INTAKELINE", "ORDEREDQTY")}}},
                                              1));
        // The quantity is also the last field allowed, so one stray comma after it makes ten
        // fields and refuses the line.
        add("ProcessFileOlvanaXFER", Delimited(u',', {{QString(), 9,
                                                       {Quantity(9, "Quantity", "INTAKELINE", "ORDEREDQTY")},
                                                       "HU", 3}}));
        // Nothing is measured here; beyond the carriage return only the count can refuse. Eleven
        // fields give "|FIELDS=11".
        add("ProcessFileOlvanaSubPack", Delimited(u',', {{QString(), 10,
                                                          {},
                                                          "ORDER", 1}}));

        // --- Vorla, Pelliborn: fixed columns ---
        add("ProcessLineVorlaBaseData", Fixed());
        add("ProcessLineVorlaInvoice", Fixed());
        add("ProcessFileVorlaPO", Fixed());
        add("ProcessFileVorlaOrder", Fixed());
        add("ProcessLinePellibornBaseData", Fixed());
        add("ProcessLinePellibornCustomers", Fixed());
        add("ProcessFilePellibornOrder", Fixed());

        // --- data capture: tagged records ---
        add("ProcessFileDataCapturePO", Fixed());
        // Entered as fixed although the records are tagged, which keeps their fields from being
        // counted or cut by a delimiter.
        add("ProcessFileDataCaptureSO", Fixed());
        return m;
    }();
    return formats;
}

} // namespace

TFormat LayoutOfMethod(const QString &methodName)
{
    // An unknown name gives a default TFormat. It has no layouts, so Check still refuses a
    // carriage return but lets any other record through to its method.
    return Formats().value(methodName.toUpper());
}

} // namespace records
