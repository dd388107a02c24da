/*
 * Reads, checks and writes allocation types together with their area lists, parameters and
 * department rules, all over one query object. Read gathers a type with the row versions it was
 * loaded with; Save runs Refusal, asks the user about two settings and hands over to Write, which
 * compares those versions before it changes anything. Parameters and rules are saved the same way,
 * with the loaded versions passed back. Each method that changes tables does so in one
 * transaction. The query serves one statement at a time, so the readers copy what they need before
 * the next one runs.
 */
#include "orders/allocation/uAllocationTypesEditor.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// The parameters of a new type, in their sequence.
const QList<QPair<QString, QString>> &DefaultParameters()
{
    // The position in this list becomes the parameter's SORTINDEX in NewType, so "Partial HU" gets
    // 1 and "Item Att Value 3" gets 15. Each value is one of the choices ParameterValues gives for
    // that name; a text changed here has to change there as well.
    static const QList<QPair<QString, QString>> list{
        {QStringLiteral("Partial HU"), QStringLiteral("Enabled")},
        {QStringLiteral("HU types"), QStringLiteral("Pick -> Storage")},
        {QStringLiteral("Areas"), QStringLiteral("Sorted ascending")},
        {QStringLiteral("Bin number"), QStringLiteral("Sorted ascending")},
        {QStringLiteral("HU Stack date"), QStringLiteral("LIFO")},
        {QStringLiteral("HU Create date"), QStringLiteral("FIFO")},
        {QStringLiteral("HU number"), QStringLiteral("Sorted ascending")},
        {QStringLiteral("Stock age"), QStringLiteral("FIFO")},
        {QStringLiteral("Stock quantity"), QStringLiteral("Smallest first")},
        {QStringLiteral("Item Att 1"), QStringLiteral("Sorted ascending")},
        {QStringLiteral("Item Att 2"), QStringLiteral("Sorted ascending")},
        {QStringLiteral("HU Expiry"), QStringLiteral("Sorted ascending")},
        {QStringLiteral("Item Att Value 1"), QStringLiteral("Sorted ascending")},
        {QStringLiteral("Item Att Value 2"), QStringLiteral("Sorted ascending")},
        {QStringLiteral("Item Att Value 3"), QStringLiteral("Sorted ascending")}};
    return list;
}

// The order matters: Read and Write pair these tables by index with their own arrays of area
// lists, and Write picks its texts by the same index (0 full HU source, 1 source, 2 target, 3
// withdrawal, 4 post PTL). A table inserted in the middle would shift the lists into the wrong
// tables.
const QStringList kAreaTables{QStringLiteral("ALLOCATETYPES_FULLHUSOURCEAREAS"),
                              QStringLiteral("ALLOCATETYPES_SOURCEAREAS"), QStringLiteral("ALLOCATETYPES_TARGETAREAS"),
                              QStringLiteral("ALLOCATETYPES_WDTARGETAREAS"), QStringLiteral("ALLOCATETYPES_POSTPTLAREAS")};

// Turns an entry field's text into a value for the database: " 12 " gives 12 and blank text gives
// null. Text such as "1.5" or "abc", or a number too large for an int, raises an exception that
// names the field by its caption.
QVariant WholeNumberOrNull(const QString &text, const QString &caption)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    bool ok = false;
    const int n = t.toInt(&ok);
    if (!ok)
        throw Exception(caption + QStringLiteral(" must be a whole number."));
    return n;
}

// An id is stored only while its switch is on, so switching the option off also clears the area
// that was chosen for it. Zero and negative ids mean nothing is chosen and become null.
QVariant IdOrNull(bool on, int id)
{
    return on && id > 0 ? QVariant(id) : QVariant();
}

} // namespace

// Builds two lists that run in parallel, the numbers and the ids in the same order. Area "B" with
// id 3 and area "A" with id 7 give "A,B" and "7,3": the ids follow the area numbers, not their own
// size. No areas give two empty texts.
TAreaListTexts AreaListTexts(const QList<TArea> &checked)
{
    QList<TArea> sorted = checked;
    // The numbers are compared as text, so "10" comes before "9". The sort is stable, so areas
    // with equal numbers keep the order they were passed in.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TArea &a, const TArea &b) { return a.AreaNo.trimmed() < b.AreaNo.trimmed(); });
    QStringList numbers, ids;
    for (const TArea &area : sorted) {
        numbers.append(area.AreaNo.trimmed());
        ids.append(QString::number(area.AreaID));
    }
    return {numbers.join(u','), ids.join(u',')};
}

// Uses the same pair of texts for the HU types, with the names in place of the area numbers. Both
// switches on give "Storage, Pick" and "1,2", the texts NewType writes for a new type; pick alone
// gives "Pick" and "2". The names are joined with a comma and a space, the ids with a comma only.
TAreaListTexts HUTypeTexts(bool storage, bool pick)
{
    QStringList names, ids;
    if (storage) {
        names.append(QStringLiteral("Storage"));
        ids.append(QStringLiteral("1"));
    }
    if (pick) {
        names.append(QStringLiteral("Pick"));
        ids.append(QStringLiteral("2"));
    }
    return {names.join(QStringLiteral(", ")), ids.join(u',')};
}

