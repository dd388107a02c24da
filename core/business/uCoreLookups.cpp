// The look-up list fillers, getters and look-ups of TCore. Every filler is one row of
// the look-up table plus the conditions its arguments make.
#include "core/business/uCore.h"

#include "core/widgets/uCheckListBox.h"
#include "core/db/uDatabasePG.h"
#include "core/widgets/uJHComboBox.h"
#include "core/db/uLookupTable.h"
#include "platform/exception.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"

#include <functional>
#include <memory>

namespace {

// Fills combo boxes, check lists and string lists from look-up statements, and turns what the user
// picked back into keys. A filler takes a definition from LookupDef, builds its conditions, and
// passes a row-adding lambda to FillLookupCombo, or the finished statement to FillLookupChecks or
// FillLookupStrings. Database rows come through the shared FQuery, which the local helpers close
// after reading. In a combo box the texts and the key strings in ValueList run in parallel by
// index, and the GetSelected methods that return keys rely on that. Getters therefore make sense
// only on a box filled with keys.
const QString AllText = QStringLiteral("[all]");
// Both texts also serve as markers: RestrictingKey, SelectedNumber, GetSelectedCode and
// FillCustomersOfClient compare against them. They must stay identical to the literals
// FillLookupCombo adds, or those entries would be taken for ordinary rows.
const QString NoneText = QStringLiteral("[none]");

// Text that goes into a condition passes through here, so that a quote inside a value cannot end
// the SQL literal early.
QString Q(const QString &value)
{
    return TPgConnection::QuoteLiteral(value);
}

// Used for numbers in statements and for key strings alike; the client to leave out is found in
// ValueList by this same decimal form.
QString N(qint64 value)
{
    return QString::number(value);
}

// How a filled list picks its item.
bool ItemSelected(TSelectRule rule, bool allAdded, bool noneAdded, int items, bool wasEmpty)
{
    // The item count includes "[all]" and "[none]". With SingleOnly, "[all]" and no rows count as
    // 1 and select, while "[none]" plus one row count as 2 and do not.
    switch (rule) {
    case TSelectRule::AllOrSingle: return allAdded || items == 1;
    case TSelectRule::AllOnly: return allAdded;
    case TSelectRule::SingleOnly: return items == 1;
    case TSelectRule::Always: return true;
    case TSelectRule::Never: return false;
    case TSelectRule::NoneOrSingle: return noneAdded || items == 1;
    // The emptiness meant here is that of the box before the filler cleared it, so a refill of a
    // box that had items selects nothing under this rule.
    case TSelectRule::FirstIntoEmpty: return wasEmpty && items > 0;
    }
    // Reached only by a value outside the listed rules. Leaving out a default label lets a
    // compiler warn when a new rule is not handled above.
    return false;
}

// The look-up lists filled into the boxes (the look-up table itself sits in db, below
// the widgets). The common shape of a combo filler: empty, rows, "[all]" and "[none]",
// the rows that addRows appends, then the selection rule (the change handler run when
// it selects).
void FillLookupCombo(TJHComboBox *box, const TLookupDef &def, bool all, bool none,
                     const std::function<void()> &addRows)
{
    // Must be read before Clear, because FirstIntoEmpty and the final branch need to know how the
    // caller handed the box over.
    const bool wasEmpty = box->count() == 0;
    if (def.clearFirst)
        box->Clear();
    // A definition with zero here keeps whatever drop-down height the box already has.
    if (def.dropDownRows > 0)
        box->setMaxVisibleItems(def.dropDownRows);
    // A request for "[all]" is silently ignored when the definition has no key for it. The
    // selection rule then works with what was really added, not with what was asked for.
    const bool allAdded = all && def.allKey;
    const bool noneAdded = none && def.noneKey;
    // Added ahead of the rows, so that in a box that starts empty these entries take the lowest
    // indexes and become the one selected at index 0.
    if (allAdded)
        box->AddItem(QStringLiteral("[all]"), QLatin1String(def.allKey));
    if (noneAdded)
        box->AddItem(QStringLiteral("[none]"), QLatin1String(def.noneKey));
    // Calling an empty std::function would throw, so a filler may pass none and get only the
    // special entries.
    if (addRows)
        addRows();
    // Evaluated after addRows, since the single-item rules need the final count, including any row
    // a filler has taken out again.
    if (ItemSelected(def.rule, allAdded, noneAdded, box->count(), wasEmpty)) {
        // The rule Always can hold for a box without items; index -1 then means no selection.
        box->setCurrentIndex(box->count() > 0 ? 0 : -1);
        // Runs after the index is set, so the handler sees the new selection. AppendLookupRows has
        // closed its query by now, which leaves FQuery free for a handler that fills a dependent
        // box.
        box->Change();
    } else if (def.clearFirst || wasEmpty) {
        // The combo box picks its first item by itself when filled from empty; the
        // lists that are not to select anything are left without a selection.
        box->setCurrentIndex(-1);
    }
}

// Runs sql on query and appends every row (at most limit rows when limit >= 0).
void AppendLookupRows(TJHComboBox *box, const TLookupDef &def, TPgQuery &query, const QString &sql, int limit = -1)
{
    RunSQL(query, sql);
    int added = 0;
    // A negative limit reads to the end. With limit 0 the loop body never runs, even if the
    // statement returned rows.
    while (!query.Eof() && (limit < 0 || added < limit)) {
        // The text goes into the box and the key into ValueList as two separate steps, which must
        // stay paired for each row. If one were skipped, every later row would return its
        // neighbour's key.
        box->addItem(LookupText(def, query));
        if (def.keyField)
            box->ValueList().append(LookupKey(def, query));
        ++added;
        query.Next();
    }
    // The query is shared between fillers, so it is released as soon as the rows are copied, also
    // when the limit ended the loop early.
    query.Close();
}

// A check list: emptied first by its definition's rule, "[all]" first when asked, then the
// rows, each with its integer key as object when the list has a key.
void FillLookupChecks(TCheckListBox *box, const TLookupDef &def, TPgQuery &query, const QString &sql, bool all = false)
{
    if (def.clearFirst)
        box->Clear();
    if (all)
        box->AddItem(QStringLiteral("[all]"));
    RunSQL(query, sql);
    while (!query.Eof()) {
        // The key is kept as an integer, which GetCheckedIDs reads back. A list without a key
        // field gets an invalid QVariant instead.
        box->AddItem(LookupText(def, query),
                     def.keyField ? QVariant(query.FieldByName(QLatin1String(def.keyField)).AsInteger()) : QVariant());
        query.Next();
    }
    query.Close();
}

// The key of another look-up box that restricts this one: -1 (no restriction) when
// there is no box or it shows "[all]".
int RestrictingKey(TJHComboBox *box)
{
    // The && binds tighter than the conditional, so a null box is never dereferenced. The result
    // -1 is the value that FillAreas, FillAreasOfAreaType and FillBins take as "add no condition".
    return box && box->currentText() != AllText ? box->ActualInt() : -1;
}

// The fillers that report a database failure as an error of their own.
template <typename Fn>
void WithOwnError(Fn &&fn)
{
    // Handlers are tried in order, so EAbort has to stand first to pass through unchanged instead
    // of being turned into a reported error.
    try {
        fn();
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &e) {
        // Only the message is carried over. Callers further up see a plain Exception and cannot
        // catch by the original derived type.
        throw Exception(e.message());
    }
}

// Base of the getters that return a key. It throws when nothing is selected, and also when the
// list was filled without keys: with an empty ValueList, index 0 is already out of bounds.
QString SelectedKey(TJHComboBox *box)
{
    const int index = box->currentIndex();
    if (index < 0 || index >= box->ValueList().size())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return box->ValueList()[index];
}

// Decimal only. Text that is not a number or does not fit an int sets ok to false and returns 0,
// so callers must check ok before using the value.
int ToInt(const QString &text, bool *ok)
{
    return text.toInt(ok);
}

// Strict variant: a missing selection and a key that is not an integer both throw, so the caller
// never receives a made-up ID.
int SelectedInt(TJHComboBox *box)
{
    const QString key = SelectedKey(box);
    bool ok = false;
    const int value = ToInt(key, &ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(key));
    return value;
}

// The fallback covers only a key that is not an integer. A box without a selection still throws,
// from SelectedKey.
int SelectedIntOr(TJHComboBox *box, int otherwise)
{
    bool ok = false;
    const int value = ToInt(SelectedKey(box), &ok);
    return ok ? value : otherwise;
}

// The key is fetched before the text is compared, so a box without a selection throws rather than
// returning the empty string that stands for "[none]".
QString SelectedNumber(TJHComboBox *box)
{
    const QString key = SelectedKey(box);
    return box->currentText() == NoneText ? QString() : key;
}

// Key "0" becomes an empty string, so callers can treat empty text as "no ID". Other keys are
// returned unchanged as text.
QString SelectedIDText(TJHComboBox *box)
{
    const QString key = SelectedKey(box);
    return key == QLatin1String("0") ? QString() : key;
}

// The type columns of DIMENSIONS a dimension list may be restricted by; the name goes
// into the statement, so nothing else is taken.
QString DimensionTypeCondition(const QString &typeColumn)
{
    // The name is compared after trimming and upper-casing, so " dimtypebin " is accepted and
    // yields "DIMTYPEBIN = 1". A column name cannot be quoted as a literal value, which is why it
    // is checked against this list instead. A new type column has to be added here before any
    // filler can use it.
    static const QStringList columns = {QStringLiteral("DIMTYPEHU"), QStringLiteral("DIMTYPEBIN"),
                                        QStringLiteral("DIMTYPEDU"), QStringLiteral("DIMTYPEDUCONFIRM")};
    const QString column = typeColumn.trimmed().toUpper();
    // A blank name means no restriction; Conditions drops the empty string later.
    if (column.isEmpty())
        return QString();
    if (!columns.contains(column))
        throw Exception(QStringLiteral("Unknown dimension type '%1'.").arg(typeColumn));
    return column + QStringLiteral(" = 1");
}

// Lets callers write every optional condition in place and pass an empty string for those that do
// not apply. The order is kept, and if all are empty the result is an empty list.
QStringList Conditions(std::initializer_list<QString> items)
{
    QStringList out;
    for (const QString &c : items)
        if (!c.isEmpty())
            out.append(c);
    return out;
}

// Reads the first column of the first row and ignores further rows. The value is taken before
// Close, because the fields belong to the open result. The fallback is returned only when there is
// no row at all.
int FirstIntegerOr(TPgQuery &query, const QString &sql, int otherwise)
{
    RunSQL(query, sql);
    const int value = query.Eof() ? otherwise : query.Fields(0).AsInteger();
    query.Close();
    return value;
}

} // namespace

