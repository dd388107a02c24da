/*
 * Stores and removes buildings, areas, bins and their item rules, and builds the SQL that lists
 * them. A save validates the record, opens a transaction, draws a new ID or locks and compares the
 * stored row with the one the caller loaded, then writes it; an exception on the way rolls the
 * whole save back. The methods share one query, so each use closes or replaces the result of the
 * one before. Rows loaded for display carry a row version, which must travel back in the record's
 * Loaded member for the comparison to work. Refusals reach the caller as exceptions with a
 * readable sentence, except for the bin history, whose failure is only shown.
 */
#include "setup/layout/uLayout.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/util/uStrings.h"
#include "core/dialogs/uMessageDlg.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgerror.h"
#include "platform/db/pgquery.h"
#include "platform/db/pgtransaction.h"
#include "platform/exception.h"

#include <QVariant>

#include <algorithm>
#include <optional>

namespace {

// Keeps blank text out of the database: "  A1 " is stored as "A1", while "   " becomes NULL.
QVariant TrimmedOrNull(const QString &text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? QVariant() : QVariant(t);
}

// An ID of 0 or below means nothing was chosen and is stored as NULL, so that a reference column
// does not point at a row 0.
QVariant IdOrNull(int id)
{
    return id > 0 ? QVariant(id) : QVariant();
}

// The flag columns are numeric and compared with 1 in the SQL, so a bool is bound as 1 or 0.
int Flag(bool on)
{
    return on ? 1 : 0;
}

// Runs the save in a transaction of its own; the unique-number refusal of the named
// constraint becomes the sentence, any other failure keeps its own text.
template <class Work>
void InSaveTransaction(TPgQuery &query, const QString &constraint, const QString &sentence, Work &&work)
{
    try {
        // The transaction lives inside the try block, so it has already been destroyed by
        // unwinding when the handler below runs.
        TQueryTransaction transaction = StartQueryTransaction(query, false);
        work();
        // Reached only if the work returned normally; an early return from the work also commits.
        transaction.Commit();
    } catch (const std::exception &e) {
        RollbackQuietly(query);
        // An empty constraint name turns the translation off, as SaveBuilding does. The test needs
        // the exact constraint name, so renaming the constraint in the database would bring back
        // the raw error text.
        if (!constraint.isEmpty() && IsUniqueViolation(e, constraint))
            throw Exception(sentence);
        // A bare throw keeps the exception's own type, so the refusals raised by the work itself
        // pass through unchanged.
        throw;
    }
}

// The refusal of a delete for a foreign key, in the sentences of the kind of row.
[[noreturn]] void RethrowDeleteFailure(const std::exception &e, const QString &kind, const QString &linkedData)
{
    // Only a foreign key refusal is reworded, with the constraint's name added at the end to show
    // which link blocked the delete.
    if (IsForeignKeyViolation(e)) {
        // The constraint name exists only on EPgError; for another exception type the cast gives
        // nullptr and the name stays empty. The name is cut to 50 characters.
        const auto *pg = dynamic_cast<const EPgError *>(&e);
        const QString name = pg ? pg->constraintName().left(50) : QString();
        throw Exception(QStringLiteral("You can not delete this ") + kind +
                        QStringLiteral(", because there are other data linked to it already.\r\n\r\n") + linkedData +
                        QStringLiteral("\r\n\r\n[Foreign key: ") + name + QStringLiteral("]"));
    }
    // This rethrows the exception being handled, so the function may be called only from within a
    // catch block; elsewhere it would end the program.
    throw;
}

// Used for areas; buildings and bins use the order wording below.
const QString kLinkedData = QStringLiteral(
    "This data might consist of active or archived inventory, active or archived orders, or transactional data.");
const QString kLinkedOrderData =
    QStringLiteral("This order data might consist of active or archived inventory, active or archived orders, or "
                   "historic transactional data.");

// Shared by the three deletes. The statement must name its parameter :ID, and kind is put into the
// middle of the refusal sentence, so it is a lower-case noun such as "bin". An ID that matches no
// row is not an error: the transaction commits with nothing deleted.
void DeleteRow(TPgQuery &query, const QString &sql, int id, const QString &kind, const QString &linkedData)
{
    try {
        TQueryTransaction transaction = StartQueryTransaction(query, false);
        RunSQL(query, sql, {{QStringLiteral("ID"), id}});
        query.Close();
        transaction.Commit();
    } catch (const std::exception &e) {
        // The rollback comes before the rethrow, so the shared query is out of the failed
        // transaction when the caller gets the exception.
        RollbackQuietly(query);
        RethrowDeleteFailure(e, kind, linkedData);
    }
}

} // namespace

// --- target list

bool TCTargetAreaList::Contains(int targetAreaID) const
{
    return std::any_of(FItems.begin(), FItems.end(),
                       [&](const TCTargetArea &t) { return t.TargetAreaID == targetAreaID; });
}

// Returns false and leaves the list as it was if the area is already in it, so an area occurs at
// most once.
bool TCTargetAreaList::Add(int targetAreaID, const QString &displayText)
{
    if (Contains(targetAreaID))
        return false;
    // The size before the append is the new item's position: the fourth item gets SortIndex 3.
    // This keeps the indexes without gaps and saves a Renumber.
    FItems.append({targetAreaID, displayText, int(FItems.size())});
    return true;
}

