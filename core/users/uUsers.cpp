/*
 * Holds the rules and the SQL for maintaining users: the list and its popup menu, the edit record,
 * access levels, clients, PINs and the user's own password. An edit runs from ReadUser through
 * CheckUser to SaveUser, which repeats the level rules inside its transaction because the form may
 * be out of date. What the logged-in user may give away comes from gCore->User(), bound into
 * shared SQL conditions by BindGrantor. The member methods that touch the database share one
 * FQuery, so a result must be copied out before the next method is called. Writing methods show
 * their own messages and return false on failure, while the plain reads let exceptions through to
 * the caller.
 */
#include "core/users/uUsers.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "platform/db/pgerror.h"
#include "platform/db/pgquery.h"
#include "platform/db/pgtransaction.h"
#include "platform/os/regex.h"

// PopupState compares the list's LOGINTYPE column with this text, so it must stay equal to the
// literal in the Case expression of ListSQL. A changed spelling in one place alone would turn off
// Delete and Reset PIN for scanner users.
const QString ScannerLoginType = QStringLiteral("Scanner");
const QString SystemLoginType = QStringLiteral("System and Scanner");

const QString TUserService::OwnLevelText = QStringLiteral("You cannot change your own access level.");
const QString TUserService::NotYourClientText =
    QStringLiteral("You can only give access to a client that you have access to yourself.");

// The lookaheads ask for one character of each kind; the class after them also limits which
// characters may occur at all. "Abcdef1!" passes with exactly 8 characters, while "Abcdef1!#"
// fails although it is longer, because # is not in the class.
const QString TUserService::PasswordPattern =
    QStringLiteral("^(?=.*[a-z])(?=.*[A-Z])(?=.*\\d)(?=.*[@$!%*?&])[A-Za-z\\d@$!%*?&]{8,}$");

namespace {


// Rank 0 is the site's administrator: any level, right and client may be given.
bool IsAdministrator()
{
    return gCore->User().FAccessLevelRank == 0;
}

// The session's rights and clients as parameters of the checks below.
void BindGrantor(TPgQuery &q)
{
    // One helper serves statements with different parameters: FindParam gives null for a name the
    // SQL does not contain, and that value is skipped. A statement with none of these names passes
    // through unchanged.
    const TUser &user = gCore->User();
    if (TPgParam *p = q.FindParam("GRANTOR_RANK"))
        p->SetAsInteger(user.FAccessLevelRank);
    if (TPgParam *p = q.FindParam("GRANTOR_ADMIN"))
        p->SetAsInteger(IsAdministrator() ? 1 : 0);
    // The rights travel as one text with a line feed between them, which the SQL splits again at
    // chr(10). Both sides are put in upper case, so the comparison ignores case; separator and
    // case must be changed in both places together.
    if (TPgParam *p = q.FindParam("GRANTOR_RIGHTS"))
        p->SetAsString(user.FActions.join(u'\n').toUpper());
    if (TPgParam *p = q.FindParam("GRANTOR_CLIENTS")) {
        p->SetAsString(IdArrayText(user.FClientIDs.split(u',', Qt::SkipEmptyParts)));
    }
}

// Levels (alias a) the logged-in user may give: ranked at or below their own, every
// right of which they hold themselves.
const QString kAssignableLevel = QStringLiteral(
    "(:GRANTOR_ADMIN::int = 1 Or (a.ACCESSLEVELRANK >= :GRANTOR_RANK::int And Not Exists "
    "(Select 1 From ACCESSLEVELS_ACTIONS g Join ACTIONS r On r.ACTID = g.ACTID "
    "Where g.ACCESSLEVELID = a.ACCESSLEVELID "
    "And upper(r.ACTNAME) <> all(string_to_array(:GRANTOR_RIGHTS::text, chr(10))))))");

// Clients (alias c) the logged-in user may give: their own.
const QString kGrantableClient =
    QStringLiteral("(:GRANTOR_ADMIN::int = 1 Or c.CLIENTID = any(:GRANTOR_CLIENTS::int[]))");

// One choice of the sort list: the name shown and the Order by text that goes with it.
struct TSortEntry
{
    const char *name;
    const char *order;
};

// The position in this table is the index SortOrderSQL takes, and SortOrderNames lists the names
// in the same order. Entry 0 is also the fallback for a bad index and the default of ListSQL.
const TSortEntry kSortOrders[] = {
    {"User number", "USERNO"},
    {"Name", "USERNAME"},
    {"Surname", "USERSURNAME"},
    {"Company", "COMPANY"},
    {"Last login", "LASTLOGIN NULLS LAST"},
};

// A delete refused because rows elsewhere still refer to the user (keys named FK_...).
bool IsUserReference(const std::exception &e)
{
    // Keys named otherwise do not count, so their violation is shown as an ordinary error instead
    // of the advice to de-activate the user.
    const auto *pg = dynamic_cast<const EPgError *>(&e);
    return pg && IsForeignKeyViolation(e) && pg->constraintName().startsWith(QLatin1String("FK_"), Qt::CaseInsensitive);
}

} // namespace

