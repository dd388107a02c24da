/*
 * Releases bins from a stocktake: the active snapshot is written into the live stock and the
 * session is closed. ReleaseBins takes the rows one by one, and ReleaseBin sends each through
 * ReleasePass twice, first to ask and then, in a transaction, to check again and write. The
 * writing pass goes to ApplyStocktakeSnapshot, which reads the differences as pairs of a counted
 * and a live line, and ApplyPairs removes, adds or corrects a line for each. Quantity changes are
 * booked as adjustments and HU moves as movements. The steps share FQuery, so a result is copied
 * and closed before the next statement runs.
 */
#include "inventory/stocktake/uStocktakeRelease.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/stock/uStockWrites.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QSet>
#include <QVariant>

#include <vector>

using namespace stocktake;

namespace stocktake_release_detail {

// Reads one half of the current pairing row: the prefix S_ gives the counted side and L_ the live
// side. The row stays current, so both halves can be read before moving on.
TStocktakeSide ReadSide(TPgQuery &q, const QString &prefix)
{
    auto field = [&](const char *name) -> TField & { return q.FieldByName(prefix + QLatin1String(name)); };
    TStocktakeSide side;
    // A null HUNO marks a side the row does not have. The remaining fields are read all the same
    // and mean something only when Present is true.
    side.Present = !field("HUNO").IsNull();
    side.HUID = field("HUID").AsInteger();
    side.HULineID = field("HULINEID").AsInteger();
    side.ItemID = field("ITEMID").AsInteger();
    side.UnitQty = field("UNITQTY").AsInteger();
    side.AreaID = field("AREAID").AsInteger();
    side.BuildingID = field("BUILDINGID").AsInteger();
    side.HUNo = field("HUNO").AsString();
    side.PalletNo = field("PALLETNO").AsString();
    // A missing expiry stays a null variant, so that BringCountedHU writes null to the HU header
    // and not some date.
    side.ExpiryDate = field("HUEXPIRYDATE").IsNull() ? QVariant() : QVariant(field("HUEXPIRYDATE").AsDateTime());
    return side;
}

QVariant IdOrNull(int id)
{
    // Ids start at 1 here: 12 stays 12, while 0 or less is written as null instead of pointing at
    // a row that does not exist.
    return id > 0 ? QVariant(id) : QVariant();
}

QString Lines(std::initializer_list<QString> lines)
{
    return QStringList(lines).join(QStringLiteral("\r\n"));
}

} // namespace stocktake_release_detail

namespace srd = stocktake_release_detail;

TCStocktakeRelease::TCStocktakeRelease(TCore &core, TPgQuery &query, TPgQuery &query2)
    : FCore(core), FQuery(query), FQuery2(query2)
{
}

// Measures with the same pairing statement that DifferingPairs reads, so the figure covers the
// very rows a release would change. Without such rows the coalesce makes it 0.
int TCStocktakeRelease::PairingDrift(int ssID, int binID)
{
    const TStocktakeStatement s = TCStocktake::Pairing(ssID, binID, true);
    return SelectInt(FQuery, QStringLiteral("select coalesce(sum(DRIFT), 0) from (") + s.SQL + QStringLiteral(") p"),
                     s.Params, 0);
}

void TCStocktakeRelease::ApplyStocktakeSnapshot(int ssID, int binID)
{
    // A snapshot that no longer exists must not be taken for one that counted nothing, because
    // live lines without a counted side are deleted further on.
    if (SelectInt(FQuery, QStringLiteral("select count(*) from BINS_SS where SSID = :SSID::int"),
                  {{QStringLiteral("SSID"), ssID}})
        == 0)
        throw Exception(QStringLiteral("SYSERR999: Close SSID does not exist anymore."));
    ApplyPairs(binID, DifferingPairs(ssID, binID));
}

