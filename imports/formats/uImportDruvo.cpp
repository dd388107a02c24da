/*
 * Turns CSV records into products, customer locations, sales orders and purchase orders. Product
 * and customer records stand alone and are handled line by line. Pick and purchase-order files are
 * handled as a whole, because a detail belongs to the header read before it, so line order
 * matters. The three purchase-order files share one class, driven by a table of field positions.
 * Bad input leaves as an EImportError whose text ends in "|KEY=value" data for the log. Products,
 * pick details and purchase-order details drop the dots from a SKU in the same way, which is what
 * lets the later look-ups find the product.
 */
#include "imports/formats/uImportDruvo.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/util/uStrings.h"
#include "imports/engine/uImport.h"
#include "imports/engine/uImportError.h"
#include "imports/formats/uFormatValues.h"
#include "imports/processors/uIP_Location.h"
#include "imports/processors/uIP_Order.h"
#include "imports/processors/uIP_ProductMaster.h"
#include "imports/uIP_PO.h"
#include "platform/db/pgquery.h"

#include <QDateTime>

using formatvalues::ReadInt;
using formatvalues::RequireText;

// Helpers under a name of their own: the library compiles its sources in batches.
namespace druvo {

// Field numbers depend on the record type: in a pick file field 3 is the priority of a header but
// the SKU of a detail. Trimming here makes a field of blanks count as empty in the isEmpty tests
// below.
QString Field(const QString &line, int n)
{
    return GetCsvField(line, n).trimmed();
}

// Takes its argument by value, so the caller's text keeps its dots: "12.345.6" gives "123456".
QString WithoutDots(QString text)
{
    return text.remove(u'.');
}

// dd/mm/yy and hh:nn as a date and time in this century; false when they are none.
bool DueDate(const QString &date, const QString &time, QDateTime &value)
{
    // The length test guarantees the two year digits that mid(6, 2) takes. A blank time is refused
    // as well, so a caller without a time has to pass one, as the pick details do with "00:00".
    if (date.size() < 8 || time.trimmed().isEmpty())
        return false;
    // "05/03/24" and "14:30" become "05/03/2024 14:30:00". Seconds in the input are cut off by
    // left(5) and replaced by zero.
    const QString text = date.left(6) + QStringLiteral("20") + date.mid(6, 2) + u' ' + time.left(5) + QStringLiteral(":00");
    return TryParseDMYDateTime(text, value);
}

} // namespace druvo

// Splits at the first dash only: "ABC-Next-day" gives code "ABC" and description "Next-day".
// Without a dash the first ten characters are the code and the whole field the description. An
// empty field gives an empty code, which the pick import takes as no courier named.
void DruvoCourier(const QString &field, QString &code, QString &description)
{
    const int dash = field.indexOf(u'-');
    if (dash < 0) {
        code = field.left(10);
        description = field;
        return;
    }
    code = field.left(dash).trimmed();
    description = field.mid(dash + 1).trimmed();
}

// The field checks come before the processor is built, so they run ahead of the first write. The
// department and the product type are ensured before the product that refers to them.
bool ProcessLineDruvoBaseData(TImport &import, int, const QString &inputLine)
{
    using namespace druvo;
    return import.RunLineMethod([&] {
        const auto F = [&](int n) { return Field(inputLine, n); };
        const QString style = F(1), sku = F(2), desc = F(3), size = F(7), category = F(17);
        RequireText(style, QStringLiteral("Style number (product key)"));
        RequireText(sku, QStringLiteral("SKU (product)"), QStringLiteral("|STYLENO=") + style);
        RequireText(desc, QStringLiteral("Style description (description)"), QStringLiteral("|STYLENO=") + style);
        RequireText(size, QStringLiteral("Size code (sales uom)"), QStringLiteral("|STYLENO=") + style);
        RequireText(category, QStringLiteral("Category"), QStringLiteral("|STYLENO=") + style);
        TIP_ProductMaster processor(import.Core(), import.WriteQuery());
        // The cut to 15 characters must match the one for DepartmentNo below, or the product would
        // name another department than the one ensured here. The same holds for the product type
        // and TypeNo.
        processor.EnsureDepartment(category.left(15), F(18).left(30));
        if (!F(11).isEmpty())
            processor.EnsureProductType(F(11).left(15), F(12).left(30));
        TCProductMaster &p = processor.Product();
        p = {};
        p.StyleNo = StripLeadingZeros(style);
        // The dotless form is the one the pick and purchase-order details look up; the SKU as sent
        // is kept in SupplierName.
        p.SKUNo = WithoutDots(sku);
        p.SupplierName = sku;
        p.StyleDesc = desc;
        p.ColourDesc = QString(F(4)).replace(u'|', u'"');
        p.SizeCode = size;
        p.SizeDesc = size;
        // Stays empty when field 11 is empty, the same case in which no product type was ensured
        // above.
        p.TypeNo = F(11).left(15);
        p.ControllerCode = F(15);
        p.ControllerName = F(15);
        p.ColourCode = F(16);
        p.DepartmentNo = category.left(15);
        p.CreateUID = 0;
        processor.WriteProduct(true);
    });
}

