/*
 * Books CSV lines that pair a claim with a part into three kinds of documents: lines on one
 * standing PO, a single new request order, or a return PO with outbound orders. Each line's fields
 * are checked first, then the part's product is found or made, and then the document line is
 * written. The steps share the query from import.WriteQuery(), so a result is read and closed
 * before the next statement runs on it. In a shipping file the intake of all lines is written
 * before the first outbound order.
 */
#include "imports/formats/uImportKT.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/util/uStrings.h"
#include "imports/engine/uImport.h"
#include "imports/engine/uImportError.h"
#include "imports/formats/uFormatSettings.h"
#include "imports/formats/uFormatValues.h"
#include "imports/formats/uRecordChecks.h"
#include "imports/processors/uIP_Order.h"
#include "platform/db/pgquery.h"

#include <QDate>
#include <QDateTime>

using formatvalues::ReadInt;
using formatvalues::RequireText;

// Helpers under a name of their own: the library compiles its sources in batches.
namespace kt {

// The fixed keys of the format, as the site has set them.
struct TKeys
{
    int ClientID = 1;
    int CustomerID = 1;
    QString DepartmentNo;
};

// Read anew by each run, so a changed setting takes effect with the next line or file and not
// halfway through one.
TKeys ReadKeys(TImport &import)
{
    TKeys k;
    k.ClientID = formatsettings::Integer(import, QStringLiteral("KT_CLIENTID"), 1);
    k.CustomerID = formatsettings::Integer(import, QStringLiteral("KT_CUSTOMERID"), 1);
    k.DepartmentNo = formatsettings::Text(import, QStringLiteral("KT_DEPARTMENTNO"), QStringLiteral("40"));
    return k;
}

QString Field(const QString &line, int n)
{
    return GetCsvField(line, n).trimmed();
}

// The part's product: new ones are made; a stored one gets only the department and the
// style, so that its colour and size stay as they are.
int PartProduct(TImport &import, const TKeys &k, const QString &partNo, const QString &styleDesc)
{
    TPgQuery &q = import.WriteQuery();
    // Spaces do not count in the SKU, while the style number keeps the part as written. "AB 12 3"
    // is looked up as "AB123" and stored with STYLENO "AB 12 3"; a later "AB123" finds the same
    // product and changes only its style number.
    QString sku = partNo;
    sku.remove(u' ');
    // min() settles on the lowest id should several products share the SKU. A negative result
    // stands for no product.
    const int id = SelectInt(q, QStringLiteral("select min(PRODUCTID) from PRODUCTMASTER where SKUNO = :SKU"),
                             {{QStringLiteral("SKU"), sku}}, -1);
    if (id < 0)
        return import.Core().CreateOrUpdateProduct(q, sku, k.DepartmentNo, partNo, styleDesc, QString(), QString(), QString(),
                                                   QString(), QString(), QString(), false);
    // "is distinct from" treats NULL as a comparable value, so an empty department or style is
    // filled in, and a row that already matches is not written again. styleDesc plays no part
    // here; it serves new products only.
    RunSQL(q,
           QStringLiteral("update PRODUCTMASTER set DEPARTMENTNO = :DEP, STYLENO = :STYLE where PRODUCTID = :ID and "
                          "(DEPARTMENTNO is distinct from :DEP or STYLENO is distinct from :STYLE)"),
           {{QStringLiteral("DEP"), k.DepartmentNo}, {QStringLiteral("STYLE"), partNo}, {QStringLiteral("ID"), id}});
    return id;
}

// The item is sought by product, customer and claim together, so the same part under two claims is
// not the same item to IntakeLine.
int ClaimItem(TImport &import, const TKeys &k, int productID, const QString &claim)
{
    return import.Core().FindOrCreateItem(import.WriteQuery(), productID, k.CustomerID, claim, QString(), QString(),
                                          QString(), QString(), QString(), QString(), QString());
}

// Adds the part to the PO; a part already there must bring the same quantity.
void IntakeLine(TPgQuery &q, int poID, int itemID, int qty, const QVariant &input)
{
    // Makes a repeat harmless: a part already stored with 5 and sent again with 5 leaves the PO as
    // it is, while 3 is refused and not added or overwritten. The stored quantity is read before
    // Close() because it belongs to the open result.
    RunSQL(q, QStringLiteral("select ORDEREDQTY from INTAKELINE where POID = :POID and ITEMID = :ITEMID order by "
                             "INTAKELINEID limit 1"),
           {{QStringLiteral("POID"), poID}, {QStringLiteral("ITEMID"), itemID}});
    if (!q.Eof()) {
        const int stored = q.Fields(0).AsInteger();
        q.Close();
        if (stored != qty)
            throw EImportError(QStringLiteral("Quantities cannot differ for an existing intake line"));
        return;
    }
    q.Close();
    RunSQL(q,
           QStringLiteral("insert into INTAKELINE (POID, ITEMID, ORDEREDQTY, RECEIVEDQTY, STACKEDQTY, STAGEDQTY, REJECTEDQTY, "
                          "CREATEUID, STATUSID, INPUTLINE) values (:POID, :ITEMID, :QTY, 0, 0, 0, 0, 0, 1030, :INPUT)"),
           {{QStringLiteral("POID"), poID}, {QStringLiteral("ITEMID"), itemID}, {QStringLiteral("QTY"), qty},
            {QStringLiteral("INPUT"), input}});
}

// Expects q to stand on a POHEADER row that was selected with STATUSID, and leaves it open so that
// the caller can still read POID. The status it accepts is the one InsertPO writes.
void CheckOpen(TPgQuery &q, const QString &poNo)
{
    const QString status = q.FieldByName("STATUSID").AsString();
    if (status != QLatin1String("1020"))
        throw EImportError(QStringLiteral("PO exists, but is not in an OPEN status|PO=") + poNo
                           + QStringLiteral(" STATUSID= ") + status);
}

int InsertPO(TPgQuery &q, const TKeys &k, const QString &poNo, int logFileID, int returnFlag)
{
    // The key is drawn before the insert because the intake lines need it as their POID. A log
    // file id of 0 or less is stored as NULL: the standing PO belongs to no single file, whereas a
    // return PO is found again through its LOGFILEID.
    const int poID = GetNextSequenceValue(q, QStringLiteral("GEN_POID"));
    RunSQL(q,
           QStringLiteral("insert into POHEADER (POID, CLIENTID, PONO, POSOURCE, ALLOWPOUPDATE, ALLOWASNUPDATE, "
                          "ALLOWMANUPDATE, CREATEUID, STATUSID, LOGFILEID, RETURNFLAG) values (:POID, :CLIENTID, :PONO, "
                          "'QUIR2', 1, 0, 0, 0, 1020, :LOG, :RETURN)"),
           {{QStringLiteral("POID"), poID},
            {QStringLiteral("CLIENTID"), k.ClientID},
            {QStringLiteral("PONO"), poNo},
            {QStringLiteral("LOG"), logFileID > 0 ? QVariant(logFileID) : QVariant()},
            {QStringLiteral("RETURN"), returnFlag}});
    return poID;
}

// Claim, part and quantity of a request or shipping-instruction line.
struct TPartLine
{
    QString Claim, Part;
    int Qty = 0;
};

// Checks run in field order so that each message can name the keys already known: a missing part
// is reported with its claim, a missing quantity with claim and part.
TPartLine ReadPartLine(const QString &line)
{
    TPartLine p;
    p.Claim = Field(line, 1);
    p.Part = Field(line, 2);
    const QString qtyText = Field(line, 3);
    RequireText(p.Claim, QStringLiteral("Claim key"));
    RequireText(p.Part, QStringLiteral("Part number"), QStringLiteral("|CLAIMKEY=") + p.Claim);
    RequireText(qtyText, QStringLiteral("Quantity"),
                QStringLiteral("|CLAIMKEY=") + p.Claim + QStringLiteral(" PARTNO=") + p.Part);
    if (!ReadInt(qtyText, p.Qty))
        throw EImportError(QStringLiteral("Invalid quantity|QTY=") + qtyText);
    return p;
}

// Takes the courier with the lowest id, as the files name none. Callers ask for it before they
// write an order, so an empty COURIERS table stops them ahead of the first header.
int FirstCourier(TPgQuery &q)
{
    const int id = SelectInt(q, QStringLiteral("select min(COURIERID) from COURIERS"), {}, -1);
    if (id < 0)
        throw EImportError(QStringLiteral("No default courier found"));
    return id;
}

// The header a request and a shipping instruction share: a new key and its number.
void FillOrder(TIP_Order &order, TPgQuery &q, const TKeys &k, int courierID, int logFileID, const QString &inputLine)
{
    TCOrder &o = order.Order();
    // The id must be set before FillLine runs, which copies it into the line. The number is built
    // from it with zeros up to ten digits: id 4711 gives "REQ0000004711". Shipping and scrap
    // orders get the same prefix.
    o.OrderID = GetNextSequenceValue(q, QStringLiteral("GEN_ORDERID"));
    o.ClientID = k.ClientID;
    o.CustomerID = k.CustomerID;
    o.OrderNo = QStringLiteral("REQ") + QString::number(o.OrderID).rightJustified(10, u'0');
    o.Priority = 1;
    o.OrderSource = QStringLiteral("QUIR2");
    o.DueDate = QDateTime(QDate::currentDate(), QTime(0, 0));
    o.CreateUID = 0;
    o.ExportTrigger = QStringLiteral("DESPATCH");
    o.InputLine = inputLine;
    o.LogFileID = logFileID;
    o.CourierID = courierID;
}

void FillLine(TIP_Order &order, const TKeys &k, int lineNo, int productID, const TPartLine &p, const QString &inputLine)
{
    TCOrderLine &l = order.OrderLine();
    // The order object has one line buffer that is used again for each line. Clearing it keeps
    // NewQuantity and NewLineNo of an earlier update out of the next insert.
    l = {};
    l.OrderID = order.Order().OrderID;
    l.LineNo = lineNo;
    l.ProductID = productID;
    l.CustomerID = k.CustomerID;
    l.Quantity = p.Qty;
    l.InputLine = inputLine;
    l.CreateUID = 0;
    l.ItemAtt1Enabled = 1;
    l.ItemAtt1 = p.Claim;
}

} // namespace kt