// --- combo fillers -----------------------------------------------------------------

void TCore::FillUserClients(TJHComboBox *box, bool all, int leaveOutClientID)
{
    // Needs no query: the entries come from the client names and IDs already held by TCore. The
    // two lists are matched by index, and the loop stops at the shorter one.
    FillLookupCombo(box, LookupDef(TLookup::UserClients), all, false, [&] {
        for (int i = 0; i < FClientNames.size() && i < FClientIDList.size(); ++i)
            box->AddItem(FClientNames[i], FClientIDList[i]);
        // Here -1 means that no client is left out. An ID that is not in the box changes nothing.
        if (leaveOutClientID != -1) {
            const int at = box->ValueList().indexOf(N(leaveOutClientID));
            if (at >= 0) {
                // The item and its key are removed at the same index to keep both lists parallel.
                // This happens before the selection rule: with two clients and one of them left
                // out, the box counts as a single-item list.
                box->removeItem(at);
                box->ValueList().removeAt(at);
            }
        }
    });
}

void TCore::FillCustomersOfClient(TJHComboBox *box, const QString &clientDesc, bool all)
{
    const TLookupDef &def = LookupDef(TLookup::Customers);
    FillLookupCombo(box, def, all, false, [&] {
        // For "[all]" no customers are loaded at all; the box then holds at most its own "[all]"
        // entry. FillAllCustomers is the filler without a client restriction.
        if (clientDesc != AllText)
            AppendLookupRows(box, def, *FQuery, LookupStatement(def, {"b.ClientDesc = " + Q(clientDesc.trimmed())}));
    });
}

