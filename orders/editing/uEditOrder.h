#pragma once
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

class TCore;
class TPgQuery;

// The header of one order as the edit screen shows and saves it.
struct TOrderHeaderEdit
{
    int ClientID = 0;
    QString OrderNo;
    int OrderTypeID = 0;
    int Priority = 10;
    QDateTime DueDate;
    bool ShipFrom = false;
    QDateTime ShipFromDate;
    int ServiceLevelID = 0; // 0: none
    int CourierID = 0;      // 0: "[none]"
    bool CourierChosen = false;
    int CheckMethodID = -1; // -1: none chosen
    QString Note1;
    bool VAS = false;
    QString VASText;
    bool SubPack = false;
    QString XDP;
    // DESTNO, DESTNAME1, ... by column name.
    QList<std::pair<QString, QString>> Destination;

    QString Dest(const QString &column) const;
};

// Loading, checking and saving one order's header, and changing its untouched lines.
class TCEditOrder
{
public:
    TCEditOrder(TCore &core, TPgQuery &query);

    static const QStringList &DestinationColumns();

    // The order of that number among the user's clients' orders (the lowest ORDERID);
    // false when there is none. The query is left open on the row (with SERVICELEVELCODE,
    // COURIERNAME and LOADEDSTAMP, what a save compares) for the screen's controls.
    bool Open(const QString &orderNo);
    // The first refusal of a save, empty when it may save.
    static QString Check(const TOrderHeaderEdit &header);
    // One transaction with its history row. For a closed order only the destination
    // columns are written. Raises kChanged when the row's version is no longer the one
    // loaded (loadedStamp), the gone-record text when it was deleted, and "Order No ...
    // already exists!" for another order's number. Gives the version of the saved row,
    // for the next save.
    QString Save(int orderID, bool closed, const TOrderHeaderEdit &header, const QString &loadedStamp);

    // The order's lines as the lines grid shows them (bound :ORDERID).
    static QString LinesSQL();

    bool IsOrderOpen(int orderID);
    bool IsOrderLineEditable(int orderLineID);
    // QTYORDERED and QTYNW of one untouched line, committed on its own; raises when the
    // line is no longer editable.
    void SetLineQuantity(int orderLineID, int quantity);
    // Deletes the lines in their order up to the first that is not untouched, in one
    // transaction; gives how many were deleted.
    int RemoveLines(const QList<int> &orderLineIDs);

    static const QString kNotEditable;
    static const QString kChanged;

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