TUserService::TUserService(TPgConnection &connection) : FQuery(std::make_unique<TPgQuery>(&connection, nullptr)) {}

TUserService::~TUserService() = default;

// Runs a statement that returns no rows. The SQL must be set before bind is called, since the
// parameters come from its text. Callers read RowsAffected from FQuery directly afterwards, before
// anything else uses the query.
void TUserService::Exec(const QString &sql, const std::function<void(TPgQuery &)> &bind)
{
    FQuery->Close();
    FQuery->SetSQL(sql);
    if (bind)
        bind(*FQuery);
    FQuery->Execute();
}

QStringList TUserService::SortOrderNames()
{
    QStringList names;
    for (const TSortEntry &entry : kSortOrders)
        names.append(QLatin1String(entry.name));
    return names;
}

QString TUserService::SortOrderSQL(int index)
{
    // With 5 entries, index 4 sorts by last login, while -1 (nothing selected) and 5 both fall
    // back to the user number.
    const int count = int(std::size(kSortOrders));
    return QLatin1String(kSortOrders[index >= 0 && index < count ? index : 0].order);
}

// Builds the user list without the row of UID 0. The inner join drops a user whose status has no
// STATUS row, while the left join keeps one without an access level. The row version column is
// what ToggleActive later needs to notice a change. orderBy is put into the statement as it
// stands, so it must be SQL such as SortOrderSQL returns.
QString TUserService::ListSQL(bool hideInactive, const QString &orderBy)
{
    QString sql = QStringLiteral(
        "Select u.UID, u.USERNO, u.USERNAME, u.USERSURNAME, u.NOTE, u.COMPANY, u.LASTLOGIN, u.STATUSID, "
        "s.STATUSDESC, a.ACCESSLEVELNAME, "
        "Case When u.AUTHUID Is Null Then 'Scanner' Else 'System and Scanner' End As LOGINTYPE, ") +
        RowVersionColumn(QStringLiteral("SYSUSERS"), QStringLiteral("u")) +
        QStringLiteral(" From SYSUSERS u Join STATUS s On s.STATUSID = u.STATUSID "
        "Left Join ACCESSLEVELS a On a.ACCESSLEVELID = u.ACCESSLEVELID "
        "Where u.UID <> 0");
    if (hideInactive)
        sql += QStringLiteral(" And u.STATUSID <> 1002");
    return sql + QStringLiteral(" Order by ") + (orderBy.isEmpty() ? SortOrderSQL(0) : orderBy);
}

// Decides which menu items are enabled from the selected row and the rights of the logged-in user.
// Without a hasAction callback everything stays off.
TUserPopupState TUserService::PopupState(bool hasRows, int statusID, const QString &loginType,
                                         const std::function<bool(const QString &)> &hasAction)
{
    const auto may = [&](const char *right) { return hasAction && hasAction(QLatin1String(right)); };
    TUserPopupState state;
    state.NewUser = may("Users_Create");
    // With an empty list there is no user to act on, so creating one is the only item that can be
    // enabled.
    if (!hasRows)
        return state;
    const bool scannerOnly = loginType == ScannerLoginType;
    // With the right, exactly one of the two is on: an active user can only be de-activated, and
    // any other status offers activation. Without the right both stay off.
    if (may("Users_Activate")) {
        state.Activate = statusID != UserStatusActive;
        state.Deactivate = !state.Activate;
    }
    // Deleting and resetting the PIN are offered only for users without an AUTHUID, which the list
    // shows as "Scanner".
    state.Delete = may("Users_Delete") && scannerOnly;
    state.Rights = may("Users_Rights");
    state.ResetPin = may("Users_ResetPassword") && scannerOnly;
    state.Edit = may("Users_Properties");
    return state;
}