// An area list of a type with the version of each of its rows: the list is written again
// whole, so its rows are compared whole under the type's lock.
static QString AreaListSQL(const QString &table)
{
    // AREAID has to stay the first column because Read takes the ids from field 0. Read and Write
    // both use this statement, so the rows compared on saving are selected just as they were on
    // loading. The arg call applies to the last literal only, which is where the placeholder
    // stands.
    return QStringLiteral("select AREAID, ") + RowVersionColumn(table) +
           QStringLiteral(" from %1 where ALLOCATETYPEID = :ID").arg(table);
}

TCAllocationTypesEditor::TCAllocationTypesEditor(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

// Gives the areas a user can choose from, each with its trimmed number and a label made of number
// and description, such as "A1 - Bulk". Read expects a list like this one to turn stored ids back
// into areas.
QList<TArea> TCAllocationTypesEditor::ReadAreas()
{
    QList<TArea> areas;
    // The test for null is needed: in SQL null <> 40 is not true, so areas without a type would
    // drop out without it.
    RunSQL(FQuery, QStringLiteral("select AREAID, AREANO, AREADESC from AREAS where AREATYPEID is null or AREATYPEID <> 40 "
                                  "order by AREANO"));
    for (; !FQuery.Eof(); FQuery.Next()) {
        const QString no = FQuery.Fields(1).AsString().trimmed();
        areas.append({FQuery.Fields(0).AsInteger(), no, no + QStringLiteral(" - ") + FQuery.Fields(2).AsString().trimmed()});
    }
    FQuery.Close();
    return areas;
}

// Loads one type with its five area lists, and with the row versions that Write later compares.
// Settings that depend on another switch are brought in line while reading, so the result can
// differ from the stored columns. An unknown id raises an exception.
TAllocationTypeEdit TCAllocationTypesEditor::Read(int allocateTypeID, const QList<TArea> &areas)
{
    TAllocationTypeEdit t;
    RunSQL(FQuery,
           QStringLiteral("select *, ") + RowVersionColumn(QStringLiteral("ALLOCATETYPES")) +
               QStringLiteral(" from ALLOCATETYPES where ALLOCATETYPEID = :ID"),
           {{"ID", allocateTypeID}});
    if (FQuery.Eof()) {
        // The query is closed before the exception leaves, since the caller goes on using the same
        // object.
        FQuery.Close();
        throw Exception(QStringLiteral("Allocation type %1 does not exist.").arg(allocateTypeID));
    }
    // These helpers read the query's current row, so they work only until the query is closed
    // below. A flag counts as on only when its column holds exactly 1.
    const auto flag = [this](const char *column) { return FQuery.FieldByName(column).AsInteger() == 1; };
    const auto text = [this](const char *column) { return FQuery.FieldByName(column).AsString().trimmed(); };
    const auto number = [this](const char *column) { return FQuery.FieldByName(column).AsInteger(); };
    t.AllocateTypeID = allocateTypeID;
    t.Active = flag("ACTIVEIND");
    t.Description = text("ALLOCATETYPEDESC");
    t.AutoAlloc = flag("USEAUTOALLOC");
    t.FullHUFirst = flag("FULLHUFIRST");
    t.PackFullHUs = flag("PACKFULLHUS");
    t.SourceStorage = flag("SOURCEHUTYPESTORAGE");
    t.SourcePick = flag("SOURCEHUTYPEPICK");
    t.UseMixedHUs = flag("USEMIXEDHUS");
    // Unpacking goes with scaling; over-allocation only with unpacking.
    t.Unpack = flag("ISUNPACK");
    // A type stored with ISUNPACK 1 and USESCALING 0 is therefore shown with scaling on, and Save
    // asks its question about scaling for it too.
    t.UseScaling = t.Unpack || flag("USESCALING");
    t.OverAllocate = t.Unpack && flag("ALLOWOVERALLOCATE");
    t.AutoCreatePacking = flag("USEAUTOCREATEPACKING");
    t.IgnoreCustomer = flag("IGNORECUSTOMER");
    t.ExpiryField = text("EXPIRYFIELD");
    // Three states: -1 when the column is null and nothing was chosen, 1 for within expiry, 0 for
    // expired. Refusal rejects -1 once an expiry field is set, and Write turns it back into null.
    t.WithinExpiry = FQuery.FieldByName("WITHINEXPIRY").IsNull() ? -1 : (flag("WITHINEXPIRY") ? 1 : 0);
    t.PTLIntegration = flag("PTLINTEGRATION");
    t.UseItemAttValue = flag("USEITEMATTVALUE");
    // Older writers stored the value quoted.
    t.ItemAttValueX = text("USEITEMATTVALUEX").remove(u'\'');
    t.ItemAttValueOverAllocate = t.UseItemAttValue && flag("ITEMATTVALUEOVERALLOCATE");
    t.Expedite = flag("EXPEDITEFULLHUS");
    t.ExpediteAreaID = number("EXPEDITEAREAID");
    t.StageArea = flag("STAGEBEFOREPACKING");
    t.StagingAreaID = number("STAGINGAREAID");
    t.NoTargetRoute = flag("NOTARGETROUTE");
    // Without a target route the area-only setting has no effect, so it is read as off. Write
    // applies the same rule when it stores the value.
    t.TargetAreaOnly = !t.NoTargetRoute && flag("TARGETAREAONLY");
    t.TargetDedicatedPU = flag("TARGETDEDICATEDPU");
    t.TargetDedicatedBin = flag("TARGETDEDICATEDBIN");
    t.TargetOpenBin = flag("TARGETOPENBIN");
    t.PigeonHoleCount = text("PTLPIGEONHOLECOUNT");
    t.PigeonHoleDim = number("PTLPIGEONHOLEDIM");
    t.PTLAutoSequence = flag("PTLAUTOSEQUENCE");
    t.SequenceSortByProductType = flag("PTLSEQUENCESORTBYPRTYPE");
    t.SequenceByOrderProdDept = flag("PTLORDERBYORDERPRODDEPT");
    // Sequencing by order and department wins over sequencing by order: when both columns are 1,
    // only the former is shown as on. Write keeps to the same precedence.
    t.SequenceByOrder = !t.SequenceByOrderProdDept && flag("PTLSEQUENCEBYORDER");
    t.OrdersPerSequence = text("PTLORDERSPERSEQUENCE");
    t.PostPackedAreaID = number("PTLPOSTPACKEDAREAID");
    t.PostRoute = flag("PTLPOSTROUTE");
    t.PostRouteValidate = flag("PTLPOSTROUTEVALIDATE");
    // Has to come before the close, while the type's row is still the current one.
    t.Loaded = TLoadedRows::Current(FQuery);
    FQuery.Close();
    // In the order of kAreaTables, so that index i names the same list in both.
    QList<TArea> *lists[] = {&t.FullHUSourceAreas, &t.SourceAreas, &t.TargetAreas, &t.WithdrawalAreas, &t.PostPTLAreas};
    for (int i = 0; i < kAreaTables.size(); ++i) {
        RunSQL(FQuery, AreaListSQL(kAreaTables[i]), {{"ID", allocateTypeID}});
        // The versions of the whole list are kept, not only the ids, because Write replaces the
        // list whole. One entry is added per table, in table order, and Write relies on that to
        // match them up again.
        t.LoadedAreaLists.append(TLoadedRows::All(FQuery));
        QList<int> ids;
        // Starting from First makes the loop independent of where the call above leaves the query.
        for (FQuery.First(); !FQuery.Eof(); FQuery.Next())
            ids << FQuery.Fields(0).AsInteger();
        FQuery.Close();
        // Going through the offered areas instead of the stored ids gives the list the order of
        // those areas. A stored id that is not among them is left out.
        for (const TArea &area : areas)
            if (ids.contains(area.AreaID))
                lists[i]->append(area);
    }
    return t;
}

// Returns the message for the first rule that is broken, or an empty text when the type may be
// saved. The order of the checks decides which message a user with several gaps sees first.
// Nothing is read from the database or changed here.
QString TCAllocationTypesEditor::Refusal(const TAllocationTypeEdit &t)
{
    if (t.Description.trimmed().isEmpty())
        return QStringLiteral("Please enter a description first");
    // The full HU source areas are required only while full HUs go first; otherwise the list may
    // stay empty.
    if (t.FullHUFirst && t.FullHUSourceAreas.isEmpty())
        return QStringLiteral("Please select at least one full hu source area");
    if (!t.SourceStorage && !t.SourcePick)
        return QStringLiteral("Please select at least one source HU type");
    if (t.SourceAreas.isEmpty())
        return QStringLiteral("Please select at least one source area");
    if (t.Expedite && t.ExpediteAreaID <= 0)
        return QStringLiteral("Please select the expedite area");
    if (t.StageArea && t.StagingAreaID <= 0)
        return QStringLiteral("Please select the staging area");
    if (t.TargetAreas.isEmpty())
        return QStringLiteral("Please select at least one target area");
    // Stock that is expired (0) is as valid a choice as stock within expiry (1); only the unset -1
    // is refused, and only when an expiry field is given.
    if (!t.ExpiryField.isEmpty() && t.WithinExpiry < 0)
        return QStringLiteral("Please select if the stock must be within expiry or expired");
    // The area-only setting counts only while routes are created, as in Read and Write, so several
    // target areas are accepted when no route is made.
    if (t.TargetAreaOnly && !t.NoTargetRoute && t.TargetAreas.size() > 1)
        return QStringLiteral("The target assignment is set to an area only, but you've selected more than one target "
                              "area.  Please select only one target area");
    if (t.UseItemAttValue && t.ItemAttValueX.isEmpty())
        return QStringLiteral("Please select an item attribute value to allocate by.");
    return {};
}

// Returns true only after the type has been written. False means that the rules refused it or that
// the user did not confirm one of the questions, and then the database is untouched. A failure
// inside Write comes out as an exception instead.
bool TCAllocationTypesEditor::Save(const TAllocationTypeEdit &t)
{
    const QString refusal = Refusal(t);
    if (!refusal.isEmpty()) {
        ShowInformation(refusal);
        return false;
    }
    // Both questions come before Write and so before its transaction, which means no row is locked
    // while a dialog waits for an answer.
    if (t.NoTargetRoute &&
        MessageDlg(QStringLiteral("You have selected to not create a route on HU's that aren't in the target "
                                  "location(s).\n\nThis setting is best used for withdrawal, please note that if you "
                                  "are not using withdrawal,\nyou will have to manually move the source HU to the "
                                  "target areas to get it to pick-ready status.\n\nWould you like to continue?"),
                   TMsgDlgType::mtInformation, TMsgDlgButtons::mbYesNo) != mrYes)
        return false;
    // The system key is read only when scaling is on, as the condition stops at its first false
    // part. Any answer other than yes ends the save.
    if (t.UseScaling && FCore.GetSystemKeyBool(FQuery, QStringLiteral("USE_SERVER_ALLOCATION")) &&
        MessageDlg(QStringLiteral("You are using server side allocation but you have selected \"Use Scaling\" for this "
                                  "allocation type.\nWhen using this allocation type, it will force the allocation to "
                                  "be performed on the client instead of the server, this will result in degraded "
                                  "allocation performance if using the cloud hosted solution.\n\nWould you like to "
                                  "continue?"),
                   TMsgDlgType::mtInformation, TMsgDlgButtons::mbYesNo) != mrYes)
        return false;
    Write(t);
    return true;
}

// Stores the type and its five lists in one transaction: lock and compare, replace the lists, then
// update the type's own row. It does not call Refusal; Save does that first.
void TCAllocationTypesEditor::Write(const TAllocationTypeEdit &t)
{
    // The two typed numbers are converted before the transaction starts, so a wrong entry raises
    // its exception before any row is locked or deleted.
    const QVariant pigeonHoles = WholeNumberOrNull(t.PigeonHoleCount, QStringLiteral("Total available pigeon holes"));
    const QVariant perSequence = WholeNumberOrNull(t.OrdersPerSequence, QStringLiteral("Orders per sequence"));
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    const TSqlParams key = {{"ID", t.AllocateTypeID}};
    // The "for update" locks the type's row until the transaction ends, so a second save of the
    // same type waits here and then compares against what the first one wrote. The select names
    // the same columns that the update below sets, plus the row version. Both this check and the
    // one on the lists have to run before the deletes, which would change the very rows being
    // compared. When no list versions were loaded, the lists are not compared.
    CheckUnchanged(
        FQuery, t.Loaded,
        QStringLiteral("select "
                       "ACTIVEIND, ALLOCATETYPEDESC, USEAUTOALLOC, FULLHUFIRST, PACKFULLHUS, "
                       "FULLHUSOURCEAREANOLIST, FULLHUSOURCEAREAIDLIST, SOURCEAREANOLIST, SOURCEAREAIDLIST, "
                       "SOURCEHUTYPESTORAGE, SOURCEHUTYPEPICK, SOURCEHUTYPENOLIST, SOURCEHUTYPEIDLIST, "
                       "USEMIXEDHUS, USESCALING, ISUNPACK, ALLOWOVERALLOCATE, USEAUTOCREATEPACKING, "
                       "IGNORECUSTOMER, EXPIRYFIELD, WITHINEXPIRY, PTLINTEGRATION, USEITEMATTVALUE, "
                       "USEITEMATTVALUEX, ITEMATTVALUEOVERALLOCATE, EXPEDITEFULLHUS, EXPEDITEAREAID, "
                       "STAGEBEFOREPACKING, STAGINGAREAID, NOTARGETROUTE, TARGETAREAONLY, TARGETDEDICATEDPU, "
                       "TARGETDEDICATEDBIN, TARGETOPENBIN, TARGETAREANOLIST, TARGETAREAIDLIST, "
                       "WITHDRAWALTARGETAREANOLIST, WITHDRAWALTARGETAREAIDLIST, PTLPIGEONHOLECOUNT, "
                       "PTLPIGEONHOLEDIM, PTLAUTOSEQUENCE, PTLSEQUENCESORTBYPRTYPE, PTLORDERBYORDERPRODDEPT, "
                       "PTLSEQUENCEBYORDER, PTLORDERSPERSEQUENCE, PTLPOSTPACKEDAREAID, PTLPOSTROUTE, "
                       "PTLPOSTROUTEVALIDATE, POSTPTLTARGETAREANOLIST, POSTPTLTARGETAREAIDLIST, ") +
            RowVersionColumn(QStringLiteral("ALLOCATETYPES")) +
            QStringLiteral(" from ALLOCATETYPES where ALLOCATETYPEID = :ID for update"),
        key);
    // Each list is written again whole, so it is compared whole.
    for (int i = 0; i < kAreaTables.size() && i < t.LoadedAreaLists.size(); ++i)
        CheckUnchanged(FQuery, t.LoadedAreaLists[i], AreaListSQL(kAreaTables[i]), key);
    // Again in the order of kAreaTables; the fixed indexes into the texts in the update below
    // depend on it.
    const QList<TArea> *lists[] = {&t.FullHUSourceAreas, &t.SourceAreas, &t.TargetAreas, &t.WithdrawalAreas,
                                   &t.PostPTLAreas};
    // One entry for each table in kAreaTables, so the size has to grow with that list.
    TAreaListTexts texts[5];
    // Each list is replaced, not merged: its rows are deleted and the chosen areas inserted in one
    // statement. Ids "7,3" become the array text "{7,3}", which unnest turns into two rows. An
    // empty list only has its rows deleted. The same texts go into the type's own columns below,
    // so the list tables and those columns agree.
    for (int i = 0; i < kAreaTables.size(); ++i) {
        RunSQL(FQuery, QStringLiteral("delete from %1 where ALLOCATETYPEID = :ID").arg(kAreaTables[i]),
               {{"ID", t.AllocateTypeID}});
        texts[i] = AreaListTexts(*lists[i]);
        if (!lists[i]->isEmpty())
            RunSQL(FQuery,
                   QStringLiteral("insert into %1 (ALLOCATETYPEID, AREAID) select :ID, unnest(:AREAS::int[])")
                       .arg(kAreaTables[i]),
                   {{"ID", t.AllocateTypeID},
                    {QStringLiteral("AREAS"), QStringLiteral("{") + texts[i].IDs + QStringLiteral("}")}});
    }
    const TAreaListTexts huTypes = HUTypeTexts(t.SourceStorage, t.SourcePick);
    const auto b = [](bool on) { return on ? 1 : 0; };
    // The dependent settings are applied once more, whatever the caller passed: over-allocation
    // needs unpacking, the item value's over-allocation needs allocation by value, area-only needs
    // a route, and by-order gives way to by-department. Expedite and staging areas become null
    // when their switch is off. The other optional ids and the pigeon hole dimension become null
    // at zero or below.
    RunSQL(FQuery,
           QStringLiteral(
               "update ALLOCATETYPES set ACTIVEIND = :ACTIVE, ALLOCATETYPEDESC = :DESCR, USEAUTOALLOC = :AUTO, "
               "FULLHUFIRST = :FULLFIRST, PACKFULLHUS = :PACK, FULLHUSOURCEAREANOLIST = :FULLNO, "
               "FULLHUSOURCEAREAIDLIST = :FULLID, SOURCEAREANOLIST = :SRCNO, SOURCEAREAIDLIST = :SRCID, "
               "SOURCEHUTYPESTORAGE = :STORAGE, SOURCEHUTYPEPICK = :PICK, SOURCEHUTYPENOLIST = :HUNO, "
               "SOURCEHUTYPEIDLIST = :HUID, USEMIXEDHUS = :MIXED, USESCALING = :SCALING, ISUNPACK = :UNPACK, "
               "ALLOWOVERALLOCATE = :OVER, USEAUTOCREATEPACKING = :AUTOPACK, IGNORECUSTOMER = :IGNORE, "
               "EXPIRYFIELD = :EXPIRY, WITHINEXPIRY = :WITHIN, PTLINTEGRATION = :PTL, USEITEMATTVALUE = :BYVALUE, "
               "USEITEMATTVALUEX = :VALUEX, ITEMATTVALUEOVERALLOCATE = :VALUEOVER, EXPEDITEFULLHUS = :EXPEDITE, "
               "EXPEDITEAREAID = :EXPAREA, STAGEBEFOREPACKING = :STAGE, STAGINGAREAID = :STAGEAREA, "
               "NOTARGETROUTE = :NOROUTE, TARGETAREAONLY = :AREAONLY, TARGETDEDICATEDPU = :DPU, "
               "TARGETDEDICATEDBIN = :DBIN, TARGETOPENBIN = :OPENBIN, TARGETAREANOLIST = :TGTNO, "
               "TARGETAREAIDLIST = :TGTID, WITHDRAWALTARGETAREANOLIST = :WDNO, WITHDRAWALTARGETAREAIDLIST = :WDID, "
               "PTLPIGEONHOLECOUNT = :HOLES, PTLPIGEONHOLEDIM = :HOLEDIM, PTLAUTOSEQUENCE = :AUTOSEQ, "
               "PTLSEQUENCESORTBYPRTYPE = :SORTDEPT, PTLORDERBYORDERPRODDEPT = :BYDEPT, PTLSEQUENCEBYORDER = :BYORDER, "
               "PTLORDERSPERSEQUENCE = :PERSEQ, PTLPOSTPACKEDAREAID = :PACKEDAREA, PTLPOSTROUTE = :POSTROUTE, "
               "PTLPOSTROUTEVALIDATE = :POSTVALIDATE, POSTPTLTARGETAREANOLIST = :POSTNO, "
               "POSTPTLTARGETAREAIDLIST = :POSTID where ALLOCATETYPEID = :ID"),
           {{"ACTIVE", b(t.Active)},
            {"DESCR", t.Description.trimmed()},
            {"AUTO", b(t.AutoAlloc)},
            {"FULLFIRST", b(t.FullHUFirst)},
            {"PACK", b(t.PackFullHUs)},
            {"FULLNO", texts[0].Numbers},
            {"FULLID", texts[0].IDs},
            {"SRCNO", texts[1].Numbers},
            {"SRCID", texts[1].IDs},
            {"STORAGE", b(t.SourceStorage)},
            {"PICK", b(t.SourcePick)},
            {"HUNO", huTypes.Numbers},
            {"HUID", huTypes.IDs},
            {"MIXED", b(t.UseMixedHUs)},
            {"SCALING", b(t.UseScaling)},
            {"UNPACK", b(t.Unpack)},
            {"OVER", b(t.Unpack && t.OverAllocate)},
            {"AUTOPACK", b(t.AutoCreatePacking)},
            {"IGNORE", b(t.IgnoreCustomer)},
            {"EXPIRY", TextOrNull(t.ExpiryField)},
            {"WITHIN", t.WithinExpiry < 0 ? QVariant() : QVariant(t.WithinExpiry)},
            {"PTL", b(t.PTLIntegration)},
            {"BYVALUE", b(t.UseItemAttValue)},
            {"VALUEX", TextOrNull(t.ItemAttValueX)},
            {"VALUEOVER", b(t.UseItemAttValue && t.ItemAttValueOverAllocate)},
            {"EXPEDITE", b(t.Expedite)},
            {"EXPAREA", IdOrNull(t.Expedite, t.ExpediteAreaID)},
            {"STAGE", b(t.StageArea)},
            {"STAGEAREA", IdOrNull(t.StageArea, t.StagingAreaID)},
            {"NOROUTE", b(t.NoTargetRoute)},
            {"AREAONLY", b(!t.NoTargetRoute && t.TargetAreaOnly)},
            {"DPU", b(t.TargetDedicatedPU)},
            {"DBIN", b(t.TargetDedicatedBin)},
            {"OPENBIN", b(t.TargetOpenBin)},
            {"TGTNO", texts[2].Numbers},
            {"TGTID", texts[2].IDs},
            {"WDNO", texts[3].Numbers},
            {"WDID", texts[3].IDs},
            {"HOLES", pigeonHoles},
            {"HOLEDIM", t.PigeonHoleDim > 0 ? QVariant(t.PigeonHoleDim) : QVariant()},
            {"AUTOSEQ", b(t.PTLAutoSequence)},
            {"SORTDEPT", b(t.SequenceSortByProductType)},
            {"BYDEPT", b(t.SequenceByOrderProdDept)},
            {"BYORDER", b(!t.SequenceByOrderProdDept && t.SequenceByOrder)},
            {"PERSEQ", perSequence},
            {"PACKEDAREA", t.PostPackedAreaID > 0 ? QVariant(t.PostPackedAreaID) : QVariant()},
            {"POSTROUTE", b(t.PostRoute)},
            {"POSTVALIDATE", b(t.PostRouteValidate)},
            {"POSTNO", texts[4].Numbers},
            {"POSTID", texts[4].IDs},
            {"ID", t.AllocateTypeID}});
    transaction.Commit();
}

// Creates a type with its default parameters and returns the new id. It starts inactive, with both
// HU types as source and no areas, so Refusal holds back the first save until source and target
// areas have been chosen.
int TCAllocationTypesEditor::NewType()
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    const int id = GetNextSequenceValue(FQuery, QStringLiteral("GEN_ALLOCATETYPEID"));
    RunSQL(FQuery,
           QStringLiteral("insert into ALLOCATETYPES (ALLOCATETYPEID, ALLOCATETYPEDESC, ACTIVEIND, FULLHUFIRST, "
                          "SOURCEHUTYPESTORAGE, SOURCEHUTYPEPICK, SOURCEHUTYPENOLIST, SOURCEHUTYPEIDLIST, "
                          "SOURCEAREANOLIST, SOURCEAREAIDLIST, TARGETAREANOLIST, TARGETAREAIDLIST, TARGETAREAONLY, "
                          "TARGETDEDICATEDPU, TARGETDEDICATEDBIN, TARGETOPENBIN, EXPEDITEFULLHUS, NOTARGETROUTE, "
                          "CREATEUID) values (:ID, 'New type', 0, 0, 1, 1, 'Storage, Pick', '1,2', '', '', '', '', 0, "
                          "1, 1, 1, 0, 0, :UID)"),
           {{"ID", id}, {"UID", FCore.User().FUID}});
    // The two lists are filled side by side, because the insert below pairs name and value by
    // position.
    QStringList names, values;
    for (const auto &parameter : DefaultParameters()) {
        names.append(parameter.first);
        values.append(parameter.second);
    }
    // One statement inserts every parameter as active. The ordinality column counts from 1 and
    // gives the SORTINDEX, so the order of the default list is the stored order.
    RunSQL(FQuery,
           QStringLiteral("insert into ALLOCATETYPES_INVORDER (ALLOCATETYPEID, SORTINDEX, PARAMETERNAME, PARAMETERVALUE, "
                          "ACTIVEIND) select :ID, p.n, p.name, p.value, 1 from unnest(:NAMES::varchar[], "
                          ":VALUES::varchar[]) with ordinality as p(name, value, n)"),
           {{"ID", id},
            {"NAMES", TextArrayText(names)},
            {"VALUES", TextArrayText(values)}});
    transaction.Commit();
    return id;
}