QString KTReturnPONo(const QString &fileName)
{
    // For "KT_SHIP_4711.csv" the bar is at 7 and the dot at 12, so mid(8, 4) gives "4711".
    // Searching for the dot behind the bar lets a dot earlier in the name pass: "A.B_12.csv" gives
    // "12". With "X_.csv" the length is 0 and the result is empty, which the shipping import
    // refuses.
    const int bar = fileName.lastIndexOf(u'_');
    if (bar < 0)
        return {};
    const int dot = fileName.indexOf(u'.', bar + 1);
    if (dot < 0)
        return {};
    return fileName.mid(bar + 1, dot - bar - 1);
}

bool ProcessLineKTIntake_LDL(TImport &import, int, const QString &inputLine)
{
    using namespace kt;
    return import.RunLineMethod([&] {
        TPgQuery &q = import.WriteQuery();
        // The PO number comes from the system key and not from the line, so lines of different
        // files gather on the same PO.
        const QString poNo = import.Core().GetSystemKey(import.ThirdQuery(), QStringLiteral("KT_PO")).trimmed();
        if (poNo.isEmpty())
            throw EImportError(QStringLiteral("KT custom PO number is not set up"));
        const QString orderKey = Field(inputLine, 1), claim = Field(inputLine, 2), part = Field(inputLine, 4);
        const QString qtyText = Field(inputLine, 5);
        int qty = 0;
        RequireText(orderKey, QStringLiteral("Order Key"));
        RequireText(claim, QStringLiteral("Claim Key"), QStringLiteral("|ORDERKEY=") + orderKey);
        RequireText(part, QStringLiteral("Part number"), QStringLiteral("|ORDERKEY=") + orderKey);
        RequireText(qtyText, QStringLiteral("Quantity"),
                    QStringLiteral("|ORDERKEY=") + orderKey + QStringLiteral(" PARTNO=") + part);
        if (!ReadInt(qtyText, qty))
            throw EImportError(QStringLiteral("Invalid quantity|QTY=") + qtyText);
        const TKeys k = ReadKeys(import);
        // The row lock holds the PO from the status check until the transaction ends, so that no
        // other session can change its status while the line is being added. The first line to
        // find no PO creates it.
        RunSQL(q, QStringLiteral("select POID, STATUSID from POHEADER where PONO = :PONO and CLIENTID = :CLIENTID for update"),
               {{QStringLiteral("PONO"), poNo}, {QStringLiteral("CLIENTID"), k.ClientID}});
        int poID = 0;
        if (q.Eof()) {
            q.Close();
            poID = InsertPO(q, k, poNo, 0, 0);
        } else {
            CheckOpen(q, poNo);
            poID = q.FieldByName("POID").AsInteger();
            q.Close();
        }
        const int productID = PartProduct(import, k, part, QString());
        // Only the order key goes into INPUTLINE here, not the whole line. If the item is already
        // on the PO with this quantity, nothing is written and the first order key stays.
        IntakeLine(q, poID, ClaimItem(import, k, productID, claim), qty, orderKey);
    });
}

