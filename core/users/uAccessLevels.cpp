/*
 * Reads, edits and deletes access levels and their rights for the logged-in user held by gCore,
 * through a single query object shared by the service's methods. Because of that sharing, a method
 * closes the query before giving it new SQL and copies out what it needs before closing it again.
 * The writing methods open a transaction, commit as their last step, and turn an exception into a
 * message plus a failure result. Ranks run downwards: a smaller number stands higher, and 0 is
 * above the rest. A new level is stored at once with an empty name, and that empty name is what
 * later tells Discard that the level was never saved.
 */
#include "core/users/uAccessLevels.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "platform/db/pgerror.h"
#include "platform/db/pgquery.h"
#include "platform/db/pgtransaction.h"

namespace {


// Both numbers are shown because a lower rank is a larger number: a user of rank 50 opening a
// level of rank 10 reads that [50] is ranked lower than [10].
QString RankedAboveText(int ownRank, int levelRank)
{
    return QStringLiteral("You cannot edit this access level because your access level [%1] is ranked lower "
                          "than this one [%2].")
        .arg(ownRank)
        .arg(levelRank);
}

QString RankTooHighText(int ownRank)
{
    return QStringLiteral("The rank cannot be higher than the rank of your own access level [%1].").arg(ownRank);
}

} // namespace

const QString TAccessLevelService::DeleteQuestion = QStringLiteral("Are you sure you want to delete this access level?");
const QString TAccessLevelService::InUseText = QStringLiteral(
    "This access level cannot be deleted, because there are some users who are linked to it.  First revoke all "
    "user rights to this access level and then try to delete it again");
const QString TAccessLevelService::EmptyNameText = QStringLiteral("Please enter an access level name");
const QString TAccessLevelService::DuplicateNameText = QStringLiteral("Access level name already exists.");
const QString TAccessLevelService::OwnLevelText = QStringLiteral("You cannot edit the access level that you hold yourself.");
const QString TAccessLevelService::NotHeldText =
    QStringLiteral("You cannot grant a right that your own access level does not hold.");

// The query keeps working on the given connection, so the connection has to outlive the service.
TAccessLevelService::TAccessLevelService(TPgConnection &connection)
    : FQuery(std::make_unique<TPgQuery>(&connection, nullptr))
{
}

TAccessLevelService::~TAccessLevelService() = default;

// The caller must bind RANK, normally to the user's own rank: with 20, levels of rank 20 and 100
// are listed and one of rank 10 is left out. The sort list is appended to the SQL as it stands, so
// it must hold column names of this Select.
QString TAccessLevelService::ListSQL(const QString &orderBy)
{
    return QStringLiteral("Select a.ACCESSLEVELID, a.ACCESSLEVELNAME, a.ACCESSLEVELRANK, "
                          "(Select count(*) From ACCESSLEVELS_ACTIONS x Where x.ACCESSLEVELID = a.ACCESSLEVELID) "
                          "As FUNCTIONS, "
                          "(Select count(*) From SYSUSERS u Where u.ACCESSLEVELID = a.ACCESSLEVELID) As USERS "
                          "From ACCESSLEVELS a Where a.ACCESSLEVELRANK >= :RANK::int Order by ")
        + (orderBy.isEmpty() ? QStringLiteral("ACCESSLEVELRANK, ACCESSLEVELNAME") : orderBy);
}

QString TAccessLevelService::ModulesSQL()
{
    return QStringLiteral("Select ACTMODULE, count(*) As FUNCTIONS From ACTIONS Group by ACTMODULE Order by ACTMODULE");
}

// The row exists before the editor opens, so that rights can be attached to its key straight away.
// Saving gives it a name; cancelling removes it through Discard.
int TAccessLevelService::NewLevel()
{
    try {
        TPgTransaction transaction(*FQuery->Connection());
        const int levelID = GetNextSequenceValue(*FQuery, QStringLiteral("GEN_ACCESSLEVELID"));
        FQuery->Close();
        FQuery->SetSQL(QStringLiteral("Insert into ACCESSLEVELS (ACCESSLEVELID, ACCESSLEVELNAME, ACCESSLEVELRANK, "
                                      "CREATEUID) Values (:ID, '', 100, :UID)"));
        FQuery->ParamByName("ID").SetAsInteger(levelID);
        // Binds the logged-in user as the creator, so gCore must already hold a user.
        FQuery->ParamByName("UID").SetAsInteger(gCore->User().FUID);
        FQuery->Execute();
        transaction.Commit();
        return levelID;
    } catch (const std::exception &e) {
        ShowException(e);
        return 0;
    }
}