// Reads all pairs into memory before one is applied, since applying them runs other statements on
// the same FQuery.
std::vector<TStocktakePair> TCStocktakeRelease::DifferingPairs(int ssID, int binID)
{
    std::vector<TStocktakePair> pairs;
    const TStocktakeStatement s = TCStocktake::Pairing(ssID, binID, true);
    RunSQL(FQuery, s.SQL, s.Params);
    for (; !FQuery.Eof(); FQuery.Next())
        pairs.push_back({srd::ReadSide(FQuery, QStringLiteral("S_")), srd::ReadSide(FQuery, QStringLiteral("L_"))});
    FQuery.Close();
    return pairs;
}

void TCStocktakeRelease::ApplyPairs(int binID, const std::vector<TStocktakePair> &pairs)
{
    // With no differences nothing is written, and FNow is left as it was.
    if (pairs.empty())
        return;
    // Carries what the pairs must know of each other: the ids of the live lines and the HUs that
    // may end up empty. The ids are gathered before the first write, because a pair handled early
    // may want an id that a later pair shows to be live.
    TApplyState state;
    state.BinID = binID;
    // A counted line under the id of a live line of this bin is never that line.
    for (const TStocktakePair &pair : pairs)
        if (pair.Live.Present && pair.Live.HULineID > 0)
            state.LiveLineIDs.insert(pair.Live.HULineID);

    // The time comes from the database, not from the workstation's clock. It is read once, so all
    // lines, headers, adjustments and movements of this call carry the same time.
    RunSQL(FQuery, QStringLiteral("select localtimestamp as NOW"));
    FNow = FQuery.FieldByName("NOW").AsDateTime();
    FQuery.Close();
    // Which sides are present decides the step: live only is removed, counted only is added, both
    // are corrected, and a pair with neither is passed over.
    for (const TStocktakePair &pair : pairs) {
        const TStocktakeSide &counted = pair.Counted, &live = pair.Live;
        if (live.Present && !counted.Present)
            RemoveLiveLine(live, state);
        else if (counted.Present && !live.Present)
            AddCountedLine(counted, state);
        else if (counted.Present && live.Present)
            CorrectLine(counted, live, state);
    }
    // Comes after all pairs, since an HU that lost a line to one pair may be given another by a
    // later one.
    for (int huID : std::as_const(state.Archive))
        FCore.ArchiveEmptyHU(FQuery, FQuery2, huID, StocktakeReason);
}

// Books a change, not a stock level: qty is signed, so 8 counted against 10 live is -2. The HU and
// line ids are passed apart from the side because the row written may have other ids than the
// snapshot recorded. The bin is the one being released.
void TCStocktakeRelease::Adjust(const TApplyState &state, const TStocktakeSide &side, int qty, int huID,
                                int huLineID)
{
    TCStockAdjustments(FCore, FQuery)
        .Write({.TranDate = FNow,
                .TranUID = FCore.User().FUID,
                .ReasonID = StocktakeReason,
                .ItemID = side.ItemID,
                .UnitQty = qty,
                .BuildingID = srd::IdOrNull(side.BuildingID),
                .AreaID = srd::IdOrNull(side.AreaID),
                .BinID = state.BinID,
                .PalletNo = TextOrNull(side.PalletNo),
                .HUNo = side.HUNo,
                .HUID = huID,
                .HULineID = huLineID});
}

void TCStocktakeRelease::InsertLine(int huLineID, int huID, int itemID, int qty)
{
    // The line starts as available and is stamped with FNow, so the clock must have been read
    // before this runs.
    RunSQL(FQuery,
           QStringLiteral("insert into HULINE (HULINEID, HUID, ITEMID, UNITQTY, CREATEDATE, CREATEUID, STATUSID)"
                          " values (:HULINEID::int, :HUID::int, :ITEMID::int, :UNITQTY::int, :NOW, :UID::int,"
                          " :AVAILABLE::int)"),
           {{QStringLiteral("HULINEID"), huLineID},
            {QStringLiteral("HUID"), huID},
            {QStringLiteral("ITEMID"), itemID},
            {QStringLiteral("UNITQTY"), qty},
            {QStringLiteral("NOW"), FNow},
            {QStringLiteral("UID"), FCore.User().FUID},
            {QStringLiteral("AVAILABLE"), kAvailable}});
}