// A customer can carry two addresses, one from field 3 and one from field 7, and needs at least
// one of them. The location record is not cleared after SetDefaults, so a default set there for a
// field not assigned here reaches WriteLocation.
bool ProcessLineDruvoCustomers(TImport &import, int, const QString &inputLine)
{
    using namespace druvo;
    return import.RunLineMethod([&] {
        const auto F = [&](int n) { return Field(inputLine, n); };
        const QString number = F(1), name = F(2);
        RequireText(number, QStringLiteral("Customer number"));
        RequireText(name, QStringLiteral("Customer name"), QStringLiteral("|CUSTOMERNO=") + number);
        if (F(3).isEmpty() && F(7).isEmpty())
            throw EImportError(QStringLiteral("At least one address must be supplied|CUSTOMERNO=") + number);
        TIP_Location processor(import.Core(), import.WriteQuery());
        processor.SetDefaults();
        TCLocation &l = processor.Location();
        const int first = F(7).isEmpty() ? 3 : 7;
        l.LocationNo = number;
        l.LocationName1 = name;
        l.Address1 = F(first);
        l.Address2 = F(first + 1);
        l.Address3 = F(first + 2);
        l.PostalCode = F(6);
        l.Telephone = F(10);
        l.Fax = F(11);
        processor.WriteLocation(false);
    });
}