// The level and its rights, in the caller's transaction.
void TAccessLevelService::DeleteLevelRows(int levelID)
{
    // The rights go before the level, so that at no point does a right refer to a level that no
    // longer exists. Both statements take the same :ID, which lets one loop bind them.
    for (const char *sql : {"Delete From ACCESSLEVELS_ACTIONS Where ACCESSLEVELID = :ID",
                            "Delete From ACCESSLEVELS Where ACCESSLEVELID = :ID"}) {
        FQuery->SetSQL(QLatin1String(sql));
        FQuery->ParamByName("ID").SetAsInteger(levelID);
        FQuery->Execute();
    }
}

bool TAccessLevelService::DeleteLevel(int levelID)
{
    // The question comes before the transaction starts, so none is held open while the dialog
    // waits for an answer.
    if (!Confirm(DeleteQuestion))
        return false;
    try {
        TPgTransaction transaction(*FQuery->Connection());
        FQuery->Close();
        DeleteLevelRows(levelID);
        transaction.Commit();
        return true;
    } catch (const std::exception &e) {
        // Whether users still hold the level is left to the database's foreign key instead of
        // being counted first, so a user linked at the last moment is caught too. That one
        // constraint gets the readable text; other failures are shown as they are.
        if (IsForeignKeyViolation(e, QStringLiteral("FK_SYSUSERS2")))
            ShowInformation(InUseText);
        else
            ShowException(e);
        return false;
    }
}

bool TAccessLevelService::MayEdit(int levelID)
{
    const TUser &user = gCore->User();
    // The site's administrator rank may edit every level, its own included.
    if (user.FAccessLevelRank == 0)
        return true;
    if (levelID == user.FAccessLevelID) {
        ShowInformation(OwnLevelText);
        return false;
    }
    QString name;
    int rank = 0;
    // An equal rank passes: a user of rank 20 is refused a level of rank 10, but may open another
    // level of rank 20 or one of rank 30.
    if (ReadLevel(levelID, name, rank) && rank < user.FAccessLevelRank) {
        ShowInformation(RankedAboveText(user.FAccessLevelRank, rank));
        return false;
    }
    return true;
}

// Opens no transaction itself, so Discard can call it inside its own. For a missing level the name
// comes back empty and the rank 100, the same values a new level has, so only the return value
// tells the two apart.
bool TAccessLevelService::ReadLevel(int levelID, QString &name, int &rank, TLoadedRows *loaded)
{
    FQuery->Close();
    FQuery->SetSQL(QStringLiteral("Select ACCESSLEVELNAME, ACCESSLEVELRANK, ") +
                   RowVersionColumn(QStringLiteral("ACCESSLEVELS")) +
                   QStringLiteral(" From ACCESSLEVELS Where ACCESSLEVELID = :ID"));
    FQuery->ParamByName("ID").SetAsInteger(levelID);
    FQuery->Open();
    const bool found = !FQuery->IsEmpty();
    name = found ? FQuery->Fields(0).AsString() : QString();
    rank = found ? FQuery->Fields(1).AsInteger() : 100;
    // The row version is taken from the open result, so this has to happen before the Close below.
    if (loaded)
        *loaded = TLoadedRows::Current(*FQuery);
    FQuery->Close();
    return found;
}

QList<TLevelRight> TAccessLevelService::ModuleRights(int levelID, const QString &module)
{
    QList<TLevelRight> rights;
    // Only reads: nothing of it is kept.
    TPgTransaction transaction(*FQuery->Connection());
    FQuery->Close();
    // The Exists column is worked out per right, so rights the level lacks are returned as well,
    // with Granted false. An inner join would drop them from the list.
    FQuery->SetSQL(QStringLiteral("Select a.ACTID, a.ACTDESC, a.ACTNAME, "
                                  "exists (Select 1 From ACCESSLEVELS_ACTIONS g Where g.ACCESSLEVELID = :ID "
                                  "And g.ACTID = a.ACTID) As GRANTED "
                                  "From ACTIONS a Where a.ACTMODULE = :MODULE Order by a.SORTINDEX, a.ACTID"));
    FQuery->ParamByName("ID").SetAsInteger(levelID);
    FQuery->ParamByName("MODULE").SetAsString(module);
    FQuery->Open();
    for (; !FQuery->Eof(); FQuery->Next())
        rights.append({FQuery->Fields(0).AsInteger(), FQuery->Fields(1).AsString(), FQuery->Fields(2).AsString(),
                       FQuery->Fields(3).AsBoolean()});
    FQuery->Close();
    // Ends the read transaction; the rows were already copied into the list.
    transaction.Rollback();
    return rights;
}

bool TAccessLevelService::MayGrant(const TLevelRight &right) const
{
    // Rank 0 may give any right, also one that no level holds yet.
    return gCore->User().FAccessLevelRank == 0 || gCore->HasAction(right.Name);
}

