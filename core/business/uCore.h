#pragma once
#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QComboBox;
class QWidget;
class TCheckListBox;
class TJHComboBox;
class TPgConnection;
class TPgQuery;
class TStringList;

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
// operations it names are forwards to service classes made per action; the look-up
// fillers and integration-file storage live in their own units.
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

    // ===== Integration-file contents (uCoreIntFiles.cpp) =====
    // The text of an INTFILES row lives in FILEDATA, or in a file under the folder
    // EXTERNAL_INTFILES_BLOB_PATH with FILEDATA holding "@" and the file's name relative
    // to that folder ("@2024\02_FEB\<32 characters>.TXT"). References keep "\" as the
    // separator, for the outside programs that read them; a reference with "..", a root,
    // or a drive is refused. The first two run on the caller's query inside the caller's
    // transaction; none of the three starts or ends one.

    // The files one save touched. A save never overwrites the file the committed row
    // points to while the save may still be rolled back: a row that keeps its reference
    // gets the new text beside the file, put in its place at the commit; a file the row
    // no longer refers to goes only after the commit. Settle after the transaction has
    // ended; left unsettled, both files simply stay on disk.
    struct TIntFileSave
    {
        QString NewFile; // full local path of the file written; empty when the text went into the row
        QString OldFile; // full local path of the file the row referred to before; empty when none
        // After the commit: puts the new text in place of the referenced file, or
        // removes the file the row no longer refers to.
        void Committed();
        // After a rollback: removes the new file, which nothing refers to.
        void RolledBack();
    };

    // The file's text (from its file when FILEDATA is a reference) into contents, and
    // returned. fullFileName is the file's full path for a reference, the base folder
    // for a text kept in the row, empty when no base folder is set. Raises
    // "Integration file not found." for a missing row, the file's error for a
    // referenced file that cannot be opened.
    QString ReadIntFileData(TPgQuery &query, int intFileID, QString &contents, QString &fullFileName);
    // Stores the contents (in a file when EXTERNAL_INTFILES_BLOB_STORAGE is "True": the
    // one the row refers to already, else a new one), sets STATUSID and logs 'Contents
    // Updated' for the user. Returns the relative file name, also put into fileName
    // (empty when the text went into the row). save, when given, receives the files to
    // settle after the transaction; without it a referenced file is replaced at once.
    QString UpdateIntFileData(TPgQuery &query, int intFileID, QString &fileName, int statusID,
                              const QString &contents, TIntFileSave *save = nullptr);
    // "YYYY\MM_MON\" + a random name of nameLength characters of 0-9 and A-Z + extension,
    // relative to baseFolder; makes the year and month folders. With mustBeNew a name
    // whose file exists is drawn again.
    void MakeExternalFileName(int nameLength, const QString &baseFolder, QString &relativeName, bool mustBeNew,
                              const QString &extension, const QDate &date);
    // The stored text form ("\" separators) as a path this workstation can open.
    static QString IntFileLocalPath(const QString &storedPath);
    // ===== end of integration-file contents =====

    // ===== Master data by business key: forwards to TCMasterData (uMasterData.h) =====
    // Look-ups by SKU, IsProductBlocked and CheckPalletRules run on Query().
    int FindOrCreateItem(TPgQuery &query, int productID, int customerID, const QString &att1, const QString &att2,
                         const QString &att3, const QString &att4, const QString &att5, const QString &attValue1,
                         const QString &attValue2, const QString &attValue3);
    bool FindItem(TPgQuery &query, int productID, int customerID, const QString &att1, const QString &att2,
                  const QString &att3, const QString &att4, const QString &att5, const QString &attValue1,
                  const QString &attValue2, const QString &attValue3, int &itemID);
    int CreateOrUpdateProduct(TPgQuery &query, const QString &skuNo, const QString &departmentNo,
                              const QString &styleNo, const QString &styleDesc, const QString &colourCode,
                              const QString &colourDesc, const QString &sizeCode, const QString &sizeDesc,
                              const QString &productWeight, const QString &productCube, bool update);
    int GetProductIDBySKU(const QString &skuNo);
    int FindProductBySKUOrStyleSize(const QString &skuNo, const QString &styleNo, const QString &sizeCode,
                                    QString &foundSKUNo);
    int GetProductIDAndSize(const QString &skuNo, QString &sizeCode);
    bool IsProductBlocked(int productID);
    bool DimensionExists(TPgQuery &query, int leaveOutID, double length, double width, double height,
                         double tolerance, int &dimensionID, QString &dimensionCode);
    int CreateDimension(TPgQuery &query, double length, double width, double height, QString &dimensionCode);
    int FindOrCreateLocation(TPgQuery &query, const QString &locationNo, const QString &locationName);
    void AddDefaultDespatchTemplatesToLocation(TPgQuery &query, int locationID);
    void AddLocationTemplatesToOrder(TPgQuery &query, const QString &locationNo, int orderID);
    void AddDefaultDespatchTemplateToOrder(TPgQuery &query, int orderID);
    bool CheckPalletRules(int itemID, const QString &palletNo);
    static QString GetLocalComputerName();
    // ===== end of master data =====

    // ===== Look-up lists (uCoreLookups.cpp) =====
    // Combo fillers empty the box (the target areas excepted), put "[all]" and then
    // "[none]" first when asked, run their statement on Query() and select the first
    // item and run the box's change handler by their own rule. Nothing is cached.

    void FillUserClients(TJHComboBox *box, bool all, int leaveOutClientID = -1);
    void FillCustomersOfClient(TJHComboBox *box, const QString &clientDesc, bool all);
    void FillAllCustomers(TJHComboBox *box, bool all);
    void FillBuildings(TJHComboBox *box, bool all);
    void FillAreas(TJHComboBox *box, int buildingID, bool none, bool all);
    void FillAreasOfBuildingCombo(TJHComboBox *box, TJHComboBox *buildingBox, bool none, bool all);
    void FillAreasOfAreaType(TJHComboBox *box, TJHComboBox *buildingBox, bool none, bool all, int areaTypeID);
    void FillDepartments(TJHComboBox *box, bool all, bool none);
    void FillAccountTypes(TJHComboBox *box, bool all);
    void FillStatusSubGroups(TJHComboBox *box, bool all);
    void FillStatuses(TJHComboBox *box, const QString &statusGroup, bool all, const QString &subGroup = {});
    void FillLocations(TJHComboBox *box, int parentLocationID, bool crossDockOnly, bool topLevelOnly, bool all);
    void FillLocationsByNo(TJHComboBox *box, bool all, bool none);
    void FillLocationTypes(TJHComboBox *box, bool all);
    void FillClientsByNo(TJHComboBox *box, bool all, bool none);
    // typeColumn: DIMTYPEHU, DIMTYPEBIN, DIMTYPEDU, DIMTYPEDUCONFIRM or empty for all.
    void FillDimensions(TJHComboBox *box, const QString &typeColumn, bool none, bool all);
    void FillDimensionsLimited(TJHComboBox *box, const QString &typeColumn, int rowLimit, bool none, bool all);
    void FillDimensionByID(TJHComboBox *box, int dimensionID);
    void FillOrderTypes(TJHComboBox *box, bool all);
    void FillTransferTypes(TJHComboBox *box, bool all);
    void FillBins(TJHComboBox *box, int areaID, bool none, bool all);
    void FillBinsOfAreaCombo(TJHComboBox *box, TJHComboBox *areaBox, bool none, bool all);
    void FillBinsOfAreaType(TJHComboBox *box, const QString &areaTypeDesc, bool none, bool all);
    void FillAutoRoutes(TJHComboBox *box, bool all, bool none);
    void FillAreaTypes(TJHComboBox *box, bool all, bool none);
    void FillTransactionTypes(TJHComboBox *box, bool postableOnly, bool none, bool all);
    void FillReasons(TJHComboBox *box, bool includeHidden, bool all);
    void FillRouteTypes(TJHComboBox *box, bool all);
    void FillUsers(TJHComboBox *box, bool all);
    void FillOrderPriorities(TJHComboBox *box, bool all);
    void FillOpenOrderPriorities(TJHComboBox *box, bool all);
    void FillAccessLevels(TJHComboBox *box, bool all);
    void FillCouriers(TJHComboBox *box, bool none);
    void FillCouriersWithAll(TJHComboBox *box);
    void FillRegionNames(TJHComboBox *box, bool none);
    void FillAllocTypeTargetAreas(int allocateTypeID, int leaveOutAreaTypeID, TJHComboBox *box);
    void FillStockTakeMethods(TJHComboBox *box, bool all);
    void FillCheckingMethods(TJHComboBox *box, bool all);
    void FillOrderModeStatuses(TJHComboBox *box, bool none);
    void FillServiceLevels(TJHComboBox *box, bool all);
    void FillStorageTypes(TJHComboBox *box, bool none);
    void FillLabelPrinters(TJHComboBox *box);
    void FillReportPrinters(TJHComboBox *box);
    void FillLabelTemplates(TJHComboBox *box, const QString &templateType, bool none);
    void FillPOReceiveModes(TJHComboBox *box);

    // Check lists; the key, where there is one, is the item's integer object.
    void FillAreaChecks(TCheckListBox *box, int buildingID);
    void FillLocationChecks(TCheckListBox *box, int parentLocationID, bool crossDockOnly, bool topLevelOnly,
                            bool all);
    void FillProductTypeChecks(TCheckListBox *box);
    void FillLabelTemplateChecks(TCheckListBox *box, const QString &templateType);
    void FillReasonCategoryChecks(TCheckListBox *box);

    // Plain lists. Those returning a list make one when given none; the caller owns it.
    TStringList *ListCourierNames(TStringList *list, bool none);
    TStringList *ListCourierRegions(int courierID, TStringList *list);
    TStringList *ListCourierRegionServiceLevels(int regionID, TStringList *list);
    void ListCheckingMethods(TStringList *list);
    void ListOrderModeStatuses(TStringList *list);
    void ListLocationTemplates(int locationID, TStringList *list);
    void ListCourierTemplates(int courierID, TStringList *list);
    TStringList *ListReasonCategories(TStringList *list);

    // The selected item's key as an integer; raise when nothing is selected or the key
    // is no integer.
    int GetSelectedClientID(TJHComboBox *box);
    int GetSelectedCustomerID(TJHComboBox *box);
    int GetSelectedBuildingID(TJHComboBox *box);
    int GetSelectedAreaID(TJHComboBox *box);
    int GetSelectedAccountTypeID(TJHComboBox *box);
    int GetSelectedDimensionID(TJHComboBox *box);
    int GetSelectedOrderTypeID(TJHComboBox *box);
    int GetSelectedStatusID(TJHComboBox *box);
    int GetSelectedBinID(TJHComboBox *box);
    int GetSelectedTransactionTypeID(TJHComboBox *box);
    int GetSelectedReasonID(TJHComboBox *box);
    int GetSelectedRouteTypeID(TJHComboBox *box);
    int GetSelectedUserID(TJHComboBox *box);
    int GetSelectedAccessLevelID(TJHComboBox *box);
    int GetSelectedTargetAreaID(TJHComboBox *box);
    int GetSelectedStockTakeMethodID(TJHComboBox *box);
    int GetSelectedCheckMethodID(TJHComboBox *box);
    int GetSelectedServiceLevelID(TJHComboBox *box);
    int GetSelectedTemplateID(TJHComboBox *box);
    // 0 when nothing is selected.
    int GetSelectedLocationID(TJHComboBox *box);
    // 0 when the key is no integer ("[none]", "[all]").
    int GetSelectedCourierID(TJHComboBox *box);
    // -1 when the key is no integer ("[none]").
    int GetSelectedStorageTypeID(TJHComboBox *box);
    // The key text; empty for the key "0".
    QString GetSelectedAreaIDText(TJHComboBox *box);
    QString GetSelectedDimensionIDText(TJHComboBox *box);
    // The key text; empty on "[none]", "0" on "[all]".
    QString GetSelectedDepartmentNo(TJHComboBox *box);
    QString GetSelectedLocationNo(TJHComboBox *box);
    QString GetSelectedClientNo(TJHComboBox *box);
    // The box's text before its first "-", blanks kept; empty on "[all]", "[none]" or
    // a text without "-".
    static QString GetSelectedCode(TJHComboBox *box);
    // Empties list and adds the key of every item not unchecked, as decimal text.
    static void GetCheckedIDs(TCheckListBox *box, QStringList *list);

    // Keys found by number or text; -1 when none.
    int GetAreaIDByNo(const QString &areaNo);
    int GetDimensionIDByCode(const QString &dimensionCode);
    int GetOrderTypeIDByDesc(const QString &orderTypeDesc);
    // By BINNO, or by "BINNO - BINDESC" ignoring case.
    int GetBinIDByText(const QString &binText);
    int GetCustomerIDByNo(const QString &customerNo);
    // Raises "Default template not found for label type '...'." when there is none.
    int GetDefaultTemplateID(const QString &templateType);
    // ===== end of look-up lists =====
    // ===== Stock operations: one-line forwards to the services of core/stock =====
    // (TSlotting, TCHURouting, TCCombine, TCAcceptDelivery; defined in uCoreForwards.cpp).
    void ValidateRuleFormula(TPgQuery &query, const QString &formula);
    void CalculateHURoute(TPgQuery &query, TPgQuery &slottingQuery, int huId, int routeTypeId,
                          bool useTargetAreas, bool usePickUnit, bool useDedicatedBin, bool useOpenBin,
                          const QString &targetAreaIds, bool expediteHU, const QString &expediteAreaId,
                          bool recalculate);
    bool RouteHUToPutawayArea(TPgQuery &query, int huId);
    bool RouteHUToPutawayAreaEx(TPgQuery &query, int huId, int &areaId, QString &areaNo);
    void RouteHUToFlowThroughArea(TPgQuery &query, int huId, QString &areaNo);
    bool FindAllowedBin(TPgQuery &query, int huId, int areaId, int &binId, QString &binNo);
    void RouteHUToBin(TPgQuery &query, int huId, int binId);
    void RouteHUToBinWithType(TPgQuery &query, int routeTypeId, int huId, int binId);
    void RoutePalletToPutaway(TPgQuery &query, const QString &palletNo);
    int CombineHUs(TPgQuery &query, const QList<int> &sourceHUIds, const QString &targetHUNo, int huTypeId,
                   bool createTarget);
    int CombineHUsInTransaction(TPgQuery &query, const QList<int> &sourceHUIds, const QString &targetHUNo,
                                int huTypeId, bool createTarget);
    int CombinePalletIntoHU(TPgQuery &query, const QString &palletNo, const QString &targetHUNo, int huTypeId);
    bool ArchiveEmptyHU(TPgQuery &query, TPgQuery &query2, int huId, int archiveReasonId);
    bool AcceptDelivery(TPgQuery &query, int deliveryId);
    // ===== end of stock operations =====

    // Layout file import: forwards to TCLayoutImport (uLayoutImport.h). Runs a
    // transaction of its own on the query; progress through the two events above.
    void ImportLayoutFile(TPgQuery &query, const QString &fileName, bool moveArea, bool autoCreateBins);

    // Courier tracking numbers (uTrackingNumbers), on the object's own query.
    void CalculateTrackingNumber(const QString &courierDesc, const QString &duNo, int seqNo, QString &trackingNo);
    void CalculateSpeedTrackingNumber(const QString &duNo, QString &trackingNo);
    void CalculateHUOrderTrackingNumber(const QString &duNo, int seqNo, QString &trackingNo);

private:
    bool confirmLongSearch(const QList<QObject *> &controls, int minimumCriteria, bool inclusiveSpan);
    // The process-wide slotting checker, made and dropped with this object (beside the
    // stock forwards, so that business never includes stock).
    void MakeSlotting();
    void DropSlotting();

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
