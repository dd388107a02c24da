/*
 * Turns comma-separated records into product master rows and orders. A product line stands alone:
 * its fields are read by position, checked, and handed to a product processor. An order file is
 * one run over its lines in file order, in which an H record sets the current order and the D
 * records after it become its lines. The same class writes either record by record or in batches;
 * a batch writes its headers first, gives the waiting details their order keys, and then writes
 * the details. Before a refused record is reported, the details that wait from earlier lines are
 * written, so that their failure takes precedence.
 */
#include "imports/formats/uImportSTD.h"
#include "imports/formats/uReimportGuard.h"

#include "imports/formats/uFormatValues.h"

#include "core/db/uDatabasePG.h"
#include "core/util/uStrings.h"
#include "imports/engine/uImport.h"
#include "imports/engine/uImportError.h"
#include "imports/processors/uIP_Order.h"
#include "imports/processors/uIP_ProductMaster.h"
#include "platform/db/pgquery.h"

#include <QHash>
#include <QSet>
#include <QLocale>

#include <cmath>
#include <exception>
#include <functional>
#include <utility>

namespace {

using formatvalues::ReadInt;
using formatvalues::ReadNumber;
using formatvalues::RequireText;

// Y, N (either case) or empty.
bool IsYN(const QString &value)
{
    const QString v = value.toUpper();
    return v.isEmpty() || v == QLatin1String("Y") || v == QLatin1String("N");
}

// Empty counts as no, so a flag that IsYN accepted as blank is stored as 0.
bool IsY(const QString &value)
{
    return value.toUpper() == QLatin1String("Y");
}

// The fields of one line, read once.
class TCsvFields
{
public:
    // Reads at most count fields and pads a shorter line with empty ones, so a line of 20 fields
    // read with count 31 answers f(31) as empty instead of running past the list. Fields beyond
    // count are ignored.
    TCsvFields(const QString &line, int count)
    {
        FFields.reserve(count);
        ForEachQuotedField(line, u',', u'"', [&](int n, QStringView raw, bool quoted) {
            if (n > count)
                return false;
            // Trimming comes after the quotes are removed, so blanks just inside the quotes go
            // too: a quoted "  AB " is read as AB. A field of blanks only therefore counts as
            // empty in the checks.
            FFields << (quoted ? WithoutQuotes(raw, u'"') : raw.toString()).trimmed();
            return true;
        });
        while (FFields.size() < count)
            FFields << QString();
    }
    // Counts from 1, as the record layout does: f(1) is the first field. n must lie between 1 and
    // the count given to the constructor.
    const QString &operator()(int n) const { return FFields.at(n - 1); }

private:
    QStringList FFields;
};

} // namespace

// --- product master -------------------------------------------------------------------------