void TCStocktakeRelease::RemoveLiveLine(const TStocktakeSide &live, TApplyState &state)
{
    // The line goes and its whole quantity is booked out: 12 live units give an adjustment of -12.
    RunSQL(FQuery, QStringLiteral("delete from HULINE where HULINEID = :HULINEID::int"),
           {{QStringLiteral("HULINEID"), live.HULineID}});
    Adjust(state, live, -live.UnitQty, live.HUID, live.HULineID);
    // An HU that loses several lines is noted once, so the archive step runs once for it.
    if (!state.Archive.contains(live.HUID))
        state.Archive.append(live.HUID);
}

// Makes sure the counted HU stands in this bin and returns its live id. The HU is looked up by its
// number, so that id can differ from the one in the snapshot; callers must go on with the returned
// id.
int TCStocktakeRelease::BringCountedHU(const TStocktakeSide &counted, TApplyState &state)
{
    const int binID = state.BinID;
    // If a number occurs twice, the lowest HUID is taken. The lock names h because PostgreSQL
    // refuses to lock the side of a left join that may be empty; the bin and area rows stay
    // unlocked.
    RunSQL(FQuery,
           QStringLiteral("select h.HUID, h.BINID, b.BINNO, b.AREAID, a.BUILDINGID, h.STATUSID, h.ROUTEID,"
                          " h.PALLETNO from HUHEADER h left join BINS b on b.BINID = h.BINID"
                          " left join AREAS a on a.AREAID = b.AREAID where h.HUNO = :HUNO"
                          " order by h.HUID limit 1 for update of h"),
           {{QStringLiteral("HUNO"), counted.HUNo}});
    if (!FQuery.Eof()) {
        // Copied out before the close, because the move below runs its own statements on FQuery.
        const int huID = FQuery.FieldByName("HUID").AsInteger();
        const int foundBin = FQuery.FieldByName("BINID").AsInteger();
        const QString foundBinNo = FQuery.FieldByName("BINNO").AsString();
        const int foundArea = FQuery.FieldByName("AREAID").AsInteger();
        const int foundBuilding = FQuery.FieldByName("BUILDINGID").AsInteger();
        const int foundStatus = FQuery.FieldByName("STATUSID").AsInteger();
        const bool routed = !FQuery.FieldByName("ROUTEID").IsNull();
        const QString pallet = FQuery.FieldByName("PALLETNO").AsString();
        FQuery.Close();
        // An HU already in this bin needs neither the move nor its checks on status, route and
        // orders.
        if (foundBin != binID)
            MoveHUIntoStocktakeBin(foundBinNo, counted.HUNo, pallet, binID, foundBin, huID, counted.BuildingID,
                                   foundBuilding, counted.AreaID, foundArea, foundStatus, routed);
        return huID;
    }
    FQuery.Close();
    // No live HU has this number, so its header is made again under the id the snapshot recorded,
    // with the counted pallet and expiry date. It starts as idle in the bin being released.
    RunSQL(FQuery,
           QStringLiteral("insert into HUHEADER (HUID, HUNO, PALLETNO, HUTYPEID, BINID, CREATEDATE, CREATEUID,"
                          " STATUSID, HUEXPIRYDATE) values (:HUID::int, :HUNO, :PALLETNO, 1, :BINID::int,"
                          " :NOW, :UID::int, :IDLE::int, :EXPIRY)"),
           {{QStringLiteral("HUID"), counted.HUID},
            {QStringLiteral("HUNO"), counted.HUNo},
            {QStringLiteral("PALLETNO"), TextOrNull(counted.PalletNo)},
            {QStringLiteral("BINID"), binID},
            {QStringLiteral("NOW"), FNow},
            {QStringLiteral("UID"), FCore.User().FUID},
            {QStringLiteral("IDLE"), kIdle},
            {QStringLiteral("EXPIRY"), counted.ExpiryDate}});
    // The HU is live again, so an archive row under the same id has to go, or it would stand in
    // both tables.
    RunSQL(FQuery, QStringLiteral("delete from HUARCHIVE where HUID = :HUID::int"),
           {{QStringLiteral("HUID"), counted.HUID}});
    // An earlier pair may have put this id up for archiving; the header just written must not be
    // archived at the end.
    state.Archive.removeAll(counted.HUID);
    return counted.HUID;
}

