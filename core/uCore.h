#pragma once
#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QComboBox;
class QWidget;
class TPgConnection;
class TPgQuery;

// The logged-in user and the session. Text fields hold at most the characters noted;
// whoever fills them cuts the values to that.
struct TUser
{
    int FUID = 0;       // UID of SYSUSERS; written into every creating and changing user column
    int FAuthUID = 0;   // the user's id at the authentication API
    QString FUserNo;        // 5
    QString FUserName;      // 20
    QString FUserSurname;   // 40
    int FAccessLevelID = 0;
    QString FAccessLevelName; // 30
    int FAccessLevelRank = 100; // 0 highest, 100 lowest
    QString FClientIDs;     // "3,7,12": for ClientID IN (...) filters
    QStringList FActions;   // upper-case right names of the access level
    int FConnectionID = 0;  // key of the session's CONNECTIONS row
    QString FClientGUID;    // 38, braced
    QString FSessionID;     // 36, from the authentication API
};

// The process-wide business object: the session user, the user's clients and rights,
// settings over SYSTEMKEYS and the recent date-range searches. The warehouse
// operations and look-up fillers built on it live in their own units.
class TCore
{
public:
    explicit TCore(TPgConnection *connection);
    ~TCore();
    TCore(const TCore &) = delete;
    TCore &operator=(const TCore &) = delete;

    // The object's own query; callers may pass it to GetSystemKey and the like.
    TPgQuery &Query() const { return *FQuery; }

    TUser &User() { return FUser; }
    const TUser &User() const { return FUser; }
    const QStringList &ClientNames() const { return FClientNames; }
    const QStringList &ClientIDList() const { return FClientIDList; }
    bool HasClientAccess() const { return FHasClientAccess; }
    bool HideSearchCriteriaPopup() const { return FHideSearchCriteriaPopup; }
    void SetHideSearchCriteriaPopup(bool hide) { FHideSearchCriteriaPopup = hide; }
    const QString &SettingsFile() const { return FSettingsFile; }
    void SetSettingsFile(const QString &path) { FSettingsFile = path; }
    const QStringList &RecentSearches() const { return FRecentSearches; }

    // Progress of a long run: set up with the number of steps, then one step at a time.
    std::function<void(int steps)> OnInitProgress;
    std::function<void()> OnStepProgress;

    // --- session and rights

    // The user's clients, in client-number order; warns when there is none.
    void LoadUserClients();
    // The right names of the user's access level, upper-cased.
    void LoadUserActions();
    // Back to the logged-off state.
    void ResetUser();
    bool HasAction(const QString &name) const;

    static int BoolToInt(bool flag);
    // 1 when text equals (case-sensitively) one of items[0..lastIndex], else -1.
    static int StrInArray(const QString &text, const QStringList &items, int lastIndex);
    // Whether the database knows a function of this signature, such as
    // "func_accept_delivery(int,int,int,bool,int)". Inside a caller's transaction the
    // probe runs under a savepoint, so its failure leaves the caller's work intact.
    bool FunctionExists(TPgQuery &query, const QString &signature);

    // --- settings

    // KEY_VALUE of the key (name compared exactly); empty when missing or NULL.
    QString GetSystemKey(TPgQuery &query, const QString &keyName);
    // True for "1" and "TRUE" in any case; false otherwise, a missing key included.
    bool GetSystemKeyBool(TPgQuery &query, const QString &keyName);
    // Writes the key in a transaction of its own ('General' when new; blank is NULL).
    // Inside an open transaction raises "SYSERR146: Transaction already started".
    void SetSystemKey(TPgQuery &query, const QString &keyName, const QString &value);
    // Inserts the key as 'General' when no row has that name; true when it did. Runs in
    // the caller's transaction.
    bool AddSystemKeyIfMissing(TPgQuery &query, const QString &keyName, const QString &value);

    // --- searches

    void AddRecentSearch(const QString &text);
    // Adds the text and lists the recent searches below the separator of a date-range combo.
    void ShowRecentSearches(const QString &text, QComboBox *combo);
    // "01/02/2024 - 15/02/2024: 15 days" gives 1 and 15 February 2024. An empty text
    // leaves both null; a part that is no date raises EConvertError.
    static void ParseDateRange(const QString &text, QDate &from, QDate &to);
    // True when the search may run: when it looks long (too few criteria, more than 30
    // days, more than 10 ticks) the user is asked. ConfirmLongSearch looks at the
    // container's direct children, ConfirmLongSearchOnForm at everything on the form.
    bool ConfirmLongSearch(QWidget *container, int minimumCriteria);
    bool ConfirmLongSearchOnForm(QWidget *form, int minimumCriteria);

