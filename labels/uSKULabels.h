#pragma once
#include "labels/uDataStringList.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class TCLabelPrinting;
class TCore;
class TPgQuery;

// What SKU labels read of a grid's dataset: its fields by name (letter case ignored),
// the current record's values, the number of records and a walk over all of them.
class TCSKULabelSource
{
public:
    explicit TCSKULabelSource(TPgQuery &dataSet) : FDataSet(&dataSet) {}

    TPgQuery &DataSet() const { return *FDataSet; }
    bool HasField(const QString &name) const;
    // The current record's value, trimmed; raises "Field 'NAME' not found" without the field.
    QString Value(const QString &name) const;
    // Counted by walking the records; the current record stays current.
    int RecordCount() const;
    // Visits every record from the first, the grids on the dataset held still and the
    // current record restored afterwards, however the walk ends.
    void ForEachRecord(const std::function<void()> &visit) const;

private:
    TPgQuery *FDataSet;
};

// Product labels for the records of a grid or the lines of one HU or DU, queued on the
// query's connection in a transaction of their own. Refusals are shown through the
// message interface and give no result; failures while queuing roll the transaction
// back, so none of the print's labels stay queued, and are raised again.
class TCSKULabels
{
public:
    static constexpr int MaxGridLabels = 1000;

    TCSKULabels(TCore &core, TPgQuery &query);

    // The fields a grid needs for a product label.
    static const QStringList &RequiredFields();
    static QString MissingFieldsMessage();
    // One label of the source's current record, then the extra pairs in their order.
    static std::unique_ptr<TCDataStringList> MakeSKULabelData(const TCSKULabelSource &source,
                                                             const TCDataStringList *extra, const QDate &printDate);

    // Opens lines on every line of the HU or DU numbered huNo: the product's columns, its
    // type's description and the line's UNITQTY, in line order. False when there is none.
    static bool OpenHULines(TPgQuery &lines, const QString &huNo);

    // How many labels a grid print queues: copies of the current record (times its
    // UNITQTY when printing per unit) or copies of every record.
    static qint64 GridLabelCount(const TCSKULabelSource &source, bool allRecords, int copies, bool perUnit);

    // The rows queued, or nothing after a refusal. lines is the query the HU's lines are
    // read on.
    std::optional<int> PrintHULabels(int templateID, TPgQuery &lines, const QString &huNo, bool perUnit,
                                     const TCDataStringList *extra);
    std::optional<int> PrintGridLabels(int templateID, const TCSKULabelSource &source, bool allRecords, int copies,
                                       bool perUnit, const TCDataStringList *extra);

private:
    int Spool(TCLabelPrinting &job, int templateID);

    TCore &FCore;
    TPgQuery &FQuery;
};