void TCStocktakeRelease::AddCountedLine(const TStocktakeSide &counted, TApplyState &state)
{
    // The HU comes first, because moving it can bring the counted line along. Looking for the line
    // before that would miss where it ends up.
    const int huID = BringCountedHU(counted, state);
    RunSQL(FQuery, QStringLiteral("select HUID, ITEMID, UNITQTY from HULINE where HULINEID = :HULINEID::int for update"),
           {{QStringLiteral("HULINEID"), counted.HULineID}});
    const bool lineExists = !FQuery.Eof();
    const int lineHU = lineExists ? FQuery.FieldByName("HUID").AsInteger() : 0;
    const int lineItem = lineExists ? FQuery.FieldByName("ITEMID").AsInteger() : 0;
    const int lineQty = lineExists ? FQuery.FieldByName("UNITQTY").AsInteger() : 0;
    FQuery.Close();
    if (lineExists && lineHU == huID && lineItem == counted.ItemID) {
        // The counted line came along with its HU: book what the count found.
        if (lineQty != counted.UnitQty) {
            // Only the difference is booked: a line that arrived with 5 units and was counted as 7
            // is set to 7 and adjusted by +2. With equal quantities nothing is written.
            RunSQL(FQuery, QStringLiteral("update HULINE set UNITQTY = :UNITQTY::int where HULINEID = :HULINEID::int"),
                   {{QStringLiteral("UNITQTY"), counted.UnitQty}, {QStringLiteral("HULINEID"), counted.HULineID}});
            Adjust(state, counted, counted.UnitQty - lineQty, huID, counted.HULineID);
        }
        // The line is already in the bin, so going on would insert its quantity a second time.
        return;
    }
    // A line id in use by another HU or item, or by a live line of this bin, cannot be
    // taken again: the count gets a new line.
    const int newLineID = lineExists || state.LiveLineIDs.contains(counted.HULineID)
                              ? GetNextSequenceValue(FQuery, QStringLiteral("GEN_HULINEID"))
                              : counted.HULineID;
    // The id chosen above is used for the line and again for its adjustment, so that the booking
    // points at the row really written.
    InsertLine(newLineID, huID, counted.ItemID, counted.UnitQty);
    // The whole count is booked in, as this line was not part of the bin's live stock: 7 counted
    // gives +7.
    Adjust(state, counted, counted.UnitQty, huID, newLineID);
}

void TCStocktakeRelease::CorrectLine(const TStocktakeSide &counted, const TStocktakeSide &live,
                                     const TApplyState &state)
{
    // The ids come from the live side, since that is the row being changed, and the quantity from
    // the counted side. 14 counted against 9 live sets the line to 14 and books +5.
    RunSQL(FQuery, QStringLiteral("update HULINE set UNITQTY = :UNITQTY::int where HULINEID = :HULINEID::int"),
           {{QStringLiteral("UNITQTY"), counted.UnitQty}, {QStringLiteral("HULINEID"), live.HULineID}});
    Adjust(state, counted, counted.UnitQty - live.UnitQty, live.HUID, live.HULineID);
}

