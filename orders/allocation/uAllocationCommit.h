#pragma once
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class TCore;
class TPgQuery;
struct TAllocateType;

// An order line's stage columns before and after the task's figures are booked.
struct TStageBooking
{
    int QtyNW = 0, QtyAL = 0, QtyPR = 0, QtyPD = 0;
};
// Units the task allocated, made pick ready and packed move out of QTYNW (never below 0)
// into their columns.
TStageBooking BookTask(const TStageBooking &line, int taskAL, int taskPR, int taskPD);

// The units of one order line's linked stock in one status, with the line's columns.
struct TStageCheckRow
{
    int OrderLineID = 0;
    int StatusID = 0;
    int Units = 0;
    int QtyAL = 0, QtyPR = 0, QtyPI = 0, QtyPA = 0, QtyPD = 0;
};
// Whether every compared status group stands in its own column (1100 QTYAL, 1105 QTYPR,
// 1110 QTYPI, 1111 QTYPA, 1300 QTYPD); other statuses are not compared.
bool StagesAgree(const QList<TStageCheckRow> &rows);

// "Rollback (1:59)": the countdown's caption, minutes and seconds unpadded.
QString RollbackCaption(int secondsLeft);

// One field of the export: quoted, inner quotes doubled, when it holds a comma, a
// quote or a line break.
QString CsvField(const QString &text);
// The export's first line; with detail the customer word and the line columns follow.
QString ExportHeader(bool withDetail, const QString &customerWord);
// The fields joined by commas, each as CsvField.
QString ExportLine(const QStringList &fields);
// A task line under its order: five empty fields, then the figures and the product.
struct TExportDetail
{
    int QtyNW = 0, TaskAL = 0, TaskPR = 0, TaskPD = 0, TaskFullHU = 0, TaskFullQty = 0;
    QString Customer, ItemAtt1, ItemAtt2, StyleNo, StyleDesc, ColourDesc, SizeDesc, SKUNo;
};
QString ExportDetailLine(const TExportDetail &line);

// What the commit ended with.
enum class TCommitOutcome { Committed, Inconsistent };

// The end of an allocation task on the run's connection.
class TCAllocationCommit
{
public:
    TCAllocationCommit(TCore &core, TPgQuery &query, const TAllocateType &type, int taskID);

    // Books the task into the stage columns, clears the opened-HU marks, marks the task
    // 8025 and, with ALLOCATE_SANITY, checks that the stock stands in its columns; commits
    // when it does. Inconsistent leaves the transaction open for the caller's rollback.
    TCommitOutcome Commit();
    // Rolls back an open transaction and marks the task 8030, then releases the task's
    // order lines; each statement on its own.
    void Close();

    static const QString InconsistentText;

private:
    void MarkTask(int statusID);

    TCore &FCore;
    TPgQuery &FQuery;
    const TAllocateType &FType;
    int FTaskID;
};