// Reads the file once, keeping the current order in the processor's record. An "H" record replaces
// that order and writes it; any other record is taken as a detail of it. An exception leaves the
// loop at once, so no later line is read. The caller's last argument is not touched.
bool ProcessFileDruvoPick(TImport &import, int logFileID, bool &)
{
    using namespace druvo;
    // Pick files mark no line and book no failure on a line: the file carries the outcome.
    return import.RunFileMethod(logFileID, [&](TImportFileRun &run) {
        TCore &core = import.Core();
        TPgQuery &q = import.WriteQuery();
        TIP_Order order(core, q);
        order.SetDefaults();
        // Read out now because the order record is cleared for each header; the value is put back
        // after the clearing. The client and customer are likewise looked up once for the whole
        // file.
        const int checkMethod = order.Order().CheckMethodID;
        const int clientID = order.GetDefaultClientID();
        const int customerID = order.GetDefaultCustomerID();
        // Without a bin DES001 a new courier has no bin (not a key that names none).
        const int desBin = qMax(0, core.GetBinIDByText(QStringLiteral("DES001")));
        QString orderNo;
        // firstDetail counts over the whole file and is not set again by a later header.
        bool haveOrder = false, firstDetail = true;
        for (const TLogLine &l : run.Lines()) {
            const QString &line = l.InputLine;
            const auto F = [&](int n) { return Field(line, n); };
            if (F(1) == QLatin1String("H")) {
                const QString no = F(6), priorityText = F(3);
                const QString keys = QStringLiteral("|ORDER=") + no;
                int priority = 0, subPackVersion = 0;
                RequireText(no, QStringLiteral("Order (document) number"), QStringLiteral("."));
                RequireText(priorityText, QStringLiteral("Priority"), keys);
                if (!ReadInt(priorityText, priority))
                    throw EImportError(QStringLiteral("Priority is not a valid integer") + keys);
                if (F(7).isEmpty())
                    throw EImportError(QStringLiteral("Order type be blank") + keys);
                if (F(12).isEmpty())
                    throw EImportError(QStringLiteral("Customer number cannot be empty") + keys);
                if (F(15).isEmpty())
                    throw EImportError(QStringLiteral("Customer (invoice) name cannot be empty") + keys);
                if (F(16).isEmpty() && F(19).isEmpty())
                    throw EImportError(QStringLiteral("At least one address must be supplied") + keys);
                // A blank sub-pack version is allowed and stays 0; only text that is no integer
                // stops the file.
                if (!F(30).isEmpty() && !ReadInt(F(30), subPackVersion))
                    throw EImportError(QStringLiteral("Sub-pack version (BO policy) is not a valid integer") + keys);
                RequireText(F(9), QStringLiteral("Due (print) date"), keys);
                QDateTime due;
                // The time in field 10 is needed too: when it is blank DueDate returns false and
                // the file fails with this message.
                if (!DueDate(F(9), F(10), due))
                    throw EImportError(QStringLiteral("Due (print) is not a valid date") + keys);
                QString code, description;
                DruvoCourier(F(23), code, description);
                // The courier the look-up found or made, whatever the letter case of its name.
                const int courierID = code.isEmpty() ? order.GetCourierID(QString())
                                                     : order.FindOrCreateCourier(code, description, desBin);
                TCOrder &o = order.Order();
                // Clearing keeps values of the previous order out of this one, so whatever must
                // survive from the defaults has to be assigned again below.
                o = {};
                o.CheckMethodID = checkMethod;
                o.ServiceLevelID = order.GetServiceLevelID(F(4));
                o.OrderTypeID = order.GetOrderTypeID(F(7));
                // The ID is drawn before the header is written, because the location templates and
                // every detail that follows refer to it.
                o.OrderID = GetNextSequenceValue(q, QStringLiteral("GEN_ORDERID"));
                o.ClientID = clientID;
                o.CustomerID = customerID;
                o.OrderNo = no;
                o.Priority = priority;
                o.DueDate = due;
                o.OrderSource = QStringLiteral("TOLVEN");
                o.DestNo = F(12);
                o.DestName1 = F(15);
                // The address at field 19 wins over the one at 16: if 19 is filled, street, second
                // line and city come from 19, 20 and 21, otherwise from 16, 17 and 18. The check
                // above made sure that one of the two is there.
                const int address = F(19).isEmpty() ? 16 : 19;
                o.DestAddress1 = F(address);
                o.DestAddress2 = F(address + 1);
                o.DestCity = F(address + 2);
                o.DestRef = F(11);
                o.Note1 = F(22);
                o.VASText = F(24);
                o.CourierID = courierID;
                o.InputLine = line;
                o.ExportTrigger = QStringLiteral("DESPATCH");
                o.SubPackVersion = subPackVersion;
                o.CreateUID = 0;
                order.WriteOrderHeader(0);
                // Stands after the header write so that the order exists when its templates are
                // added.
                core.AddLocationTemplatesToOrder(import.ThirdQuery(), F(12), o.OrderID);
                orderNo = no;
                haveOrder = true;
                continue;
            }
            const QString lineText = F(2), sku = WithoutDots(F(3)), unit = F(7), qtyText = F(8), dueText = F(12);
            const QString keys = QStringLiteral("|ORDER=") + orderNo;
            int lineNo = 0, qty = 0;
            // Without a header there is no order ID to attach the line to, and orderNo is still
            // empty, so the message has no number to show.
            if (!haveOrder)
                throw EImportError(QStringLiteral("Detail record before header|ORDER="));
            RequireText(lineText, QStringLiteral("Line number"), keys);
            RequireText(sku, QStringLiteral("SKU"), keys);
            const QString skuKeys = keys + QStringLiteral(" SKU=") + sku;
            RequireText(unit, QStringLiteral("Order unit"), skuKeys);
            RequireText(qtyText, QStringLiteral("Order quantity"), skuKeys);
            // "12abc" is no quantity, not twelve.
            if (!ReadInt(qtyText, qty))
                throw EImportError(QStringLiteral("Invalid quantity") + skuKeys + QStringLiteral(" QTY=") + qtyText);
            // "0" and "-5" are valid integers and pass ReadInt, so they are stopped here.
            if (qty < 1)
                throw EImportError(QStringLiteral("Ordered quantity cannot be zero (or less)") + keys + QStringLiteral(" QTY=")
                                   + qtyText);
            RequireText(dueText, QStringLiteral("Due date"), keys);
            QDateTime lineDue;
            // Details carry no time, so midnight is passed to satisfy DueDate. The parsed value
            // serves this check only; the order keeps the due date of its header.
            if (firstDetail && !DueDate(dueText, QStringLiteral("00:00"), lineDue))
                throw EImportError(QStringLiteral("Due date is not a valid date") + keys);
            firstDetail = false;
            if (!ReadInt(lineText, lineNo))
                throw EImportError(QStringLiteral("Invalid line number") + keys + QStringLiteral(" LINENO=") + lineText);
            QString sizeCode;
            const int productID = core.GetProductIDAndSize(sku, sizeCode);
            if (productID <= 0)
                throw EImportError(QStringLiteral("SKU does not exist|SKU=") + sku);
            // The comparison is exact, including letter case: a product with size "EA" refuses a
            // line ordered in "ea". The product import stores its size code unchanged, so the two
            // files must spell it alike.
            if (unit != sizeCode)
                throw EImportError(QStringLiteral("Order unit does not match product SUOM") + keys
                                   + QStringLiteral(" ORDERUNIT=") + unit + QStringLiteral(" SUOM=") + sizeCode);
            TCOrderLine &ol = order.OrderLine();
            ol = {};
            // The order record still holds the last header written, which ties the line to its
            // order.
            ol.OrderID = order.Order().OrderID;
            ol.LineNo = lineNo;
            ol.ProductID = productID;
            ol.CustomerID = customerID;
            ol.Quantity = qty;
            ol.InputLine = line;
            ol.CreateUID = 0;
            order.WriteOrderLine(3);
            // Progress() can be null, so it is tested before each step.
            if (import.Progress())
                import.Progress()->Step();
        }
    });
}