// Fills up to four places with zeros on the left and never shortens: "7" becomes "0007", "12345"
// stays as it is.
QString TUserService::PadUserNo(const QString &userNo)
{
    return userNo.rightJustified(4, u'0');
}

int TUserService::UserRank(int uid)
{
    FQuery->Close();
    FQuery->SetSQL(QStringLiteral("Select coalesce(a.ACCESSLEVELRANK, 0) From SYSUSERS u "
                                  "Left Join ACCESSLEVELS a On a.ACCESSLEVELID = u.ACCESSLEVELID Where u.UID = :UID"));
    FQuery->ParamByName("UID").SetAsInteger(uid);
    FQuery->Open();
    // A user that is not found and one without a level both give 0, the highest rank.
    // CheckUserRank therefore refuses them to everyone but an administrator.
    const int rank = FQuery->IsEmpty() ? 0 : FQuery->Fields(0).AsInteger();
    FQuery->Close();
    return rank;
}

QString TUserService::RankRefusalText(int ownRank, int userRank)
{
    return QStringLiteral("You cannot edit this user's properties or rights because your access level [%1] is "
                          "ranked lower than his/hers [%2].")
        .arg(ownRank)
        .arg(userRank);
}

// A smaller number is a higher rank. With own rank 2, users ranked 2 or 3 may be edited and one
// ranked 1 is refused with a message. The query is closed again on return, so callers can go
// straight on with FQuery.
bool TUserService::CheckUserRank(int uid)
{
    const int ownRank = gCore->User().FAccessLevelRank;
    const int userRank = UserRank(uid);
    if (userRank >= ownRank)
        return true;
    ShowInformation(RankRefusalText(ownRank, userRank));
    return false;
}

// Fills the record for editing; when the user is not found it returns false and leaves the record
// untouched.
bool TUserService::ReadUser(int uid, TUserRecord &user)
{
    FQuery->Close();
    FQuery->SetSQL(QStringLiteral("Select UID, USERNO, USERNAME, USERSURNAME, COMPANY, JOBFUNCTION, EMAIL, NOTE, "
                                  "ACCESSLEVELID, AUTHUID Is Not Null As MANAGED, ") +
                   RowVersionColumn(QStringLiteral("SYSUSERS")) + QStringLiteral(" From SYSUSERS Where UID = :UID"));
    FQuery->ParamByName("UID").SetAsInteger(uid);
    FQuery->Open();
    const bool found = !FQuery->IsEmpty();
    if (found) {
        // The fields are read by position, so the order here must follow the column list of the
        // Select above.
        user.UID = FQuery->Fields(0).AsInteger();
        user.UserNo = FQuery->Fields(1).AsString();
        user.Name = FQuery->Fields(2).AsString();
        user.Surname = FQuery->Fields(3).AsString();
        user.Company = FQuery->Fields(4).AsString();
        user.JobFunction = FQuery->Fields(5).AsString();
        user.Email = FQuery->Fields(6).AsString();
        user.Note = FQuery->Fields(7).AsString();
        user.AccessLevelID = FQuery->Fields(8).AsInteger();
        user.Managed = FQuery->Fields(9).AsBoolean();
        // Keeps the row version as it was read, for SaveUser to compare against. It needs the
        // query still on the row, so it comes before Close.
        user.Loaded = TLoadedRows::Current(*FQuery);
    }
    FQuery->Close();
    return found;
}