void TCStocktakeRelease::MoveHUIntoStocktakeBin(const QString &binNo, const QString &huNo, const QString &palletNo,
                                                int countedBinID, int currentBinID, int huID, int targetBuildingID,
                                                int currentBuildingID, int targetAreaID, int currentAreaID,
                                                int huStatus, bool hasRoute)
{
    // The common start of the refusals below; each throw adds its own ending, so the user reads
    // which HU in which bin blocks the release.
    const QString where = QStringLiteral("HU ") + huNo + QStringLiteral(" is currently in bin ") + binNo
                          + QStringLiteral(" but cannot be moved because it ");
    // An HU in another status is in use by some other step, so the count may not pull it out of
    // its bin.
    if (huStatus != kIdle && huStatus != HUInStocktake)
        throw Exception(where + QStringLiteral("is not in idle or stockate status"));
    if (hasRoute)
        throw Exception(where + QStringLiteral("has a route assigned"));
    // The header is moved before the lines are checked. A refusal further down relies on the
    // caller's transaction being rolled back to undo this, so never call it outside one.
    RunSQL(FQuery, QStringLiteral("update HUHEADER set BINID = :BINID::int where HUID = :HUID::int"),
           {{QStringLiteral("BINID"), countedBinID}, {QStringLiteral("HUID"), huID}});
    // The lines are copied here because writing a movement uses FQuery while the loop is still
    // going.
    struct TLine
    {
        int ID, Status, Item, Qty;
        bool Ordered;
    };
    std::vector<TLine> lines;
    // Locks the lines, so that status and order cannot change between the checks and the
    // movements. The fixed order makes two stations lock them in the same sequence.
    RunSQL(FQuery,
           QStringLiteral("select HULINEID, STATUSID, ITEMID, UNITQTY, ORDERLINEID from HULINE where HUID = :HUID::int"
                          " order by HULINEID for update"),
           {{QStringLiteral("HUID"), huID}});
    for (; !FQuery.Eof(); FQuery.Next())
        lines.push_back({FQuery.FieldByName("HULINEID").AsInteger(), FQuery.FieldByName("STATUSID").AsInteger(),
                         FQuery.FieldByName("ITEMID").AsInteger(), FQuery.FieldByName("UNITQTY").AsInteger(),
                         !FQuery.FieldByName("ORDERLINEID").IsNull()});
    FQuery.Close();
    // Each line is checked and then booked before the next one is looked at, so a refusal at the
    // third line comes after two movements were written; the rollback removes those too. An HU
    // without lines moves without a movement.
    for (const TLine &line : lines) {
        if (line.Status != kAvailable && line.Status != LineInStocktake)
            throw Exception(where + QStringLiteral("contains stock that is not in available or stocktake status"));
        if (line.Ordered)
            throw Exception(where + QStringLiteral("is assigned to an order"));
        // One movement for each line with its full quantity. Pallet, HU id and HU number are the
        // same on both sides, as only the place changes. If FNow is not set, the date is passed as
        // null.
        TCMovements(FCore, FQuery)
            .Write({.TranDate = FNow.isValid() ? QVariant(FNow) : QVariant(),
                    .TranUID = FCore.User().FUID,
                    .TranTypeID = 110,
                    .HULineID = line.ID,
                    .TranQty = line.Qty,
                    .ItemID = line.Item,
                    .From = {srd::IdOrNull(currentBuildingID), srd::IdOrNull(currentAreaID),
                             srd::IdOrNull(currentBinID), TextOrNull(palletNo), huID, huNo},
                    .To = {srd::IdOrNull(targetBuildingID), srd::IdOrNull(targetAreaID), countedBinID,
                           TextOrNull(palletNo), huID, huNo}});
    }
}

// Returns how many bins were released. Each bin is committed on its own, so stopping or failing at
// one keeps those before it: with Released, Skipped and Stop for the first three of five rows the
// result is 1, and the last two are not touched.
int TCStocktakeRelease::ReleaseBins(const QList<TStocktakeRow> &rows, const std::function<bool()> &step)
{
    int released = 0;
    for (qsizetype n = 0; n < rows.size(); ++n) {
        // The callback is asked between bins, not before the first, and may be empty. False ends
        // the run with the finished bins kept.
        if (n > 0 && step && !step())
            break;
        const TStocktakeRow &row = rows[n];
        TOutcome outcome = TOutcome::Skipped;
        try {
            outcome = ReleaseBin(row);
        } catch (const std::exception &e) {
            // Rolled back before the dialog opens, so that no lock is held while the user makes up
            // their mind.
            RollbackQuietly(FQuery);
            if (MessageDlg(RowRefusalQuestion(row.BinNo, ExceptionText(e), QStringLiteral(". Continue with rest of the bins?")),
                           TMsgDlgType::mtWarning, TMsgDlgButtons::mbYesNo)
                != mrYes)
                break;
            // The failed bin is not counted, and the run goes on with the next row.
            continue;
        }
        if (outcome == TOutcome::Released)
            ++released;
        else if (outcome == TOutcome::Stop)
            break;
    }
    return released;
}

