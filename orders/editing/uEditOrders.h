#pragma once
#include "core/stock/uStockStatuses.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <utility>

#include <functional>

class TCore;
class TPgQuery;

// One selected row of the multiple-orders list: its order as listed.
struct TEditOrderRow
{
    int OrderID = 0;
    int StatusID = 0;
    int Priority = 0;
    QString OrderTypeNo;
    QString XDP;
};

// The criteria of the multiple-orders list.
struct TEditOrdersFilter
{
    QString OrderNo;       // the box
    QStringList OrderNos;  // the memo's lines
    QString ExportTrigger; // empty: any
    int OrderTypeID = 0;   // 0: any
    QList<int> Statuses{kOrderNew, kOrderInWork, kOrderBackOrder}; // empty: any
    bool ExportedOnly = false;
    bool DueDated = false; // false for "[all]"
    QDate DueFrom, DueTo;  // the end day counts whole
    QString Sort;
};

// The messages a selection action ends with when rows are refused.
struct TRefusalTexts
{
    QString AllRefused; // every row refused (error)
    QString Tail;       // "<refused> of <selected>" + Tail + line break + "Commit rest of results?"
};

// The header changes of the multiple-orders screen. The row writes join the caller's
// transaction; RunWithRefusals and RunAllOrNothing are the frame of one action.
class TCEditOrders
{
public:
    TCEditOrders(TCore &core, TPgQuery &query);

    // One row per order and line customer, with the group's stage sums; values bound.
    static QString ListSQL(const TEditOrdersFilter &filter, QList<std::pair<QString, QVariant>> &params);

    static constexpr int kOpen = kOrderNew;
    static constexpr int kClosed = kOrderClosed;

    // The order sequence: the number drawn last, and the next one drawn (for good: a
    // sequence is not given back).
    int LastSequenceNo();
    int DrawSequenceNo();

    bool IsOrderShippedOrOnShipment(int orderID);
    bool IsOrderConfirmed(int orderID);

    // One transaction over the rows; row gives false for a refused row (its writes are
    // undone to a savepoint). All refused: rolled back and AllRefused shown; some: asks
    // whether to commit the rest. True when committed.
    bool RunWithRefusals(const QList<TEditOrderRow> &rows, const std::function<bool(const TEditOrderRow &)> &row,
                         const TRefusalTexts &texts);
    // One transaction over the rows; any failure rolls back and is raised.
    void RunAllOrNothing(const QList<TEditOrderRow> &rows, const std::function<void(const TEditOrderRow &)> &row);

    // Row writes; those giving bool refuse with false.
    bool ChangeInterfaceTrigger(const TEditOrderRow &row, const QString &trigger);
    void ChangeCheckingMethod(const TEditOrderRow &row, int checkMethodID);
    void ChangeOrderMode(const TEditOrderRow &row, int modeID); // 0: none
    bool SetOpenOrderDate(const TEditOrderRow &row, const QString &column, const QDate &date); // STARTDATE, DUEDATE
    bool SetShipFromDate(const TEditOrderRow &row, const QDate &date, bool shipmentTrigger);
    bool SetConfirmFromDate(const TEditOrderRow &row, const QDate &date);
    // STARTDATE, CONFIRMFROMDATE, SHIPFROMDATE, PROCESSAREANO to null, SEQUENCENO to 0.
    void ClearColumn(const TEditOrderRow &row, const QString &column);
    enum TSendResult { srSent, srMissing, srAlreadySent, srOpen };
    TSendResult SendInterfaceData(const TEditOrderRow &row);
    bool SetCourier(const TEditOrderRow &row, int courierID);
    void LinkSalesOrder(const TEditOrderRow &row, int salesOrderID);
    void SetPriority(const TEditOrderRow &row, int priority);
    void SetSequenceNo(const TEditOrderRow &row, int sequenceNo);
    void SetXDP(const TEditOrderRow &row, const QString &xdp);
    // Only for orders whose type number occurs in promoTypes.
    bool SetProcessArea(const TEditOrderRow &row, const QString &areaNo, const QString &promoTypes);
    void SetUnpackBin(const TEditOrderRow &row, int binID); // 0: none

    // Look-ups read once before the rows.
    QList<std::pair<int, QString>> CheckingMethods(); // by id
    int CourierID(const QString &name);         // -1 when no courier has the name
    bool CourierCreatesTrackingNo(int courierID);
    int ModeStatusID(const QString &statusDesc); // 0 when none
    // The sales order of that number, made from the first order's destination when new.
    int SalesOrderFor(const QString &salesOrderNo, int firstOrderID);

private:
    void Update(const TEditOrderRow &row, const QString &assignments, const QVariant &value = {},
                bool history = true);

    TCore &FCore;
    TPgQuery &FQuery;
};
