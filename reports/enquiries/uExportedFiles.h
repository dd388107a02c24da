#pragma once
#include "core/db/uDatabasePG.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

// The kinds of export the exported-files enquiry lists.
enum class TExportKind { All, GRN, PickNotes, Shipment };

// One date-range entry of the enquiries: its text and the days back from today (-1 for "[all]").
struct TEnquiryDateRange {
    QString Text;
    int DaysBack;
};

// "[all]", "Today only", "Last 2 days", "Last 7 days", "Last 30 days", in list order.
const QList<TEnquiryDateRange> &EnquiryDateRanges();
// The first day of a range ending today; "[all]" starts on 1 June 2008.
QDate EnquiryRangeStart(int daysBack, const QDate &today);

struct TExportStatement {
    QString SQL;
    TSqlParams Params;
};

// " Order by " and those of a grid's title sorts ("FIELD" or "FIELD DESC") whose field is
// one of fields (ignoring case), written as listed; empty when none is. Nothing else of
// the grid's list reaches the statement.
QString ListedOrderBy(const QStringList &sortColumns, const QStringList &fields);

// The exported-files enquiry over the export service's register; only reads.
class TCExportedFiles
{
public:
    // The fields with their grid titles and widths behind the six fixed ones, by kind.
    struct TColumn {
        QString Field;
        QString Title;
        int Width;
    };
    static const QList<TColumn> &FixedColumns();
    static QList<TColumn> KindColumns(TExportKind kind);

    // The statement for the whole days from start to end. sortColumns are a grid's title
    // sorts ("FIELD" or "FIELD DESC"); only fields of the kind's columns reach the order.
    static TExportStatement BuildExportSQL(TExportKind kind, const QDate &start, const QDate &end,
                                           const QStringList &sortColumns);
};