// The questions of one bin's release. Asked first with nothing locked; asked again under
// the lock, each is answered as it was then, and one that is not the same, or missing,
// means the bin changed in between.
class TCStocktakeRelease::TQuestions
{
public:
    // In the first pass this shows the dialog and records question and answer; in the second it
    // shows nothing and hands the recorded answers back in order.
    TModalResult Ask(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons)
    {
        if (!FReplay) {
            const TModalResult answer = MessageDlg(text, type, buttons);
            FAsked.append({text, type, buttons, answer});
            return answer;
        }
        // The whole text is compared, and it holds the figures the user decided on. If snapshot 41
        // was confirmed and 42 is active by now, the texts differ and the release is refused.
        if (FNext >= FAsked.size() || FAsked[FNext].Text != text || FAsked[FNext].Type != type
            || FAsked[FNext].Buttons != buttons)
            throw Exception(ChangedMessage);
        return FAsked[FNext++].Answer;
    }
    // Before the writes: every answer given was about what is still there.
    void Settled() const
    {
        // Catches the opposite case: two questions were answered but only one came up again, so
        // one answer was about something that is gone.
        if (FReplay && FNext != FAsked.size())
            throw Exception(ChangedMessage);
    }
    void Replay()
    {
        // Keeps the recorded answers and starts again at the first one.
        FReplay = true;
        FNext = 0;
    }

private:
    struct TAsked
    {
        QString Text;
        TMsgDlgType Type;
        TMsgDlgButtons Buttons;
        TModalResult Answer;
    };
    QList<TAsked> FAsked;
    qsizetype FNext = 0;
    bool FReplay = false;
};

TCStocktakeRelease::TOutcome TCStocktakeRelease::ReleaseBin(const TStocktakeRow &row)
{
    // Read and ask with nothing locked, so no other workstation waits on the answers.
    TQuestions questions;
    const TOutcome asked = ReleasePass(row, questions, false);
    // A bin that is skipped or stops the run ends here, before a transaction is opened.
    if (asked != TOutcome::Released)
        return asked;
    // Then lock the bin, check it all again against the answers given, and write.
    questions.Replay();
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    const TOutcome outcome = ReleasePass(row, questions, true);
    // The outcome of the second pass decides; anything but Released is rolled back. An exception
    // passes both branches and reaches the rollback in ReleaseBins.
    if (outcome == TOutcome::Released)
        transaction.Commit();
    else
        transaction.Rollback();
    return outcome;
}