bool ProcessLineSTD_BaseData(TImport &import, int, const QString &inputLine)
{
    return import.RunLineMethod([&] {
        const TCsvFields f(inputLine, 31);
        const QString style = f(6);
        int sizeSort = 0, packQty = 0;
        double cost = 0, sell = 0, weight = 0, cube = 0;
        // The numbers are read before any check, and only the outcome is kept. A failed read
        // matters below only where the field holds text, which makes each of these numbers
        // optional.
        const bool sizeSortOk = ReadInt(f(12), sizeSort);
        const bool packQtyOk = ReadInt(f(14), packQty);
        const bool costOk = ReadNumber(f(15), cost);
        const bool sellOk = ReadNumber(f(16), sell);
        const bool weightOk = ReadNumber(f(17), weight);
        const bool cubeOk = ReadNumber(f(18), cube);
        // Goes into the messages after the style check, so the operator can find the product, as
        // in "Invalid weight.|STYLENO=S1 WEIGHT=x". The style is checked first because the others
        // name it.
        const QString key = QStringLiteral("|STYLENO=") + style;
        RequireText(style, QStringLiteral("Style number"), QStringLiteral("."));
        RequireText(f(7), QStringLiteral("Style description"), QStringLiteral(".") + key);
        RequireText(f(13), QStringLiteral("SKU"), QStringLiteral(".") + key);
        RequireText(f(2), QStringLiteral("Department number"), QStringLiteral(".") + key);
        if (!f(12).isEmpty() && !sizeSortOk)
            throw EImportError(QStringLiteral("Size sort is not a valid integer.") + key);
        if (!f(14).isEmpty() && !packQtyOk)
            throw EImportError(QStringLiteral("Pack quantity is not a valid integer.") + key + QStringLiteral(" PACKQTY=")
                               + f(14));
        if (!f(15).isEmpty() && !costOk)
            throw EImportError(QStringLiteral("Invalid cost price.") + key + QStringLiteral(" COSTPRICE=") + f(15));
        if (!f(16).isEmpty() && !sellOk)
            throw EImportError(QStringLiteral("Invalid sell price.") + key + QStringLiteral(" SELLPRICE=") + f(16));
        if (!f(17).isEmpty() && !weightOk)
            throw EImportError(QStringLiteral("Invalid weight.") + key + QStringLiteral(" WEIGHT=") + f(17));
        if (!f(18).isEmpty() && !cubeOk)
            throw EImportError(QStringLiteral("Invalid cube.") + key + QStringLiteral(" CUBE=") + f(18));
        if (!IsYN(f(31)))
            throw EImportError(QStringLiteral("Serial code must be Y/N.") + key + QStringLiteral(" VALUE=") + f(31));

        // The processor is made only once the whole line has passed, so a line refused by the
        // checks above has written neither a department nor a product type.
        TIP_ProductMaster processor(import.Core(), import.WriteQuery());
        processor.EnsureDepartment(TruncateTo(f(2), 15), TruncateTo(f(3), 30));
        processor.EnsureProductType(TruncateTo(f(4), 15), TruncateTo(f(5), 30));
        TCProductMaster &p = processor.Product();
        p.StorageTypeID = processor.GetStorageTypeID(f(19), f(20));
        p.GroupNo = f(1);
        p.DepartmentNo = f(2);
        p.TypeNo = f(4);
        p.StyleNo = style;
        p.StyleDesc = f(7);
        p.ColourCode = f(8);
        p.ColourDesc = f(9);
        p.SizeCode = f(10);
        p.SizeDesc = f(11);
        p.SizeSort = sizeSort;
        p.SKUNo = f(13);
        p.PackQty = packQty;
        p.CostPrice = cost;
        p.SellPrice = sell;
        p.ProductWeight = weight;
        p.ProductCube = cube;
        p.CountryCode = f(21);
        p.TechIndex = f(22);
        p.SeasonCode = f(23);
        p.TimePeriod = f(24);
        p.ControllerCode = f(25);
        p.ControllerName = f(26);
        p.Grade = f(27);
        p.SupplierType = f(28);
        p.SupplierName = f(29);
        p.SupplierCity = f(30);
        // A blank flag passes IsYN and ends here as 0, not serial controlled.
        p.SerialControlled = IsY(f(31)) ? 1 : 0;
        p.CreateUID = 0;
        processor.WriteProduct(true);
    });
}

// --- order file --------------------------------------------------------------------------

namespace {

// One detail record waiting for its batch.
struct TPendingDetail
{
    int Index = 0;   // in the file's lines
    int Header = -1; // its header among the pending ones; -1 when that is written
    TIP_Order::TLineRecord Record;
    QString SKU;
};

// One header record waiting for its batch.
struct TPendingHeader
{
    int Index = 0;
    TCOrder Order;
};

// Holds the state of one order file: the current order, the records waiting for their batch and
// the look-ups already answered. An instance serves a single Run, since line numbers, caches and
// the list of new orders belong to that file and its transaction.
class TSTDOrderFile
{
public:
    TSTDOrderFile(TImport &import, bool batched)
        : FBatched(batched), FOrder(import.Core(), import.WriteQuery()),
          FQuery(import.WriteQuery())
    {
    }

