#pragma once
#include <QList>
#include <QString>

#include <climits>

// The settings of SYSTEMKEYS as data: every key the system settings editor binds, with
// the control that edits it and its stored form, and the keys only code reads. The
// handheld scanner programs read most of these rows, so the stored forms are fixed:
// "True"/"False" for boxes and radio buttons, the listed codes for drop-downs, decimal
// integers for spin edits and radio groups.

// How a bound key is edited, and so how its value is read and written.
enum class TSettingControl {
    CheckBox,    // "True" / "False"
    RadioButton, // "True" / "False"; one of a pair, see Partner
    TextEdit,    // the text as typed
    LookupCombo, // the key of the chosen row; filled by List, or from Values when List is None
    SpinEdit,    // decimal integer within Min..Max
    RadioGroup,  // the chosen item's index ("-1" when none); items in Values
    CheckList,   // REC_ITEMID_CHECKLIST_SELECTED only
};

// Which look-up filler fills a look-up combo box.
enum class TSettingList {
    None,              // a fixed value list (Values)
    BinDimensions,     // dimensions usable for bins
    Areas,             // every area
    CheckingMethods,
    ServiceLevels,
    POReceiveModes,
    OrderTypesOrNone,  // "[none]" (key "0") first
    RegionNames,       // "[none]" (key "0") first
    AreaTypesOrNone,   // "[none]" (key "0") second
    OrderModeStatuses, // "[none]" (key "-1") first
};

// One shown text and the code stored for it.
struct TSettingValue {
    QString Text;
    QString Code;
};

struct TSettingBinding {
    QString Key;
    QString Page;  // the editor's page caption
    QString Group; // the group box caption on that page
    TSettingControl Control = TSettingControl::CheckBox;
    QString Caption;
    QList<TSettingValue> Values; // fixed drop-down items, or the radio group's items (codes unused)
    TSettingList List = TSettingList::None;
    int Min = INT_MIN; // spin edits
    int Max = INT_MAX;
    int DefaultIndex = -1;   // item shown while no row exists (fixed drop-downs)
    bool DefaultOn = false;  // radio buttons checked while no row exists
    QString Partner;         // the other radio button of a pair
    bool Hidden = false;     // kept and saved, not shown
    bool ReadOnly = false;   // shown and written back unchanged
    bool Password = false;   // shown masked, never logged
};

// Every key the editor binds, in the editor's order: pages, then groups, then controls.
const QList<TSettingBinding> &SettingBindings();
// The binding of a key (compared exactly); nullptr when the editor does not bind it.
const TSettingBinding *FindSettingBinding(const QString &key);

// The editor's pages in order, the bound ones and "Custom", "Dictionary" between them
// and "Other".
const QStringList &SettingPages();

// The three packing-screen information lines share one list; the editor adds
// "Destination Name" when it opens.
const QList<TSettingValue> &PackingLineValues();
inline const TSettingValue kPackingLineDestName{QStringLiteral("Destination Name"), QStringLiteral("DESTNAME1")};

// The identification fields of receiving by check list, in stored order.
const QStringList &ItemIdentificationNames();
// The eight entries of the check list; the first five map to the names above.
const QStringList &ItemIdentificationEntries();

// Keys that only code reads; kept in the database directly.
namespace SettingKeys {
inline const QString ALLOCATE_SANITY = QStringLiteral("ALLOCATE_SANITY");
inline const QString ALLOW_WEIGHT_MANUAL_ENTRY = QStringLiteral("ALLOW_WEIGHT_MANUAL_ENTRY");
inline const QString ALL_SHIPMENT_DUS_CONFIRMED = QStringLiteral("ALL_SHIPMENT_DUS_CONFIRMED");
inline const QString AUTOPACK_BINNO = QStringLiteral("AUTOPACK_BINNO");
inline const QString CLIENTID_OLVANA = QStringLiteral("CLIENTID_OLVANA");
inline const QString COPY_DELREF3_ITEMATT3 = QStringLiteral("COPY_DELREF3_ITEMATT3");
inline const QString DEFAULT_LOCATIONTYPEID = QStringLiteral("DEFAULT_LOCATIONTYPEID");
inline const QString DUCONF_DEFAULTDIMCODE = QStringLiteral("DUCONF_DEFAULTDIMCODE");
inline const QString EnableVIXReports = QStringLiteral("EnableVIXReports");
inline const QString EXTERNAL_INTFILES_BLOB_PATH = QStringLiteral("EXTERNAL_INTFILES_BLOB_PATH");
inline const QString EXTERNAL_INTFILES_BLOB_STORAGE = QStringLiteral("EXTERNAL_INTFILES_BLOB_STORAGE");
inline const QString HIDE_SEARCH_CRITERIA_POPUP = QStringLiteral("HIDE_SEARCH_CRITERIA_POPUP");
inline const QString KT_PO = QStringLiteral("KT_PO");
inline const QString PREVENT_MULTI_ORDER_DUCOMBINE = QStringLiteral("PREVENT_MULTI_ORDER_DUCOMBINE");
inline const QString PROMO_ORDERTYPE_CODE = QStringLiteral("PROMO_ORDERTYPE_CODE");
inline const QString PTLINTEGRATIONENABLED = QStringLiteral("PTLINTEGRATIONENABLED");
inline const QString REQUIRE_EXPIRYDATECHECK = QStringLiteral("REQUIRE_EXPIRYDATECHECK");
inline const QString SERVERSIDE_ACCEPT_DELIVERY = QStringLiteral("SERVERSIDE_ACCEPT_DELIVERY");
inline const QString SHIPMENT_PRINT_DESPATCHNOTE = QStringLiteral("SHIPMENT_PRINT_DESPATCHNOTE");
inline const QString SHIP_DESPATCHNOTE_COPIES = QStringLiteral("SHIP_DESPATCHNOTE_COPIES");
inline const QString SUN_PREFIX = QStringLiteral("SUN_PREFIX");
inline const QString USE_SERVER_ALLOCATION = QStringLiteral("USE_SERVER_ALLOCATION");
} // namespace SettingKeys

// The code-only keys above, in that order.
const QStringList &CodeOnlySettingKeys();
