/*
 * Turns comma-separated records into products, suppliers and purchase orders by filling the record
 * a processor holds and then asking that processor to write it. The two line methods each handle a
 * single record with processors of their own. ProcessFileZOVPO instead shares one TIP_PO and one
 * TIP_Location over the file's lines and passes them to zov::PurchaseOrderLine. Suppliers and
 * products have to be loaded before the orders that name them, since an order line refuses a
 * supplier or SKU it cannot find.
 */
#include "imports/formats/uImportZOV.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/util/uStrings.h"
#include "imports/engine/uImport.h"
#include "imports/engine/uImportError.h"
#include "imports/formats/uFormatValues.h"
#include "imports/processors/uIP_Location.h"
#include "imports/processors/uIP_ProductMaster.h"
#include "imports/uIP_PO.h"
#include "platform/db/pgquery.h"

#include <QDateTime>

using formatvalues::RequireText;

// Helpers under a name of their own: the library compiles its sources in batches.
namespace zov {

QString Field(const QString &line, int n)
{
    return GetCsvField(line, n).trimmed();
}

// Writes a header and one intake line from a single record. The header goes first because the
// intake line carries its POID. A missing field, bad quantity, bad date or unknown supplier throws
// before a sequence value is drawn or a header written.
void PurchaseOrderLine(TImport &import, TIP_PO &po, TIP_Location &locations, const QString &line)
{
    const auto F = [&](int n) { return Field(line, n); };
    const QString poNo = F(1), supplier = F(3), customer = F(5), dateText = F(7), sku = F(8), qtyText = F(9);
    const QString keys = QStringLiteral("|PONO=") + poNo;
    RequireText(poNo, QStringLiteral("PO number"), QStringLiteral("."));
    RequireText(supplier, QStringLiteral("Supplier code"), keys);
    RequireText(sku, QStringLiteral("SKU"), keys);
    RequireText(qtyText, QStringLiteral("Ordered quantity"), keys);
    // Quantities are whole numbers: "12abc" is none.
    int qty = 0;
    if (!formatvalues::ReadInt(qtyText, qty) || qty < 1)
        throw EImportError(QStringLiteral("Ordered quantity cannot be zero (or less)") + keys +
                           QStringLiteral(" SKU=") + sku + QStringLiteral(" QTY=") + qtyText);
    QDateTime delivery;
    // An empty date is accepted and leaves the delivery date as an invalid QDateTime; only a text
    // that does not parse is refused.
    if (!dateText.isEmpty() && !TryParseDMYDateTime(dateText, delivery))
        throw EImportError(QStringLiteral("Delivery date is not a valid date|DATE=") + dateText +
                           QStringLiteral(" PONO=") + poNo);
    int locationID = -1;
    if (!locations.FindLocation(supplier, locationID))
        throw EImportError(QStringLiteral("Supplier does not exist|PONO=") + poNo + QStringLiteral(" SUPPLIERCODE=") +
                           supplier);
    TPgQuery &q = import.WriteQuery();
    TCPOHeader &h = po.POHeader();
    // The header record lives in the processor shared by the file's lines, so it is emptied first.
    // Otherwise a value set for the previous order could carry over into this one.
    h = {};
    // Drawn here rather than at the write, because the intake line needs the same ID. Each line
    // draws a new one, also when its PO number repeats an earlier line's.
    h.POID = GetNextSequenceValue(q, QStringLiteral("GEN_POID"));
    h.ClientID = po.GetDefaultClientID();
    const int customerID = po.GetCustomerID(customer);
    h.PONo = poNo;
    h.PODesc = F(2);
    h.Ref1 = F(4);
    h.Ref2 = F(6);
    h.DeliveryDate = delivery;
    h.LocationID = locationID;
    h.POSource = QStringLiteral("MFGPRO");
    h.AllowPOUpdate = 1;
    h.CreateDate = QDateTime::currentDateTime();
    h.StatusID = 1020;
    po.WritePOHeader(0);
    int productID = -1;
    if (!po.FindProductBySKU(sku, productID))
        throw EImportError(QStringLiteral("Product does not exist|SKU=") + sku);
    TCIntakeLine &l = po.IntakeLine();
    // Emptied for the same reason as the header: the previous line's values are still in it.
    l = {};
    l.POID = h.POID;
    // The item is sought by product and customer with the remaining attributes left empty, so
    // lines that agree in both ask for the same item.
    l.ItemID = import.Core().FindOrCreateItem(q, productID, customerID, QString(), QString(), QString(), QString(),
                                              QString(), QString(), QString(), QString());
    l.Quantity = qty;
    l.InputLine = line;
    po.WriteIntakeLine(2, true, false);
}

} // namespace zov