void TCore::FillAllCustomers(TJHComboBox *box, bool all)
{
    const TLookupDef &def = LookupDef(TLookup::AllCustomers);
    // The lambda captures by reference. That holds because FillLookupCombo calls it before
    // returning and does not keep it; the other fillers rely on the same thing.
    FillLookupCombo(box, def, all, false, [&] { AppendLookupRows(box, def, *FQuery, LookupStatement(def)); });
}

void TCore::FillBuildings(TJHComboBox *box, bool all)
{
    const TLookupDef &def = LookupDef(TLookup::Buildings);
    FillLookupCombo(box, def, all, false, [&] { AppendLookupRows(box, def, *FQuery, LookupStatement(def)); });
}

// A building ID of -1 gives areas of all buildings. Any other value, 0 included, becomes a
// condition: 7 gives "a.BuildingID = 7".
void TCore::FillAreas(TJHComboBox *box, int buildingID, bool none, bool all)
{
    const TLookupDef &def = LookupDef(TLookup::Areas);
    const QStringList where = Conditions({buildingID != -1 ? "a.BuildingID = " + N(buildingID) : QString()});
    FillLookupCombo(box, def, all, none,
                    [&] { AppendLookupRows(box, def, *FQuery, LookupStatement(def, where)); });
}

// Reads the building box at the time of the call only, so the areas must be filled again when the
// building selection changes.
void TCore::FillAreasOfBuildingCombo(TJHComboBox *box, TJHComboBox *buildingBox, bool none, bool all)
{
    FillAreas(box, RestrictingKey(buildingBox), none, all);
}

void TCore::FillAreasOfAreaType(TJHComboBox *box, TJHComboBox *buildingBox, bool none, bool all, int areaTypeID)
{
    const TLookupDef &def = LookupDef(TLookup::Areas);
    const int buildingID = RestrictingKey(buildingBox);
    // The area type is always applied and has no value for "any"; only the building part can drop
    // out. The prefix "a." has to match the table alias in the select of the Areas definition.
    const QStringList where = Conditions({"a.AreaTypeID = " + N(areaTypeID),
                                          buildingID != -1 ? "a.BuildingID = " + N(buildingID) : QString()});
    FillLookupCombo(box, def, all, none,
                    [&] { AppendLookupRows(box, def, *FQuery, LookupStatement(def, where)); });
}

void TCore::FillDepartments(TJHComboBox *box, bool all, bool none)
{
    const TLookupDef &def = LookupDef(TLookup::Departments);
    FillLookupCombo(box, def, all, none, [&] { AppendLookupRows(box, def, *FQuery, LookupStatement(def)); });
}

void TCore::FillAccountTypes(TJHComboBox *box, bool all)
{
    const TLookupDef &def = LookupDef(TLookup::AccountTypes);
    FillLookupCombo(box, def, all, false, [&] { AppendLookupRows(box, def, *FQuery, LookupStatement(def)); });
}

void TCore::FillStatusSubGroups(TJHComboBox *box, bool all)
{
    const TLookupDef &def = LookupDef(TLookup::StatusSubGroups);
    FillLookupCombo(box, def, all, false, [&] { AppendLookupRows(box, def, *FQuery, LookupStatement(def)); });
}

void TCore::FillStatuses(TJHComboBox *box, const QString &statusGroup, bool all, const QString &subGroup)
{
    const TLookupDef &def = LookupDef(TLookup::Statuses);
    // Hidden statuses are left out whatever the arguments. A blank subgroup drops only its own
    // condition, and the whole status group is listed.
    const QStringList where = Conditions({"StatusGroup = " + Q(statusGroup), QStringLiteral("IsVisible = 1"),
                                          subGroup.trimmed().isEmpty() ? QString() : "StatusSubGroup = " + Q(subGroup)});
    FillLookupCombo(box, def, all, false,
                    [&] { AppendLookupRows(box, def, *FQuery, LookupStatement(def, where)); });
}