    // Passes through the records once, in file order. Header and Detail either write at once or
    // queue; a full queue is flushed after the record that filled it, and the last Flush writes
    // the remainder. The current line is kept up to date because an error is reported on it, and
    // -1 at the end means that no line is current.
    void Run(TImportFileRun &run)
    {
        FRun = &run;
        // The defaults come first: a site without them fails before the first record.
        FOrder.SetDefaults();
        // Header clears the whole order for each new record, so the two defaults are saved here;
        // otherwise the second header, and even the first, would find them gone.
        FDefaultCheckMethod = FOrder.Order().CheckMethodID;
        FDefaultServiceLevel = FOrder.Order().ServiceLevelID;
        const QList<TLogLine> &lines = run.Lines();
        // Nothing imported is no success.
        if (lines.isEmpty())
            throw EImportError(QStringLiteral("The file is empty."));
        for (int i = 0; i < lines.size(); ++i) {
            run.SetCurrent(i);
            const QString type = GetCsvField(lines[i].InputLine, 1);
            try {
                // The records' shape and widths were checked before the first write.
                if (type == QLatin1String("H")) {
                    Header(i, lines[i]);
                } else if (type == QLatin1String("D")) {
                    Detail(i, lines[i]);
                } else {
                    throw EImportError(QStringLiteral("Incorrect record type.|TYPE=") + type);
                }
            } catch (const EImportError &) {
                // A detail record still waiting comes before this one in the file; its
                // failure is the one to report. (A database error has ended the
                // transaction, so it is reported where it came.)
                const std::exception_ptr failure = std::current_exception();
                // If this Flush throws, its error leaves in place of the caught one. If it
                // succeeds, the current line may have moved, so it is set back before the original
                // error is thrown on.
                if (!FPending.isEmpty() || !FHeaders.isEmpty())
                    Flush();
                run.SetCurrent(i);
                std::rethrow_exception(failure);
            }
            // A header's log line is only noted here. It is reported as correct at the next flush
            // that succeeds, together with the details; a header that waits in a batch has not
            // been written yet at this point.
            if (type == QLatin1String("H"))
                FCorrect << lines[i].LogDetailID;
            if (FPending.size() + FHeaders.size() >= STDOrderBatchSize)
                Flush();
        }
        Flush();
        run.SetCurrent(-1);
    }

private:
    // Look-ups are the same all through the file's transaction, so each is asked once.
    int Cached(QHash<QString, int> &cache, const QString &key, const std::function<int()> &lookUp)
    {
        // The lookUp runs on a miss only. If it throws, nothing is stored for the key.
        const auto it = cache.constFind(key);
        if (it != cache.constEnd())
            return it.value();
        const int id = lookUp();
        cache.insert(key, id);
        return id;
    }