// The right is found by its description, the text the check list shows, and its key and name are
// then read afresh from the catalogue.
bool TAccessLevelService::SetRight(int levelID, const QString &description, bool granted)
{
    try {
        TPgTransaction transaction(*FQuery->Connection());
        FQuery->Close();
        FQuery->SetSQL(QStringLiteral("Select ACTID, ACTNAME From ACTIONS Where ACTDESC = :DESC"));
        FQuery->ParamByName("DESC").SetAsString(description);
        FQuery->Open();
        if (FQuery->IsEmpty())
            throw Exception(QStringLiteral("The right \"") + description + QStringLiteral("\" was not found."));
        TLevelRight right;
        right.ActID = FQuery->Fields(0).AsInteger();
        right.Name = FQuery->Fields(1).AsString();
        FQuery->Close();
        // Tests the name just read from the database, not anything passed in by the editor. It
        // must come before the Insert, as the exception leaves the method without a commit.
        if (granted && !MayGrant(right))
            throw Exception(NotHeldText);
        // Either change can be repeated: granting a right the level already has hits the conflict
        // clause and adds nothing, and revoking one it lacks deletes no row. Both texts use the
        // same two parameters, so the binding below serves either.
        FQuery->SetSQL(granted ? QStringLiteral("Insert into ACCESSLEVELS_ACTIONS (ACCESSLEVELID, ACTID) "
                                                "Values (:ID, :ACTID) On conflict do nothing")
                               : QStringLiteral("Delete From ACCESSLEVELS_ACTIONS Where ACCESSLEVELID = :ID "
                                                "And ACTID = :ACTID"));
        FQuery->ParamByName("ID").SetAsInteger(levelID);
        FQuery->ParamByName("ACTID").SetAsInteger(right.ActID);
        FQuery->Execute();
        transaction.Commit();
        return true;
    } catch (const std::exception &e) {
        ShowException(e);
        return false;
    }
}

// The checks that need no database access come first, then the row is locked and compared, then
// the name is tested for duplicates, and only then is the level written. A failed step throws, so
// nothing is committed.
bool TAccessLevelService::Save(int levelID, const QString &name, int rank, const TLoadedRows &loaded)
{
    const QString trimmed = name.trimmed();
    const int ownRank = gCore->User().FAccessLevelRank;
    try {
        TPgTransaction transaction(*FQuery->Connection());
        if (trimmed.isEmpty())
            throw Exception(EmptyNameText);
        // With an own rank of 20, a rank of 10 is refused, while 20 and 30 are accepted.
        if (rank < ownRank)
            throw Exception(RankTooHighText(ownRank));
        // For Update keeps the row locked until the transaction ends, so another session cannot
        // change it between this comparison and the Update below.
        CheckUnchanged(*FQuery, loaded,
                       QStringLiteral("Select ") + RowVersionColumn(QStringLiteral("ACCESSLEVELS")) +
                           QStringLiteral(" From ACCESSLEVELS Where ACCESSLEVELID = :ID For Update"),
                       {{"ID", levelID}});
        FQuery->Close();
        // The level's own row is left out of the count; otherwise saving a level under its present
        // name would be refused as a duplicate.
        FQuery->SetSQL(QStringLiteral("Select count(*) From ACCESSLEVELS Where ACCESSLEVELNAME = :NAME "
                                      "And ACCESSLEVELID <> :ID"));
        FQuery->ParamByName("NAME").SetAsString(trimmed);
        FQuery->ParamByName("ID").SetAsInteger(levelID);
        FQuery->Open();
        const bool taken = FQuery->Fields(0).AsInteger() > 0;
        FQuery->Close();
        if (taken)
            throw Exception(DuplicateNameText);
        FQuery->SetSQL(QStringLiteral("Update ACCESSLEVELS Set ACCESSLEVELNAME = :NAME, ACCESSLEVELRANK = :RANK "
                                      "Where ACCESSLEVELID = :ID"));
        FQuery->ParamByName("NAME").SetAsString(trimmed);
        FQuery->ParamByName("RANK").SetAsInteger(rank);
        FQuery->ParamByName("ID").SetAsInteger(levelID);
        FQuery->Execute();
        // No row was changed, so the level is no longer there; throwing keeps the editor from
        // reporting a save that stored nothing.
        if (FQuery->RowsAffected() == 0)
            throw Exception(RecordGoneText);
        transaction.Commit();
        return true;
    } catch (const std::exception &e) {
        ShowException(e);
        return false;
    }
}

bool TAccessLevelService::Discard(int levelID)
{
    try {
        TPgTransaction transaction(*FQuery->Connection());
        QString name;
        int rank = 0;
        // A missing level, or one that has a name, counts as success with nothing to undo. The
        // test relies on Save refusing empty names: a level called "Clerk" stays, one still called
        // "" goes on to be deleted.
        if (!ReadLevel(levelID, name, rank) || !name.isEmpty())
            return true;
        DeleteLevelRows(levelID);
        transaction.Commit();
        return true;
    } catch (const std::exception &e) {
        ShowException(e);
        return false;
    }
}