namespace {
// Shared by the combo box and the check list, so both show the same locations for the same
// arguments. The parent uses 0 for "no restriction", unlike the -1 used for buildings and areas.
QStringList LocationConditions(int parentLocationID, bool crossDockOnly, bool topLevelOnly)
{
    return Conditions({parentLocationID != 0 ? "ParentLocationID = " + N(parentLocationID) : QString(),
                       crossDockOnly ? QStringLiteral("IsXDock = 1") : QString(),
                       topLevelOnly ? QStringLiteral("ParentLocationID is null") : QString()});
}
} // namespace

void TCore::FillLocations(TJHComboBox *box, int parentLocationID, bool crossDockOnly, bool topLevelOnly, bool all)
{
    const TLookupDef &def = LookupDef(TLookup::Locations);
    const QStringList where = LocationConditions(parentLocationID, crossDockOnly, topLevelOnly);
    FillLookupCombo(box, def, all, false,
                    [&] { AppendLookupRows(box, def, *FQuery, LookupStatement(def, where)); });
}

void TCore::FillLocationsByNo(TJHComboBox *box, bool all, bool none)
{
    const TLookupDef &def = LookupDef(TLookup::LocationsByNo);
    FillLookupCombo(box, def, all, none, [&] { AppendLookupRows(box, def, *FQuery, LookupStatement(def)); });
}

void TCore::FillLocationTypes(TJHComboBox *box, bool all)
{
    const TLookupDef &def = LookupDef(TLookup::LocationTypes);
    FillLookupCombo(box, def, all, false, [&] { AppendLookupRows(box, def, *FQuery, LookupStatement(def)); });
}

void TCore::FillClientsByNo(TJHComboBox *box, bool all, bool none)
{
    const TLookupDef &def = LookupDef(TLookup::ClientsByNo);
    FillLookupCombo(box, def, all, none, [&] { AppendLookupRows(box, def, *FQuery, LookupStatement(def)); });
}

void TCore::FillDimensions(TJHComboBox *box, const QString &typeColumn, bool none, bool all)
{
    const TLookupDef &def = LookupDef(TLookup::Dimensions);
    // An unknown type column throws here, before FillLookupCombo has touched the box, so its
    // previous contents remain.
    const QStringList where = Conditions({DimensionTypeCondition(typeColumn)});
    FillLookupCombo(box, def, all, none,
                    [&] { AppendLookupRows(box, def, *FQuery, LookupStatement(def, where)); });
}

void TCore::FillDimensionsLimited(TJHComboBox *box, const QString &typeColumn, int rowLimit, bool none, bool all)
{
    const TLookupDef &def = LookupDef(TLookup::Dimensions);
    const QStringList where = Conditions({DimensionTypeCondition(typeColumn)});
    // A negative limit must not reach AppendLookupRows, which would read it as unlimited. It
    // becomes 0, and no rows are appended.
    const int limit = qMax(0, rowLimit);
    FillLookupCombo(box, def, all, none, [&] {
        // The statement asks for one row more than is shown: a limit of 50 fetches up to 51 rows
        // and appends 50.
        AppendLookupRows(box, def, *FQuery, LookupStatement(def, where, "LIMIT " + N(limit + 1)), limit);
    });
}

// The ID is always part of the statement, with no special value that lists everything, and neither
// "[all]" nor "[none]" can be added.
void TCore::FillDimensionByID(TJHComboBox *box, int dimensionID)
{
    const TLookupDef &def = LookupDef(TLookup::DimensionByID);
    FillLookupCombo(box, def, false, false, [&] {
        AppendLookupRows(box, def, *FQuery, LookupStatement(def, {"DimensionID = " + N(dimensionID)}));
    });
}

void TCore::FillOrderTypes(TJHComboBox *box, bool all)
{
    const TLookupDef &def = LookupDef(TLookup::OrderTypes);
    FillLookupCombo(box, def, all, false, [&] { AppendLookupRows(box, def, *FQuery, LookupStatement(def)); });
}

void TCore::FillTransferTypes(TJHComboBox *box, bool all)
{
    const TLookupDef &def = LookupDef(TLookup::TransferTypes);
    FillLookupCombo(box, def, all, false, [&] { AppendLookupRows(box, def, *FQuery, LookupStatement(def)); });
}

void TCore::FillBins(TJHComboBox *box, int areaID, bool none, bool all)
{
    const TLookupDef &def = LookupDef(TLookup::Bins);
    // As with buildings, only -1 drops the condition. FillBinsOfAreaCombo depends on this, since
    // RestrictingKey gives -1 for a missing area box or one showing "[all]".
    const QStringList where = Conditions({areaID != -1 ? "AreaID = " + N(areaID) : QString()});
    FillLookupCombo(box, def, all, none,
                    [&] { AppendLookupRows(box, def, *FQuery, LookupStatement(def, where)); });
}

void TCore::FillBinsOfAreaCombo(TJHComboBox *box, TJHComboBox *areaBox, bool none, bool all)
{
    FillBins(box, RestrictingKey(areaBox), none, all);
}