    // Checks the whole record before the first look-up, then fills the processor's order and
    // either writes it at once or queues a copy. It also sets the customer and order number that
    // the following details take over.
    void Header(int index, const TLogLine &line)
    {
        const TCsvFields f(line.InputLine, 38);
        const QString order = f(4);
        const QString key = QStringLiteral("|ORDER=") + order;
        int priority = 0, subPackVersion = 0;
        QDateTime due, shipFrom;
        RequireText(f(2), QStringLiteral("Client number"), QStringLiteral("."));
        RequireText(order, QStringLiteral("Order number"), QStringLiteral("."));
        RequireText(f(5), QStringLiteral("Priority"), QStringLiteral(".") + key);
        if (!ReadInt(f(5), priority))
            throw EImportError(QStringLiteral("Priority is not a valid integer.") + key);
        if (f(7).isEmpty())
            throw EImportError(QStringLiteral("Order type be blank.") + key);
        RequireText(f(18), QStringLiteral("Customer (destination) number"), QStringLiteral(".") + key);
        RequireText(f(6), QStringLiteral("Due date"), QStringLiteral(".") + key);
        if (!TryParseDMYDateTime(f(6), due))
            throw EImportError(QStringLiteral("Due date is not a valid date.") + key + QStringLiteral(" DATE=") + f(6));
        RequireText(f(38), QStringLiteral("Source"), QStringLiteral(".") + key);
        if (!f(9).isEmpty() && !TryParseDMYDateTime(f(9), shipFrom))
            throw EImportError(QStringLiteral("Ship from date is not a valid date.") + key + QStringLiteral(" SHIPFROM=")
                               + f(9));
        if (!IsYN(f(12)))
            throw EImportError(QStringLiteral("Sub-pack must be Y/N.") + key + QStringLiteral(" SUBPACK=") + f(12));
        if (!IsYN(f(10)))
            throw EImportError(QStringLiteral("VAS must be Y/N.") + key + QStringLiteral(" VAS=") + f(10));
        if (!f(34).isEmpty() && !ReadInt(f(34), subPackVersion))
            throw EImportError(QStringLiteral("Sub-pack version is not a valid integer.") + key
                               + QStringLiteral(" SPVERSION=") + f(34));
        if (!IsYN(f(36)))
            throw EImportError(QStringLiteral("Print Despatch Note must be Y/N.") + key + QStringLiteral(" VALUE=") + f(36));
        if (!IsYN(f(37)))
            throw EImportError(QStringLiteral("Print Consignment Note must be Y/N.") + key + QStringLiteral(" VALUE=")
                               + f(37));

        TCOrder &o = FOrder.Order();
        // Starts from an empty order, so that a field this record leaves blank cannot keep the
        // value of the header before it.
        o = {};
        // The caches are keyed by the text of the field. Ten headers of one client ask the
        // database once.
        o.ClientID = Cached(FClients, f(2), [&] { return FOrder.GetClientID(f(2)); });
        FCustomerID = Cached(FCustomers, f(3), [&] { return FOrder.GetCustomerID(f(3)); });
        o.CustomerID = FCustomerID;
        o.OrderNo = order;
        o.Priority = priority;
        o.DueDate = due;
        o.OrderTypeID = Cached(FOrderTypes, f(7), [&] { return FOrder.GetOrderTypeID(f(7)); });
        o.OrderSource = f(38);
        o.ShipFromDate = shipFrom;
        o.VAS = IsY(f(10)) ? 1 : 0;
        o.VASText = f(11);
        o.SubPack = IsY(f(12)) ? 1 : 0;
        o.CheckMethodID = f(13).isEmpty() ? FDefaultCheckMethod
                                          : Cached(FCheckMethods, f(13), [&] { return FOrder.GetCheckMethodID(f(13)); });
        o.ServiceLevelID = f(14).isEmpty()
                               ? FDefaultServiceLevel
                               : Cached(FServiceLevels, f(14), [&] { return FOrder.GetServiceLevelID(f(14)); });
        o.CourierID = Cached(FCouriers, f(16), [&] { return FOrder.GetCourierID(f(16)); });
        o.DestNo = f(18);
        o.DestName1 = f(19);
        o.DestName2 = f(20);
        o.DestAddress1 = f(21);
        o.DestAddress2 = f(22);
        o.DestCity = f(23);
        o.DestPostalCode = f(25);
        o.DestCountryCode = f(26);
        o.DestHub = f(27);
        o.DestContact = f(28);
        o.DestTelephone = f(29);
        o.DestRef = f(30);
        o.Note1 = f(31);
        o.SalesOrg = f(32);
        o.ExportTrigger = f(33).isEmpty() ? QStringLiteral("DESPATCH") : f(33).toUpper();
        o.SubPackVersion = subPackVersion;
        o.CreateUID = 0;
        // The number is drawn before it is known whether the order exists. The details must
        // therefore take the key the order holds after the write, not this one.
        o.OrderID = NextOrderID();
        FHaveOrder = true;
        FOrderNo = order;
        if (!FBatched) {
            FOrder.WriteOrderHeader(2);
            // Read after the write, through the reference to the processor's own order, so the
            // details get whatever key the write left there.
            FOrderID = o.OrderID;
            return;
        }
        FHeaders.append({index, o});
        // The details that follow refer to this position, as the final key is not settled yet.
        // With two headers already waiting, this one gets 2.
        FHeader = int(FHeaders.size()) - 1;
    }