// Checks the form in a fixed order and stops at the first problem, returning the field to focus
// together with its message. It touches no database; whether the number is free and the level may
// be given is found out in SaveUser.
TUserField TUserService::CheckUser(const TUserRecord &user, const QString &pin, const QString &confirm, bool newUser,
                                   QString &message)
{
    if (user.UserNo.trimmed().isEmpty()) {
        message = QStringLiteral("Please enter a user number.");
        return TUserField::UserNo;
    }
    if (user.Name.trimmed().isEmpty()) {
        message = QStringLiteral("Please enter a name.");
        return TUserField::Name;
    }
    if (user.Surname.trimmed().isEmpty()) {
        message = QStringLiteral("Please enter a surname.");
        return TUserField::Surname;
    }
    // An existing user keeps the stored PIN when both boxes are blank. Filling in only the
    // confirmation is not enough to keep it: the PIN then has length 0 and is refused as too
    // short. A new user always needs one.
    const bool pinKept = !newUser && pin.trimmed().isEmpty() && confirm.trimmed().isEmpty();
    if (!pinKept) {
        if (pin.trimmed().size() < 3) {
            message = QStringLiteral("The password must contain 3 or more characters.");
            return TUserField::Pin;
        }
        if (pin.trimmed() != confirm.trimmed()) {
            message = QStringLiteral("The confirmed password does not match the original password.  Please retype.");
            return TUserField::PinConfirm;
        }
    }
    if (user.AccessLevelID <= 0) {
        message = QStringLiteral("Please select an access level.");
        return TUserField::AccessLevel;
    }
    message.clear();
    return TUserField::None;
}

// Draws an id from the sequence and makes sure no row uses it yet. Throws after ten taken ids, so
// a caller never gets one that was in use when checked.
int TUserService::NextUserID()
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        const int uid = GetNextSequenceValue(*FQuery, QStringLiteral("GEN_UID"));
        FQuery->Close();
        FQuery->SetSQL(QStringLiteral("Select count(*) From SYSUSERS Where UID = :UID"));
        FQuery->ParamByName("UID").SetAsInteger(uid);
        FQuery->Open();
        const bool taken = FQuery->Fields(0).AsInteger() > 0;
        FQuery->Close();
        if (!taken)
            return uid;
        // Rows written with their own keys: move the sequence past them.
        RunSQL(*FQuery, QStringLiteral("Select setval('gen_uid', greatest((Select max(UID) From SYSUSERS), 1))"));
        // After setval the next draw is one higher. If the sequence gives 5, which is taken, and
        // the highest UID is 40, the second attempt draws 41. The loop goes round again because
        // other rows may have been added meanwhile.
        FQuery->Close();
    }
    throw Exception(QStringLiteral("No free user id could be drawn from GEN_UID."));
}

namespace {

// SaveUser also compares the caught message with this text to show it as information instead of an
// error, so throw this constant and not a copy with other wording.
const QString UserGoneText = QStringLiteral("The user no longer exists.");

} // namespace

