/*
 * Keeps the kanban cards in the KANBANCARDS table through their life: added, printed in batches,
 * completed. STATUSID carries the state: 0 is unprinted, 1 printed and 2 completed, and most
 * updates name the state they expect, so that two workstations cannot overwrite each other
 * unnoticed. PrintNewCards() picks unprinted cards, PrintCardBatches() stamps them with a PRINTID
 * and calls back, and Report() reads a batch by that number. The methods share one FQuery, so a
 * result must be read before the next statement runs.
 */
#include "inventory/replenishment/uKanbanCards.h"

#include "core/business/uCore.h"
#include "core/db/uLoadedRows.h"
#include "core/stock/uStockWrites.h"
#include "inventory/replenishment/uOnceOffRPL.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

namespace {

// Builds the SQL for a user's full name from a table alias, which must be a string literal because
// the pieces are joined at compile time. A missing part leaves no stray space, and a user with
// neither part gives null.
#define KC_FULLNAME(a) "nullif(trim(coalesce(" a ".USERNAME, '') || ' ' || coalesce(" a ".USERSURNAME, '')), '')"

// The columns that ListStatement() may sort by. Each name must match an output column of its inner
// select; a new column has to be added in both places to be sortable.
const char *const KcListFields[] = {
    "CARDID", "PROCESSID", "BUILDING", "AREA", "BINNO", "REFERENCE", "SOURCEAREAS", "SOURCEBINS", "CLIENTDESC",
    "CUSTOMERDESC", "ITEMATT1", "ITEMATT2", "DEPARTMENTDESC", "STYLENO", "STYLEDESC", "COLOURDESC", "SIZEDESC",
    "SKUNO", "CARDCODE", "LINESIDECODE", "QTY", "PRINTID", "PRINTDATE", "PRINTUSER", "CREATEDATE", "CREATEDBY",
    "COMPLETEDATE", "COMPLETEDBY", "CUSTOMERNO", "STATUSID"};

// More than one area: a comma after the first character.
const QString KcMultiAreas = QStringLiteral("position(',' in substr(k.SOURCEAREAS, 2)) > 0");

// The bare comma matters: SOURCEAREAS is later compared as a whole text, so a space after the
// comma would make equal lists differ.
QString KcJoin(const QStringList &values)
{
    return values.isEmpty() ? QString() : values.join(u',');
}

} // namespace