// Deletes the rows that carry the type's id first and the type itself last, so that no list,
// parameter or rule is left pointing to a type that is gone. The whole removal is one transaction.
void TCAllocationTypesEditor::DeleteType(int allocateTypeID)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    // The order of this list is the order of deletion, which is why ALLOCATETYPES is added at the
    // end. A new table that refers to a type belongs before it.
    QStringList tables{QStringLiteral("ALLOCATETYPES_INVORDER")};
    tables += kAreaTables;
    tables += {QStringLiteral("ALLOCATETYPES_DEPTRULES"), QStringLiteral("ALLOCATETYPES")};
    for (const QString &table : tables)
        RunSQL(FQuery, QStringLiteral("delete from %1 where ALLOCATETYPEID = :ID").arg(table),
               {{"ID", allocateTypeID}});
    transaction.Commit();
}

// Swaps the places of two parameters; the ones in between keep theirs. A move across several
// places is therefore not a shift: from 2 to 5 also puts the parameter at 5 on place 2.
void TCAllocationTypesEditor::MoveParameter(int allocateTypeID, int from, int to)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    // Renumbers whichever row holds the given index, so the order of the three calls below
    // matters. With from 2 and to 3, row 2 is parked on 99, row 3 becomes 2 and row 99 becomes 3.
    // Without the parking both rows would hold the same index for a moment, and the next update
    // would move them together. The index 99 has to be free, which it is with the 15 default
    // parameters.
    const auto set = [&](int was, int becomes) {
        RunSQL(FQuery,
               QStringLiteral("update ALLOCATETYPES_INVORDER set SORTINDEX = :TO where ALLOCATETYPEID = :ID "
                              "and SORTINDEX = :FROM"),
               {{"TO", becomes}, {"ID", allocateTypeID}, {"FROM", was}});
    };
    set(from, 99);
    set(to, from);
    set(99, to);
    transaction.Commit();
}