// Writes a new or edited user in one transaction. The field checks are not repeated here, so
// CheckUser has to pass first; a blank PIN in an edit means leave it alone. The caller's record
// gets its id and padded number only after the commit, so a failed save leaves it as typed.
bool TUserService::SaveUser(TUserRecord &user, const QString &pin, bool newUser)
{
    // The number is stored trimmed, in upper case and padded, so " a7 " is saved as "00A7". The
    // unique index then sees different ways of typing one number as the same value.
    const QString userNo = PadUserNo(user.UserNo.trimmed().toUpper());
    const QString newPin = pin.trimmed();
    try {
        // For an edit, the version check comes first and locks the row with For Update. The lock
        // lasts until the transaction ends, so no other workstation can change the user between
        // the checks below and the Update.
        TPgTransaction transaction(*FQuery->Connection());
        if (!newUser)
            CheckUnchanged(*FQuery, user.Loaded,
                           QStringLiteral("Select ") + RowVersionColumn(QStringLiteral("SYSUSERS")) +
                               QStringLiteral(" From SYSUSERS Where UID = :UID For Update"),
                           {{"UID", user.UID}}, RecordChangedText, UserGoneText);
        // Only a level the user may give, and never a new one for themselves.
        FQuery->Close();
        FQuery->SetSQL(QStringLiteral("Select count(*) From ACCESSLEVELS a Where a.ACCESSLEVELID = :ID And ")
                       + kAssignableLevel);
        FQuery->ParamByName("ID").SetAsInteger(user.AccessLevelID);
        BindGrantor(*FQuery);
        FQuery->Open();
        const bool allowed = FQuery->Fields(0).AsInteger() > 0;
        FQuery->Close();
        if (!allowed) {
            ShowInformation(QStringLiteral("Please select an access level."));
            return false;
        }
        // Non-administrators may save their own record only with the level already stored. The
        // general check above is not enough here, as it would also accept another level of the
        // same or a lower rank.
        if (!newUser && user.UID == gCore->User().FUID && !IsAdministrator()) {
            FQuery->SetSQL(QStringLiteral("Select ACCESSLEVELID From SYSUSERS Where UID = :UID For Update"));
            FQuery->ParamByName("UID").SetAsInteger(user.UID);
            FQuery->Open();
            const bool same = !FQuery->IsEmpty() && FQuery->Fields(0).AsInteger() == user.AccessLevelID;
            FQuery->Close();
            if (!same) {
                ShowInformation(OwnLevelText);
                return false;
            }
        }

        // Shared by the Insert and the Update, whose parameters differ. The Update has no USERPIN
        // when the PIN is kept, and no personal fields for a managed user. Those six columns are
        // added as one piece, so finding USERNAME stands for all of them.
        const auto bindCommon = [&](TPgQuery &q) {
            q.ParamByName("USERNO").SetAsString(userNo);
            if (q.FindParam("USERPIN"))
                q.ParamByName("USERPIN").SetAsString(newPin);
            q.ParamByName("ACCESSLEVELID").SetAsInteger(user.AccessLevelID);
            if (q.FindParam("USERNAME")) {
                q.ParamByName("USERNAME").SetAsString(user.Name.trimmed());
                q.ParamByName("USERSURNAME").SetAsString(user.Surname.trimmed());
                SetParamString(q, "COMPANY", user.Company);
                SetParamString(q, "JOBFUNCTION", user.JobFunction);
                SetParamString(q, "EMAIL", user.Email);
                SetParamString(q, "NOTE", user.Note);
            }
        };
        int uid = user.UID;
        if (newUser) {
            // Drawn only after the level checks have passed, because sequence values are not given
            // back when a transaction is rolled back. NextUserID uses the same FQuery, so it must
            // finish before Exec sets the Insert.
            uid = NextUserID();
            Exec(QStringLiteral("Insert into SYSUSERS (UID, USERNO, USERPIN, USERNAME, USERSURNAME, ACCESSLEVELID, "
                                "STATUSID, CREATEDATE, CREATEUID, COMPANY, JOBFUNCTION, EMAIL, NOTE) "
                                "Values (:UID, :USERNO, :USERPIN, :USERNAME, :USERSURNAME, :ACCESSLEVELID, 1001, "
                                "localtimestamp, :CREATEUID, :COMPANY, :JOBFUNCTION, :EMAIL, :NOTE)"),
                 [&](TPgQuery &q) {
                     q.ParamByName("UID").SetAsInteger(uid);
                     q.ParamByName("CREATEUID").SetAsInteger(gCore->User().FUID);
                     bindCommon(q);
                 });
        } else {
            // The Set list holds only what may change, so a column left out keeps its stored
            // value. Number and level are written in every edit.
            QStringList columns = {QStringLiteral("USERNO = :USERNO"), QStringLiteral("ACCESSLEVELID = :ACCESSLEVELID")};
            if (!newPin.isEmpty())
                columns.append(QStringLiteral("USERPIN = :USERPIN"));
            // The organisation keeps the personal fields of a user it manages.
            if (!user.Managed)
                columns.append(QStringLiteral("USERNAME = :USERNAME, USERSURNAME = :USERSURNAME, COMPANY = :COMPANY, "
                                              "JOBFUNCTION = :JOBFUNCTION, EMAIL = :EMAIL, NOTE = :NOTE"));
            Exec(QStringLiteral("Update SYSUSERS Set ") + columns.join(QStringLiteral(", "))
                     + QStringLiteral(" Where UID = :UID"),
                 [&](TPgQuery &q) {
                     q.ParamByName("UID").SetAsInteger(uid);
                     bindCommon(q);
                 });
            if (FQuery->RowsAffected() == 0)
                throw Exception(UserGoneText);
        }
        transaction.Commit();
        user.UID = uid;
        user.UserNo = userNo;
        return true;
    } catch (const std::exception &e) {
        // The index name tells a duplicate user number from other unique violations. A record that
        // changed or vanished is shown as plain information, and EAbort stays silent.
        if (IsUniqueViolation(e, QStringLiteral("SYSUSERS_INDEX1")))
            ShowWarning(QStringLiteral("The user number is already in use by another user."));
        else if (const QString text = ExceptionText(e); text == RecordChangedText || text == UserGoneText)
            ShowInformation(text);
        else if (!dynamic_cast<const EAbort *>(&e))
            ShowError(QStringLiteral("Error: ") + ExceptionText(e));
        return false;
    }
}

