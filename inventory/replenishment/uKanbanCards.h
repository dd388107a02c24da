#pragma once
#include "core/db/uDatabasePG.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

class TCore;
class TPgQuery;

// A card as it is added.
struct TKanbanNewCard
{
    int ProcessID = 0;
    QString BinNo, SKU;
    int CustomerID = 0;
    int Qty = 0;
    QString CardCode, LineSide;
};

enum class TKanbanStatusFilter { Unprinted, Printed, PrintID };

// The list's filters as the screen holds them.
struct TKanbanFilter
{
    TKanbanStatusFilter Status = TKanbanStatusFilter::Unprinted;
    int PrintID = 0;
    QString SourceAreas; // the edit's comma list
    bool EmptyOnly = false, ExactMatch = false, MultiNonMatch = false;
    int CustomerID = 0; // 0: every customer
    QStringList Sort;   // grid sort columns ("FIELD" or "FIELD DESC")
};

struct TKanbanStatement
{
    QString SQL;
    TSqlParams Params;
};

// One card of a printed pick list.
struct TKanbanEntry
{
    int CardID = 0, ProcessID = 0, Qty = 0;
    QString BinNo, StyleDesc, SKUNo, RPLSourceAreaNoList, SupplyBins, CardCode, LineSideCode, Customer, Reference,
        AreaNo, AreaDesc;
};

// What a print id's pick list prints: the layout named by the client, and its cards.
struct TKanbanReport
{
    int PrintID = 0;
    QString ComponentName;
    std::vector<TKanbanEntry> Entries;
};

// Kanban cards: adding, the list, printing in batches of 26, completing. Add, the
// changes and the completions join the caller's transaction; the printing runs
// transactions of its own, one per batch.
class TCKanbanCards
{
public:
    static constexpr int BatchSize = 26;
    static inline const QString ProcessSequence = QStringLiteral("GEN_KANBANPROCESSID");
    static inline const QString PrintSequence = QStringLiteral("GEN_KANBANCARDPRINTID");

    TCKanbanCards(TCore &core, TPgQuery &query);

    // The comma list's values, trimmed, blanks left out.
    static QStringList SplitAreaList(const QString &text);
    // The card list under the filters, sorted by the grid's columns that it knows.
    static TKanbanStatement ListStatement(const TKanbanFilter &filter);

    // Resolves bin, product and the customer's items, finds the supply bins and inserts
    // the card; raises the screen's refusals. Gives the card id.
    int Add(const TKanbanNewCard &card);

    // The customers to print for: the chosen one, else every owner of unprinted cards.
    QList<int> PrintCustomers(int customerID);
    // Every distinct source-area list among the unprinted cards.
    QStringList OpenSourceAreaGroups();
    // Prints the unprinted cards the filters select, customer by customer; print gets
    // each print id once its batch is committed as printed.
    void PrintNewCards(const TKanbanFilter &filter, const std::function<void(int printID)> &print);
    // Marks the cards in batches of 26 under a new print id each and prints each batch;
    // a batch marks only cards still unprinted. Committed batches stay printed.
    void PrintCardBatches(const QList<int> &cardIDs, const std::function<void(int printID)> &print);
    // Marks the cards still unprinted as printed under the print id, in the caller's
    // transaction; gives how many it marked.
    int MarkBatch(int printID, const QList<int> &cardIDs);
    // The pick list of a print id; PrintID 0 when it has no cards. Raises the client and
    // customer refusals.
    TKanbanReport Report(int printID);

    static inline const QString AlreadyCompletedMessage =
        QStringLiteral("The card does not exist anymore or has already been completed.");
    // A printed card only; else raises AlreadyCompletedMessage.
    void Complete(int cardID);
    void CompleteGroup(bool byPrintID, int id);
    // shownQty: the quantity as the window showed it (a null variant for none shown); an
    // invalid one checks nothing.
    void UpdateQty(int cardID, int qty, const QVariant &shownQty = QVariant());
    void Delete(int cardID);

private:
    QList<int> UnprintedCards(int customerID, const QString &condition, const TSqlParams &params);

    TCore &FCore;
    TPgQuery &FQuery;
};
