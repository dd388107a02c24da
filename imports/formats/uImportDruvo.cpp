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
#include "platform/db/pgquery.h"

#include <QDateTime>

using formatvalues::ReadInt;

// Helpers under a name of their own: the library compiles its sources in batches.
namespace druvo {

QString Field(const QString &line, int n)
{
    return GetCsvField(line, n).trimmed();
}

QString WithoutDots(QString text)
{
    return text.remove(u'.');
}

// dd/mm/yy and hh:nn as a date and time in this century; false when they are none.
bool DueDate(const QString &date, const QString &time, QDateTime &value)
{
    if (date.size() < 8 || time.trimmed().isEmpty())
        return false;
    const QString text = date.left(6) + QStringLiteral("20") + date.mid(6, 2) + u' ' + time.left(5) + QStringLiteral(":00");
    return TryParseDMYDateTime(text, value);
}

} // namespace druvo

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

bool ProcessLineDruvoBaseData(TImport &import, int, const QString &inputLine)
{
    using namespace druvo;
    return import.RunLineMethod([&] {
        const auto F = [&](int n) { return Field(inputLine, n); };
        const QString style = F(1), sku = F(2), desc = F(3), size = F(7), category = F(17);
        if (style.isEmpty())
            throw EImportError(QStringLiteral("Style number (product key) cannot be blank"));
        if (sku.isEmpty())
            throw EImportError(QStringLiteral("SKU (product) cannot be blank|STYLENO=") + style);
        if (desc.isEmpty())
            throw EImportError(QStringLiteral("Style description (description) cannot be blank|STYLENO=") + style);
        if (size.isEmpty())
            throw EImportError(QStringLiteral("Size code (sales uom) cannot be blank|STYLENO=") + style);
        if (category.isEmpty())
            throw EImportError(QStringLiteral("Category cannot be blank|STYLENO=") + style);
        TIP_ProductMaster processor(import.Core(), import.WriteQuery());
        processor.EnsureDepartment(category.left(15), F(18).left(30));
        if (!F(11).isEmpty())
            processor.EnsureProductType(F(11).left(15), F(12).left(30));
        TCProductMaster &p = processor.Product();
        p = {};
        p.StyleNo = StripLeadingZeros(style);
        p.SKUNo = WithoutDots(sku);
        p.SupplierName = sku;
        p.StyleDesc = desc;
        p.ColourDesc = QString(F(4)).replace(u'|', u'"');
        p.SizeCode = size;
        p.SizeDesc = size;
        p.TypeNo = F(11).left(15);
        p.ControllerCode = F(15);
        p.ControllerName = F(15);
        p.ColourCode = F(16);
        p.DepartmentNo = category.left(15);
        p.CreateUID = 0;
        processor.WriteProduct(true);
    });
}