// Switches a user between 1001 and 1002. The new status is worked out from the stored one, not
// from the list, so loaded must be the version of the row the user saw.
bool TUserService::ToggleActive(int uid, const TLoadedRows &loaded)
{
    if (!CheckUserRank(uid))
        return false;
    try {
        TPgTransaction transaction(*FQuery->Connection());
        // A toggle over another station's toggle would undo it.
        CheckUnchanged(*FQuery, loaded,
                       QStringLiteral("Select ") + RowVersionColumn(QStringLiteral("SYSUSERS")) +
                           QStringLiteral(" From SYSUSERS Where UID = :UID For Update"),
                       {{"UID", uid}}, RecordChangedText, UserGoneText);
        // 1002 becomes 1001, and every other status becomes 1002.
        Exec(QStringLiteral("Update SYSUSERS Set STATUSID = Case When STATUSID = 1002 Then 1001 Else 1002 End "
                            "Where UID = :UID"),
             [&](TPgQuery &q) { q.ParamByName("UID").SetAsInteger(uid); });
        if (FQuery->RowsAffected() == 0)
            throw Exception(UserGoneText);
        transaction.Commit();
        return true;
    } catch (const std::exception &e) {
        ShowException(e);
        return false;
    }
}

bool TUserService::DeleteUser(int uid)
{
    if (!CheckUserRank(uid))
        return false;
    // The question comes before the transaction starts, so no locks are held while the dialog
    // waits for an answer.
    if (!Confirm(QStringLiteral("Are you sure you want to de-assign all rights and try to delete this user?")))
        return false;
    try {
        TPgTransaction transaction(*FQuery->Connection());
        const auto byUser = [&](TPgQuery &q) { q.ParamByName("UID").SetAsInteger(uid); };
        // The job types and clients go first because they belong to the user row. If the last
        // Delete is refused, nothing has been committed, so the user keeps these rights.
        Exec(QStringLiteral("Delete From SYSUSERS_JOBTYPES Where UID = :UID"), byUser);
        Exec(QStringLiteral("Delete From SYSUSERS_CLIENTS Where UID = :UID"), byUser);
        Exec(QStringLiteral("Delete From SYSUSERS Where UID = :UID"), byUser);
        transaction.Commit();
        return true;
    } catch (const std::exception &e) {
        if (IsUserReference(e))
            ShowError(QStringLiteral("Cannot delete this user - there are transactions logged against this user.  "
                                     "Rather use \"De-activate user\""));
        else
            ShowException(e);
        return false;
    }
}

// Compares trimmed values, as ResetPin stores the trimmed PIN. Call it first: ResetPin itself
// checks neither for blank nor for a match.
bool TUserService::CheckNewPin(const QString &pin, const QString &verify)
{
    if (pin.trimmed().isEmpty()) {
        ShowError(QStringLiteral("Password cannot be blank"));
        return false;
    }
    if (pin.trimmed() != verify.trimmed()) {
        ShowError(QStringLiteral("The passwords do not match"));
        return false;
    }
    return true;
}