// Inactive parameters count too. Swapping two used places leaves the maximum as it was, so a type
// still holding its default parameters gives 15.
int TCAllocationTypesEditor::HighestParameter(int allocateTypeID)
{
    return SelectInt(FQuery, QStringLiteral("select max(SORTINDEX) from ALLOCATETYPES_INVORDER where ALLOCATETYPEID = :ID"),
                     {{"ID", allocateTypeID}});
}

// Gives the choices for a parameter by its exact, case-sensitive name. Names it does not know fall
// through to ascending and descending.
QStringList TCAllocationTypesEditor::ParameterValues(const QString &name)
{
    if (name == QStringLiteral("Partial HU"))
        return {QStringLiteral("Enabled"), QStringLiteral("Disabled")};
    if (name == QStringLiteral("HU types"))
        return {QStringLiteral("Storage -> Pick"), QStringLiteral("Pick -> Storage")};
    // The ending covers "HU Stack date" and "HU Create date". "HU Expiry" does not match it and
    // gets the sorted choices below.
    if (name.endsWith(QStringLiteral(" date")) || name == QStringLiteral("Stock age"))
        return {QStringLiteral("FIFO"), QStringLiteral("LIFO")};
    if (name == QStringLiteral("Stock quantity"))
        return {QStringLiteral("Smallest first"), QStringLiteral("Smallest last")};
    return {QStringLiteral("Sorted ascending"), QStringLiteral("Sorted descending")};
}

