#pragma once
#include "core/db/uLoadedRows.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TPgConnection;
class TPgQuery;

// Status ids of users.
constexpr int UserStatusActive = 1001;
constexpr int UserStatusInactive = 1002;

// The login types the users list shows.
extern const QString ScannerLoginType;
extern const QString SystemLoginType;

// One user's fields as the user editor shows them.
struct TUserRecord
{
    int UID = 0;
    QString UserNo;
    QString Name;
    QString Surname;
    QString Company;
    QString JobFunction;
    QString Email;
    QString Note;
    int AccessLevelID = 0;
    // Has an id at the authentication API: the personal fields are kept there.
    bool Managed = false;
    // The row as the editor read it, for the save's check (nothing for a new user).
    TLoadedRows Loaded;
};

// The field a check of the user editor found wanting.
// PinConfirm: the PIN and its confirmation differ.
enum class TUserField { None, UserNo, Name, Surname, Pin, PinConfirm, AccessLevel };

// The field of the own-password dialog that a refusal is about.
enum class TPasswordField { None, Current, New, Verify };

// Which items of the users screen's popup menu are enabled.
struct TUserPopupState
{
    bool NewUser = false;
    bool Edit = false;
    bool Activate = false;
    bool Deactivate = false;
    bool Delete = false;
    bool Rights = false;
    bool ResetPin = false;
};

// The work behind the users screen and its dialogs, for the logged-in user of gCore.
// The steps that stand for a user's action show their own messages and say whether
// they succeeded.
class TUserService
{
public:
    explicit TUserService(TPgConnection &connection);
    ~TUserService();

    TPgQuery &Query() const { return *FQuery; }

    // The sort list of the screen, and the order of its entries.
    static QStringList SortOrderNames();
    static QString SortOrderSQL(int index);
    // Every user but the system's own row, with status, level name and login type;
    // orderBy is an ORDER BY list.
    static QString ListSQL(bool hideInactive, const QString &orderBy);
    static TUserPopupState PopupState(bool hasRows, int statusID, const QString &loginType,
                                      const std::function<bool(const QString &)> &hasAction);

    // "7" gives "0007": padded on the left with "0" to four characters.
    static QString PadUserNo(const QString &userNo);

    // The rank of the user's access level; 0 without one.
    int UserRank(int uid);
    static QString RankRefusalText(int ownRank, int userRank);
    // True when the logged-in user may act on the user; shows the refusal otherwise.
    bool CheckUserRank(int uid);

    // False when there is no such user.
    bool ReadUser(int uid, TUserRecord &user);
    // The editor's checks in their order. An empty PIN and confirmation leave an
    // existing user's PIN as it is. Gives the first failure's text and field.
    static TUserField CheckUser(const TUserRecord &user, const QString &pin, const QString &confirm, bool newUser,
                                QString &message);
    // Inserts (newUser: the key comes from GEN_UID, put into user.UID) or updates the
    // user in one transaction; an empty PIN leaves the stored one. False after the
    // refusal was shown.
    bool SaveUser(TUserRecord &user, const QString &pin, bool newUser);
    // A key no user holds, drawn from GEN_UID.
    int NextUserID();

    // Active becomes inactive and back, over the list row as shown (loaded); the rank is
    // checked first.
    bool ToggleActive(int uid, const TLoadedRows &loaded = {});
    // The rank check, the question, then the user with their clients and job types.
    bool DeleteUser(int uid);
    // The reset dialog's checks; shows the refusal.
    static bool CheckNewPin(const QString &pin, const QString &verify);
    // Stores the trimmed PIN and tells the user.
    bool ResetPin(int uid, const QString &pin);

    // The clients of :UID (CLIENTID, CLIENTNAME, CLIENTDESC) and those they do not have.
    static QString UserClientsSQL();
    // Only clients the logged-in user has (every client for rank 0); bind with
    // BindMissingClients.
    static QString MissingClientsSQL();
    static void BindMissingClients(TPgQuery &query, int uid);
    // The levels the logged-in user may give (ACCESSLEVELID, ACCESSLEVELNAME): ranked at
    // or below their own and holding no right they lack; every level for rank 0.
    static QString AssignableLevelsSQL();
    // (name, id) of those levels for the editor of user uid (0 new); for oneself only the
    // level one has, unless rank 0.
    QList<QPair<QString, int>> AssignableLevels(int uid);
    static const QString OwnLevelText;
    static const QString NotYourClientText;
    bool AddClient(int uid, int clientID);
    // Asks first.
    bool RemoveClient(int uid, int clientID);

    static const QString PasswordPattern;
    static bool PasswordMeetsPolicy(const QString &password);
    // The own-password dialog's OK for the logged-in user; focus, when given, receives
    // the field of a refusal.
    bool ChangeOwnPassword(const QString &current, const QString &newPassword, const QString &verify,
                           TPasswordField *focus = nullptr);

private:
    void Exec(const QString &sql, const std::function<void(TPgQuery &)> &bind);

    std::unique_ptr<TPgQuery> FQuery;
};