namespace druvo {

// Where the fields of one of the three purchase-order files stand.
struct TPOFormat
{
    QString Type;       // PODESC: "45", "35" or "30"
    QString Key;        // the data key of the document: SHIPMENT, DOCUMENT or DELIVERY
    QString NumberText; // "Shipment number (ref1)" and the like
    // Positions in the header record. Reference stays 0 for shipments, which build their second
    // reference from fields 16 and 17 instead.
    int Number = 0, Date = 0, Supplier = 0, SupplierName = 0, Reference = 0;
    QList<int> Address;
    // Positions in the detail record, so they may repeat a header position. Back-order lines share
    // Unit but take their quantity from field 17.
    int Unit = 0, Qty = 0;
    // Shipment turns on the check for shipped lines and the "BO" records, Invoice collects one
    // invoice number from the details, and Transfer fills the third reference.
    bool Shipment = false, Invoice = false, Transfer = false;
};

// Holds the state of one file: Header stores the document's references, date and supplier, and
// Detail uses them for its lines and for a back-order purchase order. An object is meant for a
// single Run, as the state is not reset at its start.
class TDruvoPOFile
{
public:
    TDruvoPOFile(TImport &import, const TPOFormat &format)
        : FImport(import), FQuery(import.WriteQuery()), FFormat(format), FPO(import.Core(), import.WriteQuery()),
          FLocation(import.Core(), import.WriteQuery())
    {
    }