// The first item and positions outside the list are ignored. With A, B, C, MoveUp(2) gives A, C,
// B.
void TCTargetAreaList::MoveUp(int position)
{
    if (position < 1 || position >= FItems.size())
        return;
    // The swap carries the old SortIndex values along with the items, so they must be renumbered
    // afterwards.
    FItems.swapItemsAt(position, position - 1);
    Renumber();
}

void TCTargetAreaList::MoveDown(int position)
{
    // The last item has no lower neighbour: with three items, position 2 gives 2 + 1 >= 3 and
    // nothing moves.
    if (position < 0 || position + 1 >= FItems.size())
        return;
    FItems.swapItemsAt(position, position + 1);
    Renumber();
}

void TCTargetAreaList::Remove(int position)
{
    if (position < 0 || position >= FItems.size())
        return;
    FItems.removeAt(position);
    // Closes the gap: removing position 1 from indexes 0, 1, 2 leaves 0, 2, which become 0, 1.
    // Without it the next Add would use index 2 a second time.
    Renumber();
}

// Restores the rule that SortIndex equals the position in the list. SaveArea writes this value and
// LoadTargetAreas sorts by it, so the order on screen survives a reload.
void TCTargetAreaList::Renumber()
{
    for (int i = 0; i < FItems.size(); ++i)
        FItems[i].SortIndex = i;
}

// --- service