    // Drawn a hundred at a time: one round trip for many headers.
    int NextOrderID()
    {
        // Numbers left over when the file ends are not handed out again, because a sequence does
        // not go back; gaps in the order IDs are normal.
        if (FOrderIDs.isEmpty())
            FOrderIDs = SelectIntList(FQuery, QStringLiteral("select nextval('gen_orderid') from generate_series(1, 100)"));
        return FOrderIDs.takeFirst();
    }

    // Checks the record and queues it under the current order. In one-by-one mode the queue is
    // flushed at once and so holds a single detail; in batched mode Run decides when to flush.
    void Detail(int index, const TLogLine &line)
    {
        const TCsvFields f(line.InputLine, 3);
        const QString sku = f(2);
        RequireText(sku, QStringLiteral("SKU"), QStringLiteral(".|ORDER=") + FOrderNo);
        RequireText(f(3), QStringLiteral("Order quantity"),
                    QStringLiteral(".|ORDER=") + FOrderNo + QStringLiteral(" SKU=") + sku);
        int quantity = 0;
        // Text that is no integer, zero and negative numbers all end in the same message; a blank
        // quantity was refused above with its own.
        if (!ReadInt(f(3), quantity) || quantity < 1)
            throw EImportError(QStringLiteral("Ordered quantity cannot be zero (or less).|ORDER=") + FOrderNo
                               + QStringLiteral(" QTY=") + f(3));
        // A line before any order would land on no order at all.
        if (!FHaveOrder)
            throw EImportError(QStringLiteral("Detail record without an order header.|SKU=") + sku);
        TPendingDetail d;
        d.Index = index;
        d.SKU = sku;
        d.Header = FHeader;
        d.Record.OrderNo = FOrderNo;
        TCOrderLine &l = d.Record.Line;
        // While the header still waits, this is the key of an earlier order, or 0. ResolveHeaders
        // replaces it before anything is written. When Header is -1 it is already the right key.
        l.OrderID = FOrderID;
        // Counts through the whole file and does not restart per order: with two details under
        // order A and one under B, the lines are 1, 2 and 3, so B begins at 3. The same file read
        // again gives the same numbers, which AlreadyBooked relies on to recognise a line.
        l.LineNo = ++FDetailCounter;
        l.CustomerID = FCustomerID;
        l.Quantity = quantity;
        l.InputLine = line.InputLine;
        l.CreateUID = 0;
        FPending << d;
        if (!FBatched)
            Flush();
    }

    // The pending details whose order already holds their input at their line number, by
    // their position in pending, with the order line's number (negative: booked by this
    // very log line). An order this file made holds none but its own.
    QHash<int, int> AlreadyBooked(const QList<TPendingDetail> &pending)
    {
        QList<reimport::TOrderInput> inputs;
        QList<int> positions;
        for (int i = 0; i < pending.size(); ++i) {
            const TCOrderLine &l = pending[i].Record.Line;
            if (FNewOrders.contains(l.OrderID))
                continue;
            // The look-up answers by position in inputs, which is shorter than pending once new
            // orders are skipped. If entries 0 and 2 of four are skipped, positions is 1, 3, and
            // an answer for input 1 means pending entry 3. The order IDs must be final here, so
            // ResolveHeaders has to run first.
            inputs.append({FRun->Lines().at(pending[i].Index).LogDetailID, l.OrderID, l.LineNo, l.InputLine});
            positions << i;
        }
        const QHash<int, int> found = reimport::BookedOrderInputs(FQuery, inputs);
        QHash<int, int> booked;
        for (auto it = found.constBegin(); it != found.constEnd(); ++it)
            booked.insert(positions.at(it.key()), it.value());
        return booked;
    }

    // Answers -1 for an unknown SKU, and caches that as well, so a SKU is looked up once whether
    // it is found or not.
    int ProductOf(const QString &sku)
    {
        const auto it = FProducts.constFind(sku);
        if (it != FProducts.constEnd())
            return it.value();
        int id = -1;
        FOrder.FindProductBySKU(sku, id);
        FProducts.insert(sku, id);
        return id;
    }