bool TUserService::ResetPin(int uid, const QString &pin)
{
    try {
        TPgTransaction transaction(*FQuery->Connection());
        Exec(QStringLiteral("Update SYSUSERS Set USERPIN = :USERPIN Where UID = :UID"), [&](TPgQuery &q) {
            q.ParamByName("USERPIN").SetAsString(pin.trimmed());
            q.ParamByName("UID").SetAsInteger(uid);
        });
        // An Update that matches no row is no database error, so a user deleted in the meantime is
        // only noticed by this count.
        if (FQuery->RowsAffected() == 0)
            throw Exception(UserGoneText);
        transaction.Commit();
    } catch (const std::exception &e) {
        ShowException(e);
        return false;
    }
    // Shown outside the try block, when the transaction object is already gone, so an open message
    // box does not keep it alive.
    ShowInformation(QStringLiteral("Password changed"));
    return true;
}

QString TUserService::UserClientsSQL()
{
    return QStringLiteral("Select c.CLIENTID, c.CLIENTNAME, c.CLIENTDESC From SYSUSERS_CLIENTS uc "
                          "Join CLIENTS c On c.CLIENTID = uc.CLIENTID Where uc.UID = :UID Order by c.CLIENTNAME");
}

// The counterpart of UserClientsSQL: clients the user does not have yet, cut down to those the
// logged-in user may give. Its parameters have to be filled by BindMissingClients before it is
// opened.
QString TUserService::MissingClientsSQL()
{
    return QStringLiteral("Select c.CLIENTID, c.CLIENTNAME, c.CLIENTDESC From CLIENTS c Where Not Exists "
                          "(Select 1 From SYSUSERS_CLIENTS uc Where uc.UID = :UID And uc.CLIENTID = c.CLIENTID) And ")
        + kGrantableClient + QStringLiteral(" Order by c.CLIENTNAME");
}

void TUserService::BindMissingClients(TPgQuery &query, int uid)
{
    query.ParamByName("UID").SetAsInteger(uid);
    BindGrantor(query);
}

QString TUserService::AssignableLevelsSQL()
{
    return QStringLiteral("Select a.ACCESSLEVELID, a.ACCESSLEVELNAME From ACCESSLEVELS a Where ") + kAssignableLevel
        + QStringLiteral(" Order by a.ACCESSLEVELRANK, a.ACCESSLEVELNAME");
}

QList<QPair<QString, int>> TUserService::AssignableLevels(int uid)
{
    // Each pair holds the name first and the id second, the reverse of the Select's column order.
    // A uid of 0 stands for no existing user and never counts as editing oneself.
    QList<QPair<QString, int>> levels;
    // Editing oneself: only the level one has (an administrator excepted).
    const bool self = uid != 0 && uid == gCore->User().FUID && !IsAdministrator();
    FQuery->Close();
    FQuery->SetSQL(self ? QStringLiteral("Select a.ACCESSLEVELID, a.ACCESSLEVELNAME From ACCESSLEVELS a "
                                         "Join SYSUSERS u On u.ACCESSLEVELID = a.ACCESSLEVELID Where u.UID = :UID")
                        : AssignableLevelsSQL());
    if (self)
        FQuery->ParamByName("UID").SetAsInteger(uid);
    // The query for oneself has none of the grantor parameters, so this call does nothing there.
    BindGrantor(*FQuery);
    FQuery->Open();
    for (; !FQuery->Eof(); FQuery->Next())
        levels.append({FQuery->Fields(1).AsString(), FQuery->Fields(0).AsInteger()});
    FQuery->Close();
    return levels;
}

// Checks the client again inside the transaction, whatever list it was picked from. A count of 0
// covers both a client that no longer exists and one the logged-in user does not have; both end in
// the same message.
bool TUserService::AddClient(int uid, int clientID)
{
    try {
        TPgTransaction transaction(*FQuery->Connection());
        FQuery->Close();
        FQuery->SetSQL(QStringLiteral("Select count(*) From CLIENTS c Where c.CLIENTID = :CLIENTID And ")
                       + kGrantableClient);
        FQuery->ParamByName("CLIENTID").SetAsInteger(clientID);
        BindGrantor(*FQuery);
        FQuery->Open();
        const bool grantable = FQuery->Fields(0).AsInteger() > 0;
        FQuery->Close();
        if (!grantable)
            throw Exception(NotYourClientText);
        Exec(QStringLiteral("Insert into SYSUSERS_CLIENTS (UID, CLIENTID, CREATEDATE, CREATEUID) "
                            "Values (:UID, :CLIENTID, localtimestamp, :CREATEUID)"),
             [&](TPgQuery &q) {
                 q.ParamByName("UID").SetAsInteger(uid);
                 q.ParamByName("CLIENTID").SetAsInteger(clientID);
                 q.ParamByName("CREATEUID").SetAsInteger(gCore->User().FUID);
             });
        transaction.Commit();
        return true;
    } catch (const std::exception &e) {
        ShowException(e);
        return false;
    }
}

