#pragma once
#include "reports/enquiries/uExportedFiles.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// The trip enquiry over the scanners' trip transactions; only reads.
class TCTripEnquiries
{
public:
    // The period list: "[all]" (-1), "Today only" (0), "Last 2 days" (1) … "Last 31 days" (30).
    static const QList<TEnquiryDateRange> &DateSelections();

    struct TColumn {
        QString Field;
        QString Title;
        int Width;
    };
    // The grid's columns in order; the sort comes only from their fields.
    static const QList<TColumn> &Columns();
    // The location columns ("Building" to "HU") that share one tint.
    static bool IsLocationColumn(const QString &field);

    struct TSelection {
        QString BinNo;           // the trip's location bin; blank for any
        QDate Start, End;        // whole days; both valid to apply
        QString CustomCondition; // built by the criteria dialog from the fields it offers
    };
    static TExportStatement TripsSQL(const TSelection &selection, const QStringList &sortColumns);
};
