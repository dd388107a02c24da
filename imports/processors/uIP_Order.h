#pragma once
#include "core/business/uOrderNumbers.h"
#include "imports/processors/uImportClasses.h"
#include "imports/processors/uImportProcess.h"

// Writes imported customer orders: the header, its lines with the history of lines that
// later inputs added to, and the couriers they name. An existing order or line is changed
// only while nothing has happened to it yet.
class TIP_Order : public TIP_Base
{
public:
    TIP_Order(TCore &core, TPgQuery &query);

    TCOrder &Order() { return FOrder; }
    TCOrderLine &OrderLine() { return FOrderLine; }
    // Checking method and service level from the settings.
    void SetDefaults() override;

    // By client and number. Mode 0 refuses an existing order, 1 keeps it, 2 to 4 update
    // it while it is new (1400). The number is locked first (LockOrderNumbers).
    void WriteOrderHeader(int mode);
    // Until the end of the transaction nothing else (an import, a capture) creates an order
    // of these numbers: taken before the test whether an order exists, so that two of them
    // naming one new order cannot both insert it. The order-number keys, in one fixed order.
    void LockOrderNumbers(const QList<int> &clientIDs, const QStringList &orderNos);
    // Takes the number's key too.
    void InsertOrderHeader();
    // InsertOrderHeader for each order, as one statement (keys drawn for those at 0).
    void InsertOrderHeaders(QList<TCOrder> &orders);
    void UpdateOrderHeader();

    // By order, product, customer and both item attributes (and the extra conditions on
    // order-line columns). Mode 0 refuses an existing line, 1 keeps it, 2 to 4 add the
    // quantity while the line is untouched.
    void WriteOrderLine(int mode, const TImportConditions &extra = {});
    // One record of WriteOrderLines: a line as WriteOrderLine takes it and its order's number.
    struct TLineRecord
    {
        TCOrderLine Line;
        QString OrderNo;
    };
    // WriteOrderLine for each record in turn, with the same outcome and messages, as a few
    // statements with array parameters for the whole list. The first record that fails
    // raises its message, with its position in failed (-1 when none failed).
    void WriteOrderLines(int mode, const QList<TLineRecord> &records, int &failed);
    void InsertOrderLine();
    void UpdateOrderLine();

    // -1 for an empty name; found without letter case, else created.
    int FindOrCreateCourier(const QString &name, const QString &description, int binID);
    // Exactly that name; an empty one gives the default courier.
    int GetCourierID(const QString &name);
    // The lowest key.
    int GetDefaultCourierID();

    // The columns an extra condition may name.
    static const QStringList &LineMatchColumns();
    // The refusal of a line whose ordered quantity would leave the column's range.
    static QString TooLargeText(const QString &orderNo, int lineNo, qint64 quantity);

private:
    TCOrder FOrder;
    TCOrderLine FOrderLine;
};

// Writes the sales order that groups customer orders.
class TIP_SalesOrder : public TIP_Base
{
public:
    TIP_SalesOrder(TCore &core, TPgQuery &query);

    TCSalesOrder &SalesOrder() { return FSalesOrder; }
    void SetDefaults() override {}

    // The sales order of that number, inserted when there is none; one of another client
    // is refused, as sales-order numbers are unique across clients.
    void WriteSalesOrder();
    void InsertSalesOrder();

private:
    TCSalesOrder FSalesOrder;
};
