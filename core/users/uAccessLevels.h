#pragma once
#include "core/db/uLoadedRows.h"

#include <QList>
#include <QString>

#include <memory>

class TPgConnection;
class TPgQuery;

// One right of the catalogue as the access-level editor lists it.
struct TLevelRight
{
    int ActID = 0;
    QString Description; // ACTDESC: unique across the catalogue, what the check list shows
    QString Name;        // ACTNAME: what the screens test
    bool Granted = false;
};

// The work behind the access-level screen and its editor, for the logged-in user of
// gCore: which levels they may see and change, and every write. The steps that stand
// for a user's action show their own messages and say whether they succeeded.
class TAccessLevelService
{
public:
    explicit TAccessLevelService(TPgConnection &connection);
    ~TAccessLevelService();

    TPgQuery &Query() const { return *FQuery; }

    static const QString DeleteQuestion;
    static const QString InUseText;
    static const QString EmptyNameText;
    static const QString DuplicateNameText;
    static const QString OwnLevelText;
    static const QString NotHeldText;

    // The levels ranked at or below :RANK with their number of rights (FUNCTIONS) and of
    // users (USERS); orderBy is a grid sort list, the default order when empty.
    static QString ListSQL(const QString &orderBy = {});
    // Each module of the catalogue once (ACTMODULE) with its number of rights (FUNCTIONS).
    static QString ModulesSQL();

    // A new level with no name, rank 100, in a transaction of its own; its key, or 0
    // after the failure was shown.
    int NewLevel();
    // Asks, then deletes the level with its rights; true when it was deleted.
    bool DeleteLevel(int levelID);
    // Whether the user may open the level in the editor: rank 0 every level; anyone else
    // never their own level, nor one ranked above theirs. Shows the refusal.
    bool MayEdit(int levelID);

    // The stored name (empty for a level never saved) and rank, and the row for the
    // save's check when loaded is given; false when the level is gone.
    bool ReadLevel(int levelID, QString &name, int &rank, TLoadedRows *loaded = nullptr);
    // The module's rights by sort index, with whether the level has each.
    QList<TLevelRight> ModuleRights(int levelID, const QString &module);
    // Whether the user may give this right: only one their own level holds; rank 0 any.
    bool MayGrant(const TLevelRight &right) const;
    // Grants or revokes the right with this description, in a transaction of its own;
    // false after the failure was shown.
    bool SetRight(int levelID, const QString &description, bool granted);
    // The editor's OK: checks the name, then stores the trimmed name and the rank over the
    // row as the editor read it (loaded); false after the refusal was shown.
    bool Save(int levelID, const QString &name, int rank, const TLoadedRows &loaded = {});
    // The editor's Cancel: a level that was never saved goes with its rights. False after
    // a failure was shown.
    bool Discard(int levelID);

private:
    void DeleteLevelRows(int levelID);

    std::unique_ptr<TPgQuery> FQuery;
};
