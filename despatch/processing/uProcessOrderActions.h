#pragma once
#include <QList>
#include <QString>
#include <QStringList>

class TCore;
class TPgQuery;

// An order's put-to-light numbers as the sequence lookup shows them.
struct TPTLSequence
{
    bool Found = false; // the order exists
    QString OrderNo;    // trimmed
    QString SequenceNo;
    QStringList Numbers; // the distinct numbers of its lines allocated to the light, ascending
};

// The order actions of the order-processing screen that write: volume consolidation and
// the order sequence number. Joins the caller's transaction.
class TCProcessOrderActions
{
public:
    TCProcessOrderActions(TCore &core, TPgQuery &query);

    void SetVolumeConsolidation(int orderID, int value);
    // The next number of the order sequence, taken for good.
    int NextSequenceNo();
    // The number on every order, each change kept in the data history.
    void SetSequenceNo(const QList<int> &orderIDs, int sequenceNo);

    TPTLSequence ReadPTLSequence(int orderID);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