void TCore::FillBinsOfAreaType(TJHComboBox *box, const QString &areaTypeDesc, bool none, bool all)
{
    const TLookupDef &def = LookupDef(TLookup::BinsOfAreaType);
    // Area types and areas without bins make no entries of their own.
    const QStringList where = {"a.AreaTypeDesc = " + Q(areaTypeDesc), QStringLiteral("c.BinID is not null")};
    FillLookupCombo(box, def, all, none,
                    [&] { AppendLookupRows(box, def, *FQuery, LookupStatement(def, where)); });
}

void TCore::FillAutoRoutes(TJHComboBox *box, bool all, bool none)
{
    const TLookupDef &def = LookupDef(TLookup::AutoRoutes);
    FillLookupCombo(box, def, all, none, [&] { AppendLookupRows(box, def, *FQuery, LookupStatement(def)); });
}

void TCore::FillAreaTypes(TJHComboBox *box, bool all, bool none)
{
    const TLookupDef &def = LookupDef(TLookup::AreaTypes);
    FillLookupCombo(box, def, all, none, [&] { AppendLookupRows(box, def, *FQuery, LookupStatement(def)); });
}

void TCore::FillTransactionTypes(TJHComboBox *box, bool postableOnly, bool none, bool all)
{
    const TLookupDef &def = LookupDef(TLookup::TransactionTypes);
    // The types a user may post by hand: not the receipt and delivery types, nothing
    // from the trip and line types of 200 on.
    QStringList where;
    // Type 106 passes both conditions, 109 fails the first and 200 fails the second. Without
    // postableOnly the list stays empty and nothing is filtered.
    if (postableOnly)
        where = {QStringLiteral("TransactionTypeID not in (101, 102, 103, 104, 105, 109)"),
                 QStringLiteral("TransactionTypeID < 200")};
    FillLookupCombo(box, def, all, none,
                    [&] { AppendLookupRows(box, def, *FQuery, LookupStatement(def, where)); });
}

void TCore::FillReasons(TJHComboBox *box, bool includeHidden, bool all)
{
    const TLookupDef &def = LookupDef(TLookup::Reasons);
    // The visibility condition is dropped, not reversed, when hidden reasons are included, so the
    // visible ones remain in the list.
    const QStringList where = Conditions({includeHidden ? QString() : QStringLiteral("Visible = 1")});
    FillLookupCombo(box, def, all, false,
                    [&] { AppendLookupRows(box, def, *FQuery, LookupStatement(def, where)); });
}

void TCore::FillRouteTypes(TJHComboBox *box, bool all)
{
    const TLookupDef &def = LookupDef(TLookup::RouteTypes);
    FillLookupCombo(box, def, all, false, [&] { AppendLookupRows(box, def, *FQuery, LookupStatement(def)); });
}

void TCore::FillUsers(TJHComboBox *box, bool all)
{
    const TLookupDef &def = LookupDef(TLookup::Users);
    FillLookupCombo(box, def, all, false, [&] { AppendLookupRows(box, def, *FQuery, LookupStatement(def)); });
}

void TCore::FillOrderPriorities(TJHComboBox *box, bool all)
{
    const TLookupDef &def = LookupDef(TLookup::OrderPriorities);
    FillLookupCombo(box, def, all, false, [&] { AppendLookupRows(box, def, *FQuery, LookupStatement(def)); });
}

void TCore::FillOpenOrderPriorities(TJHComboBox *box, bool all)
{
    const TLookupDef &def = LookupDef(TLookup::OpenOrderPriorities);
    FillLookupCombo(box, def, all, false, [&] {
        // In SQL a comparison with null is not true, so a row whose StatusID is null would be left
        // out together with status 1450.
        AppendLookupRows(box, def, *FQuery, LookupStatement(def, {QStringLiteral("StatusID <> 1450")}));
    });
}

void TCore::FillAccessLevels(TJHComboBox *box, bool all)
{
    const TLookupDef &def = LookupDef(TLookup::AccessLevels);
    // Limits the list to ranks equal to or above the number of the current user's own rank: for
    // rank 3, levels with rank 3, 4 and so on. The rank is read at each call.
    const QStringList where = {"AccessLevelRank >= " + N(FUser.FAccessLevelRank)};
    FillLookupCombo(box, def, all, false,
                    [&] { AppendLookupRows(box, def, *FQuery, LookupStatement(def, where)); });
}

void TCore::FillCouriers(TJHComboBox *box, bool none)
{
    const TLookupDef &def = LookupDef(TLookup::Couriers);
    FillLookupCombo(box, def, false, none, [&] { AppendLookupRows(box, def, *FQuery, LookupStatement(def)); });
}

// Always asks for "[all]", while FillCouriers never does. It uses a definition of its own, so
// changing one list does not alter the other.
void TCore::FillCouriersWithAll(TJHComboBox *box)
{
    const TLookupDef &def = LookupDef(TLookup::CouriersWithAll);
    FillLookupCombo(box, def, true, false, [&] { AppendLookupRows(box, def, *FQuery, LookupStatement(def)); });
}

void TCore::FillRegionNames(TJHComboBox *box, bool none)
{
    const TLookupDef &def = LookupDef(TLookup::RegionNames);
    FillLookupCombo(box, def, false, none, [&] { AppendLookupRows(box, def, *FQuery, LookupStatement(def)); });
}