// Changes one parameter's switch and value, after checking that the row is still as it was loaded.
// The place in the sequence is left to MoveParameter.
void TCAllocationTypesEditor::SaveParameter(int allocateTypeID, const QString &name, bool active, const QString &value,
                                            const TLoadedRows &loaded)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    // The row is found by its name and not by its SORTINDEX, so a move made in the meantime cannot
    // direct the change to another parameter. It stays locked from this check until the update is
    // done.
    CheckUnchanged(FQuery, loaded,
                   QStringLiteral("select ACTIVEIND, PARAMETERVALUE, ") +
                       RowVersionColumn(QStringLiteral("ALLOCATETYPES_INVORDER")) +
                       QStringLiteral(" from ALLOCATETYPES_INVORDER "
                                      "where ALLOCATETYPEID = :ID and PARAMETERNAME = :NAME for update"),
                   {{"ID", allocateTypeID}, {"NAME", name}});
    RunSQL(FQuery,
           QStringLiteral("update ALLOCATETYPES_INVORDER set ACTIVEIND = :ACTIVE, PARAMETERVALUE = :VALUE "
                          "where ALLOCATETYPEID = :ID and PARAMETERNAME = :NAME"),
           {{"ACTIVE", active ? 1 : 0},
            {"VALUE", value.trimmed()},
            {"ID", allocateTypeID},
            {"NAME", name}});
    transaction.Commit();
}