    // Goes through the lines twice. The first pass finds out whether a shipment file ships
    // anything, which Header must know before it reads the details; the second does the writing.
    // Records of other types are passed over.
    void Run(const QList<TLogLine> &lines)
    {
        FLocation.SetDefaults();
        FClientID = FPO.GetDefaultClientID();
        FCustomerID = FPO.GetDefaultCustomerID();
        FBlanket = FPO.GetAllowAdditionalItems();
        // True from the start for the other two files. For a shipment one "D" line with a quantity
        // other than blank or "0" is enough; with none, no main purchase order is made and the "D"
        // lines are skipped, while "BO" lines are still handled.
        bool shipped = !FFormat.Shipment;
        for (const TLogLine &l : lines)
            if (FFormat.Shipment && Field(l.InputLine, 1) == QLatin1String("D")) {
                const QString q = Field(l.InputLine, 12);
                if (!q.isEmpty() && q != QLatin1String("0"))
                    shipped = true;
            }
        for (const TLogLine &l : lines) {
            const QString type = Field(l.InputLine, 1);
            if (type == QLatin1String("H"))
                Header(l.InputLine, shipped);
            else if (type == QLatin1String("D") && shipped)
                Detail(l.InputLine, false);
            else if (type == QLatin1String("BO") && FFormat.Shipment)
                Detail(l.InputLine, true);
        }
        // The invoice number stands on the details, after the purchase order has been inserted, so
        // it is added at the end. A file without details leaves FInvoice null and updates nothing.
        if (FFormat.Invoice && !FInvoice.isNull() && FPOID != 0)
            RunSQL(FQuery, QStringLiteral("update POHEADER set INVOICENO = :NO where POID = :ID"),
                   {{QStringLiteral("NO"), FInvoice}, {QStringLiteral("ID"), FPOID}});
    }

private:
    QString Keys() const { return QStringLiteral("|") + FFormat.Key + u'=' + FRef1; }

    // Writes the supplier, keeps the header's values and opens the main purchase order. With
    // nothing shipped it stops before that last step, but the values kept are still needed by
    // InsertPO for back orders.
    void Header(const QString &line, bool shipped)
    {
        const auto F = [&](int n) { return Field(line, n); };
        const QString number = F(FFormat.Number), supplier = F(FFormat.Supplier), dateText = F(FFormat.Date);
        RequireText(number, FFormat.NumberText, QStringLiteral("."));
        // Set before the next check, because Keys() builds the message data from it, as in
        // "|SHIPMENT=4711".
        FRef1 = number;
        if (FFormat.Shipment)
            RequireText(supplier, QStringLiteral("Supplier number"), Keys());
        QDateTime date;
        if (dateText.size() < 8
            || !TryParseDMYDateTime(dateText.left(6) + QStringLiteral("20") + dateText.mid(6, 2), date))
            throw EImportError(QStringLiteral("Delivery date is not a valid date|DATE=") + dateText + u' ' + FFormat.Key
                               + u'=' + number);
        // A header without supplier has none, not the one of the header before it.
        FSupplierID = 0;
        if (!supplier.isEmpty()) {
            TCLocation &l = FLocation.Location();
            const int type = 1;
            // Clearing matters for the address too: a format may fill fewer than four lines, and
            // the rest must not keep the previous supplier's text.
            l = {};
            l.LocationTypeID = type;
            l.LocationNo = supplier;
            l.LocationName1 = F(FFormat.SupplierName);
            QString *address[] = {&l.Address1, &l.Address2, &l.Address3, &l.Address4};
            for (int i = 0; i < FFormat.Address.size(); ++i)
                *address[i] = F(FFormat.Address[i]);
            FLocation.WriteLocation(false);
            // The record was cleared above and no ID assigned, so the ID read here is the one
            // WriteLocation left in it.
            FSupplierID = l.LocationID;
        }
        FDelivery = date;
        // Fields "A1" and "B2" of a shipment give "A1-B2", cut to 50 characters. The other files
        // take the reference from a single field.
        FRef2 = FFormat.Shipment ? (F(16) + u'-' + F(17)).left(50) : F(FFormat.Reference);
        // Supplier "1001" and field 18 "North" give "1001 North"; trimming removes the joining
        // space when either is missing.
        FRef3 = FFormat.Transfer ? (supplier + u' ' + F(18)).trimmed() : QString();
        // Makes the first back-order line under this header open a new purchase order instead of
        // joining the one of the header before.
        FBackOrderID = 0;
        if (!shipped)
            return;
        // One document is imported once: by its number, type and client.
        RunSQL(FQuery,
               QStringLiteral("select PONO from POHEADER where REF1 = :REF1 and PODESC = :TYPE and CLIENTID = :CLIENTID order "
                              "by POID limit 1"),
               {{QStringLiteral("REF1"), number}, {QStringLiteral("TYPE"), FFormat.Type}, {QStringLiteral("CLIENTID"), FClientID}});
        if (!FQuery.Eof()) {
            // The number is copied out before the query is closed, as the message needs it
            // afterwards.
            const QString existing = FQuery.Fields(0).AsString();
            FQuery.Close();
            throw EImportError(QStringLiteral("PO already exists|PO=") + existing);
        }
        // The same write query serves the inserts that follow, so the look-up is closed first.
        FQuery.Close();
        FPOID = InsertPO(FRef3, 1);
    }