void TCore::FillAllocTypeTargetAreas(int allocateTypeID, int leaveOutAreaTypeID, TJHComboBox *box)
{
    // A copy, not a reference, because the select text is replaced for this call. Writing into the
    // shared definition would fix the first allocation type for every later call.
    TLookupDef def = LookupDef(TLookup::AllocTypeTargetAreas);
    // The select carries a place marker that takes the type ID. The definition only points at the
    // characters, so this byte array must live until the fill has finished.
    const QByteArray select = QString::fromLatin1(def.select).arg(allocateTypeID).toLatin1();
    def.select = select.constData();
    // The null test is needed because a null area type compared with <> is not true in SQL;
    // without it, rows that have no area type would vanish from the list.
    const QStringList where = {"(a.AreaTypeID <> " + N(leaveOutAreaTypeID) + " or a.AreaTypeID is null)"};
    FillLookupCombo(box, def, false, false,
                    [&] { AppendLookupRows(box, def, *FQuery, LookupStatement(def, where)); });
}

void TCore::FillStockTakeMethods(TJHComboBox *box, bool all)
{
    const TLookupDef &def = LookupDef(TLookup::StockTakeMethods);
    FillLookupCombo(box, def, all, false, [&] { AppendLookupRows(box, def, *FQuery, LookupStatement(def)); });
}

void TCore::FillCheckingMethods(TJHComboBox *box, bool all)
{
    const TLookupDef &def = LookupDef(TLookup::CheckingMethods);
    FillLookupCombo(box, def, all, false, [&] { AppendLookupRows(box, def, *FQuery, LookupStatement(def)); });
}

void TCore::FillOrderModeStatuses(TJHComboBox *box, bool none)
{
    const TLookupDef &def = LookupDef(TLookup::OrderModeStatuses);
    FillLookupCombo(box, def, false, none, [&] { AppendLookupRows(box, def, *FQuery, LookupStatement(def)); });
}

void TCore::FillServiceLevels(TJHComboBox *box, bool all)
{
    const TLookupDef &def = LookupDef(TLookup::ServiceLevels);
    FillLookupCombo(box, def, all, false, [&] { AppendLookupRows(box, def, *FQuery, LookupStatement(def)); });
}

void TCore::FillStorageTypes(TJHComboBox *box, bool none)
{
    const TLookupDef &def = LookupDef(TLookup::StorageTypes);
    FillLookupCombo(box, def, false, none, [&] { AppendLookupRows(box, def, *FQuery, LookupStatement(def)); });
}

void TCore::FillLabelPrinters(TJHComboBox *box)
{
    const TLookupDef &def = LookupDef(TLookup::LabelPrinters);
    // The wrapper encloses the whole fill, so an Exception thrown by the change handler is
    // reported in the same plain form as a database failure.
    WithOwnError([&] {
        FillLookupCombo(box, def, false, false, [&] { AppendLookupRows(box, def, *FQuery, LookupStatement(def)); });
    });
}

void TCore::FillReportPrinters(TJHComboBox *box)
{
    const TLookupDef &def = LookupDef(TLookup::ReportPrinters);
    WithOwnError([&] {
        FillLookupCombo(box, def, false, false, [&] { AppendLookupRows(box, def, *FQuery, LookupStatement(def)); });
    });
}

void TCore::FillLabelTemplates(TJHComboBox *box, const QString &templateType, bool none)
{
    const TLookupDef &def = LookupDef(TLookup::LabelTemplates);
    // The type is upper-cased before it is compared, so callers may pass it in any case. A blank
    // type lists templates of every type.
    const QStringList where =
        Conditions({templateType.trimmed().isEmpty() ? QString() : "TemplateType = " + Q(templateType.toUpper())});
    WithOwnError([&] {
        FillLookupCombo(box, def, false, none,
                        [&] { AppendLookupRows(box, def, *FQuery, LookupStatement(def, where)); });
    });
}

void TCore::FillPOReceiveModes(TJHComboBox *box)
{
    // A fixed list without a query. The keys "0", "1" and "2" are what the getters return, so the
    // order of the lines may change but not the pairing of text and key.
    FillLookupCombo(box, LookupDef(TLookup::POReceiveModes), false, false, [&] {
        box->AddItem(QStringLiteral("Non-blanket PO"), QStringLiteral("0"));
        box->AddItem(QStringLiteral("Allow any items during receiving"), QStringLiteral("1"));
        box->AddItem(QStringLiteral("Allow items for existing product only"), QStringLiteral("2"));
    });
}

// --- check lists -------------------------------------------------------------------------

void TCore::FillAreaChecks(TCheckListBox *box, int buildingID)
{
    const TLookupDef &def = LookupDef(TLookup::AreaChecks);
    const QStringList where = Conditions({buildingID != -1 ? "a.BuildingID = " + N(buildingID) : QString()});
    FillLookupChecks(box, def, *FQuery, LookupStatement(def, where));
}

void TCore::FillLocationChecks(TCheckListBox *box, int parentLocationID, bool crossDockOnly, bool topLevelOnly,
                               bool all)
{
    const TLookupDef &def = LookupDef(TLookup::LocationChecks);
    FillLookupChecks(box, def, *FQuery,
                     LookupStatement(def, LocationConditions(parentLocationID, crossDockOnly, topLevelOnly)), all);
}

void TCore::FillProductTypeChecks(TCheckListBox *box)
{
    const TLookupDef &def = LookupDef(TLookup::ProductTypeChecks);
    FillLookupChecks(box, def, *FQuery, LookupStatement(def));
}