bool ProcessFileKTOrder_REQ(TImport &import, int logFileID, bool &)
{
    using namespace kt;
    return import.RunFileMethod(logFileID, [&](TImportFileRun &run) {
        TPgQuery &q = import.WriteQuery();
        // The current line decides where a failure is booked. Until the loop starts, that is the
        // first line, or none (-1) when the file is empty.
        run.SetCurrent(run.Lines().isEmpty() ? -1 : 0);
        // A request of no parts would be an order of nothing.
        if (run.Lines().isEmpty())
            throw EImportError(QStringLiteral("File contains no lines."));
        const TKeys k = ReadKeys(import);
        const int courierID = FirstCourier(q);
        TIP_Order order(import.Core(), q);
        // The defaults come first because FillOrder sets only part of the header and would
        // otherwise be overwritten by them.
        order.SetDefaults();
        FillOrder(order, q, k, courierID, logFileID, run.Lines().first().InputLine);
        order.Order().OrderTypeID = order.GetOrderTypeID(QStringLiteral("REQ"));
        order.Order().DestNo = QStringLiteral("KT");
        // The header is written before the loop since the order lines refer to its OrderID.
        order.WriteOrderHeader(1);
        for (int i = 0; i < run.Lines().size(); ++i) {
            run.SetCurrent(i);
            const QString &line = run.Lines().at(i).InputLine;
            const TPartLine p = ReadPartLine(line);
            const int productID = PartProduct(import, k, p.Part, QStringLiteral("n/a"));
            FillLine(order, k, i + 1, productID, p, line);
            // The order is new, so a hit can only be a line written earlier in this loop. The
            // match is on the product and not on the part's text, so "A 1" and "A1" of one claim
            // fall together.
            RunSQL(q,
                   QStringLiteral("select QTYORDERED, LINENO from ORDERLINE where ORDERID = :ORDERID and PRODUCTID = :PRODUCTID "
                                  "and CUSTOMERID = :CUSTOMERID and ITEMATT1 = :CLAIM order by ORDERLINEID limit 1"),
                   {{QStringLiteral("ORDERID"), order.Order().OrderID},
                    {QStringLiteral("PRODUCTID"), productID},
                    {QStringLiteral("CUSTOMERID"), k.CustomerID},
                    {QStringLiteral("CLAIM"), p.Claim}});
            if (q.Eof()) {
                q.Close();
                order.InsertOrderLine();
            } else {
                // A claim's part listed again adds to its line; the line takes the later number.
                TCOrderLine &l = order.OrderLine();
                l.Quantity = q.Fields(0).AsInteger();
                l.LineNo = q.Fields(1).AsInteger();
                q.Close();
                l.NewQuantity = int(records::CheckedSum(
                    import, "ORDERLINE", "QTYORDERED", l.Quantity, p.Qty, QStringLiteral("Quantity is too large"),
                    QStringLiteral("CLAIMKEY=") + p.Claim + QStringLiteral(" PARTNO=") + p.Part + QStringLiteral(" QTY=")
                        + QString::number(qint64(l.Quantity) + p.Qty)));
                l.NewLineNo = i + 1;
                order.UpdateOrderLine();
            }
            run.LineCorrect(i);
            if (import.Progress())
                import.Progress()->Step();
        }
        run.SetCurrent(-1);
    });
}