    // Serves both the main and the back-order purchase order; they differ only in the third
    // reference and the blind-receive flag. Everything else comes from the last header, and the
    // new ID is returned because the shared record is overwritten by the next call.
    int InsertPO(const QString &ref3, int blindReceive)
    {
        TCPOHeader &h = FPO.POHeader();
        h = {};
        h.POID = GetNextSequenceValue(FQuery, QStringLiteral("GEN_POID"));
        // ID 42 gives "GEN000042". The padding never shortens, so 1234567 gives "GEN1234567".
        h.PONo = QStringLiteral("GEN") + QString::number(h.POID).rightJustified(6, u'0');
        h.ClientID = FClientID;
        h.POSource = QStringLiteral("TOLVEN");
        h.PODesc = FFormat.Type;
        h.Ref1 = FRef1;
        h.Ref2 = FRef2;
        h.Ref3 = ref3;
        h.AllowPOUpdate = 1;
        h.AllowASNUpdate = 1;
        h.AllowManUpdate = 1;
        h.BlanketPO = FBlanket;
        h.CreateDate = QDateTime::currentDateTime();
        h.DeliveryDate = FDelivery;
        h.LocationID = FSupplierID;
        h.BlindReceive = blindReceive;
        h.StatusID = 1020;
        FPO.InsertPOHeader();
        return h.POID;
    }

    // Handles shipped lines and back-order lines alike up to the choice of purchase order. Checks
    // come before the item look-up, which may create an item.
    void Detail(const QString &line, bool backOrder)
    {
        const auto F = [&](int n) { return Field(line, n); };
        // FRef1 is null only until the first header has been read.
        if (FRef1.isNull())
            throw EImportError(QStringLiteral("Detail record before header|") + FFormat.Key + u'=');
        const QString sku = WithoutDots(F(3)), unit = F(FFormat.Unit);
        const QString qtyText = F(backOrder ? 17 : FFormat.Qty);
        if (FFormat.Invoice) {
            // All details of the file must agree: after "INV1" a line with "INV2" stops the
            // import.
            if (!FInvoice.isNull() && F(11) != FInvoice)
                throw EImportError(QStringLiteral("Multiple Invoice Numbers found for PO") + Keys());
            FInvoice = F(11);
        }
        RequireText(sku, QStringLiteral("SKU"), Keys());
        RequireText(unit, FFormat.Shipment ? QStringLiteral("Ship unit") : QStringLiteral("Unit"), Keys());
        const QString skuKeys = Keys() + QStringLiteral(" SKU=") + sku;
        // A blank quantity leaves this at 0. That fails for a back order at once, skips a shipment
        // line below, and fails the "less than one" check in the other two files.
        int qty = 0;
        if (backOrder)
            RequireText(qtyText, QStringLiteral("Order quantity"), skuKeys);
        // Quantities are whole numbers: "12abc" is none.
        if (!qtyText.isEmpty() && !ReadInt(qtyText, qty))
            throw EImportError(QStringLiteral("Invalid quantity") + skuKeys + QStringLiteral(" QTY=") + qtyText);
        // Nothing was shipped on this line, so it is dropped before the product look-up; an
        // unknown SKU on such a line does not stop the file.
        if (FFormat.Shipment && !backOrder && qty == 0)
            return;
        if (qty < 1)
            throw EImportError(QStringLiteral("Ordered quantity cannot be zero (or less)") + skuKeys + QStringLiteral(" QTY=")
                               + qtyText);
        // Only the presence of fields 18 and 19 is checked; their text is kept with the whole line
        // in InputLine.
        if (backOrder && (F(18).isEmpty() || F(19).isEmpty()))
            throw EImportError(QStringLiteral("Backorder quantity specified but no details") + skuKeys
                               + QStringLiteral(" QTY=") + qtyText);
        QString size;
        const int productID = FImport.Core().GetProductIDAndSize(sku, size);
        if (productID <= 0)
            throw EImportError(QStringLiteral("Product does not exist|SKU=") + sku);
        const int itemID = FImport.Core().FindOrCreateItem(FQuery, productID, FCustomerID, QString(), QString(),
                                                           backOrder ? QStringLiteral("BO") : QString(), QString(), QString(),
                                                           QString(), QString(), QString());
        int poID = FPOID;
        // The back-order purchase order is made when the first valid back-order line needs it, so
        // a shipment without such lines gets none. FPOID keeps the main one, and shipped lines
        // that follow still go there.
        if (backOrder) {
            // Each shipment header has its own back-order purchase order.
            if (FBackOrderID == 0)
                FBackOrderID = InsertPO(QStringLiteral("BO"), 0);
            poID = FBackOrderID;
        }
        TCIntakeLine &l = FPO.IntakeLine();
        l = {};
        l.POID = poID;
        l.ItemID = itemID;
        l.Quantity = qty;
        l.InputLine = line;
        l.IntakeLineNo = F(2);
        FPO.WriteIntakeLine(3, true, true);
    }

