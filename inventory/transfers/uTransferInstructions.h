#pragma once
#include "inventory/transfers/uStockTransfer.h"

#include <QDate>
#include <QString>

class TCore;
class TPgQuery;

// An instruction line with what its instruction says of it.
struct TTransferLineInfo
{
    int TransferLineID = 0, TransferID = 0, CustomerID = 0, DestCustomerID = 0, ProductID = 0;
    int UnitQty = 0, TransferedQty = 0, StatusID = 0;
    QString TransferType;
    bool IsWriteOff() const { return TransferType.trimmed() == QStringLiteral("ADJ-SAP"); }
    int Remaining() const { return UnitQty - TransferedQty; }
};

// The filters of the two instruction lists; a blank text, "[all]" or an unset day adds no condition.
struct TInstructionFilter
{
    QString InstructionNo, Type;
    QDate From, To;
    enum TStatus { stAny, stNew, stNewWIP, stWIP, stClosed } Status = stAny;
    QString Sort;
};

// The host's transfer and write-off instructions: their lists, the progress on their
// lines and the completion rules. Runs in the caller's transaction.
class TCTransferInstructions
{
public:
    static constexpr int NewStatus = 1901, WIPStatus = 1902, CompleteStatus = 1903;
    static constexpr int OpenLineStatus = 1904, ClosedLineStatus = 1905;
    static constexpr int WriteOffReason = 401;
    static constexpr int IdleHUStatus = 1053;
    // The enquiry completes an instruction only; processing also marks it for the host.
    enum TCompletion { cmEnquiry, cmExport };

    TCTransferInstructions(TCore &core, TPgQuery &query);

    static const QList<std::pair<QString, QString>> &InstructionColumns();
    static const QList<std::pair<QString, QString>> &LineColumns();
    static const QList<std::pair<QString, QString>> &OpenLineColumns();
    TTransferStatement Instructions(const TInstructionFilter &filter) const;
    TTransferStatement Lines(int transferID, const QString &sort) const;
    // Open lines of instructions matching the filter (its status is not used).
    TTransferStatement OpenLines(const TInstructionFilter &filter) const;

    bool ReadLine(int transferLineID, TTransferLineInfo &line);

    // Closes the line when its transferred quantity has reached the instruction's, then
    // applies the rule to its instruction.
    bool CloseLineIfTransferred(int transferLineID, TCompletion rule);
    void CloseLineShort(int transferLineID);
    void CloseInstructionLines(int transferID);
    bool CompleteInstructionIfLinesClosed(int transferID);
    // Completes an instruction whose lines are all closed; marks it for the host unless
    // its last adjustment was a write-off.
    bool CompleteInstructionForExport(int transferID);
    bool Complete(int transferID, TCompletion rule);

    // Moves the rows (partQty units of each longer row) to the line's destination customer,
    // counting them on the line. Refuses a run that would move more than the line lacks.
    int Transfer(int transferLineID, const std::vector<TTransferRow> &rows, const TTransferTarget &target,
                 int partQty);
    // Writes qty units of the row off against the line; query2 archives an emptied HU.
    // Refuses more than the line lacks.
    void WriteOff(int transferLineID, const TTransferRow &row, int qty, TPgQuery &query2);

    static QString TooManyUnitsMessage(int planned, int remaining);
    static QString WriteOffTooLargeMessage(int qty, int lineQty);
    static QString WriteOffTooManyMessage(int qty, int remaining);

private:
    // The line locked for the run; refuses a line gone or closed.
    TTransferLineInfo LockOpenLine(int transferLineID);
    void AddTransfered(int transferLineID, int qty);

    TCore &FCore;
    TPgQuery &FQuery;
};