QString TCAllocationTypesEditor::TypesSQL()
{
    // The left join keeps types without an expedite area, whose EXPEDITEAREA is then null. The
    // coalesce is needed because joining text with null gives null in SQL: an area without a
    // description would otherwise lose its number as well.
    return QStringLiteral("select t.*, case when a.AREAID is null then null else btrim(a.AREANO) || ' - ' || "
                          "btrim(coalesce(a.AREADESC, '')) end as EXPEDITEAREA from ALLOCATETYPES t "
                          "left join AREAS a on a.AREAID = t.EXPEDITEAREAID order by t.ALLOCATETYPEID");
}

QString TCAllocationTypesEditor::ParametersSQL()
{
    // The caller binds :ID. The row version is selected along with the values because
    // SaveParameter needs it to tell whether the row has changed.
    return QStringLiteral("select SORTINDEX, PARAMETERNAME, PARAMETERVALUE, ACTIVEIND, ") +
           RowVersionColumn(QStringLiteral("ALLOCATETYPES_INVORDER")) +
           QStringLiteral(" from ALLOCATETYPES_INVORDER where ALLOCATETYPEID = :ID order by SORTINDEX");
}

QString TCAllocationTypesEditor::RulesSQL()
{
    // Left joins keep a rule in the list even when its department or area is not found; the joined
    // columns are null then.
    return QStringLiteral("select r.DEPTRULEID, r.DEPARTMENTNO, d.DEPARTMENTDESC, r.RULENO, r.FROMQTY, r.TOQTY, "
                          "a.AREANO, r.TOOPENBIN from ALLOCATETYPES_DEPTRULES r "
                          "left join DEPARTMENTS d on d.DEPARTMENTNO = r.DEPARTMENTNO "
                          "left join AREAS a on a.AREAID = r.AREAID where r.ALLOCATETYPEID = :ID order by r.RULENO");
}