bool ProcessLineZOVBaseData(TImport &import, int, const QString &inputLine)
{
    return import.RunLineMethod([&] {
        const auto F = [&](int n) { return zov::Field(inputLine, n); };
        const QString sku = F(1), department = F(3), style = F(6), styleDesc = F(7);
        RequireText(sku, QStringLiteral("SKU"), QStringLiteral("."));
        RequireText(style, QStringLiteral("Style number"), QStringLiteral(".|SKU=") + sku);
        const QString keys = QStringLiteral("|SKU=") + sku + QStringLiteral(" STYLENO=") + style;
        RequireText(styleDesc, QStringLiteral("Style description"), QStringLiteral(".") + keys);
        RequireText(department, QStringLiteral("Department"), QStringLiteral(".") + keys);
        TIP_ProductMaster processor(import.Core(), import.WriteQuery());
        // The department and type are ensured before the product that carries their numbers is
        // written.
        processor.EnsureDepartment(department, F(4));
        // The type is optional. The record has just one field for it, which serves as both
        // arguments.
        if (!F(5).isEmpty())
            processor.EnsureProductType(F(5), F(5));
        TCProductMaster &p = processor.Product();
        p = {};
        p.SKUNo = sku;
        p.GroupNo = F(2);
        p.DepartmentNo = department;
        p.TypeNo = F(5);
        p.StyleNo = style;
        p.StyleDesc = styleDesc;
        p.ColourCode = F(8);
        p.SizeCode = F(9);
        p.CreateUID = 0;
        // Found by style: a second SKU of a known style updates that product, its SKU kept.
        processor.WriteProductWhere({{QStringLiteral("STYLENO"), style}}, true);
    });
}

bool ProcessLineZOVSuppliers(TImport &import, int, const QString &inputLine)
{
    return import.RunLineMethod([&] {
        const QString name = zov::Field(inputLine, 1), code = zov::Field(inputLine, 2);
        RequireText(name, QStringLiteral("Supplier name"), QStringLiteral("."));
        RequireText(code, QStringLiteral("Supplier code"), QStringLiteral(".|SUPPLIERNAME=") + name);
        TIP_Location processor(import.Core(), import.WriteQuery());
        // Called before the record's own values are set, so that those are what stands when the
        // location is written.
        processor.SetDefaults();
        TCLocation &l = processor.Location();
        l.LocationTypeID = processor.GetLocationTypeID(QStringLiteral("SUPPLIERS"));
        l.LocationName1 = name;
        l.LocationNo = code;
        l.CountryCode = zov::Field(inputLine, 3);
        processor.WriteLocation(false);
    });
}

bool ProcessFileZOVPO(TImport &import, int logFileID, bool &)
{
    // These files mark no line and book no failure on a line: the file carries the outcome.
    return import.RunFileMethod(logFileID, [&](TImportFileRun &run) {
        // Both processors live as long as the file's run, which is why PurchaseOrderLine empties
        // their records on each call.
        TIP_PO po(import.Core(), import.WriteQuery());
        TIP_Location locations(import.Core(), import.WriteQuery());
        locations.SetDefaults();
        for (const TLogLine &l : run.Lines())
            zov::PurchaseOrderLine(import, po, locations, l.InputLine);
    });
}