    static inline const QString RecentSearchSeparator = QStringLiteral("------------------");
    static constexpr int MaxRecentSearches = 5;

    // --- handling-unit routing, slotting rules, combining and delivery acceptance ---------
    // (uCoreRouting.cpp, uCoreCombine.cpp, uCoreAccept.cpp)

    // Raises "The rule formula is invalid" when the formula is not one a rule may hold or
    // the database refuses it. The probe runs under a savepoint inside an open transaction.
    void ValidateRuleFormula(TPgQuery &query, const QString &formula);

    // The first target that the requested strategies find (target area, pick unit,
    // dedicated bin, open bin, in that order) among the comma-separated target areas,
    // filtered by the slotting rules; writes the route. Leaves pick units and (unless
    // recalculating) routed units alone. Runs in the caller's transaction.
    void CalculateHURoute(TPgQuery &query, TPgQuery &slottingQuery, int huId, int routeTypeId,
                          bool useTargetAreas, bool usePickUnit, bool useDedicatedBin, bool useOpenBin,
                          const QString &targetAreaIds, bool expediteHU, const QString &expediteAreaId,
                          bool recalculate);
    // Routes an unrouted unit to the first putaway area the slotting rules allow; false
    // when the unit is missing or already routed. Caller's transaction.
    bool RouteHUToPutawayArea(TPgQuery &query, int huId);
    bool RouteHUToPutawayAreaEx(TPgQuery &query, int huId, int &areaId, QString &areaNo);
    void RouteHUToFlowThroughArea(TPgQuery &query, int huId, QString &areaNo);
    // The first bin of the area (by priority) the slotting rules allow; writes nothing.
    bool FindAllowedBin(TPgQuery &query, int huId, int areaId, int &binId, QString &binNo);
    // Routes an unrouted unit to the bin, in the caller's transaction or one of its own.
    void RouteHUToBin(TPgQuery &query, int huId, int binId);
    void RouteHUToBinWithType(TPgQuery &query, int routeTypeId, int huId, int binId);
    // Routes every unit of the pallet to a putaway area, all or none, in a transaction of
    // its own.
    void RoutePalletToPutaway(TPgQuery &query, const QString &palletNo);

    // Moves the stock of the source units (comma-separated ids) into the target, an
    // existing unit or one made for the purpose, and archives the emptied sources.
    // Returns the target's id, -1 for a blank source list or target number. The units are
    // locked in key order before they are checked. Caller's transaction.
    int CombineHUs(TPgQuery &query, const QString &sourceHUIds, const QString &targetHUNo, int huTypeId,
                   bool createTarget);
    int CombineHUsInTransaction(TPgQuery &query, const QString &sourceHUIds, const QString &targetHUNo,
                                int huTypeId, bool createTarget);
    int CombinePalletIntoHU(TPgQuery &query, const QString &palletNo, const QString &targetHUNo, int huTypeId);
    // Moves an empty unit (not a pick unit) into HUARCHIVE; false when it is missing, a
    // pick unit or still holds a line.
    bool ArchiveEmptyHU(TPgQuery &query, TPgQuery &query2, int huId, int archiveReasonId);

    // Releases the staged stock of the delivery (or holds it for QC) and marks the
    // delivery accepted; false when the operator declined to accept an empty delivery.
    bool AcceptDelivery(TPgQuery &query, int deliveryId);
    // --- end of routing, slotting, combining and acceptance -------------------------------

private:
    bool confirmLongSearch(const QList<QObject *> &controls, int minimumCriteria, bool inclusiveSpan);

    std::unique_ptr<TPgQuery> FQuery;
    QStringList FClientNames;
    QStringList FClientIDList;
    TUser FUser;
    bool FHasClientAccess = false;
    bool FHideSearchCriteriaPopup = false;
    QString FSettingsFile;
    QStringList FRecentSearches;
};

// The one business object, made by the data module's creation and kept for the
// life of the process.
extern TCore *gCore;