TCLayout::TCLayout(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

// Calls the database function that records the bin's history under the current user. A failure is
// shown and returned as false, not thrown, so SaveBin, which ignores the result, still commits the
// bin.
bool TCLayout::InsertBinHistory(int binID, const QString &tranType)
{
    // Under a savepoint, so that a failing call leaves the transaction able to commit
    // the bin's own change.
    std::optional<TPgSavepoint> savepoint;
    try {
        // PostgreSQL accepts a savepoint only inside a transaction; when called outside one, the
        // function runs without it.
        if (FQuery.Connection() && FQuery.Connection()->InTransaction())
            savepoint.emplace(*FQuery.Connection());
        FQuery.Close();
        FQuery.SetSQL(QStringLiteral("Select SP_INSERTBINSHISTORY003(:BINID, :UID, :TRANTYPE)"));
        FQuery.ParamByName("BINID").SetAsInteger(binID);
        FQuery.ParamByName("UID").SetAsInteger(FCore.User().FUID);
        FQuery.ParamByName("TRANTYPE").SetAsString(tranType);
        FQuery.Execute();
        FQuery.Close();
        if (savepoint)
            savepoint->Release();
        // The savepoint was released just before, so the history row now stands or falls with the
        // surrounding transaction.
        return true;
    } catch (const std::exception &e) {
        FQuery.Close();
        if (savepoint) {
            try {
                // After a failed statement PostgreSQL refuses further ones in the transaction
                // until it is rolled back, here as far as the savepoint. An error in this step is
                // swallowed so that the first one is still reported below.
                savepoint->RollbackTo();
            } catch (...) {
            }
        }
        ShowError(QStringLiteral("InsertBinHistory: ") + ExceptionText(e));
        return false;
    }
}

// Returns the sentence to show, or an empty string when the bin can be saved. SaveBin turns a
// sentence into an exception. A number made only of spaces counts as missing.
QString TCLayout::ValidateBin(const TBinRecord &bin)
{
    if (bin.BinNo.trimmed().isEmpty())
        return QStringLiteral("Please enter a bin number");
    return {};
}

// Both texts are required, and the first one missing is reported. SaveBuilding therefore binds
// them without the NULL conversion used for its other texts.
QString TCLayout::ValidateBuilding(const TBuildingRecord &building)
{
    if (building.BuildingNo.trimmed().isEmpty())
        return QStringLiteral("Please enter a building number");
    if (building.BuildingDesc.trimmed().isEmpty())
        return QStringLiteral("Please enter a building description");
    return {};
}

QString TCLayout::ValidateArea(const TAreaRecord &area)
{
    // This test comes first, so a flow-through area that is also, say, an auto-ship area is
    // refused for that reason even if its number is blank. The putaway flag is not part of the
    // exclusion.
    if (area.FlowThroughArea &&
        (area.CombineArea || area.ConfirmArea || area.AutoShipArea || area.OnOrderArea))
        return QStringLiteral("FlowThrough areas must be exclusively used for this purpose.");
    if (area.AreaNo.trimmed().isEmpty())
        return QStringLiteral("Please enter an area number.");
    if (area.AreaDesc.trimmed().isEmpty())
        return QStringLiteral("Please enter an area description.");
    return {};
}

// Returns the ID of the saved bin, which for a new one is known only after the sequence was read.
// Validation happens before the transaction opens, so a refused record costs no database work.
int TCLayout::SaveBin(const TBinRecord &bin)
{
    if (const QString invalid = ValidateBin(bin); !invalid.isEmpty())
        throw Exception(invalid);
    // An ID of 0 or below stands for a bin not stored yet and selects the insert.
    const bool adding = bin.BinID <= 0;
    int binID = bin.BinID;
    InSaveTransaction(FQuery, QStringLiteral("UNIQ_BINS_1"),
                      QStringLiteral("Another bin already exists with the same number."), [&] {
        // A new bin draws its ID here, and a number drawn for a save that then fails is not given
        // back. An existing bin is read For Update instead and compared with what the caller
        // loaded; the lock holds until the transaction ends, so no other save can slip in between
        // comparison and write.
        if (adding)
            binID = GetNextSequenceValue(FQuery, QStringLiteral("GEN_BINID"));
        else
            CheckUnchanged(FQuery, bin.Loaded,
                           QStringLiteral("Select ") + RowVersionColumn(QStringLiteral("BINS")) + QStringLiteral(", BINNO, BINDESC, BINDIMID, BINROW, BINCOLUMN, BINHEIGHT, ICARTTAGID, "
                                          "AREAID, AUTOCONSUMEENABLED, AUTOCOMBINEENABLED, SINGLEHUONLY, QUARANTINE "
                                          "From BINS Where BINID = :ID For Update"),
                           {{QStringLiteral("ID"), binID}}, RecordChangedText, QStringLiteral("The bin no longer exists."));
        // One set of values serves both statements, so each name has to match a placeholder in the
        // insert and in the update. The area is bound as it stands, without turning 0 into NULL.
        const TSqlParams params = {
            {QStringLiteral("BINID"), binID},
            {QStringLiteral("BINNO"), bin.BinNo.trimmed()},
            {QStringLiteral("BINDESC"), TrimmedOrNull(bin.BinDesc)},
            {QStringLiteral("BINDIMID"), IdOrNull(bin.DimensionID)},
            {QStringLiteral("BINROW"), TrimmedOrNull(bin.Row)},
            {QStringLiteral("BINCOLUMN"), TrimmedOrNull(bin.Column)},
            {QStringLiteral("BINHEIGHT"), TrimmedOrNull(bin.Height)},
            {QStringLiteral("ICARTTAGID"), TrimmedOrNull(bin.ICartTag)},
            {QStringLiteral("AREAID"), bin.AreaID},
            {QStringLiteral("AUTOCONSUMEENABLED"), Flag(bin.AutoConsume)},
            {QStringLiteral("AUTOCOMBINEENABLED"), Flag(bin.AutoCombine)},
            {QStringLiteral("UID"), FCore.User().FUID},
            {QStringLiteral("SINGLEHUONLY"), Flag(bin.SingleHUOnly)},
            {QStringLiteral("QUARANTINE"), Flag(bin.Quarantine)},
        };
        // A bin in a stocktake keeps its status, and so its STKID: the count's release needs both.
        RunSQL(FQuery,
               adding
                   ? QStringLiteral(
                         "Insert Into BINS (BINID, BINNO, BINDESC, BINDIMID, BINROW, BINCOLUMN, BINHEIGHT, "
                         "ICARTTAGID, BINPRIORITY, AREAID, AUTOCONSUMEENABLED, AUTOCOMBINEENABLED, MODIFIEDDATE, "
                         "MODIFIEDUID, STATUSID, CREATEDATE, CREATEUID, SINGLEHUONLY, QUARANTINE) Values (:BINID, "
                         ":BINNO, :BINDESC, :BINDIMID, :BINROW, :BINCOLUMN, :BINHEIGHT, :ICARTTAGID, NULL, "
                         ":AREAID, :AUTOCONSUMEENABLED, :AUTOCOMBINEENABLED, now(), :UID, 1700, now(), :UID, "
                         ":SINGLEHUONLY, :QUARANTINE)")
                   : QStringLiteral(
                         "Update BINS Set BINNO = :BINNO, BINDESC = :BINDESC, BINDIMID = :BINDIMID, BINROW = :BINROW, "
                         "BINCOLUMN = :BINCOLUMN, BINHEIGHT = :BINHEIGHT, ICARTTAGID = :ICARTTAGID, "
                         "AREAID = :AREAID, AUTOCONSUMEENABLED = :AUTOCONSUMEENABLED, "
                         "AUTOCOMBINEENABLED = :AUTOCOMBINEENABLED, MODIFIEDDATE = now(), MODIFIEDUID = :UID, "
                         "STATUSID = Case When STATUSID In (1710, 1711) Then STATUSID Else 1700 End, "
                         "SINGLEHUONLY = :SINGLEHUONLY, QUARANTINE = :QUARANTINE "
                         "Where BINID = :BINID"),
               params);
        // The count is taken before Close, while the query still belongs to the write.
        const int written = FQuery.RowsAffected();
        FQuery.Close();
        // No row written means the bin is gone; throwing here rolls the transaction back instead
        // of reporting a save that did not happen.
        if (written == 0)
            throw Exception(QStringLiteral("The bin no longer exists."));
        // Called after the write and inside the same transaction, so the history function sees the
        // bin's new values, and no history remains if the save is rolled back.
        InsertBinHistory(binID, adding ? QStringLiteral("ADD") : QStringLiteral("EDIT"));
    });
    return binID;
}

// Works like SaveBin, but writes no history and has no unique-number sentence: the two empty
// arguments make database errors pass with their own text.
int TCLayout::SaveBuilding(const TBuildingRecord &building)
{
    if (const QString invalid = ValidateBuilding(building); !invalid.isEmpty())
        throw Exception(invalid);
    const bool adding = building.BuildingID <= 0;
    int buildingID = building.BuildingID;
    InSaveTransaction(FQuery, {}, {}, [&] {
        // The edit branch locks the row and compares it before anything is written; the insert has
        // nothing to compare.
        if (adding)
            buildingID = GetNextSequenceValue(FQuery, QStringLiteral("GEN_BUILDINGID"));
        else
            CheckUnchanged(FQuery, building.Loaded,
                           QStringLiteral("Select ") + RowVersionColumn(QStringLiteral("BUILDINGS")) + QStringLiteral(", BUILDINGNO, BUILDINGDESC, ADDRESS1, ADDRESS2, ADDRESS3, ADDRESS4, "
                                          "ADDRESS5, POSTALCODE, CONTACT, TELEPHONE, FAX, EMAIL From BUILDINGS "
                                          "Where BUILDINGID = :ID For Update"),
                           {{QStringLiteral("ID"), buildingID}}, RecordChangedText, QStringLiteral("The building no longer exists."));
        // Not const, because the user and the address lines are added below.
        TSqlParams params = {
            {QStringLiteral("BUILDINGID"), buildingID},
            {QStringLiteral("BUILDINGNO"), building.BuildingNo.trimmed()},
            {QStringLiteral("BUILDINGDESC"), building.BuildingDesc.trimmed()},
            {QStringLiteral("POSTALCODE"), TrimmedOrNull(building.PostalCode)},
            {QStringLiteral("CONTACT"), TrimmedOrNull(building.Contact)},
            {QStringLiteral("TELEPHONE"), TrimmedOrNull(building.Telephone)},
            {QStringLiteral("FAX"), TrimmedOrNull(building.Fax)},
            {QStringLiteral("EMAIL"), TrimmedOrNull(building.Email)},
        };
        // Only the insert has a :UID placeholder, for CREATEUID; the update leaves the creator
        // alone and so gets no such parameter.
        if (adding)
            params << std::pair{QStringLiteral("UID"), QVariant(FCore.User().FUID)};
        // The array counts from 0 and the columns from 1: Address[0] goes to ADDRESS1 and
        // Address[4] to ADDRESS5. Both statements depend on exactly five lines.
        for (int i = 0; i < 5; ++i)
            params << std::pair{QStringLiteral("ADDRESS%1").arg(i + 1), TrimmedOrNull(building.Address[i])};
        RunSQL(FQuery,
               adding ? QStringLiteral(
                            "Insert Into BUILDINGS (BUILDINGID, BUILDINGNO, BUILDINGDESC, ADDRESS1, ADDRESS2, ADDRESS3, "
                            "ADDRESS4, ADDRESS5, POSTALCODE, CONTACT, TELEPHONE, FAX, EMAIL, CREATEDATE, CREATEUID) "
                            "Values (:BUILDINGID, :BUILDINGNO, :BUILDINGDESC, :ADDRESS1, :ADDRESS2, :ADDRESS3, "
                            ":ADDRESS4, :ADDRESS5, :POSTALCODE, :CONTACT, :TELEPHONE, :FAX, :EMAIL, now(), :UID)")
                      : QStringLiteral(
                            "Update BUILDINGS Set BUILDINGNO = :BUILDINGNO, BUILDINGDESC = :BUILDINGDESC, "
                            "ADDRESS1 = :ADDRESS1, ADDRESS2 = :ADDRESS2, ADDRESS3 = :ADDRESS3, ADDRESS4 = :ADDRESS4, "
                            "ADDRESS5 = :ADDRESS5, POSTALCODE = :POSTALCODE, CONTACT = :CONTACT, "
                            "TELEPHONE = :TELEPHONE, FAX = :FAX, EMAIL = :EMAIL Where BUILDINGID = :BUILDINGID"),
               params);
        const int written = FQuery.RowsAffected();
        FQuery.Close();
        // Without this an update that matched no row would pass for a successful save.
        if (written == 0)
            throw Exception(QStringLiteral("The building no longer exists."));
    });
    return buildingID;
}

// Saves the area and its target rows as one unit. Which target argument counts depends on
// TargetType: 1 uses singleTargetID, 2 to 4 use the list. For an existing area the list's Loaded
// rows are compared even for type 1, so the caller has to pass the list read by LoadTargetAreas in
// that case too.
int TCLayout::SaveArea(const TAreaRecord &area, const TCTargetAreaList &targets, int singleTargetID)
{
    if (const QString invalid = ValidateArea(area); !invalid.isEmpty())
        throw Exception(invalid);
    const bool adding = area.AreaID <= 0;
    int areaID = area.AreaID;
    InSaveTransaction(FQuery, QStringLiteral("UNIQ_AREAS_1"),
                      QStringLiteral("Another area with this number already exists."), [&] {
        // For an existing area the row lock taken here also guards the target rows, which are
        // rewritten further down without a lock of their own.
        if (adding)
            areaID = GetNextSequenceValue(FQuery, QStringLiteral("GEN_AREAID"));
        else
            CheckUnchanged(
                FQuery, area.Loaded,
                QStringLiteral("Select ") + RowVersionColumn(QStringLiteral("AREAS")) + QStringLiteral(", AREANO, AREADESC, SOURCEAREAID, AREATYPEID, DEPARTMENTNO, BUILDINGID, "
                               "ACTIVETABLE, PUTAWAYAREA, CONFIRMAREA, COMBINEAREA, COMBINEAREAREQUIRED, "
                               "ALLOWADHOCMOVEMENTS, AUTOGENROUTES, OPENBINHUCOUNT, TARGETTYPE, AUTOSHIPAREA, "
                               "ONORDERAREA, FLOWTHROUGHAREA, MAXPALLETSPERBIN From AREAS "
                               "Where AREAID = :ID For Update"),
                {{QStringLiteral("ID"), areaID}}, RecordChangedText, QStringLiteral("The area no longer exists."));
        // Values without a choice are stored as NULL: a source area or type ID of 0 or below, and
        // a TargetType outside 1 to 4, so 0 and 5 both end up as NULL. The building is bound as
        // given.
        const TSqlParams params = {
            {QStringLiteral("AREAID"), areaID},
            {QStringLiteral("AREANO"), area.AreaNo.trimmed()},
            {QStringLiteral("AREADESC"), TrimmedOrNull(area.AreaDesc)},
            {QStringLiteral("SOURCEAREAID"), IdOrNull(area.SourceAreaID)},
            {QStringLiteral("AREATYPEID"), IdOrNull(area.AreaTypeID)},
            {QStringLiteral("DEPARTMENTNO"), TrimmedOrNull(area.DepartmentNo)},
            {QStringLiteral("BUILDINGID"), area.BuildingID},
            {QStringLiteral("ACTIVETABLE"), Flag(area.ActiveTable)},
            {QStringLiteral("TRANUID"), FCore.User().FUID},
            {QStringLiteral("PUTAWAYAREA"), Flag(area.PutawayArea)},
            {QStringLiteral("CONFIRMAREA"), Flag(area.ConfirmArea)},
            {QStringLiteral("COMBINEAREA"), Flag(area.CombineArea)},
            {QStringLiteral("COMBINEAREAREQUIRED"), Flag(area.CombineAreaRequired)},
            {QStringLiteral("ALLOWADHOCMOVEMENTS"), Flag(area.AllowAdHocMovements)},
            {QStringLiteral("AUTOGENROUTES"), Flag(area.AutoGenRoutes)},
            {QStringLiteral("OPENBINHUCOUNT"), area.OpenBinHUCount},
            {QStringLiteral("TARGETTYPE"), area.TargetType >= 1 && area.TargetType <= 4 ? QVariant(area.TargetType)
                                                                                          : QVariant()},
            {QStringLiteral("AUTOSHIPAREA"), Flag(area.AutoShipArea)},
            {QStringLiteral("ONORDERAREA"), Flag(area.OnOrderArea)},
            {QStringLiteral("FLOWTHROUGHAREA"), Flag(area.FlowThroughArea)},
            {QStringLiteral("MAXPALLETSPERBIN"), area.MaxPalletsPerBin},
        };
        RunSQL(FQuery,
               adding ? QStringLiteral(
                            "Insert Into AREAS (AREAID, AREANO, AREADESC, SOURCEAREAID, AREATYPEID, DEPARTMENTNO, "
                            "BUILDINGID, ACTIVETABLE, TRANUID, PUTAWAYAREA, CONFIRMAREA, COMBINEAREA, "
                            "COMBINEAREAREQUIRED, ALLOWADHOCMOVEMENTS, AUTOGENROUTES, OPENBINHUCOUNT, TARGETTYPE, "
                            "AUTOSHIPAREA, ONORDERAREA, FLOWTHROUGHAREA, MAXPALLETSPERBIN) Values (:AREAID, :AREANO, "
                            ":AREADESC, :SOURCEAREAID, :AREATYPEID, :DEPARTMENTNO, :BUILDINGID, :ACTIVETABLE, "
                            ":TRANUID, :PUTAWAYAREA, :CONFIRMAREA, :COMBINEAREA, :COMBINEAREAREQUIRED, "
                            ":ALLOWADHOCMOVEMENTS, :AUTOGENROUTES, :OPENBINHUCOUNT, :TARGETTYPE, :AUTOSHIPAREA, "
                            ":ONORDERAREA, :FLOWTHROUGHAREA, :MAXPALLETSPERBIN)")
                      : QStringLiteral(
                            "Update AREAS Set AREANO = :AREANO, AREADESC = :AREADESC, SOURCEAREAID = :SOURCEAREAID, "
                            "AREATYPEID = :AREATYPEID, DEPARTMENTNO = :DEPARTMENTNO, BUILDINGID = :BUILDINGID, "
                            "ACTIVETABLE = :ACTIVETABLE, TRANUID = :TRANUID, PUTAWAYAREA = :PUTAWAYAREA, "
                            "CONFIRMAREA = :CONFIRMAREA, COMBINEAREA = :COMBINEAREA, "
                            "COMBINEAREAREQUIRED = :COMBINEAREAREQUIRED, ALLOWADHOCMOVEMENTS = :ALLOWADHOCMOVEMENTS, "
                            "AUTOGENROUTES = :AUTOGENROUTES, OPENBINHUCOUNT = :OPENBINHUCOUNT, "
                            "TARGETTYPE = :TARGETTYPE, AUTOSHIPAREA = :AUTOSHIPAREA, ONORDERAREA = :ONORDERAREA, "
                            "FLOWTHROUGHAREA = :FLOWTHROUGHAREA, MAXPALLETSPERBIN = :MAXPALLETSPERBIN, "
                            "TRANDATE = now() Where AREAID = :AREAID"),
               params);
        const int written = FQuery.RowsAffected();
        FQuery.Close();
        // Thrown before the targets are touched, so a vanished area gets no target rows.
        if (written == 0)
            throw Exception(QStringLiteral("The area no longer exists."));
        // The return leaves only the lambda, so the area itself is still committed and its stored
        // target rows stay as they are.
        if (area.TargetType < 1 || area.TargetType > 4)
            return;
        // The list is written again whole, so it is compared whole (the area's lock above
        // keeps a second save out until this one ends).
        if (!adding)
            CheckUnchanged(FQuery, targets.Loaded,
                           QStringLiteral("Select ") + RowVersionColumn(QStringLiteral("AREAS_TARGETAREAS")) + QStringLiteral(", TARGETAREAID, SORTINDEX From AREAS_TARGETAREAS Where AREAID = :ID"),
                           {{QStringLiteral("ID"), areaID}});
        // The rows are replaced instead of matched one by one. For a new area the delete finds
        // nothing.
        RunSQL(FQuery, QStringLiteral("Delete From AREAS_TARGETAREAS Where AREAID = :AREAID"),
               {{QStringLiteral("AREAID"), areaID}});
        QList<std::pair<int, int>> rows;
        // A single target is stored with sort index 0; an ID of 0 or below stores none, which
        // leaves the area without targets.
        if (area.TargetType == 1) {
            if (singleTargetID > 0)
                rows.append({singleTargetID, 0});
        } else {
            for (const TCTargetArea &t : targets.Items())
                rows.append({t.TargetAreaID, t.SortIndex});
        }
        // A list of areas 7 and 9 is written as (7, 0) and (9, 1), the second number being the
        // position kept by TCTargetAreaList.
        for (const auto &[targetID, sortIndex] : rows)
            RunSQL(FQuery,
                   QStringLiteral("Insert Into AREAS_TARGETAREAS (AREAID, TARGETAREAID, SORTINDEX) "
                                  "Values (:AREAID, :TARGETAREAID, :SORTINDEX)"),
                   {{QStringLiteral("AREAID"), areaID},
                    {QStringLiteral("TARGETAREAID"), targetID},
                    {QStringLiteral("SORTINDEX"), sortIndex}});
        FQuery.Close();
    });
    return areaID;
}

// Replaces the list's content with the stored targets of the area and keeps the rows as loaded,
// which SaveArea later needs to notice a change made by someone else.
void TCLayout::LoadTargetAreas(int areaID, TCTargetAreaList &targets)
{
    targets.Clear();
    FQuery.Close();
    // The join supplies the target's number and description for the display text. Equal sort
    // indexes fall back to the area number, so the order is settled. The xmin system column
    // changes with every update of a row and so serves as its version.
    FQuery.SetSQL(QStringLiteral("Select a.TARGETAREAID, a.SORTINDEX, b.AREANO, b.AREADESC, a.xmin::text as ROW_VERSION "
                                 "From AREAS_TARGETAREAS a "
                                 "Join AREAS b On b.AREAID = a.TARGETAREAID Where a.AREAID = :AREAID "
                                 "Order by a.SORTINDEX, b.AREANO"));
    FQuery.ParamByName("AREAID").SetAsInteger(areaID);
    FQuery.Open();
    // Taken from the open result before the loop walks it; the loop counts on starting at the
    // first row.
    targets.Loaded = TLoadedRows::All(FQuery);
    while (!FQuery.Eof()) {
        // Add numbers the items by position and ignores the stored index, so stored values 0 and 5
        // become 0 and 1. The text reads like "A1 - Cold store".
        targets.Add(FQuery.FieldByName("TARGETAREAID").AsInteger(),
                    FQuery.FieldByName("AREANO").AsString() + QStringLiteral(" - ") +
                        FQuery.FieldByName("AREADESC").AsString());
        FQuery.Next();
    }
    FQuery.Close();
}

// --- the layout screen

QString TCLayout::BuildingsSQL(const QString &sort)
{
    // RULECOUNT counts only enabled rules; target type 1 stands for a building here, 2 for an area
    // and 3 for a bin in the two queries below. ROW_VERSION comes along so that a later save can
    // tell whether the row has changed.
    return QStringLiteral("Select a.*, a.xmin::text as ROW_VERSION, (Select count(*) From ITEMRULES r Where "
                          "r.TARGETTYPE = 1 And r.TARGETID = "
                          "a.BUILDINGID And r.RULEENABLED = 1) as RULECOUNT From BUILDINGS a") +
           OrderByClause(sort, QStringLiteral("a.BUILDINGNO"));
}

// The left joins keep areas that have no type, source area or department; their descriptions are
// then NULL. A missing MAXPALLETSPERBIN is listed as 0. The building ID is an int, so it is joined
// into the text as plain digits.
QString TCLayout::AreasSQL(int buildingID, const QString &sort)
{
    return QStringLiteral("Select a.AREAID, a.AREANO, a.AREADESC, a.BUILDINGID, a.AREATYPEID, a.SOURCEAREAID, "
                          "a.DEPARTMENTNO, a.ACTIVETABLE, a.PUTAWAYAREA, a.COMBINEAREA, a.COMBINEAREAREQUIRED, "
                          "a.CONFIRMAREA, a.AUTOSHIPAREA, a.ONORDERAREA, a.FLOWTHROUGHAREA, a.ALLOWADHOCMOVEMENTS, "
                          "a.AUTOGENROUTES, a.TARGETTYPE, a.OPENBINHUCOUNT, coalesce(a.MAXPALLETSPERBIN, 0) as "
                          "MAXPALLETSPERBIN, a.xmin::text as ROW_VERSION, t.AREATYPEDESC, s.AREANO as SOURCEAREANO, "
                          "d.DEPARTMENTDESC, "
                          "(Select count(*) From ITEMRULES r Where r.TARGETTYPE = 2 And r.TARGETID = a.AREAID And "
                          "r.RULEENABLED = 1) as RULECOUNT From AREAS a Left Join AREATYPES t On t.AREATYPEID = "
                          "a.AREATYPEID Left Join AREAS s On s.AREAID = a.SOURCEAREAID Left Join DEPARTMENTS d On "
                          "d.DEPARTMENTNO = a.DEPARTMENTNO Where a.BUILDINGID = ") +
           QString::number(buildingID) + OrderByClause(sort, QStringLiteral("a.AREANO"));
}

// The stock is summed per bin in a subquery of its own, so the join adds at most one row per bin.
// Lines of 12 and 3 give UNITQTY 15 and EMPTYBIN 0; a bin without stock has a NULL quantity, which
// coalesce turns into 0 and so EMPTYBIN 1. Sort fields are applied outside, where the bin columns
// belong to b.
QString TCLayout::BinsSQL(int areaID, const QString &sort)
{
    return QStringLiteral("Select b.*, q.UNITQTY, case when coalesce(q.UNITQTY, 0) <= 0 then 1 else 0 end as "
                          "EMPTYBIN, (Select count(*) From ITEMRULES r Where r.TARGETTYPE = 3 And r.TARGETID = "
                          "b.BINID And r.RULEENABLED = 1) as RULECOUNT From (Select a.BINID, a.BINNO, a.BINDESC, "
                          "a.AREAID, a.BINDIMID, a.BINROW, a.BINCOLUMN, a.BINHEIGHT, a.ICARTTAGID, a.BINPRIORITY, "
                          "a.AUTOCONSUMEENABLED, a.AUTOCOMBINEENABLED, coalesce(a.SINGLEHUONLY, 0) as SINGLEHUONLY, "
                          "a.QUARANTINE, a.LASTSTOCKMOVEMENTDATE, d.DIMENSIONCODE, d.DIMENSIONDESC, ") +
           RowVersionColumn(QStringLiteral("BINS"), QStringLiteral("a")) +
           QStringLiteral(" From BINS a Left Join DIMENSIONS d On d.DIMENSIONID = a.BINDIMID Where a.AREAID = ") +
           QString::number(areaID) +
           QStringLiteral(") b Left Join (Select h.BINID, sum(l.UNITQTY) as UNITQTY From HUHEADER h Join HULINE l On "
                          "l.HUID = h.HUID Group by h.BINID) q On q.BINID = b.BINID") +
           OrderByClause(sort, QStringLiteral("b.BINNO"));
}

// Nothing that belongs to the building is removed first, so a row still referring to it through a
// foreign key makes the delete fail with the linked-data sentence.
void TCLayout::DeleteBuilding(int buildingID)
{
    DeleteRow(FQuery, QStringLiteral("Delete From BUILDINGS Where BUILDINGID = :ID"), buildingID,
              QStringLiteral("building"), kLinkedOrderData);
}

// The same path as for a building, with the general wording in place of the order wording.
void TCLayout::DeleteArea(int areaID)
{
    DeleteRow(FQuery, QStringLiteral("Delete From AREAS Where AREAID = :ID"), areaID, QStringLiteral("area"),
              kLinkedData);
}

void TCLayout::DeleteBin(int binID)
{
    DeleteRow(FQuery, QStringLiteral("Delete From BINS Where BINID = :ID"), binID, QStringLiteral("bin"),
              kLinkedOrderData);
}

// Moves every bin of one area to the area with the given number. The number is trimmed, and an
// area without bins is no error.
void TCLayout::MoveBins(int fromAreaID, const QString &targetAreaNo)
{
    // The -1 is the answer when no area has this number, and the test below turns it into a
    // refusal before a transaction is opened.
    const int targetID = SelectInt(FQuery, QStringLiteral("Select AREAID From AREAS Where AREANO = :AREANO"),
                                   {{QStringLiteral("AREANO"), targetAreaNo.trimmed()}}, -1);
    if (targetID < 0)
        throw Exception(QStringLiteral("The target area '") + targetAreaNo + QStringLiteral("' could not be found"));
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    // A single statement moves the bins, so either all of them change area or none does. Other
    // columns, such as the status, are left alone.
    RunSQL(FQuery, QStringLiteral("Update BINS Set AREAID = :TARGET Where AREAID = :SOURCE"),
           {{QStringLiteral("TARGET"), targetID}, {QStringLiteral("SOURCE"), fromAreaID}});
    FQuery.Close();
    transaction.Commit();
}

namespace {

// LoadRule and SaveRule share this text so that the rows being compared have the same columns. If
// a target has several rules, the one with the lowest RULEID is used.
const QString kRuleSQL = QStringLiteral("Select RULEID, RULEENABLED, RULEFORMULA, ") +
                         RowVersionColumn(QStringLiteral("ITEMRULES")) +
                         QStringLiteral(" From ITEMRULES Where TARGETTYPE = :TYPE And TARGETID = :ID Order by RULEID "
                                        "limit 1");

} // namespace

// With no rule stored, the result keeps the defaults of TRule and Loaded holds an empty row set;
// SaveRule can then notice a rule that someone else has added in the meantime.
TCLayout::TRule TCLayout::LoadRule(int targetType, int targetID)
{
    TRule rule;
    FQuery.Close();
    FQuery.SetSQL(kRuleSQL);
    FQuery.ParamByName("TYPE").SetAsInteger(targetType);
    FQuery.ParamByName("ID").SetAsInteger(targetID);
    FQuery.Open();
    rule.Loaded = TLoadedRows::All(FQuery);
    if (!FQuery.IsEmpty()) {
        rule.RuleID = FQuery.FieldByName("RULEID").AsInteger();
        // Any value other than 1, NULL included, reads as disabled.
        rule.Enabled = FQuery.FieldByName("RULEENABLED").AsInteger() == 1;
        rule.Formula = FQuery.FieldByName("RULEFORMULA").AsString();
    }
    FQuery.Close();
    return rule;
}

// The rule ID and the trimmed formula decide what happens: ID 0 with a text inserts, ID 7 with a
// text updates, and ID 7 with a blank text deletes the rule. The rule is also output: it comes
// back with its new ID, formula and loaded rows, ready for another save.
void TCLayout::SaveRule(int targetType, int targetID, TRule &rule)
{
    const QString formula = rule.Formula.trimmed();
    // Without a stored rule a blank formula leaves nothing to write or delete, so it is refused
    // before the transaction starts.
    if (rule.RuleID == 0 && formula.isEmpty())
        throw Exception(QStringLiteral("Please enter a rule formula first"));
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    const TSqlParams target = {{QStringLiteral("TYPE"), targetType}, {QStringLiteral("ID"), targetID}};
    // The target's rule may not exist yet, so the target itself is what two saves queue on.
    RunSQL(FQuery, QStringLiteral("Select pg_advisory_xact_lock(hashtext('ITEMRULES:' || :TYPE), :ID::int)"), target);
    // Runs after the advisory lock, so the rows read here include what a save that held the lock
    // before has committed.
    CheckUnchanged(FQuery, rule.Loaded, kRuleSQL + QStringLiteral(" For Update"), target);
    int ruleID = rule.RuleID;
    if (ruleID == 0) {
        // The formula is checked before an ID is drawn or a row written, so an exception from the
        // check leaves no rule behind.
        FCore.ValidateRuleFormula(FQuery, formula);
        ruleID = GetNextSequenceValue(FQuery, QStringLiteral("GEN_RULEID"));
        RunSQL(FQuery,
               QStringLiteral("Insert Into ITEMRULES (RULEID, TARGETTYPE, TARGETID, RULEENABLED, RULEFORMULA) Values "
                              "(:RULEID, :TYPE, :ID, :ENABLED, :FORMULA)"),
               {{QStringLiteral("RULEID"), ruleID},
                {QStringLiteral("TYPE"), targetType},
                {QStringLiteral("ID"), targetID},
                {QStringLiteral("ENABLED"), rule.Enabled ? 1 : 0},
                {QStringLiteral("FORMULA"), formula}});
    } else if (!formula.isEmpty()) {
        // An update passes the same check as an insert. A switch of the enabled state alone also
        // comes through here, as the formula is written along with it.
        FCore.ValidateRuleFormula(FQuery, formula);
        RunSQL(FQuery,
               QStringLiteral("Update ITEMRULES Set RULEENABLED = :ENABLED, RULEFORMULA = :FORMULA Where RULEID = :RULEID"),
               {{QStringLiteral("ENABLED"), rule.Enabled ? 1 : 0},
                {QStringLiteral("FORMULA"), formula},
                {QStringLiteral("RULEID"), ruleID}});
    } else {
        // A blank formula removes the rule whatever its enabled state.
        RunSQL(FQuery, QStringLiteral("Delete From ITEMRULES Where RULEID = :RULEID"),
               {{QStringLiteral("RULEID"), ruleID}});
        // The caller's rule goes back to "not stored", so a later save with a text inserts a new
        // one.
        ruleID = 0;
    }
    // Read again inside the transaction, which sees its own write, so that Loaded carries the new
    // row version. With the old one, the next save from the same screen would take its own change
    // for someone else's.
    RunSQL(FQuery, kRuleSQL, target);
    rule.Loaded = TLoadedRows::All(FQuery);
    FQuery.Close();
    transaction.Commit();
    // The ID and formula are handed back only after the commit, so they never name a rule that was
    // not stored.
    rule.RuleID = ruleID;
    rule.Formula = formula;
}

// Builds one export line: the given fields, then Y or N for the rule, then the formula as the last
// column.
QString TCLayout::ExportLine(const QStringList &fields, bool ruleEnabled, const QString &formula)
{
    QStringList all = fields;
    all << (ruleEnabled ? QStringLiteral("Y") : QStringLiteral("N"));
    // A disabled rule's formula goes too, so that the file reads back without losing it.
    QString written = formula;
    // Line breaks are taken out and commas become bars, so the formula stays in one line and one
    // column: "a,b" followed by a break and "c" is written as "a|bc". Only the copy is changed.
    written.remove(QStringLiteral("\r\n"));
    written.replace(u',', u'|');
    all << written;
    return CsvLine(all);
}