    // Fills the product cache for a batch with one query, so that ProductOf then finds its SKUs
    // there.
    void ResolveProducts(const QList<TPendingDetail> &pending)
    {
        QStringList missing;
        for (const TPendingDetail &d : pending)
            if (!FProducts.contains(d.SKU) && !missing.contains(d.SKU))
                missing << d.SKU;
        // With a single SKU missing there is no round trip to save; ProductOf asks for it itself.
        if (missing.size() < 2)
            return;
        // The inner select gives a row for each SKU even where no product matches: its null
        // becomes -1 in the cache. Where several products share a SKU, the lowest PRODUCTID is
        // taken.
        RunSQL(FQuery,
               QStringLiteral("select u.sku, (select min(p.PRODUCTID) from PRODUCTMASTER p where p.SKUNO = u.sku) "
                              "from unnest(:SKUS::text[]) as u(sku)"),
               {{QStringLiteral("SKUS"), TextArrayText(missing)}});
        for (; !FQuery.Eof(); FQuery.Next())
            FProducts.insert(FQuery.Fields(0).AsString(), FQuery.Fields(1).IsNull() ? -1 : FQuery.Fields(1).AsInteger());
        // The processor works on this same query object, so the result is closed before the next
        // write uses it.
        FQuery.Close();
    }

    // Writes the pending details in file order; the first that fails is reported on its
    // line. A server error of a batch belongs to no line that is known: it is the file's.
    void Flush()
    {
        try {
            FlushPending();
        } catch (const EImportError &) {
            throw;
        } catch (...) {
            // This also overrides a line that WriteDetails has set. In one-by-one mode the current
            // line stays, because there the error can only come from that record.
            if (FBatched)
                FRun->SetCurrent(-1);
            throw;
        }
    }

    // Headers go first, then their keys reach the details, then the details are written. A detail
    // needs the key of its order, so the steps cannot be swapped.
    void FlushPending()
    {
        int failedHeader = -1;
        try {
            WriteHeaders(failedHeader);
        } catch (const EImportError &) {
            // Detail records before the refused header come first in the file.
            const std::exception_ptr failure = std::current_exception();
            // Suppose the header at index 5 is refused while details 2, 3 and 7 wait: 2 and 3 are
            // kept and written, 7 is dropped. The orders of those kept come earlier in the file
            // and so have their keys. If one of the kept details fails, its error is the one that
            // leaves; otherwise the header's error is thrown on with its own line current.
            QList<TPendingDetail> before;
            for (const TPendingDetail &d : std::as_const(FPending))
                if (d.Index < failedHeader)
                    before << d;
            FPending = before;
            ResolveHeaders();
            WriteDetails();
            FRun->SetCurrent(failedHeader);
            std::rethrow_exception(failure);
        }
        ResolveHeaders();
        WriteDetails();
    }