void TCore::FillLabelTemplateChecks(TCheckListBox *box, const QString &templateType)
{
    const TLookupDef &def = LookupDef(TLookup::LabelTemplateChecks);
    WithOwnError([&] {
        // The type condition is always present here; unlike FillLabelTemplates, a blank type does
        // not widen the list.
        FillLookupChecks(box, def, *FQuery, LookupStatement(def, {"TemplateType = " + Q(templateType.toUpper())}));
    });
}

void TCore::FillReasonCategoryChecks(TCheckListBox *box)
{
    const TLookupDef &def = LookupDef(TLookup::ReasonCategoryChecks);
    FillLookupChecks(box, def, *FQuery, LookupStatement(def));
}

// --- plain lists -------------------------------------------------------------------------

namespace {
// The caller's list, or a new one that is handed over only when filling it succeeded.
template <typename Fn>
TStringList *IntoList(TStringList *list, Fn &&fill)
{
    // Owns the new list while it is being filled, so that an exception from fill destroys it. A
    // list passed in by the caller is never owned here.
    std::unique_ptr<TStringList> made;
    if (!list) {
        made = std::make_unique<TStringList>();
        list = made.get();
    }
    fill(*list);
    // Gives up ownership only after fill has succeeded; from then on the caller must delete a list
    // made here. For the caller's own list the pointer is empty and release does nothing.
    made.release();
    return list;
}
} // namespace

TStringList *TCore::ListCourierNames(TStringList *list, bool none)
{
    const TLookupDef &def = LookupDef(TLookup::CourierNameList);
    return IntoList(list, [&](TStringList &l) {
        FillLookupStrings(l, def, *FQuery, LookupStatement(def), none ? NoneText : QString());
    });
}

// Passing a null list asks for a new one that the caller then owns, as IntoList arranges. The
// courier ID is always applied.
TStringList *TCore::ListCourierRegions(int courierID, TStringList *list)
{
    const TLookupDef &def = LookupDef(TLookup::CourierRegionList);
    return IntoList(list, [&](TStringList &l) {
        FillLookupStrings(l, def, *FQuery, LookupStatement(def, {"CourierID = " + N(courierID)}));
    });
}

TStringList *TCore::ListCourierRegionServiceLevels(int regionID, TStringList *list)
{
    const TLookupDef &def = LookupDef(TLookup::CourierRegionServiceLevelList);
    return IntoList(list, [&](TStringList &l) {
        FillLookupStrings(l, def, *FQuery, LookupStatement(def, {"a.RegionID = " + N(regionID)}));
    });
}

void TCore::ListCheckingMethods(TStringList *list)
{
    // These void methods have no way to hand back a new list, so a null pointer ends the call
    // before any statement is run.
    if (!list)
        return;
    const TLookupDef &def = LookupDef(TLookup::CheckingMethodList);
    FillLookupStrings(*list, def, *FQuery, LookupStatement(def));
}

void TCore::ListOrderModeStatuses(TStringList *list)
{
    if (!list)
        return;
    const TLookupDef &def = LookupDef(TLookup::OrderModeStatusList);
    // The extra text is "None" without brackets, so it does not equal NoneText and the checks
    // against that constant do not recognise it.
    FillLookupStrings(*list, def, *FQuery, LookupStatement(def), QStringLiteral("None"));
}

void TCore::ListLocationTemplates(int locationID, TStringList *list)
{
    if (!list)
        return;
    const TLookupDef &def = LookupDef(TLookup::LocationTemplateList);
    WithOwnError(
        [&] { FillLookupStrings(*list, def, *FQuery, LookupStatement(def, {"LocationID = " + N(locationID)})); });
}

void TCore::ListCourierTemplates(int courierID, TStringList *list)
{
    if (!list)
        return;
    const TLookupDef &def = LookupDef(TLookup::CourierTemplateList);
    WithOwnError(
        [&] { FillLookupStrings(*list, def, *FQuery, LookupStatement(def, {"CourierID = " + N(courierID)})); });
}

TStringList *TCore::ListReasonCategories(TStringList *list)
{
    const TLookupDef &def = LookupDef(TLookup::ReasonCategoryList);
    return IntoList(list, [&](TStringList &l) { FillLookupStrings(l, def, *FQuery, LookupStatement(def)); });
}

// --- getters -------------------------------------------------------------------------------