    TImport &FImport;
    // The same write query is handed to both processors, so a result left open here would be in
    // their way.
    TPgQuery &FQuery;
    TPOFormat FFormat;
    TIP_PO FPO;
    TIP_Location FLocation;
    int FClientID = 0, FCustomerID = 0, FBlanket = 0;
    // Zero means none yet, or for FSupplierID a header without supplier.
    int FPOID = 0, FBackOrderID = 0, FSupplierID = 0;
    // Null and empty differ here: a null FRef1 means no header read, a null FInvoice no invoice
    // number taken.
    QString FRef1, FRef2, FRef3, FInvoice;
    QDateTime FDelivery;
};

// The object is built inside the call, so each file starts with fresh state.
bool RunPOFile(TImport &import, int logFileID, const TPOFormat &format)
{
    // These files mark no line and book no failure on a line: the file carries the outcome.
    return import.RunFileMethod(logFileID, [&](TImportFileRun &run) { TDruvoPOFile(import, format).Run(run.Lines()); });
}

} // namespace druvo

bool ProcessFileDruvoPOShipment(TImport &import, int logFileID, bool &)
{
    druvo::TPOFormat f;
    // The type is stored in PODESC and is part of the test for documents already imported. The
    // same number may therefore occur once under each type, and changing the type would hide
    // earlier imports from that test.
    f.Type = QStringLiteral("45");
    f.Key = QStringLiteral("SHIPMENT");
    f.NumberText = QStringLiteral("Shipment number (ref1)");
    f.Number = 2;
    f.Supplier = 3;
    f.SupplierName = 4;
    // These are header fields; the unit at 7 below is read from detail records, so the two do not
    // clash.
    f.Address = {5, 6, 7, 8};
    f.Date = 21;
    f.Unit = 7;
    f.Qty = 12;
    f.Shipment = true;
    return druvo::RunPOFile(import, logFileID, f);
}

bool ProcessFileDruvoPOCollectionNote(TImport &import, int logFileID, bool &)
{
    druvo::TPOFormat f;
    f.Type = QStringLiteral("35");
    f.Key = QStringLiteral("DOCUMENT");
    f.NumberText = QStringLiteral("Document number (ref1)");
    f.Number = 6;
    f.Date = 15;
    f.Supplier = 16;
    f.SupplierName = 18;
    f.Address = {20, 23, 25};
    f.Reference = 28;
    f.Unit = 5;
    f.Qty = 6;
    f.Invoice = true;
    return druvo::RunPOFile(import, logFileID, f);
}

bool ProcessFileDruvoPOStockTransfer(TImport &import, int logFileID, bool &)
{
    druvo::TPOFormat f;
    f.Type = QStringLiteral("30");
    f.Key = QStringLiteral("DELIVERY");
    f.NumberText = QStringLiteral("Delivery number (ref1)");
    // Field 7 of the header is both the first reference and the number tested for an earlier
    // import.
    f.Number = 7;
    f.Date = 13;
    f.Supplier = 17;
    f.SupplierName = 19;
    f.Address = {23, 24, 25};
    f.Reference = 31;
    f.Unit = 5;
    f.Qty = 6;
    f.Transfer = true;
    return druvo::RunPOFile(import, logFileID, f);
}