// Asks first and then deletes the one link row. The number of deleted rows is not looked at, so a
// link that is already gone also returns true.
bool TUserService::RemoveClient(int uid, int clientID)
{
    if (!Confirm(QStringLiteral("Are you sure you want to remove access to this client for the current user?")))
        return false;
    try {
        TPgTransaction transaction(*FQuery->Connection());
        Exec(QStringLiteral("Delete From SYSUSERS_CLIENTS Where UID = :UID And CLIENTID = :CLIENTID"),
             [&](TPgQuery &q) {
                 q.ParamByName("UID").SetAsInteger(uid);
                 q.ParamByName("CLIENTID").SetAsInteger(clientID);
             });
        transaction.Commit();
        return true;
    } catch (const std::exception &e) {
        ShowException(e);
        return false;
    }
}

bool TUserService::PasswordMeetsPolicy(const QString &password)
{
    return TRegEx::IsMatch(password, PasswordPattern);
}

// Changes USERPASSWORD of the logged-in user, which is separate from the USERPIN set by ResetPin.
// The current password is checked before the new one, and focus tells the form which field to go
// to. It may be null, and it stays at None on success or after an exception.
bool TUserService::ChangeOwnPassword(const QString &current, const QString &newPassword, const QString &verify,
                                     TPasswordField *focus)
{
    const auto refuse = [&](const QString &text, TPasswordField field) {
        ShowInformation(text);
        if (focus)
            *focus = field;
        return false;
    };
    if (focus)
        *focus = TPasswordField::None;
    const QString userNo = gCore->User().FUserNo;
    const QString password = newPassword.trimmed();
    try {
        FQuery->Close();
        // crypt takes the stored hash as its salt, so the right password gives the same hash
        // again. Coalesce turns a missing stored password into false, which is refused like a
        // wrong one.
        FQuery->SetSQL(QStringLiteral("Select coalesce(crypt(:PASSWORD, USERPASSWORD) = USERPASSWORD, false) "
                                      "From SYSUSERS Where USERNO = :USERNO"));
        FQuery->ParamByName("PASSWORD").SetAsString(current);
        FQuery->ParamByName("USERNO").SetAsString(userNo);
        FQuery->Open();
        const bool valid = !FQuery->IsEmpty() && FQuery->Fields(0).AsBoolean();
        FQuery->Close();
        if (!valid)
            return refuse(QStringLiteral("The current password is invalid."), TPasswordField::Current);
        if (password.isEmpty())
            return refuse(QStringLiteral("Please enter a new password."), TPasswordField::New);
        if (!PasswordMeetsPolicy(password))
            return refuse(QStringLiteral("The password must contain at least 8 characters, 1 uppercase letter, "
                                         "1 lowercase letter, 1 number and 1 special character"),
                          TPasswordField::New);
        if (password != verify.trimmed())
            return refuse(QStringLiteral("The new and verified passwords does not match."), TPasswordField::Verify);

        // Started only once all checks have passed, so the refusal messages above appear with no
        // transaction open here.
        TPgTransaction transaction(*FQuery->Connection());
        Exec(QStringLiteral("Update SYSUSERS Set USERPASSWORD = crypt(:PASSWORD, gen_salt('bf')) "
                            "Where USERNO = :USERNO"),
             [&](TPgQuery &q) {
                 q.ParamByName("PASSWORD").SetAsString(password);
                 q.ParamByName("USERNO").SetAsString(userNo);
             });
        // Anything but one changed row throws before the commit, so the change is not kept.
        if (FQuery->RowsAffected() != 1)
            throw Exception(QStringLiteral("The current password is invalid."));
        transaction.Commit();
    } catch (const std::exception &e) {
        ShowException(e);
        return false;
    }
    ShowInformation(QStringLiteral("Your password has been changed"));
    return true;
}