int TCore::GetSelectedClientID(TJHComboBox *box) { return SelectedInt(box); }
// The one-line getters built on SelectedInt differ in name only and do not check that the box
// holds that kind of entry. If "[all]" is selected, they return the key its definition gave it.
int TCore::GetSelectedCustomerID(TJHComboBox *box) { return SelectedInt(box); }
int TCore::GetSelectedBuildingID(TJHComboBox *box) { return SelectedInt(box); }
int TCore::GetSelectedAreaID(TJHComboBox *box) { return SelectedInt(box); }
int TCore::GetSelectedAccountTypeID(TJHComboBox *box) { return SelectedInt(box); }
int TCore::GetSelectedDimensionID(TJHComboBox *box) { return SelectedInt(box); }
int TCore::GetSelectedOrderTypeID(TJHComboBox *box) { return SelectedInt(box); }
int TCore::GetSelectedStatusID(TJHComboBox *box) { return SelectedInt(box); }
int TCore::GetSelectedBinID(TJHComboBox *box) { return SelectedInt(box); }
int TCore::GetSelectedTransactionTypeID(TJHComboBox *box) { return SelectedInt(box); }
int TCore::GetSelectedReasonID(TJHComboBox *box) { return SelectedInt(box); }
int TCore::GetSelectedRouteTypeID(TJHComboBox *box) { return SelectedInt(box); }
int TCore::GetSelectedUserID(TJHComboBox *box) { return SelectedInt(box); }
int TCore::GetSelectedAccessLevelID(TJHComboBox *box) { return SelectedInt(box); }
int TCore::GetSelectedTargetAreaID(TJHComboBox *box) { return SelectedInt(box); }
int TCore::GetSelectedStockTakeMethodID(TJHComboBox *box) { return SelectedInt(box); }
int TCore::GetSelectedCheckMethodID(TJHComboBox *box) { return SelectedInt(box); }
int TCore::GetSelectedServiceLevelID(TJHComboBox *box) { return SelectedInt(box); }
int TCore::GetSelectedTemplateID(TJHComboBox *box) { return SelectedInt(box); }

// Returns 0 instead of throwing when nothing is selected, which fits LocationConditions, where
// parent 0 means no restriction.
int TCore::GetSelectedLocationID(TJHComboBox *box)
{
    return box->currentIndex() < 0 ? 0 : SelectedInt(box);
}

// Couriers fall back to 0 and storage types to -1 when the key is not an integer, so the two
// results need different tests.
int TCore::GetSelectedCourierID(TJHComboBox *box) { return SelectedIntOr(box, 0); }
int TCore::GetSelectedStorageTypeID(TJHComboBox *box) { return SelectedIntOr(box, -1); }
QString TCore::GetSelectedAreaIDText(TJHComboBox *box) { return SelectedIDText(box); }
QString TCore::GetSelectedDimensionIDText(TJHComboBox *box) { return SelectedIDText(box); }
QString TCore::GetSelectedDepartmentNo(TJHComboBox *box) { return SelectedNumber(box); }
QString TCore::GetSelectedLocationNo(TJHComboBox *box) { return SelectedNumber(box); }
QString TCore::GetSelectedClientNo(TJHComboBox *box) { return SelectedNumber(box); }

// Works on the displayed text, not the key: "A12-Large" gives "A12". Only the first dash counts
// and spaces are kept, so "A12 - Large" gives "A12" with a trailing space. Text without a dash
// gives an empty string.
QString TCore::GetSelectedCode(TJHComboBox *box)
{
    const QString text = box->currentText();
    if (text == AllText || text == NoneText)
        return QString();
    const qsizetype dash = text.indexOf(u'-');
    return dash < 0 ? QString() : text.left(dash);
}

void TCore::GetCheckedIDs(TCheckListBox *box, QStringList *list)
{
    if (!list)
        return;
    list->clear();
    // A partially checked item counts as checked. An object that holds no integer converts to 0
    // and is appended as "0".
    for (int i = 0; i < box->Count(); ++i)
        if (box->State(i) != Qt::Unchecked)
            list->append(N(box->Object(i).toInt()));
}

// --- look-ups by number or text --------------------------------------------------------

int TCore::GetAreaIDByNo(const QString &areaNo)
{
    // Returns -1 when no row matches; the look-ups below that use FirstIntegerOr share this
    // convention.
    return FirstIntegerOr(*FQuery, "Select AreaID From Areas Where AreaNo = " + Q(areaNo), -1);
}

int TCore::GetDimensionIDByCode(const QString &dimensionCode)
{
    return FirstIntegerOr(*FQuery, "Select DimensionID From Dimensions Where DimensionCode = " + Q(dimensionCode), -1);
}

int TCore::GetOrderTypeIDByDesc(const QString &orderTypeDesc)
{
    return FirstIntegerOr(*FQuery, "Select OrderTypeID From OrderTypes Where OrderTypeDesc = " + Q(orderTypeDesc), -1);
}

// Accepts the bin number alone or the displayed form "number - description". Only the second
// comparison ignores case. A bin without a description is found by its number only, since joining
// with null gives null. If several bins match, the first row returned wins, and no order is set.
int TCore::GetBinIDByText(const QString &binText)
{
    return FirstIntegerOr(*FQuery,
                          "Select BinID From Bins Where BinNo = " + Q(binText)
                              + " or upper(BinNo || ' - ' || BinDesc) = upper(" + Q(binText) + ")",
                          -1);
}

int TCore::GetCustomerIDByNo(const QString &customerNo)
{
    return FirstIntegerOr(*FQuery, "Select CustomerID From Customers Where CustomerNo = " + Q(customerNo), -1);
}

int TCore::GetDefaultTemplateID(const QString &templateType)
{
    RunSQL(*FQuery,
           "Select TemplateID From LabelTemplates Where TemplateType = " + Q(templateType) + " and IsDefault = 1");
    const bool found = !FQuery->Eof();
    // The ID is read while the result is open, and the query is closed before the throw, so FQuery
    // is not left open on the error path. A missing default is an error here, not -1 as in the
    // look-ups above.
    const int id = found ? FQuery->Fields(0).AsInteger() : 0;
    FQuery->Close();
    if (!found)
        throw Exception("Default template not found for label type '" + templateType + "'.");
    return id;
}
