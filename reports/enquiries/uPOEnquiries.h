#pragma once
#include "reports/enquiries/uExportedFiles.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The PO enquiry: the intake lines' ordered, received, stacked and staged sums, grouped by
// the toggles that are down and filtered by PO, delivery and style; only reads. The query
// is made only from the fixed tables below; the filters travel as bound values.
class TCPOEnquiries
{
public:
    struct TColumn {
        QString Field;
        QString Title;
    };
    // One grouping toggle: its object name and caption, the select entries it adds
    // ("poh.CREATEDATE as POHDATE"), the tables they need and the grid columns it shows.
    struct TGroupButton {
        QString Name;
        QString Caption;
        QStringList Fields;
        QStringList Tables;
        QList<TColumn> Columns;
    };
    // The seventeen toggles in the order their fields enter the query.
    static const QList<TGroupButton> &GroupButtons();
    // The four sums, always shown after the grouping columns.
    static const QList<TColumn> &QuantityColumns();

    enum class TStart { Lines, PurchaseOrders, Deliveries };

    struct TFilter {
        QString PONo;
        std::optional<int> DeliveryID;
        QString StyleNo;
    };
    // The delivery edit as a whole number: true with no value for a blank text, false
    // for a text that is not a whole number.
    static bool ParseDeliveryID(const QString &text, std::optional<int> &id);

    // Append unless already listed.
    static void AddGroupField(QStringList &fields, const QString &field);
    static void AddJoinTable(QStringList &tables, const QString &table);
    // The fields and tables of the toggles that are down (down holds one flag per toggle).
    static void CollectGroupFields(const QList<bool> &down, QStringList &fields, QStringList &tables);
    // The outer joins of the tables in their fixed order, from the starting table.
    static QString BuildPOJoins(const QStringList &tables, TStart start);

    struct TQuery {
        QString SQL;
        TSqlParams Params;
        QStringList Fields; // the grouping fields
        QStringList Tables; // the tables joined
    };
    // The statement; sortColumns are the grid's title sorts, used only with grouping and
    // only for the fields the statement lists.
    static TQuery BuildPOQuery(const QList<bool> &down, const TFilter &filter, const QStringList &sortColumns);
};