// Returns nothing when the rule no longer exists, where Read raises an exception for a missing
// type. The row version goes into the result so that SaveRule can compare it.
std::optional<TCAllocationTypesEditor::TDeptRuleShown> TCAllocationTypesEditor::ReadRule(int ruleID)
{
    RunSQL(FQuery,
           QStringLiteral("select DEPARTMENTNO, AREAID, RULENO, FROMQTY, TOQTY, TOOPENBIN, ") +
               RowVersionColumn(QStringLiteral("ALLOCATETYPES_DEPTRULES")) +
               QStringLiteral(" from ALLOCATETYPES_DEPTRULES where DEPTRULEID = :RULE"),
           {{"RULE", ruleID}});
    std::optional<TDeptRuleShown> rule;
    // The fields are taken by position and have to follow the column order of the select. The
    // version is taken while the row is still current, before the query is closed.
    if (!FQuery.Eof())
        rule = TDeptRuleShown{FQuery.Fields(0).AsString().trimmed(), FQuery.Fields(1).AsInteger(),
                              FQuery.Fields(2).AsString(),           FQuery.Fields(3).AsString(),
                              FQuery.Fields(4).AsString(),           FQuery.Fields(5).AsInteger() == 1,
                              TLoadedRows::Current(FQuery)};
    FQuery.Close();
    return rule;
}

