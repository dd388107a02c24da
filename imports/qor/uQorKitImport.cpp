/*
 * Imports the lines of a kit file once per kit, writing a sales order, an order header and one
 * order line for each file line. Work pack numbers are counted up from the sequence value read at
 * the start, and the sequence itself is moved only at the end, if nobody else has moved it
 * meanwhile. The code here neither commits nor rolls back: after an exception, Stopped or
 * KitNumberUsed, rows may already be written, and the caller has to undo them.
 */
#include "imports/qor/uQorKitImport.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/util/uStrings.h"
#include "imports/engine/uImportError.h"
#include "imports/formats/uFormatValues.h"
#include "imports/processors/uIP_Order.h"
#include "platform/db/pgquery.h"

#include <QDateTime>
#include <QTime>

// Helpers under a name of their own: the library compiles its sources in batches.
namespace qorkit {

const QString kSequence = QStringLiteral("GEN_WORKPACKID");

QString Field(const QString &line, int n)
{
    return GetCsvField(line, n).trimmed();
}

// Inner blanks go as well: "FC 12 A" becomes "FC12A".
QString WithoutBlanks(QString text)
{
    return text.remove(u' ');
}

// Holds back a second workstation between its check of the sequence and its commit.
void LockWorkPacks(TPgQuery &q)
{
    // PostgreSQL holds this lock until the transaction ends; it stops only sessions that ask for
    // the same lock.
    RunSQL(q, QStringLiteral("select pg_advisory_xact_lock(hashtext('gen_workpackid'))"));
    q.Close();
}

} // namespace qorkit

QString QorRowErrorText(int row, const QString &failure)
{
    return QStringLiteral("Error in row ") + QString::number(row) + QStringLiteral(" - \n\n") + failure;
}