    // The pending headers in file order: new orders in one statement, the others (an order
    // that exists, or a second header of one order) one by one after them.
    void WriteHeaders(int &failed)
    {
        if (FHeaders.isEmpty())
            return;
        QList<int> clients;
        QStringList numbers;
        for (const TPendingHeader &h : std::as_const(FHeaders)) {
            clients << h.Order.ClientID;
            numbers << h.Order.OrderNo;
        }
        // Another import of one of these orders waits here until this file's transaction
        // ends, and then finds the order this file made.
        FOrder.LockOrderNumbers(clients, numbers);
        // Asked only after the numbers are locked; asked earlier, the answer could be outdated by
        // the time of the insert. The position u.n counts from 1, hence the - 1 when it is stored.
        RunSQL(FQuery,
               QStringLiteral("select u.n from unnest(:CLIENTS::int[], :NOS::text[]) with ordinality as u(client, no, n) "
                              "where exists (select 1 from ORDERHEADER h where h.CLIENTID = u.client and h.ORDERNO = "
                              "u.no)"),
               {{QStringLiteral("CLIENTS"), IdArrayText(clients)}, {QStringLiteral("NOS"), TextArrayText(numbers)}});
        QSet<int> stored;
        for (; !FQuery.Eof(); FQuery.Next())
            stored.insert(FQuery.Fields(0).AsInteger() - 1);
        FQuery.Close();
        QList<TCOrder> inserts;
        QList<int> inserted, others;
        QSet<QString> keys;
        for (int i = 0; i < FHeaders.size(); ++i) {
            const TCOrder &o = FHeaders[i].Order;
            // The client ID is digits only, so the first slash ends it and two different orders
            // cannot share a key, even if an order number contains a slash.
            const QString key = QString::number(o.ClientID) + u'/' + o.OrderNo;
            // For waiting headers A, B and A again, with B already stored, the first A is
            // inserted, while B and the second A go to others. The second A is then written when
            // its order exists.
            if (stored.contains(i) || keys.contains(key)) {
                others << i;
                continue;
            }
            keys.insert(key);
            inserts << o;
            inserted << i;
        }
        FOrder.InsertOrderHeaders(inserts);
        // Entry i of inserts belongs to header inserted[i]. The key is copied back because
        // ResolveHeaders reads it from the header, and noted as new so that AlreadyBooked can skip
        // the order's details.
        for (int i = 0; i < inserted.size(); ++i) {
            FHeaders[inserted[i]].Order.OrderID = inserts[i].OrderID;
            FNewOrders.insert(inserts[i].OrderID);
        }
        for (int i : others) {
            TPendingHeader &h = FHeaders[i];
            // WriteOrderHeader works on the processor's own order, so the waiting header is copied
            // in, and its key is copied back after the write.
            FOrder.Order() = h.Order;
            try {
                FOrder.WriteOrderHeader(2);
            } catch (const EImportError &) {
                failed = h.Index;
                throw;
            }
            h.Order.OrderID = FOrder.Order().OrderID;
        }
    }

    // The details of pending headers take their orders' keys.
    void ResolveHeaders()
    {
        for (TPendingDetail &d : FPending)
            if (d.Header >= 0) {
                d.Record.Line.OrderID = FHeaders[d.Header].Order.OrderID;
                d.Header = -1;
            }
        // The current order may get more details after this batch. Its key moves to FOrderID
        // before the list is cleared, and FHeader becomes -1, so later details take the key
        // directly.
        if (FHeader >= 0)
            FOrderID = FHeaders[FHeader].Order.OrderID;
        FHeader = -1;
        FHeaders.clear();
    }

    // Writes the waiting details except those already booked, then marks the log lines. Their
    // order keys must be resolved before the call.
    void WriteDetails()
    {
        // A batch of headers alone still has their log lines to report.
        if (FPending.isEmpty()) {
            FRun->LinesCorrect(FCorrect);
            FCorrect.clear();
            return;
        }
        // The queue is emptied before anything can fail, so the error handling in Run does not
        // find these details waiting and try them a second time.
        const QList<TPendingDetail> pending = std::exchange(FPending, {});
        const QHash<int, int> booked = AlreadyBooked(pending);
        ResolveProducts(pending);
        QList<TIP_Order::TLineRecord> records;
        QList<int> recordIndex;
        int missingAt = -1;
        for (int i = 0; i < pending.size(); ++i) {
            if (booked.contains(i))
                continue;
            const int product = ProductOf(pending[i].SKU);
            if (product == -1) {
                // The details before the unknown SKU are still written first, as one of them may
                // fail and then comes earlier in the file. With entry 0 booked, 1 good, 2 unknown
                // and 3 good, records holds entry 1 alone, the error is raised for 2, and 3 is not
                // reached.
                missingAt = i;
                break;
            }
            records << pending[i].Record;
            records.last().Line.ProductID = product;
            recordIndex << i;
        }
        if (FBatched || records.size() != 1) {
            int failed = -1;
            try {
                FOrder.WriteOrderLines(3, records, failed);
            } catch (...) {
                // The failed position counts in records, which leaves out booked details;
                // recordIndex leads back to the pending entry, and its Index to the line in the
                // file.
                if (failed >= 0)
                    FRun->SetCurrent(pending[recordIndex[failed]].Index);
                throw;
            }
        } else {
            FRun->SetCurrent(pending[recordIndex[0]].Index);
            FOrder.OrderLine() = records[0].Line;
            FOrder.Order().OrderNo = records[0].OrderNo;
            FOrder.WriteOrderLine(3);
        }
        if (missingAt >= 0) {
            FRun->SetCurrent(pending[missingAt].Index);
            throw EImportError(QStringLiteral("SKU does not exist.|SKU=") + pending[missingAt].SKU);
        }
        Book(pending, booked, recordIndex);
    }