TCKanbanCards::TCKanbanCards(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

// Cuts a typed list at the commas, trims the parts and drops empty ones: "A1, ,B2" gives A1 and
// B2. Order and duplicates are kept.
QStringList TCKanbanCards::SplitAreaList(const QString &text)
{
    QStringList values;
    for (const QString &v : text.split(u','))
        if (const QString t = v.trimmed(); !t.isEmpty())
            values.append(t);
    return values;
}

// Builds the list query and its parameters without running it. The conditions are collected in
// where and joined with "and"; each of the three status cases adds one, so the text after "where"
// is not left empty.
TKanbanStatement TCKanbanCards::ListStatement(const TKanbanFilter &f)
{
    TKanbanStatement s;
    QStringList where;
    switch (f.Status) {
    case TKanbanStatusFilter::Unprinted: where.append(QStringLiteral("k.STATUSID = 0")); break;
    case TKanbanStatusFilter::Printed: where.append(QStringLiteral("k.STATUSID <> 0")); break;
    case TKanbanStatusFilter::PrintID:
        where.append(QStringLiteral("k.PRINTID = :PRINTID::int"));
        s.Params.append({QStringLiteral("PRINTID"), f.PrintID});
        break;
    }
    const QString areas = f.SourceAreas.trimmed();
    // The area choices exclude each other and the first one set wins: cards without areas, cards
    // with several, an exact list, then any of the typed areas.
    if (f.EmptyOnly) {
        where.append(QStringLiteral("k.SOURCEAREAS is null"));
    } else if (f.MultiNonMatch) {
        where.append(KcMultiAreas);
    } else if (f.ExactMatch) {
        // An exact match needs a text to compare with, so an empty one is refused rather than read
        // as no filter.
        if (areas.isEmpty())
            throw Exception(QStringLiteral("No source areas specified for 'Multi Source' selection."));
        where.append(QStringLiteral("k.SOURCEAREAS = :EXACT"));
        s.Params.append({QStringLiteral("EXACT"), areas});
    } else if (!areas.isEmpty()) {
        where.append(QStringLiteral("k.SOURCEAREAS = any(:AREAS::text[])"));
        // Each typed value is compared with the whole stored text. "A1,B2" finds cards stored as
        // A1 or as B2, but not the card stored as "A1,B2"; that one needs the exact match.
        s.Params.append({QStringLiteral("AREAS"), TextArrayText(SplitAreaList(areas))});
    }
    // A customer of zero or less means no customer filter.
    if (f.CustomerID > 0) {
        where.append(QStringLiteral("it.CUSTOMERID = :CUSTOMERID::int"));
        s.Params.append({QStringLiteral("CUSTOMERID"), f.CustomerID});
    }
    QStringList order;
    for (const QString &entry : f.Sort) {
        // Takes the first word as the column and the rest as the direction, so "binno DESC"
        // becomes "BINNO desc". Column names cannot be bound as parameters and go into the SQL as
        // text, which is why a name outside KcListFields is skipped.
        const QString name = entry.section(u' ', 0, 0).toUpper();
        const bool known = std::any_of(std::begin(KcListFields), std::end(KcListFields),
                                       [&](const char *field) { return name == QLatin1String(field); });
        if (!known)
            continue;
        const bool descending = entry.section(u' ', 1).trimmed().compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
        order.append(name + (descending ? QStringLiteral(" desc") : QString()));
    }
    // The inner select composes columns such as BUILDING and PRINTUSER, and the outer one lets the
    // order refer to them by name. Left joins keep a card in the list when its bin, item or user
    // is missing, although a customer filter drops cards without an item. With no usable sort
    // entry the order is by CARDID.
    s.SQL = QStringLiteral(
                "select * from (select k.CARDID, k.PROCESSID, bl.BUILDINGNO || ' - ' || coalesce(bl.BUILDINGDESC, '') as BUILDING,"
                " ar.AREANO || ' - ' || coalesce(ar.AREADESC, '') as AREA, bn.BINNO, bn.REFERENCE, k.SOURCEAREAS,"
                " k.SOURCEBINS, cl.CLIENTDESC, cs.CUSTOMERDESC, it.ITEMATT1, it.ITEMATT2, dp.DEPARTMENTDESC, pr.STYLENO,"
                " pr.STYLEDESC, pr.COLOURDESC, pr.SIZEDESC, pr.SKUNO, k.CARDCODE, k.LINESIDECODE, k.QTY, k.PRINTID,"
                " k.PRINTDATE, " KC_FULLNAME("pu") " as PRINTUSER, k.CREATEDATE, " KC_FULLNAME("cu") " as CREATEDBY,"
                " k.COMPLETEDATE, " KC_FULLNAME("du") " as COMPLETEDBY, cs.CUSTOMERNO, k.STATUSID"
                " from KANBANCARDS k left join BINS bn on bn.BINID = k.BINID left join AREAS ar on ar.AREAID = bn.AREAID"
                " left join BUILDINGS bl on bl.BUILDINGID = ar.BUILDINGID left join ITEMS it on it.ITEMID = k.ITEMID"
                " left join PRODUCTMASTER pr on pr.PRODUCTID = it.PRODUCTID"
                " left join DEPARTMENTS dp on dp.DEPARTMENTNO = pr.DEPARTMENTNO"
                " left join CUSTOMERS cs on cs.CUSTOMERID = it.CUSTOMERID left join CLIENTS cl on cl.CLIENTID = cs.CLIENTID"
                " left join SYSUSERS cu on cu.UID = k.CREATEUID left join SYSUSERS pu on pu.UID = k.PRINTUID"
                " left join SYSUSERS du on du.UID = k.COMPLETEUID where ")
            + where.join(QStringLiteral(" and ")) + QStringLiteral(") x")
            + (order.isEmpty() ? QStringLiteral(" order by CARDID") : QStringLiteral(" order by ") + order.join(QStringLiteral(", ")));
    return s;
}

// Adds one card and returns its CARDID. The bin, the product and the customer's item are looked up
// in turn, and each missing one ends in an exception before anything is written. The caller must
// have a transaction open.
int TCKanbanCards::Add(const TKanbanNewCard &c)
{
    RequireTransaction(FQuery, QStringLiteral("Adding a kanban card"));
    // Zero is accepted; only a negative quantity is refused.
    if (c.Qty < 0)
        throw Exception(QStringLiteral("Please enter a valid integer value as a quantity."));
    // The bin number is compared without regard to case. If several bins match, the one with the
    // lowest BINID is taken.
    RunSQL(FQuery,
           QStringLiteral("select BINID, RPLSOURCEAREAIDLIST from BINS where upper(BINNO) = upper(:BINNO)"
                          " order by BINID limit 1"),
           {{QStringLiteral("BINNO"), c.BinNo.trimmed()}});
    if (FQuery.Eof())
        throw Exception(QStringLiteral("Bin number '") + c.BinNo.trimmed() + QStringLiteral("' does not exist"));
    // Both values are copied out before the query is closed, because the lookups below run on the
    // same FQuery.
    const int binID = FQuery.FieldByName("BINID").AsInteger();
    const QString sourceAreaIDs = FQuery.FieldByName("RPLSOURCEAREAIDLIST").AsString();
    FQuery.Close();

    const QString skuNo = TCOnceOffRPL::NormalisedSKU(c.SKU);
    int limit = 0;
    // FindProduct() reports an unknown SKU as 0. The limit is there for the call and is not used
    // afterwards.
    const int productID = TCOnceOffRPL(FCore, FQuery).FindProduct(skuNo, limit);
    if (productID == 0)
        throw Exception(QStringLiteral("A product with SKU number '") + skuNo + QStringLiteral("' does not exist"));
    // Collects the customer's items for this product, those lacking attributes at the end. For
    // attributes (A, B), (A, null) and (null, null) the last entry is the one without any; among
    // equals it is the highest ITEMID.
    const QList<int> items = SelectIntList(
        FQuery,
        QStringLiteral("select ITEMID from ITEMS where PRODUCTID = :P::int and CUSTOMERID = :C::int"
                       " order by ITEMATT1 nulls last, ITEMATT2 nulls last, ITEMID"),
        {{QStringLiteral("P"), productID}, {QStringLiteral("C"), c.CustomerID}});
    if (items.isEmpty())
        throw Exception(QStringLiteral("An item with SKU number '") + skuNo
                        + QStringLiteral("' does not exist for this customer"));
    // The last of that order: an item without attributes is preferred.
    const int itemID = items.last();

    // The two lists differ in scope: the bins are those of the chosen item, the areas those of all
    // the customer's items for the product. If item 11 lies in bin B1 of area A1 and the chosen
    // item 12 in bin B5 of area A2, the card gets bins "B5" and areas "A1,A2".
    QStringList sourceBins, sourceAreas;
    QList<int> areaIDs;
    // Entries that are not whole numbers are skipped, so "3, 7,x" gives 3 and 7.
    for (const QString &id : sourceAreaIDs.split(u',', Qt::SkipEmptyParts))
        if (bool ok = false; id.trimmed().toInt(&ok), ok)
            areaIDs.append(id.trimmed().toInt());
    // Without a usable source area on the bin there is nothing to search, and the card is created
    // with empty source lists.
    if (!areaIDs.isEmpty())
        for (const int item : items) {
            // One query per item, so the areas are collected in item order and then by bin number.
            // That order becomes part of the stored text.
            RunSQL(FQuery,
                   QStringLiteral("select b.BINNO, a.AREANO from BINS b join AREAS a on a.AREAID = b.AREAID"
                                  " where b.AREAID = any(:AREAS::int[]) and b.RPLITEMID = :ITEM::int order by b.BINNO"),
                   {{QStringLiteral("AREAS"), IdArrayText(areaIDs)}, {QStringLiteral("ITEM"), item}});
            for (; !FQuery.Eof(); FQuery.Next()) {
                if (item == itemID)
                    sourceBins.append(FQuery.FieldByName("BINNO").AsString());
                const QString area = FQuery.FieldByName("AREANO").AsString();
                // Several bins can lie in one area, which is to be named once.
                if (!sourceAreas.contains(area))
                    sourceAreas.append(area);
            }
            FQuery.Close();
        }

    // STATUSID is not among the inserted columns, so the table's default decides the state of a
    // new card.
    return SelectInt(FQuery,
                     QStringLiteral("insert into KANBANCARDS (PROCESSID, BINID, ITEMID, QTY, CARDCODE, LINESIDECODE,"
                                    " SOURCEBINS, SOURCEAREAS, CREATEUID) values (:PROCESSID::int, :BINID::int,"
                                    " :ITEMID::int, :QTY::int, :CODE, :LINE, :BINS, :AREAS, :UID::int) returning CARDID"),
                     {{QStringLiteral("PROCESSID"), c.ProcessID},
                      {QStringLiteral("BINID"), binID},
                      {QStringLiteral("ITEMID"), itemID},
                      {QStringLiteral("QTY"), c.Qty},
                      {QStringLiteral("CODE"), TextOrNull(c.CardCode)},
                      {QStringLiteral("LINE"), TextOrNull(c.LineSide)},
                      {QStringLiteral("BINS"), TextOrNull(KcJoin(sourceBins))},
                      {QStringLiteral("AREAS"), TextOrNull(KcJoin(sourceAreas))},
                      {QStringLiteral("UID"), FCore.User().FUID}});
}

// A given customer is returned as it is, without checking for cards. Otherwise the customers that
// have unprinted cards are listed.
QList<int> TCKanbanCards::PrintCustomers(int customerID)
{
    if (customerID > 0)
        return {customerID};
    return SelectIntList(FQuery, QStringLiteral("select distinct it.CUSTOMERID from KANBANCARDS k"
                                                " join ITEMS it on it.ITEMID = k.ITEMID where k.STATUSID = 0"
                                                " order by it.CUSTOMERID"));
}

// Lists the distinct source area texts of the unprinted cards of all customers. A combined text
// such as "A1,B2" counts as one group of its own; cards without areas are left out.
QStringList TCKanbanCards::OpenSourceAreaGroups()
{
    QStringList groups;
    RunSQL(FQuery, QStringLiteral("select distinct SOURCEAREAS from KANBANCARDS where STATUSID = 0"
                                  " and SOURCEAREAS is not null order by SOURCEAREAS"));
    for (; !FQuery.Eof(); FQuery.Next())
        groups.append(FQuery.Fields(0).AsString());
    FQuery.Close();
    return groups;
}

// Returns a customer's unprinted cards in CARDID order. The condition is pasted into the SQL, so
// it must be fixed text using the aliases k and it, with values passed in params. The parameter
// name CUSTOMERID is taken by this method.
QList<int> TCKanbanCards::UnprintedCards(int customerID, const QString &condition, const TSqlParams &params)
{
    TSqlParams p = params;
    p.append({QStringLiteral("CUSTOMERID"), customerID});
    return SelectIntList(FQuery,
                         QStringLiteral("select k.CARDID from KANBANCARDS k join ITEMS it on it.ITEMID = k.ITEMID"
                                        " where k.STATUSID = 0 and it.CUSTOMERID = :CUSTOMERID::int")
                             + (condition.isEmpty() ? QString() : QStringLiteral(" and ") + condition)
                             + QStringLiteral(" order by k.CARDID"),
                         p);
}

// Prints the unprinted cards that the area choices select, with the same precedence as in
// ListStatement(); the status and sort settings are not used. Cards are gathered one customer and
// one area group at a time, so a batch does not mix customers. Report() relies on that, as it
// judges a whole batch by its first card.
void TCKanbanCards::PrintNewCards(const TKanbanFilter &f, const std::function<void(int)> &print)
{
    const QString areas = f.SourceAreas.trimmed();
    for (const int customer : PrintCustomers(f.CustomerID)) {
        if (UnprintedCards(customer, {}, {}).isEmpty())
            return;
        if (f.EmptyOnly) {
            PrintCardBatches(UnprintedCards(customer, QStringLiteral("k.SOURCEAREAS is null"), {}), print);
        } else if (f.MultiNonMatch) {
            PrintCardBatches(UnprintedCards(customer, KcMultiAreas, {}), print);
        } else if (f.ExactMatch) {
            // Without a text there is no exact list to match, so nothing is printed for this
            // choice.
            if (!areas.isEmpty())
                PrintCardBatches(UnprintedCards(customer, QStringLiteral("k.SOURCEAREAS = :AREA"),
                                                {{QStringLiteral("AREA"), areas}}),
                                 print);
        } else {
            // With no area typed, the cards without areas come first as a group of their own,
            // since the equality test below cannot find null.
            if (areas.isEmpty())
                PrintCardBatches(UnprintedCards(customer, QStringLiteral("k.SOURCEAREAS is null"), {}), print);
            // Walks either the groups in the table or the typed areas. The cards are read afresh
            // for each value, so a group belonging to another customer, or an area typed twice,
            // yields an empty list and prints nothing.
            for (const QString &value : areas.isEmpty() ? OpenSourceAreaGroups() : SplitAreaList(areas))
                PrintCardBatches(UnprintedCards(customer, QStringLiteral("k.SOURCEAREAS = :AREA"),
                                                {{QStringLiteral("AREA"), value}}),
                                 print);
        }
    }
}

// Splits the cards into batches of at most BatchSize, gives each a PRINTID and calls print with
// that number once its cards are marked. An empty list returns before a number is drawn from the
// sequence.
void TCKanbanCards::PrintCardBatches(const QList<int> &cardIDs, const std::function<void(int)> &print)
{
    if (cardIDs.isEmpty())
        return;
    int printID = GetNextSequenceValue(FQuery, PrintSequence);
    QList<int> batch;
    auto flush = [&] {
        {
            // The inner block ends the transaction before the callback runs. The marks are
            // committed by then, so the printing side can read the batch by its number, and an
            // error while printing does not undo them.
            TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
            MarkBatch(printID, batch);
            transaction.Commit();
        }
        print(printID);
        batch.clear();
    };
    for (const int id : cardIDs) {
        batch.append(id);
        // If BatchSize were 10, 25 cards would give batches of 10, 10 and 5. The next number is
        // drawn as soon as a batch is full, so 20 cards would leave a third number unused; gaps in
        // PRINTID are therefore normal.
        if (batch.size() == BatchSize) {
            flush();
            printID = GetNextSequenceValue(FQuery, PrintSequence);
        }
    }
    // Prints the remainder; after an exact multiple of BatchSize there is none.
    if (!batch.isEmpty())
        flush();
}

// Stamps the given cards as printed by the current user and returns how many were really marked,
// which can be fewer than were passed in. It needs an open transaction.
int TCKanbanCards::MarkBatch(int printID, const QList<int> &cardIDs)
{
    RequireTransaction(FQuery, QStringLiteral("Printing kanban cards"));
    // Only cards still unprinted: a card another workstation printed meanwhile stays in its batch.
    RunSQL(FQuery,
           QStringLiteral("update KANBANCARDS set STATUSID = 1, PRINTID = :PRINTID::int, PRINTDATE = now(),"
                          " PRINTUID = :UID::int where CARDID = any(:IDS::int[]) and STATUSID = 0"),
           {{QStringLiteral("PRINTID"), printID},
            {QStringLiteral("UID"), FCore.User().FUID},
            {QStringLiteral("IDS"), IdArrayText(cardIDs)}});
    return FQuery.RowsAffected();
}

TKanbanReport TCKanbanCards::Report(int printID)
{
    TKanbanReport r;
    const TSqlParams p{{QStringLiteral("PRINTID"), printID}};
    // An unknown print number is not an error: the caller gets a report without entries.
    if (SelectInt(FQuery, QStringLiteral("select count(*) from KANBANCARDS where PRINTID = :PRINTID::int"), p) == 0)
        return r;
    // The first card by CARDID stands for the whole batch. The joins are inner ones, so a card
    // whose item, customer or client is missing gives no row and ends in the exception about the
    // component name.
    RunSQL(FQuery,
           QStringLiteral("select trim(cl.KANBANCARDS_COMPONENTNAME) as COMPONENT, cs.CUSTOMERNO from KANBANCARDS k"
                          " join ITEMS it on it.ITEMID = k.ITEMID join CUSTOMERS cs on cs.CUSTOMERID = it.CUSTOMERID"
                          " join CLIENTS cl on cl.CLIENTID = cs.CLIENTID where k.PRINTID = :PRINTID::int"
                          " order by k.CARDID limit 1"),
           p);
    const QString component = FQuery.Eof() ? QString() : FQuery.FieldByName("COMPONENT").AsString();
    const QString customerNo = FQuery.Eof() ? QString() : FQuery.FieldByName("CUSTOMERNO").AsString().trimmed();
    FQuery.Close();
    if (component.isEmpty())
        throw Exception(QStringLiteral("SYSERR342: Component name for kanban cards not specified for this client."));
    // The numbers are compared as text, so the leading zeros count. A batch for any other customer
    // is refused.
    if (customerNo != QLatin1String("0003") && customerNo != QLatin1String("0004"))
        throw Exception(QStringLiteral("Invalid customer for Kanban prints."));
    r.ComponentName = component;
    // Cards are sorted by source area and bins, so that those fetched from the same place follow
    // each other. The area lookup compares AREANO with the whole SOURCEAREAS text, so a card with
    // several areas gets no area number or description. The left joins keep such cards in the
    // report.
    RunSQL(FQuery,
           QStringLiteral("select k.CARDID, k.PROCESSID, bn.BINNO, pr.STYLEDESC, pr.SKUNO, k.QTY, bn.RPLSOURCEAREANOLIST,"
                          " k.SOURCEBINS, k.CARDCODE, k.LINESIDECODE, cs.CUSTOMERNO || ' - ' || coalesce(cs.CUSTOMERDESC, '')"
                          " as CUSTOMER, bn.REFERENCE, sa.AREANO, sa.AREADESC from KANBANCARDS k"
                          " left join BINS bn on bn.BINID = k.BINID left join ITEMS it on it.ITEMID = k.ITEMID"
                          " left join PRODUCTMASTER pr on pr.PRODUCTID = it.PRODUCTID"
                          " left join CUSTOMERS cs on cs.CUSTOMERID = it.CUSTOMERID"
                          // One entry per card even where two buildings share an area number.
                          " left join lateral (select a.AREANO, a.AREADESC from AREAS a where a.AREANO = k.SOURCEAREAS"
                          " order by a.AREAID limit 1) sa on true"
                          " where k.PRINTID = :PRINTID::int order by bn.RPLSOURCEAREANOLIST, k.SOURCEBINS, k.CARDID"),
           p);
    for (; !FQuery.Eof(); FQuery.Next()) {
        auto text = [&](const char *field) { return FQuery.FieldByName(field).AsString(); };
        // The values are matched to the entry's fields by position. Most are texts, so two swapped
        // ones would still compile.
        r.Entries.push_back({FQuery.FieldByName("CARDID").AsInteger(), FQuery.FieldByName("PROCESSID").AsInteger(),
                             FQuery.FieldByName("QTY").AsInteger(), text("BINNO"), text("STYLEDESC"), text("SKUNO"),
                             text("RPLSOURCEAREANOLIST"), text("SOURCEBINS"), text("CARDCODE"), text("LINESIDECODE"),
                             text("CUSTOMER"), text("REFERENCE"), text("AREANO"), text("AREADESC")});
    }
    FQuery.Close();
    // Set last, once the entries are complete.
    r.PrintID = printID;
    return r;
}

void TCKanbanCards::Complete(int cardID)
{
    // Only a printed card: a second station completing it keeps the first one's stamps.
    RunSQL(FQuery,
           QStringLiteral("update KANBANCARDS set STATUSID = 2, COMPLETEDATE = now(), COMPLETEUID = :UID::int"
                          " where CARDID = :ID::int and STATUSID = 1"),
           {{QStringLiteral("UID"), FCore.User().FUID}, {QStringLiteral("ID"), cardID}});
    // No row changed means that the card is unprinted, already completed or gone; all three give
    // the same message.
    if (FQuery.RowsAffected() != 1)
        throw Exception(AlreadyCompletedMessage);
}

// Completes all cards of a print batch or of a process in one statement. The column name cannot be
// a bound parameter, so it is chosen from two fixed texts, while the id is bound.
void TCKanbanCards::CompleteGroup(bool byPrintID, int id)
{
    RunSQL(FQuery,
           QStringLiteral("update KANBANCARDS set STATUSID = 2, COMPLETEDATE = now(), COMPLETEUID = :UID::int where ")
               + (byPrintID ? QStringLiteral("PRINTID") : QStringLiteral("PROCESSID")) + QStringLiteral(" = :ID::int"),
           {{QStringLiteral("UID"), FCore.User().FUID}, {QStringLiteral("ID"), id}});
}

// Changes the quantity of a card that is still unprinted. An invalid shownQty means that the
// caller wants no comparison, whereas a valid but null one means that the window showed an empty
// quantity.
void TCKanbanCards::UpdateQty(int cardID, int qty, const QVariant &shownQty)
{
    if (qty < 0)
        throw Exception(QStringLiteral("Please enter a valid integer value as a quantity."));
    // Set against the quantity the window showed, when given: another station's change
    // since refuses instead of being written over.
    TSqlParams params{{QStringLiteral("QTY"), qty}, {QStringLiteral("ID"), cardID}};
    QString sql = QStringLiteral("update KANBANCARDS set QTY = :QTY::int where CARDID = :ID::int and STATUSID = 0");
    if (shownQty.isValid()) {
        // "is not distinct from" treats two nulls as equal, where a plain "=" would find no row
        // for an empty quantity.
        sql += QStringLiteral(" and QTY is not distinct from :SHOWN::int");
        params.append({QStringLiteral("SHOWN"), shownQty.isNull() ? QVariant() : shownQty});
    }
    RunSQL(FQuery, sql, params);
    // Finds out why nothing was updated. If the window showed 5 and another station has stored 8
    // since, the card is still there unprinted and the user is told that the record changed. If it
    // was printed, completed or deleted, or no shown quantity was given, the second message
    // applies.
    if (FQuery.RowsAffected() != 1) {
        if (shownQty.isValid() &&
            SelectInt(FQuery, QStringLiteral("select count(*) from KANBANCARDS where CARDID = :ID::int and STATUSID = 0"),
                      {{QStringLiteral("ID"), cardID}}) > 0)
            throw Exception(RecordChangedText);
        throw Exception(QStringLiteral("The card does not exist anymore or has been printed/completed."));
    }
}

// Removes a card only while it is unprinted. A card that was printed, completed or already deleted
// changes no row and raises the exception.
void TCKanbanCards::Delete(int cardID)
{
    RunSQL(FQuery, QStringLiteral("delete from KANBANCARDS where CARDID = :ID::int and STATUSID = 0"),
           {{QStringLiteral("ID"), cardID}});
    if (FQuery.RowsAffected() != 1)
        throw Exception(QStringLiteral("No items deleted. The item has already been processed."));
}