// Both passes run this same code, because the replay needs the questions in the same order. A new
// question must not depend on write and has to come before the writes. From the first pass,
// Released means only that the bin could be released.
TCStocktakeRelease::TOutcome TCStocktakeRelease::ReleasePass(const TStocktakeRow &row, TQuestions &questions,
                                                             bool write)
{
    const TSqlParams bin{{QStringLiteral("BINID"), row.BinID}};
    const TSqlParams session{{QStringLiteral("BINID"), row.BinID}, {QStringLiteral("STKID"), row.STKID}};
    // The bin row is the lock two workstations releasing one bin meet on.
    RunSQL(FQuery,
           QStringLiteral("select STATUSID, STKID, STKISPARTIAL from BINS where BINID = :BINID::int")
               + (write ? QStringLiteral(" for update") : QString()),
           bin);
    // A bin row that is gone reads as status 0, session 0 and not partial, which the checks below
    // refuse.
    const int status = FQuery.Eof() ? 0 : FQuery.FieldByName("STATUSID").AsInteger();
    const int currentSession = FQuery.Eof() ? 0 : FQuery.FieldByName("STKID").AsInteger();
    const bool partial = !FQuery.Eof() && FQuery.FieldByName("STKISPARTIAL").AsInteger() == 1;
    FQuery.Close();
    TCStocktake stocktake(FCore, FQuery);
    // A bin counted by single HUs is judged by the HUs held for this session, as its own status
    // need not say that it is in stocktake.
    if (row.Partial) {
        if (stocktake.HeldHUCount(row.BinID, row.STKID) == 0)
            throw Exception(QStringLiteral("SYSERR[111]: Partial count has not HUs in stocktake status."));
    } else if (status != BinInStocktake) {
        throw Exception(QStringLiteral("SYSERR[111]: Bin is not in stocktake status."));
    }
    // A row listed before another station released the bin may meet a newer session; a
    // bin counted by single HUs has one session for each, any of them open.
    if (row.STKID <= 0 || partial != row.Partial
        || (partial ? !stocktake.OpenPartialSession(row.BinID, row.STKID) : currentSession != row.STKID))
        throw Exception(ChangedMessage);

    const QString requireKey = QStringLiteral("STOCKTAKE_REQUIREXSNAPSHOTS");
    const bool requireCounts = FCore.GetSystemKeyBool(FQuery, requireKey);
    const bool early = FCore.HasAction(QStringLiteral("StocktakeEarlyRelease"));
    const QString binText = QStringLiteral("Bin ") + row.BinNo;
    // Used twice: for the case of no count at all, and further down against the required number of
    // counts.
    const int snapshots = SelectInt(
        FQuery, QStringLiteral("select count(*) from BINS_SS where BINID = :BINID::int and STKID = :STKID::int"), session);
    if (snapshots == 0) {
        const QString head = binText + QStringLiteral(" has not been counted yet.\r\n\r\n");
        // Yes is offered when counts are not required, or when the user holds the early release
        // action. Otherwise only No and Ignore remain.
        const bool mayRelease = !requireCounts || early;
        const TModalResult answer =
            mayRelease
                ? questions.Ask(head + srd::Lines({QStringLiteral("Select 'Yes' to continue releasing this bin."),
                                                   QStringLiteral("Select 'No' to exit the procedure."),
                                                   QStringLiteral("Select 'Ignore' to skip this bin and continue "
                                                                  "with the rest.")}),
                                TMsgDlgType::mtWarning, TMsgDlgButtons::mbYesNoIgnore)
                : questions.Ask(head + srd::Lines({QStringLiteral("Select 'No' to exit the procedure."),
                                                   QStringLiteral("Select 'Ignore' to skip this bin and continue "
                                                                  "with the rest.")}),
                                TMsgDlgType::mtWarning, TMsgDlgButtons::mbNoIgnore);
        // Without a snapshot there is nothing to apply, so the live stock stays as it is and only
        // the session is closed.
        if (answer == mrYes && mayRelease) {
            if (write) {
                questions.Settled();
                stocktake.CloseStocktakeSession(row.BinID, false, row.STKID);
            }
            return TOutcome::Released;
        }
        // No ends the whole run, while Ignore passes over this bin alone.
        return answer == mrNo ? TOutcome::Stop : TOutcome::Skipped;
    }
    // Looks at all snapshots of the session, so a recount still under way blocks the release even
    // when an older, finished snapshot is the active one.
    if (SelectInt(FQuery,
                  QStringLiteral("select count(*) from BINS_SS where BINID = :BINID::int and STKID = :STKID::int"
                                 " and SSSTATUSID = 1810"),
                  session)
        > 0)
        throw Exception(QStringLiteral("Bin has an active snapshot in WIP status and cannot be released - complete the "
                                       "stocktake first."));
    // A session without an active snapshot is filtered out, so the Eof test below covers that case
    // as well as a missing session. The left join keeps a session whose snapshot row is gone, with
    // a drift of 0; ApplyStocktakeSnapshot then refuses it.
    RunSQL(FQuery,
           QStringLiteral("select s.CLOSESSID, coalesce(ss.ABSDRIFT, 0) as ABSDRIFT from BINSTKSESSION s"
                          " left join BINS_SS ss on ss.SSID = s.CLOSESSID"
                          " where s.BINID = :BINID::int and s.STKID = :STKID::int and s.CLOSESSID is not null"),
           session);
    if (FQuery.Eof()) {
        FQuery.Close();
        throw Exception(QStringLiteral("There are no active snapshots for this bin."));
    }
    const int active = FQuery.FieldByName("CLOSESSID").AsInteger();
    const int recordedDrift = FQuery.FieldByName("ABSDRIFT").AsInteger();
    FQuery.Close();
    // A snapshot without drift figures is measured against the stock it would change.
    const int drift = qMax(recordedDrift, PairingDrift(active, row.BinID));
    // The larger figure decides. Recorded 0 with a pairing sum of 6 gives 6, and recorded 4 with a
    // pairing sum of 0 gives 4; both need the variance permission.
    if (drift > 0 && !FCore.HasAction(QStringLiteral("StocktakeReleaseVariance")))
        throw Exception(QStringLiteral("There is a variance on the bin, you require access to release this bin."));
    // Asked only while the snapshot has such HUs, so if they disappear between the passes the
    // answer is left over and Settled refuses. Any answer but Yes stops the whole run, not just
    // this bin.
    if (SelectInt(FQuery,
                  QStringLiteral("select count(*) from HUHEADER_SS where SSID = :SSID::int and BINID = :BINID::int"
                                 " and STATUSID = 1059"),
                  {{QStringLiteral("SSID"), active}, {QStringLiteral("BINID"), row.BinID}})
            > 0
        && questions.Ask(binText + QStringLiteral(", snapshot ") + QString::number(active)
                             + QStringLiteral(": There are HU's on this snapshot that has been ignored. Continue anyway?"),
                         TMsgDlgType::mtConfirmation, TMsgDlgButtons::mbYesNo)
               != mrYes)
        return TOutcome::Stop;
    if (requireCounts) {
        const QString text = FCore.GetSystemKey(FQuery, QStringLiteral("STOCKTAKE_RELEASESNAPSHOTCOUNT")).trimmed();
        bool whole = false;
        const int required = text.toInt(&whole);
        // An empty or partly numeric setting such as 2x refuses the release, instead of being read
        // as 0 and letting every bin through.
        if (!whole)
            throw Exception(QStringLiteral("'") + text + QStringLiteral("' is not a valid integer value"));
        // A required count of 1 or less never holds a bin here, since the case of no snapshots was
        // dealt with above.
        if (snapshots < required) {
            const QString head = binText + QStringLiteral(" has not been counted the required amount of times [")
                                 + QString::number(required) + QStringLiteral("].\r\n");
            // Without the early release action the user can only skip the bin or stop: with 2
            // counts of 3 required there is no way to release it.
            if (!early)
                return questions.Ask(head + QStringLiteral("Skip this bin and continue processing the remainder of "
                                                           "your selection?"),
                                     TMsgDlgType::mtConfirmation, TMsgDlgButtons::mbYesNo)
                               == mrYes
                           ? TOutcome::Skipped
                           : TOutcome::Stop;
            const TModalResult answer =
                questions.Ask(head + srd::Lines({QStringLiteral("Yes: Release this bin anyway."),
                                                 QStringLiteral("Ignore: Ignore this bin and continue with the "
                                                                "remaining bins."),
                                                 QStringLiteral("No: Stop releasing selected bins.")}),
                              TMsgDlgType::mtConfirmation, TMsgDlgButtons::mbYesNoIgnore);
            // Yes falls through to the release; Ignore skips this bin, and the rest stops the run.
            if (answer != mrYes)
                return answer == mrIgnore ? TOutcome::Skipped : TOutcome::Stop;
        }
    }
    // The asking pass ends here, with all checks passed and nothing written.
    if (!write)
        return TOutcome::Released;
    questions.Settled();
    // The stock is corrected before the session is closed, and both are in one transaction, so a
    // failure in either leaves the bin in stocktake with its old stock.
    ApplyStocktakeSnapshot(active, row.BinID);
    stocktake.CloseStocktakeSession(row.BinID, false, row.STKID);
    return TOutcome::Released;
}