bool ProcessFileKT_SHIP(TImport &import, int logFileID, bool &)
{
    using namespace kt;
    return import.RunFileMethod(logFileID, [&](TImportFileRun &run) {
        TPgQuery &q = import.WriteQuery();
        run.SetCurrent(run.Lines().isEmpty() ? -1 : 0);
        // The return PO number exists only in the file name. A log entry that is not there gives
        // an empty name and fails below, as does a name without a number, even if the file has no
        // lines.
        RunSQL(q, QStringLiteral("select coalesce(FILENAME, '') from LOGFILES where LOGFILEID = :ID"),
               {{QStringLiteral("ID"), logFileID}});
        const QString fileName = q.Eof() ? QString() : q.Fields(0).AsString();
        q.Close();
        const QString poNo = KTReturnPONo(fileName);
        if (poNo.isEmpty())
            throw EImportError(QStringLiteral("Cannot derive the return PO number from the file name|FILENAME=") + fileName);
        const TKeys k = ReadKeys(import);
        // Holds the indexes of lines that also leave the house, for the second pass. Lines with
        // another instruction are taken in and nothing more.
        QList<int> outbound;
        int poID = 0;
        for (int i = 0; i < run.Lines().size(); ++i) {
            run.SetCurrent(i);
            const QString &line = run.Lines().at(i).InputLine;
            const TPartLine p = ReadPartLine(line);
            const QString keys = QStringLiteral("|CLAIMKEY=") + p.Claim + QStringLiteral(" PARTNO=") + p.Part;
            const QString instruction = Field(line, 5).toUpper();
            RequireText(Field(line, 4), QStringLiteral("Date"), keys);
            RequireText(instruction, QStringLiteral("Instruction"), keys);
            const bool send = instruction == QLatin1String("SEND TO SUPPLIER/DEALER");
            // A scrap line may leave receiver and address empty, since only a shipment needs
            // somewhere to go.
            if (send) {
                RequireText(Field(line, 6), QStringLiteral("Receiver"), keys);
                RequireText(Field(line, 7), QStringLiteral("Address"), keys);
            }
            if (send || instruction == QLatin1String("SCRAP"))
                outbound << i;
            // Looked up once, on the first line that passes its checks; 0 means not done yet. The
            // search goes by log file and not by PO number, so processing the same log file again
            // continues its own PO, provided that is still open.
            if (poID == 0) {
                RunSQL(q, QStringLiteral("select POID, PONO, STATUSID from POHEADER where LOGFILEID = :LOG order by POID "
                                         "limit 1 for update"),
                       {{QStringLiteral("LOG"), logFileID}});
                if (q.Eof()) {
                    q.Close();
                    poID = InsertPO(q, k, poNo, logFileID, 1);
                } else {
                    CheckOpen(q, q.FieldByName("PONO").AsString());
                    poID = q.FieldByName("POID").AsInteger();
                    q.Close();
                }
            }
            const int productID = PartProduct(import, k, p.Part, QStringLiteral("n/a"));
            IntakeLine(q, poID, ClaimItem(import, k, productID, p.Claim), p.Qty, QVariant());
            run.LineCorrect(i);
            if (import.Progress())
                import.Progress()->Step();
        }
        // Without outbound lines no courier is needed, so this return comes before FirstCourier. A
        // file with no lines ends here too, with nothing written.
        if (outbound.isEmpty()) {
            run.SetCurrent(-1);
            return;
        }
        // Failures of the outbound orders are booked on the file's last line.
        run.SetCurrent(int(run.Lines().size()) - 1);
        const int courierID = FirstCourier(q);
        TIP_Order order(import.Core(), q);
        order.SetDefaults();
        // The loop clears the whole order for each line, which would lose what SetDefaults filled
        // in. These two values are kept aside and put back after each clearing.
        const int checkMethod = order.Order().CheckMethodID, serviceLevel = order.Order().ServiceLevelID;
        for (int i : outbound) {
            const QString &line = run.Lines().at(i).InputLine;
            const TPartLine p = ReadPartLine(line);
            const bool scrap = Field(line, 5).toUpper() == QLatin1String("SCRAP");
            const QString receiver = Field(line, 6);
            const int productID = PartProduct(import, k, p.Part, QStringLiteral("n/a"));
            order.Order() = {};
            order.Order().CheckMethodID = checkMethod;
            order.Order().ServiceLevelID = serviceLevel;
            // Draws a new order id for each outbound line, even one that then joins an existing
            // order, so gaps in the order numbers are normal.
            FillOrder(order, q, k, courierID, logFileID, line);
            TCOrder &o = order.Order();
            o.OrderTypeID = order.GetOrderTypeID(scrap ? QStringLiteral("SCRAP") : QStringLiteral("SHIP"));
            o.DestNo = QStringLiteral("D") + QString::number(o.OrderID);
            o.DestName1 = receiver;
            o.DestAddress1 = Field(line, 7);
            o.Note1 = poNo;
            FillLine(order, k, 1, productID, p, line);
            // One order per receiver within the log file. coalesce lets scrap lines without a
            // receiver match each other as '' and share an order. Header values such as the
            // address stay those of the line that created the order.
            const int existing = SelectInt(q,
                                           QStringLiteral("select min(ORDERID) from ORDERHEADER where LOGFILEID = :LOG and "
                                                          "coalesce(DESTNAME1, '') = :RECEIVER"),
                                           {{QStringLiteral("LOG"), logFileID}, {QStringLiteral("RECEIVER"), receiver}}, -1);
            if (existing < 0) {
                order.InsertOrderHeader();
                order.OrderLine().OrderID = o.OrderID;
                order.InsertOrderLine();
                continue;
            }
            // A repeated item is refused here, while a request adds the quantities up. Two equal
            // lines for one receiver pass the intake, where the second changes nothing, and fail
            // at this point.
            if (SelectInt(q,
                          QStringLiteral("select count(*) from ORDERLINE where ORDERID = :ORDERID and PRODUCTID = :PRODUCTID "
                                         "and CUSTOMERID = :CUSTOMERID and ITEMATT1 = :CLAIM"),
                          {{QStringLiteral("ORDERID"), existing},
                           {QStringLiteral("PRODUCTID"), productID},
                           {QStringLiteral("CUSTOMERID"), k.CustomerID},
                           {QStringLiteral("CLAIM"), p.Claim}})
                > 0)
                throw EImportError(QStringLiteral("Duplicate item on order"));
            TCOrderLine &l = order.OrderLine();
            l.OrderID = existing;
            // Replaces the number 1 that FillLine was given: with 3 as the highest number on the
            // order, the line becomes 4.
            l.LineNo = SelectInt(q, QStringLiteral("select coalesce(max(LINENO), 0) + 1 from ORDERLINE where ORDERID = :ID"),
                                 {{QStringLiteral("ID"), existing}});
            order.InsertOrderLine();
        }
        run.SetCurrent(-1);
    });
}