// One more than the highest number in use: rules 1 and 3 give 4, so gaps are not filled. The
// coalesce makes the first rule of a type number 1.
int TCAllocationTypesEditor::NextRuleNumber(int allocateTypeID)
{
    return SelectInt(FQuery,
                     QStringLiteral("select coalesce(max(RULENO), 0) + 1 from ALLOCATETYPES_DEPTRULES "
                                    "where ALLOCATETYPEID = :ID"),
                     {{"ID", allocateTypeID}}, 1);
}

// An empty text means that the rule may be saved. SaveRule runs this check itself.
QString TCAllocationTypesEditor::RuleRefusal(const TDeptRule &rule)
{
    if (rule.DepartmentNo.trimmed().isEmpty())
        return QStringLiteral("Please select a department.");
    if (rule.AreaID <= 0)
        return QStringLiteral("Please select a destination area.");
    return {};
}

// Inserts a rule or updates an existing one, depending on its id. A refused rule raises an
// exception here, where Save shows a message and returns false.
void TCAllocationTypesEditor::SaveRule(int allocateTypeID, const TDeptRule &rule)
{
    const QString refusal = RuleRefusal(rule);
    if (!refusal.isEmpty())
        throw Exception(refusal);
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    // Only the values that both statements use. The rule's id or the type's id is added in its
    // branch, as each statement names just one of them.
    TSqlParams params{{"DEPT", rule.DepartmentNo.trimmed()},
                      {"AREA", rule.AreaID},
                      {"RULENO", rule.RuleNo},
                      {"FROMQTY", rule.FromQty},
                      {"TOQTY", rule.ToQty},
                      {"OPENBIN", rule.ToOpenBin ? 1 : 0}};
    // A positive id means an existing rule, which is locked and compared with its loaded version
    // before the update. The type's id is not used in this branch, so a rule stays with the type
    // it was created for.
    if (rule.RuleID > 0) {
        CheckUnchanged(FQuery, rule.Loaded,
                       QStringLiteral("select DEPARTMENTNO, AREAID, RULENO, FROMQTY, TOQTY, TOOPENBIN, ") +
                           RowVersionColumn(QStringLiteral("ALLOCATETYPES_DEPTRULES")) +
                           QStringLiteral(" from ALLOCATETYPES_DEPTRULES where DEPTRULEID = :RULE for update"),
                       {{"RULE", rule.RuleID}});
        params.append({"RULE", rule.RuleID});
        RunSQL(FQuery,
               QStringLiteral("update ALLOCATETYPES_DEPTRULES set DEPARTMENTNO = :DEPT, AREAID = :AREA, RULENO = :RULENO, "
                              "FROMQTY = :FROMQTY, TOQTY = :TOQTY, TOOPENBIN = :OPENBIN where DEPTRULEID = :RULE"),
               params);
    } else {
        params.append({"ID", allocateTypeID});
        RunSQL(FQuery,
               QStringLiteral("insert into ALLOCATETYPES_DEPTRULES (ALLOCATETYPEID, DEPARTMENTNO, AREAID, RULENO, "
                              "FROMQTY, TOQTY, TOOPENBIN) values (:ID, :DEPT, :AREA, :RULENO, :FROMQTY, :TOQTY, :OPENBIN)"),
               params);
    }
    transaction.Commit();
}

// Removes the rule by its id alone, without comparing versions; an id that is already gone deletes
// nothing. The other rules keep their numbers.
void TCAllocationTypesEditor::DeleteRule(int ruleID)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    RunSQL(FQuery, QStringLiteral("delete from ALLOCATETYPES_DEPTRULES where DEPTRULEID = :RULE"),
           {{"RULE", ruleID}});
    transaction.Commit();
}