TCQorKitImport::TCQorKitImport(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

TCQorKitImport::TOutcome TCQorKitImport::Import(const QStringList &lines, int kits, const QDate &dueDate)
{
    using namespace qorkit;
    FRow = 0;
    TIP_Order order(FCore, FQuery);
    TIP_SalesOrder sales(FCore, FQuery);
    // One base for every kit: a base read again per kit could mix numbers of two imports.
    const int base = GetSequenceLastValue(FQuery, kSequence);
    FQuery.Close();
    for (int kit = 1; kit <= kits; ++kit) {
        FRow = 0;
        // With a base of 41 and three kits, the work packs are 42, 43 and 44.
        FLastWorkPack = base + kit;
        for (int i = 0; i < lines.size(); ++i) {
            // The callback is optional; it is asked before each line is written, and false ends
            // the import.
            if (BeforeLine && !BeforeLine(kit, i + 1))
                return TOutcome::Stopped;
            FRow = i + 1;
            ImportLine(order, sales, lines.at(i), FLastWorkPack, dueDate);
        }
    }
    // The lock must come before the second read, so that check and setval form one step. If
    // another import has moved the sequence from 41 to 44, the numbers used here are taken and the
    // result is KitNumberUsed.
    LockWorkPacks(FQuery);
    const int now = GetSequenceLastValue(FQuery, kSequence);
    FQuery.Close();
    if (now != base)
        return TOutcome::KitNumberUsed;
    // A rollback does not undo setval, so it comes last, after every line has been written.
    RunSQL(FQuery, QStringLiteral("select setval('gen_workpackid', :V)"), {{QStringLiteral("V"), FLastWorkPack}});
    FQuery.Close();
    return TOutcome::Imported;
}

// Unlike GetOrderTypeID of the processors, this compares case exactly and creates a missing type,
// described by its own number.
int TCQorKitImport::OrderTypeID(const QString &orderTypeNo)
{
    const int id = SelectInt(FQuery,
                             QStringLiteral("select ORDERTYPEID from ORDERTYPES where ORDERTYPENO = :NO order by "
                                            "ORDERTYPEID limit 1"),
                             {{QStringLiteral("NO"), orderTypeNo}}, -1);
    if (id != -1)
        return id;
    const int created = GetNextSequenceValue(FQuery, QStringLiteral("GEN_ORDERTYPEID"));
    RunSQL(FQuery,
           QStringLiteral("insert into ORDERTYPES (ORDERTYPEID, ORDERTYPENO, ORDERTYPEDESC, TRANUID) values (:ID, :NO, "
                          ":NO, 0)"),
           {{QStringLiteral("ID"), created}, {QStringLiteral("NO"), orderTypeNo}});
    return created;
}

// Required fields and priority are checked before the first statement. OrderTypeID may then insert
// a type before a missing product or bad quantity refuses the line.
void TCQorKitImport::ImportLine(TIP_Order &order, TIP_SalesOrder &sales, const QString &line, int workPack,
                                const QDate &dueDate)
{
    using namespace qorkit;
    const auto F = [&](int n) { return Field(line, n); };
    // Checked in this order, so the first blank field decides the message. Fields 8, 11 and 12 may
    // be blank.
    static const struct {
        int field;
        const char *text;
    } required[] = {
        {1, "Order type (kit name) cannot be blank."},
        {2, "Destination address 1 (D03 work pack) cannot be blank."},
        {3, "Sales org (D04 work pack) cannot be blank."},
        {4, "Order note (kit description) cannot be blank."},
        {5, "Style no cannot be blank."},
        {6, "SKU cannot be blank."},
        {7, "Style description cannot be blank."},
        {9, "Order quantity cannot be blank."},
        {10, "Priority (WS) cannot be blank."},
        {13, "Destination name 1 (foldy crate) cannot be blank."},
        {14, "Destination name 2 (box type) cannot be blank."},
        {15, "Courier ref (container) cannot be blank."},
    };
    for (const auto &r : required)
        if (F(r.field).isEmpty())
            throw EImportError(QString::fromLatin1(r.text));
    const QString type = WithoutBlanks(F(1)), salesOrg = F(3), sku = F(6), crate = WithoutBlanks(F(13));
    // The first two characters of the priority are dropped: "WS3" leaves "3".
    const QString boxType = F(14), qtyText = F(9), priorityText = F(10).mid(2);
    int priority = 0, qty = 0;
    if (!formatvalues::ReadInt(priorityText, priority))
        throw EImportError(QStringLiteral("Priority '") + priorityText + QStringLiteral("' is not a valid number."));

    const int orderTypeID = OrderTypeID(type);
    int productID = -1;
    if (!order.FindProductBySKU(sku, productID))
        throw EImportError(QStringLiteral("Product does not exist|SKU=") + sku + u'.');
    const int courierID =
        SelectInt(FQuery,
                  QStringLiteral("select COURIERID from COURIERS where upper(COURIERNAME) = 'DEFAULT' "
                                 "order by COURIERID limit 1"),
                  {}, -1);
    if (courierID == -1)
        throw EImportError(QStringLiteral("No default courier found."));
    const int clientID = order.GetClientID(QStringLiteral("001"));
    const int customerID = order.GetCustomerID(QStringLiteral("1"));
    if (!formatvalues::ReadInt(qtyText, qty))
        throw EImportError(QStringLiteral("'") + qtyText + QStringLiteral("' is not a valid integer value"));

    const QString w = QString::number(workPack), w3 = PadLeftZeros(w, 3);
    const QString destNo = crate.left(3).trimmed();
    TCSalesOrder &s = sales.SalesOrder();
    // The record is shared by all lines, so it is cleared to keep the previous line's values out.
    s = {};
    s.SalesOrderNo = w + u'-' + crate;
    s.ClientID = clientID;
    s.DestNo = destNo;
    s.DestName1 = crate;
    s.DestName2 = boxType;
    s.DestAddress1 = F(2);
    // Written before the order, which takes s.SalesOrderID below.
    sales.WriteSalesOrder();

    // Only the part after the first # goes into the order number: "D04#120" gives "120". Without a
    // # the whole text is used.
    const int hash = salesOrg.indexOf(u'#');
    const QString salesOrgPart = hash < 0 ? salesOrg : salesOrg.mid(hash + 1);
    TCOrder &o = order.Order();
    // Clear first, then set the defaults, then fill the fields; another order would lose defaults
    // or values.
    o = {};
    order.SetDefaults();
    o.OrderID = GetNextSequenceValue(FQuery, QStringLiteral("GEN_ORDERID"));
    o.ClientID = clientID;
    // Work pack 42, type "KITA", part "120" and box "Small" give "42-KITA-120-SMALL".
    o.OrderNo = (w + u'-' + type + u'-' + salesOrgPart + u'-' + boxType).left(30).toUpper();
    o.SalesOrg = salesOrg;
    o.OrderTypeID = orderTypeID;
    o.Priority = priority;
    o.DestNo = destNo;
    o.DestName1 = crate;
    o.DestName2 = boxType;
    o.DestAddress1 = F(2);
    o.OrderSource = QStringLiteral("Qor Internal");
    o.DueDate = QDateTime(dueDate, QTime(0, 0));
    o.CreateUID = 0;
    o.ExportTrigger = QStringLiteral("DESPATCH");
    o.InputLine = line;
    o.CourierID = courierID;
    o.Note1 = F(4);
    // The work pack has a column of its own: a log file id it is not.
    o.LogFileID = 0;
    o.WorkPackNo = workPack;
    // For work pack 42 this is "042"; with container "CONT12345" the hub below becomes
    // "042CONT123".
    o.DestRef = w3;
    // The column holds ten characters.
    o.DestHub = (w3.left(10) + F(15)).left(10);
    o.SalesOrderID = s.SalesOrderID;
    order.WriteOrderHeader(1);
    FCore.AddDefaultDespatchTemplateToOrder(FQuery, o.OrderID);

    TCOrderLine &l = order.OrderLine();
    l = {};
    l.OrderID = o.OrderID;
    // An order without lines gets line number 1.
    l.LineNo =
        SelectInt(FQuery, QStringLiteral("select coalesce(max(LINENO), 0) + 1 from ORDERLINE where ORDERID = :ID"),
                  {{QStringLiteral("ID"), o.OrderID}});
    l.ProductID = productID;
    l.CustomerID = customerID;
    l.Quantity = qty;
    l.InputLine = line;
    l.CreateUID = 0;
    order.WriteOrderLine(3);
}