bool ProcessLineDruvoCustomers(TImport &import, int, const QString &inputLine)
{
    using namespace druvo;
    return import.RunLineMethod([&] {
        const auto F = [&](int n) { return Field(inputLine, n); };
        const QString number = F(1), name = F(2);
        if (number.isEmpty())
            throw EImportError(QStringLiteral("Customer number cannot be blank"));
        if (name.isEmpty())
            throw EImportError(QStringLiteral("Customer name cannot be blank|CUSTOMERNO=") + number);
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

bool ProcessFileDruvoPick(TImport &import, int logFileID, bool &)
{
    using namespace druvo;
    // Pick files mark no line and book no failure on a line: the file carries the outcome.
    return import.RunFileMethod(logFileID, [&](TImportFileRun &run) {
        TCore &core = import.Core();
        TPgQuery &q = import.WriteQuery();
        TIP_Order order(core, q);
        order.SetDefaults();
        const int checkMethod = order.Order().CheckMethodID;
        const int clientID = order.GetDefaultClientID();
        const int customerID = order.GetDefaultCustomerID();
        // Without a bin DES001 a new courier has no bin (not a key that names none).
        const int desBin = qMax(0, core.GetBinIDByText(QStringLiteral("DES001")));
        QString orderNo;
        bool haveOrder = false, firstDetail = true;
        for (const TLogLine &l : run.Lines()) {
            const QString &line = l.InputLine;
            const auto F = [&](int n) { return Field(line, n); };
            if (F(1) == QLatin1String("H")) {
                const QString no = F(6), priorityText = F(3);
                const QString keys = QStringLiteral("|ORDER=") + no;
                int priority = 0, subPackVersion = 0;
                if (no.isEmpty())
                    throw EImportError(QStringLiteral("Order (document) number cannot be blank."));
                if (priorityText.isEmpty())
                    throw EImportError(QStringLiteral("Priority cannot be blank") + keys);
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
                if (!F(30).isEmpty() && !ReadInt(F(30), subPackVersion))
                    throw EImportError(QStringLiteral("Sub-pack version (BO policy) is not a valid integer") + keys);
                if (F(9).isEmpty())
                    throw EImportError(QStringLiteral("Due (print) date cannot be blank") + keys);
                QDateTime due;
                if (!DueDate(F(9), F(10), due))
                    throw EImportError(QStringLiteral("Due (print) is not a valid date") + keys);
                QString code, description;
                DruvoCourier(F(23), code, description);
                // The courier the look-up found or made, whatever the letter case of its name.
                const int courierID = code.isEmpty() ? order.GetCourierID(QString())
                                                     : order.FindOrCreateCourier(code, description, desBin);
                TCOrder &o = order.Order();
                o = {};
                o.CheckMethodID = checkMethod;
                o.ServiceLevelID = order.GetServiceLevelID(F(4));
                o.OrderTypeID = order.GetOrderTypeID(F(7));
                o.OrderID = GetNextSequenceValue(q, QStringLiteral("GEN_ORDERID"));
                o.ClientID = clientID;
                o.CustomerID = customerID;
                o.OrderNo = no;
                o.Priority = priority;
                o.DueDate = due;
                o.OrderSource = QStringLiteral("TOLVEN");
                o.DestNo = F(12);
                o.DestName1 = F(15);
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
                core.AddLocationTemplatesToOrder(import.ThirdQuery(), F(12), o.OrderID);
                orderNo = no;
                haveOrder = true;
                continue;
            }
            const QString lineText = F(2), sku = WithoutDots(F(3)), unit = F(7), qtyText = F(8), dueText = F(12);
            const QString keys = QStringLiteral("|ORDER=") + orderNo;
            int lineNo = 0, qty = 0;
            if (!haveOrder)
                throw EImportError(QStringLiteral("Detail record before header|ORDER="));
            if (lineText.isEmpty())
                throw EImportError(QStringLiteral("Line number cannot be blank") + keys);
            if (sku.isEmpty())
                throw EImportError(QStringLiteral("SKU cannot be blank") + keys);
            const QString skuKeys = keys + QStringLiteral(" SKU=") + sku;
            if (unit.isEmpty())
                throw EImportError(QStringLiteral("Order unit cannot be blank") + skuKeys);
            if (qtyText.isEmpty())
                throw EImportError(QStringLiteral("Order quantity cannot be blank") + skuKeys);
            // "12abc" is no quantity, not twelve.
            if (!ReadInt(qtyText, qty))
                throw EImportError(QStringLiteral("Invalid quantity") + skuKeys + QStringLiteral(" QTY=") + qtyText);
            if (qty < 1)
                throw EImportError(QStringLiteral("Ordered quantity cannot be zero (or less)") + keys + QStringLiteral(" QTY=")
                                   + qtyText);
            if (dueText.isEmpty())
                throw EImportError(QStringLiteral("Due date cannot be blank") + keys);
            QDateTime lineDue;
            if (firstDetail && !DueDate(dueText, QStringLiteral("00:00"), lineDue))
                throw EImportError(QStringLiteral("Due date is not a valid date") + keys);
            firstDetail = false;
            if (!ReadInt(lineText, lineNo))
                throw EImportError(QStringLiteral("Invalid line number") + keys + QStringLiteral(" LINENO=") + lineText);
            QString sizeCode;
            const int productID = core.GetProductIDAndSize(sku, sizeCode);
            if (productID <= 0)
                throw EImportError(QStringLiteral("SKU does not exist|SKU=") + sku);
            if (unit != sizeCode)
                throw EImportError(QStringLiteral("Order unit does not match product SUOM") + keys
                                   + QStringLiteral(" ORDERUNIT=") + unit + QStringLiteral(" SUOM=") + sizeCode);
            TCOrderLine &ol = order.OrderLine();
            ol = {};
            ol.OrderID = order.Order().OrderID;
            ol.LineNo = lineNo;
            ol.ProductID = productID;
            ol.CustomerID = customerID;
            ol.Quantity = qty;
            ol.InputLine = line;
            ol.CreateUID = 0;
            order.WriteOrderLine(3);
            if (import.Progress())
                import.Progress()->Step();
        }
    });
}