    // Settles the log lines of a batch once its details are written: new lines and those booked by
    // the same log line are correct, while those booked by another are marked as already imported.
    // The headers noted by Run go out in the same call.
    void Book(const QList<TPendingDetail> &pending, const QHash<int, int> &booked, const QList<int> &recordIndex)
    {
        const QList<TLogLine> &lines = FRun->Lines();
        for (int i : recordIndex)
            FCorrect << lines.at(pending[i].Index).LogDetailID;
        QList<int> already;
        QStringList data;
        for (auto it = booked.constBegin(); it != booked.constEnd(); ++it) {
            const int id = lines.at(pending[it.key()].Index).LogDetailID;
            // A rerun of the file that booked the line: the line stays its booking.
            if (it.value() < 0) {
                FCorrect << id;
                continue;
            }
            already << id;
            // Kept in step with already, one text per log line, such as "ORDER=A100 LINE=3"; the
            // line number is the one the order holds.
            data << QStringLiteral("ORDER=%1 LINE=%2").arg(pending[it.key()].Record.OrderNo).arg(it.value());
        }
        reimport::MarkAlreadyImported(FQuery, already, data);
        FRun->LinesCorrect(FCorrect);
        FCorrect.clear();
    }

    bool FBatched;
    TIP_Order FOrder;
    // The same query object that FOrder writes with. A result read here must be finished before
    // FOrder is called.
    TPgQuery &FQuery;
    TImportFileRun *FRun = nullptr;
    // The orders this file inserted: they hold no input but this file's.
    QSet<int> FNewOrders;
    int FDefaultCheckMethod = 0;
    int FDefaultServiceLevel = 0;
    bool FHaveOrder = false;
    // Customer of the current header, copied onto each of its details.
    int FCustomerID = 0;
    // The current order: its header among the pending ones, or its key once written.
    int FHeader = -1;
    // Valid only while FHeader is -1; with a header waiting it still holds the key of an earlier
    // order.
    int FOrderID = 0;
    QString FOrderNo;
    QList<TPendingHeader> FHeaders;
    int FDetailCounter = 0;
    QList<TPendingDetail> FPending;
    QList<int> FOrderIDs;
    // Log lines to be reported as correct at the next successful flush, and cleared after it.
    QList<int> FCorrect;
    QHash<QString, int> FClients, FCustomers, FOrderTypes, FCheckMethods, FServiceLevels, FCouriers, FProducts;
};

bool RunOrderFile(TImport &import, int logFileID, bool batched)
{
    // A new TSTDOrderFile for each file, so no cache, counter or current order passes from one
    // file to the next.
    return import.RunFileMethod(logFileID, [&](TImportFileRun &run) { TSTDOrderFile(import, batched).Run(run); });
}

} // namespace

bool ProcessFileSTD_Order(TImport &import, int logFileID, bool &)
{
    return RunOrderFile(import, logFileID, true);
}

// Writes each header and detail as it is read, so a database error stays on the record that caused
// it, at the price of more round trips than in batches.
bool ProcessFileSTD_OrderOneByOne(TImport &import, int logFileID)
{
    return RunOrderFile(import, logFileID, false);
}

bool ProcessFileSTD_PO(TImport &import, int, bool &)
{
    // Said on the file, so the operator sees why it was not imported.
    import.SetError(QStringLiteral("Standard purchase-order files are not imported."));
    // The refusal does not depend on the content: no line of the file is read.
    return false;
}
