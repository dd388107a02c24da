/*
 * Holds the program's settings as a table for an editor: for each key the page, group, control and
 * caption, and where needed limits, choices, a default or flags. BuildCatalogue fills the table
 * through TCatalogueBuilder, where a Group call sets the page and group that the calls after it
 * inherit. SettingBindings runs it once, on first use, and keeps the result for the life of the
 * process; FindSettingBinding puts a hash index over that same list. The remaining functions give
 * out fixed lists built the same way. No setting's value is read or stored here.
 */
#include "core/business/uSettingsCatalogue.h"

#include <QHash>
#include <QStringList>

namespace settingscatalogue_detail {

using C = TSettingControl;
using L = TSettingList;

// Appends bindings under the current page and group.
class TCatalogueBuilder
{
public:
    // Kept in the order of the calls, which is therefore the order SettingBindings gives out.
    QList<TSettingBinding> Out;

    // Sets what Add copies into the bindings that follow, until the next Group call; bindings
    // already added keep theirs. The texts are stored exactly as given, so the blanks around a
    // name such as " Reporting " are part of it.
    void Group(const QString &page, const QString &group)
    {
        FPage = page;
        FGroup = group;
    }
    // Appends a copy and returns a reference to that copy, not to the local b, so that a caller
    // can set further fields on the stored binding. Use the reference before the next Add: a later
    // append may move the list's storage and leave it dangling. Fields not set here keep the
    // defaults of TSettingBinding.
    TSettingBinding &Add(const QString &key, C control, const QString &caption)
    {
        TSettingBinding b;
        b.Key = key;
        b.Page = FPage;
        b.Group = FGroup;
        b.Control = control;
        b.Caption = caption;
        Out.append(b);
        return Out.last();
    }
    TSettingBinding &Check(const QString &key, const QString &caption) { return Add(key, C::CheckBox, caption); }
    // The caption is the same for each of these, and no link to the question it qualifies is
    // recorded. The key has to tell: HUIDENTIFY_DIMCODEREQUIRED directly follows its question, but
    // ITEMID_SKUNO_REQ stands well apart from ITEMID_SKUNO. The endings differ too (REQUIRED,
    // _REQUIRED, _REQ), so the key cannot be derived from that of the question.
    TSettingBinding &Required(const QString &key) { return Add(key, C::CheckBox, QStringLiteral("Required")); }
    TSettingBinding &Text(const QString &key, const QString &caption) { return Add(key, C::TextEdit, caption); }
    // Left out, the limits span the whole of int and so restrict nothing. They are only recorded
    // here; no value is checked against them.
    TSettingBinding &Spin(const QString &key, const QString &caption, int min = INT_MIN, int max = INT_MAX)
    {
        TSettingBinding &b = Add(key, C::SpinEdit, caption);
        b.Min = min;
        b.Max = max;
        return b;
    }
    // Names the list the choices come from and leaves Values alone. Fixed uses the same
    // LookupCombo control but carries its choices itself, so code that fills a combo must tell the
    // two apart by these fields, not by Control.
    TSettingBinding &Lookup(const QString &key, const QString &caption, L list)
    {
        TSettingBinding &b = Add(key, C::LookupCombo, caption);
        b.List = list;
        return b;
    }
    // Each value pairs the text to show with a code, such as "Ascending" with "ASC". defaultIndex
    // counts from 0 into values and is not checked against their number; -1 is no position in the
    // list and so names no default.
    TSettingBinding &Fixed(const QString &key, const QString &caption, const QList<TSettingValue> &values,
                           int defaultIndex = -1)
    {
        TSettingBinding &b = Add(key, C::LookupCombo, caption);
        b.Values = values;
        b.DefaultIndex = defaultIndex;
        return b;
    }
    // The partner is the key of the other button of the pair. Nothing checks the pairing, so the
    // two calls must name each other and just one of them may pass defaultOn as true.
    // INV_RPL_ALG_DEFAULT (on) and INV_RPL_ALG_OLDESTHUFIRST (off) show the pattern.
    TSettingBinding &Radio(const QString &key, const QString &caption, const QString &partner, bool defaultOn)
    {
        TSettingBinding &b = Add(key, C::RadioButton, caption);
        b.Partner = partner;
        b.DefaultOn = defaultOn;
        return b;
    }
    TSettingBinding &RadioGroup(const QString &key, const QString &caption, const QStringList &items)
    {
        TSettingBinding &b = Add(key, C::RadioGroup, caption);
        // The code half stays empty, so an item is known by its text and position alone, and
        // reordering the items changes what a position means. In CREATEPACKING_RULEID, for
        // example, position 2 is "Partial packing".
        for (const QString &item : items)
            b.Values.append({item, QString()});
        return b;
    }

private:
    // Both are empty until the first Group call, which must therefore come before the first Add.
    QString FPage;
    QString FGroup;
};

// Shared by the two settings that choose between these bins, so that both offer the same items in
// the same order. As a namespace-scope object it is built during program start; the catalogue must
// not be asked for first from the constructor of a global elsewhere, which could run before this
// list is filled.
const QList<TSettingValue> kUnpackOrShipmentBin{{QStringLiteral("Order's Un-Pack Bin"), {}},
                                                {QStringLiteral("Location/Client Shipment Bin"), {}}};

// The position of a call decides where its setting belongs: moved past a Group call, it changes
// group or page with no other edit. A new setting goes after the Group call it belongs under and
// needs a key not used before, since FindSettingBinding keeps one binding per key.
QList<TSettingBinding> BuildCatalogue()
{
    TCatalogueBuilder c;
    const QString r1 = QStringLiteral("Receiving 1");
    c.Group(r1, QStringLiteral("PO Imports"));
    c.Check("ALLOWMULTI_ITEMS_PER_SKU", "Allow multiple items with the same SKU on a single PO");
    c.Group(r1, QStringLiteral("Starting a delivery"));
    c.Check("PRODUCTMUSTHAVEWEIGHT", "Product must have a weight");
    c.Check("PRODUCTMUSTHAVECUBE", "Product must have a cube");
    c.Check("ALLOWMIXEDHU", "Allow mixed product HUs");
    c.Text("DEFAULT_RECEIVE_BIN", "Default receiving bin");
    c.Check("COPY_POREF_TO_DELIVERY", "Copy PO references to Delivery references");
    c.Radio("DELIVERY_ALLOW_QTY_CAPTURE", "Keypad to capture Qty", "DELIVERY_ALLOW_QTY_SCAN", true);
    c.Radio("DELIVERY_ALLOW_QTY_SCAN", "Scan to capture Qty", "DELIVERY_ALLOW_QTY_CAPTURE", false);
    c.Lookup("ALLOW_ADDITIONAL_ITEMS", "Default PO type", L::POReceiveModes);
    c.Check("ALLOW_OVERRECEIVING", "Allow over-receiving");
    c.Check("BLIND_RECEIVING", "Blind receiving");
    c.Check("ALLOW_MIXED_ITEM_PALLET", "Allow mixed items on a pallet");
    c.Check("COMBINE_PALLET", "Combine HUs on pallet");
    c.Check("DEL_REF1_REQUIRED", "Delivery reference 1 is required");
    c.Group(r1, QStringLiteral("Item Identification"));
    c.Radio("REC_ITEMID_EXACT_ITEM", "Exact item must exist on delivery", "REC_ITEMID_CHECKLIST", true);
    c.Radio("REC_ITEMID_CHECKLIST", "Similar item must exist based on the following:", "REC_ITEMID_EXACT_ITEM",
            false);
    // Goes through Add because no helper makes a CheckList. The caption is empty as the radio
    // button above, which ends in a colon, introduces the list. The entries to tick are not set in
    // this binding.
    c.Add("REC_ITEMID_CHECKLIST_SELECTED", C::CheckList, QString());
    c.Check("REC_ITEMID_NONERECITEMSONLY", "Only offer items not received yet");
    c.Check("REC_SHOWPACKQTY", "Show the pack quantity");
    c.Check("REC_SINGLECUSTOMERSKU", "One customer per SKU");
    c.Group(r1, QStringLiteral("HU Identification"));
    c.Check("HUIDENTIFY_ASKFORDIMCODE", "Ask for dimension code");
    c.Required("HUIDENTIFY_DIMCODEREQUIRED");
    c.Check("HUIDENTIFY_ASKFORHUREF", "Ask for HU reference");
    c.Required("HUIDENTIFY_HUREFREQUIRED");
    c.Check("HUIDENTIFY_ASKFORHUWEIGHT", "Ask for HU weight");
    c.Required("HUIDENTIFY_HUWEIGHTREQUIRED");
    c.Check("HUIDENTIFY_ASKFORHUEXPIRY", "Ask for HU expiry date");
    c.Required("HUIDENTIFY_HUEXPIRYREQUIRED");
    c.Group(r1, QStringLiteral("On order items"));
    c.Check("REC_ONORDER_SPLITITEMS", "Split items that are on order");
    c.Check("REC_ONORDER_MIXEDHUALLOWED", "Allow mixed HUs of items on order");
    c.Lookup("REC_ONORDER_EXCLUDETYPE", "Exclude order type from determining if an item is on order",
             L::OrderTypesOrNone);

    const QString r2 = QStringLiteral("Receiving 2");
    c.Group(r2, QStringLiteral("HU Stacking & Staging"));
    c.Check("VALIDATE_PALLET_CUBE", "Validate pallet cube:");
    // Has no caption of its own: the check above ends in a colon and the two read as one. Moving
    // either alone would leave a combo without a label.
    c.Lookup("MAXCUBE_DIMENSIONID", QString(), L::BinDimensions);
    c.Check("STACKSTAGE_ASKFORPALLETNO", "Ask for pallet number");
    c.Check("REC_ADDTOHU", "Allow adding to an existing HU");
    // Qualifies the pallet number question two calls up, not the check directly above it.
    c.Required("PALLETNO_REQUIRED");
    c.Check("USE_PALLET_RULES", "Warn if pallet contains:");
    c.Check("USE_HU_RULES", "Warn if HU contains:");
    c.Check("STAGEAFTERHUCREATE", "Stage the HU after it is created");
    c.Group(r2, QStringLiteral("Accepting a delivery"));
    c.Check("PRODUCTMUSTHAVECUBE_ACCEPT", "Product must have a cube");
    c.Check("DELACCEPT_ASKCLOSEPO", "Ask \"Close PO\" if the PO is fully received");
    // Sets the flag on the stored binding through the returned reference. A hidden setting is
    // still in the catalogue: FindSettingBinding finds it and a loop over SettingBindings meets
    // it, so code that draws the pages has to test the flag.
    c.Check("DELACCEPT_ASKPRINTDELINV", "Prompt to \"Print Delivery Invoice\" when accepting a delivery").Hidden = true;
    c.Check("DELACCEPT_XDOCKENABLED", "Enable cross-docking");
    c.Check("DELACCEPT_XDOCKASKROUTE", "Ask before routing cross-dock stock");
    c.Lookup("DELACCEPT_XDOCKAREATYPE", "Limit route area type to", L::AreaTypesOrNone);
    c.Check("DELACCEPT_WARNNOAUTOREOUTE", "Warn when no auto-route is found");
    c.Check("DELACCEPT_ASKCLOSEPOPART", "Ask \"Close PO\" if the PO is partly received");
    c.Group(r2, QStringLiteral("Process delivery"));
    c.Check("WARN_PALLET_NOT_EMPTY", "Warn if the pallet is not empty");
    c.Check("WARN_HUEXISTS_WITH_PALLETNO", "Warn if an HU exists with the pallet number");
    c.Spin("HU_WEIGHT_THRESHOLD", "HU weight threshold");
    // No default index is passed, so DefaultIndex is -1 and the catalogue names no choice to fall
    // back on. The same goes for the two HUMOVE sort settings and for
    // DEFAULT_LABELTEMPLATE_SOURCE.
    c.Fixed("COMBINE_PALLET_RULE", "Combine pallets",
            {{"Combine pallets (ignore setting on delivery)", "Combine_Pallets"},
             {"Do not combine pallets (ignore setting on delivery)", "DoNotCombine_Pallets"},
             {"Use the setting on the delivery", "UseDeliverySetting"}});
    c.Check("OVERRIDE_COMBINE_PALLET", "Allow the operator to change \"Combine HUs on pallet\"");
    c.Check("HUCONF_USERALLINONE", "Confirm all HUs in one step");

    const QString i1 = QStringLiteral("Inventory 1");
    c.Group(i1, QStringLiteral("HU Split"));
    c.Check("HUSPLIT_ASKFORDIMCODE", "Ask for dimension code");
    c.Required("HUSPLIT_DIMCODEREQUIRED");
    // The mixed case is part of the key. FindSettingBinding compares case-sensitively, so an
    // all-capitals spelling would find nothing; AutoAssignOrders and STK_AskSupervisorOnHUCreate
    // need the same care.
    c.Check("Allow_Multi_Delivery_Combine", "Allow combining HUs of different deliveries");
    c.Check("HUSPLIT_SUGGESTTARGET", "Suggest the target HU");
    c.Check("HUSPLIT_HIDESOURCESKUQTY", "Hide the source SKU quantity");
    c.Check("HUSPLIT_PREVENTMULTISTATUS", "Prevent mixing statuses");
    c.Group(i1, QStringLiteral("Decanting"));
    c.Check("DECANT_ALLOWEXISTINGHU", "Allow decanting into an existing HU");
    c.Check("DECANT_ASKFORPALLET", "Ask for pallet");
    c.Required("DECANT_PALLETREQUIRED");
    c.Check("DECANT_ASKFORBIN", "Ask for bin");
    c.Required("DECANT_BINREQUIRED");
    c.Group(i1, QStringLiteral("HU Move"));
    c.Check("ALLOW_HUSUBST", "Allow HU substitution");
    // The control is an ordinary TextEdit, and the Password flag alone sets it apart. Code that
    // shows or logs settings has to test the flag, not the control.
    c.Text("MANUAL_MOVE_PASSWORD", "Manual move password").Password = true;
    c.Check("HUSUBST_IGNOREITEMATT", "Ignore item attributes when substituting");
    c.Check("HUMOVE_ASKFORPALLETNO", "Ask for pallet number");
    c.Required("HUMOVE_PALLETNO_REQUIRED");
    c.Check("HUSUBST_FORCE_FILTERED_ORDER", "Force the filtered order when substituting");
    c.Check("PU_ALLOW_MULTI_ITEMS", "Allow several items in a pick unit");
    c.Check("HUMOVE_START_SHOW_STYLENO", "Show the style number when a move starts");
    c.Check("HUMOVE_SUGGEST_CONSOLIDATE_BIN", "Suggest a consolidation bin");
    c.Check("HUMOVE_SHOWANDSORT_ROUTEDEST", "During HU move routed HU lookup on HHT, show Route description");
    c.Fixed("HUMOVE_SORT_ROUTEDEST_DIR", "Sort Route description ", {{"Ascending", "ASC"}, {"Descending", "DESC"}});
    // The codes are SQL sort lists with table aliases, so a query that takes one in must use a for
    // the bins and c for the creation date. The captions all begin with JobPriority, which has no
    // column in the codes; these start at the caption's second word, as in JobCreateDate for
    // c.createdate.
    c.Fixed("HUMOVE_ROUTEDHU_SORTORDER", "Routed HU listing sort order",
            {{"JobPriority, JobCreateDate, BinPriority, BinNumber", "c.createdate, a.binpriority, a.BinNo"},
             {"JobPriority, BinPriority, BinNumber, JobCreateDate", "a.binpriority, a.BinNo, c.createdate"},
             {"JobPriority, BinPriority, JobCreateDate, BinNumber", "a.binpriority, c.createdate, a.BinNo"}});
    c.Check("HHT_MOVE_PICKFACE_SKU", "Suggest BINs based on PU SKU").Hidden = true;
    c.Check("HHT_MOVE_REPL_NO_SUPERVISOR", "Move from Repl. Area without Sup.").Hidden = true;
    c.Check("HUMOVE_SUGG_CONSOL_BYPR", "Suggest the consolidation bin by product");
    c.Check("HUMOVE_SHOWITEM", "Show the item");
    c.Check("HUMOVE_SHOWORDERSEQUENCE", "Show the order sequence");
    c.Check("HUMOVE_SHOWHUQTY", "Show the HU quantity");
    c.Group(i1, QStringLiteral("Pallet Move"));
    c.Text("MANUAL_PALLETMOVE_PASSWORD", "Manual pallet move password").Password = true;
    c.Group(i1, QStringLiteral("Dimensions"));
    // CreateDimension of TCMasterData reuses a stored size that lies within this tolerance instead
    // of making a new dimension, so a larger value merges more sizes. The binding itself sets no
    // limits.
    c.Spin("DIMENSION_TOLERANCE", "Tolerance");
    c.Group(i1, QStringLiteral("Stocktake"));
    c.Check("STK_AskSupervisorOnHUCreate", "Ask for a supervisor when an HU is created");
    c.Check("STOCKTAKE_ALLOW_ITEM_CREATE", "Allow items to be created");
    c.Check("STOCKTAKE_REQUIREXSNAPSHOTS", "Require snapshots before a bin is released");
    c.Spin("STOCKTAKE_RELEASESNAPSHOTCOUNT", "Snapshots required");
    c.Group(i1, QStringLiteral("HU Count"));
    c.Check("HUCOUNT_SKIP_SLOTTING", "Skip the slotting rules");
    c.Check("HUCOUNT_QTYMODE", "Count quantities");
    c.Group(i1, QStringLiteral("Slotting"));
    c.Check("SLOTTING_ENABLED", "Slotting rules enabled");
    c.Group(i1, QStringLiteral("HU Consume"));
    c.Check("CONSUME_IGNORE_BIN", "Ignore the bin when consuming");

    const QString i2 = QStringLiteral("Inventory 2");
    c.Group(i2, QStringLiteral("Overflow Management"));
    c.Lookup("TARGET_OVERFLOW_AREAID", "Target Area for overflow stock", L::Areas);
    c.Group(i2, QStringLiteral("DU Count"));
    c.Check("DUCOUNT_DETAIL_CHECK", "Check the detail");
    c.Check("DUCOUNT_QTY_VALIDATION", "Validate quantities");
    c.Check("DUCOUNT_AUTO_DISPATCH", "Despatch after the count");
    c.Group(i2, QStringLiteral("Item Identification"));
    c.Check("ITEMID_SKUNO", "SKU Number");
    c.Check("ITEMID_ITEMATT1", "Use ItemAtt1");
    c.Check("ITEMID_ITEMATT2", "Use ItemAtt2");
    c.Check("ITEMID_AUTOMATCH", "Match automatically");
    c.Check("MULTI_CUSTOMER_DEFAULT_ENABLED", "If multi customers exist, use default customer ID");
    // Entered as a bare number rather than picked from a list, so the binding does not ensure that
    // such a customer exists. It belongs to the check above, which turns the default on.
    c.Spin("MULTI_CUSTOMER_DEFAULT", "Default customer ID");
    c.Check("ITEMID_ITEMATT3", "Use ItemAtt3");
    c.Check("ITEMID_ITEMATT4", "Use ItemAtt4");
    c.Check("ITEMID_CUSTOMERNO", "Use customer number");
    c.Required("ITEMID_CUSTOMERNO_REQ");
    c.Required("ITEMID_ITEMATT1_REQ");
    c.Required("ITEMID_ITEMATT2_REQ");
    c.Required("ITEMID_ITEMATT3_REQ");
    c.Required("ITEMID_ITEMATT4_REQ");
    c.Required("ITEMID_SKUNO_REQ");
    c.Check("ITEMID_DISPLAYSKUNO_VS_ALT", "Show the SKU number instead of the alternative");
    c.Check("NONESCAN_PRODUCTALLOWALL", "Offer all products when not scanning");
    c.Spin("NONESCAN_PRODUCT_RECPERPAGE", "Products to show per page");
    c.Check("ITEMID_ITEMATT5", "Use ItemAtt5");
    c.Required("ITEMID_ITEMATT5_REQ");
    c.Check("ITEMID_ITEMATTVAL1", "Use ItemAttValue1");
    c.Required("ITEMID_ITEMATTVAL1_REQ");
    c.Check("ITEMID_ITEMATTVAL2", "Use ItemAttValue2");
    c.Required("ITEMID_ITEMATTVAL2_REQ");
    c.Check("ITEMID_ITEMATTVAL3", "Use ItemAttValue3");
    c.Required("ITEMID_ITEMATTVAL3_REQ");
    c.Group(i2, QStringLiteral("Touch Screen Sorting"));
    c.Spin("ALLOCATION_THRESHOLD_TIME", "Allocation threshold time (minutes)");
    c.Group(i2, QStringLiteral(" Pick Unit Replenishment Behaviour "));
    c.Radio("INV_RPL_ALG_DEFAULT", "Default", "INV_RPL_ALG_OLDESTHUFIRST", true);
    c.Radio("INV_RPL_ALG_OLDESTHUFIRST", "Oldest HU Expiry Date First", "INV_RPL_ALG_DEFAULT", false);

    const QString o1 = QStringLiteral("Orders 1");
    c.Group(o1, QStringLiteral("Order creation"));
    c.Lookup("CHECKMETHODID", "Default checking method", L::CheckingMethods);
    c.Lookup("DEFAULT_SERVICELEVEL", "Default service level", L::ServiceLevels);
    c.Fixed("DEFAULT_LABELTEMPLATE_SOURCE", "Default label template",
            {{"Based on order location", "LOCATIONS"}, {"Based on order courier", "COURIERS"}});
    c.Group(o1, QStringLiteral("Allocation"));
    // A number of seconds held in a text field: unlike a Spin it carries no limits, and the code
    // reading it must cope with text that is blank or not a number. PACKJOBSIZEINMINUTES is the
    // same.
    c.Text("AREATIMETHRESHOLD", "Area time threshold (seconds)");
    c.Lookup("PREVENT_ALLOC_MODE", "Prevent allocation for the following order mode", L::OrderModeStatuses);
    c.Check("ALLOC_USE_ENHANCED", "Use enhanced scaling and unpacking(flow through) allocation");
    c.Check("ALLOW_FULL_ROLLBACK", "Allow a full rollback of allocated orders");
    c.Group(o1, QStringLiteral("Packing"));
    c.Check("PACKING_ASKFORDIMCODE", "Ask for dimension code");
    c.Required("PACKING_DIMCODEREQUIRED");
    c.Check("PACKING_SP_INSTR_REQ", "Special instructions must be confirmed");
    c.Check("AutoAssignOrders", "Auto assign order to user during packing by Area on the scanner");
    // The codes are again SQL sort lists, here on the alias oh. NULLS LAST puts orders without a
    // first pack time behind those that have one. Default index 0 is the first pair, which ranks
    // priority ahead of that time; the second pair swaps the two.
    c.Fixed("AUTOASSIGNORDERBY", "Auto assign sort order",
            {{"Due Date, Order Priority, First Pack Time", "oh.duedate, oh.priority, oh.firstpacktime NULLS LAST"},
             {"Due Date, First Pack Time, Order Priority", "oh.duedate, oh.firstpacktime NULLS LAST, oh.priority"}},
            0);
    c.Check("AUTOASSIGN_PRIORITIZEHUB", "Give orders of the same hub priority");
    c.Check("AUTOASSIGN_COMPLETABLEORDERS", "Only assign orders that can be completed");
    c.Text("PACKJOBSIZEINMINUTES", "Pack job size (minutes)");
    c.Fixed("PACKING_LINE3_DISPLAY", "Line 3", PackingLineValues(), 0);
    c.Check("PACKING_USECLUSTERPACKING", "Use cluster packing");
    c.Fixed("PACKING_LINE4_DISPLAY", "Line 4", PackingLineValues(), 1);
    c.Fixed("PACKING_LINE5_DISPLAY", "Line 5", PackingLineValues(), 2);
    c.RadioGroup("CREATEPACKING_RULEID", " Packing Rule ",
                 {"Full orders only", "Partial packing w/ no alloc stock", "Partial packing"})
        .Hidden = true;
    c.Check("EXPEDITEHUROUTEOVERRIDE", "Override the route of expedited HUs");
    // Gives the same kind of binding as the RadioGroup helper, but takes its items from the shared
    // list. The assignment copies that list, so a later change to one binding's items would not
    // reach the other.
    c.Add("EXPEDITEHUROUTEOVERRIDE_TYPE", C::RadioGroup, " Override route with ").Values = kUnpackOrShipmentBin;
    c.Check("PACKING_FORCE_DESTBIN", "Force the DU destination bin");
    c.Add("PACKING_FORCE_DESTBIN_TYPE", C::RadioGroup, " Force DU destination bin to match ").Values =
        kUnpackOrShipmentBin;
    // The two sort lists differ only in c.SequenceNo, which the second puts ahead of c.Priority.
    // In an ORDER BY a bare 4 means the fourth output column, so a query using these codes must
    // keep the column it wants sorted in that place. The adjacent literals of the second code join
    // into one string, which is why the first of them ends in a blank.
    c.Fixed("PACKING_ORDER_SORT", "Sort order",
            {{"Job priority, Order priority, Order create date, Bin priority (Default)",
              "a.JobUID NULLS LAST, a.JobPriority NULLS LAST, c.Priority, c.CreateDate, 4, c.CreateDate"},
             {"Job priority, Order sequence number, Order priority, Order create date, Bin priority",
              "a.JobUID NULLS LAST, a.JobPriority NULLS LAST, c.SequenceNo, c.Priority, c.CreateDate, 4, "
              "c.CreateDate"}},
            0);
    c.Spin("ORDER_SELECT_LIMIT", "Limit returned results", 10, 100);
    c.Check("SELECT_ORDER_SHOWSEQ", "Show the order sequence number");
    c.Group(o1, QStringLiteral("Picking"));
    c.Check("PICKING_ALLOWITEMSUBSTITUTION", "Allow item substitution");
    // The codes for the value attributes are spelled ITEMATTVALUE1 to ITEMATTVALUE3, whereas the
    // packing lines use ITEMATTVAL1 to ITEMATTVAL3. The two sets are not interchangeable, so a
    // code taken from one must not be compared with the other. The default, index 0, is ITEMATT1.
    c.Fixed("PICKING_SUBSTITUTIONFIELD", "Substitution based on",
            {{"ItemAtt1", "ITEMATT1"},
             {"ItemAtt2", "ITEMATT2"},
             {"ItemAtt3", "ITEMATT3"},
             {"ItemAtt4", "ITEMATT4"},
             {"ItemAtt5", "ITEMATT5"},
             {"ItemAttValue1", "ITEMATTVALUE1"},
             {"ItemAttValue2", "ITEMATTVALUE2"},
             {"ItemAttValue3", "ITEMATTVALUE3"}},
            0);
    c.Check("PICKING_FULLALLOCATEDONLY", "Only allow picking if order is fully allocated");
    // Reads on from the check above, as the exception to its rule. The order types are free text,
    // and the binding lays down no format for them.
    c.Text("PICK_PARTIAL_ORDERTYPES", "Except for order types");
    c.Group(o1, QStringLiteral("Despatch"));
    c.Check("MULTIAREA_DESPATCH_WARNING", "Warn when an order is despatched from several areas");
    c.Check("PREVIEW_DESPATCH_NOTE", "Preview the despatch note");
    c.Check("ORDER_DESP_ONLY_SHOW_CONS", "Only show consolidated orders for despatch");
    c.Check("DESP_PROMO_STOCK_TOAVAIL", "Return promotion stock to available on despatch");
    c.Lookup("UNBLOCKED_DESPATCH_AREA", "Route unblocked DU to this area on despatch   ", L::Areas);
    c.Check("ALLOW_DESPATCH_PART_FILLED", "Allow Despatch of Part-filled Orders");
    c.Group(o1, QStringLiteral("Consolidation"));
    c.Check("CONSOLIDATE_ONLY_DESPATCHED", "Only consolidate despatched DUs");
    c.Check("DUCONS_ASKFORPALLETNO", "Ask for pallet number");
    c.Required("DUCONS_PALLETNO_REQUIRED");
    c.Check("DUCONS_UPDATESTATUSES", "Update the statuses");
    c.Group(o1, QStringLiteral("DU Seal"));
    c.Check("DUSEAL_ASKFORBIN", "Ask for bin");
    // The default index 3 counts from 0, so it picks the fourth pair, "Despatched" with code 1310.
    // A status inserted ahead of it would shift the default unless the index is changed as well.
    c.Fixed("DUSEAL_ALLOWEDSTATUS", "Allowed DU Seal status",
            {{"Packed", "1300"}, {"Checked", "1305"}, {"Consolidated", "1308"}, {"Despatched", "1310"}}, 3);
    c.Group(o1, QStringLiteral("Kitting"));
    c.Check("KITTING_CLOSE_MULTI_ORDERS", "Close the orders of a kit together");
    c.Group(o1, QStringLiteral("Back to stock"));
    // The choice is carried by the code, so a caption can be reworded freely while the code must
    // stay as it is. Index 0 makes "New", code qtynw, the default.
    c.Fixed("BACKTOSTOCK_ORDERQTYREVERT",
            "When order linked stock is put 'back to stock' revert order line quantity to:",
            {{"New", "qtynw"}, {"Completed", "qtycm"}, {"Cancelled", "qtyca"}}, 0);
    c.Check("BACKTOSTOCK_FULLDU", "Put the whole DU back to stock");
    c.Group(o1, QStringLiteral("Withdrawal"));
    c.Check("WITHDRAW_ALLOCATED", "Allow withdrawing allocated stock");
    c.Check("WITHDRAW_PICKREADY", "Allow withdrawing pick-ready stock");
    c.Check("WITHDRAW_PACKING", "Allow withdrawing stock in packing");
    c.Check("WITHDR_ALLOWMIXEDHU", "Allow mixed HUs");
    c.Check("WITHDR_UNDERINVEST_DONTBLOCK", "Do not block stock under investigation");

    const QString o2 = QStringLiteral("Orders 2");
    c.Group(o2, QStringLiteral("DU Confirm"));
    c.Check("PREVENT_DUCONFIRM_NO_INVOICE", "Prevent DU confirm if there is no invoice");
    c.Check("PREVENT_DUCONF_NO_DESP_LABELS", "Prevent DU confirm if no despatch labels are selected ");
    c.Check("DUCONF_ROUTEDU_TO_SHIPBIN", "Route the DU to the shipment bin");
    c.Check("DUCONF_USE_COURIER_BIN", "Use the courier's bin");
    c.Check("DUCONF_DISPLAY_SENDTOSHIPMENT", "Offer \"Send to shipment\"");
    c.Check("DUCONF_PRINTDUMANIFEST", "Print DU manifest document");
    c.Text("DUCONF_DUMANIFESTPRINTERCODE", "Manifest printer code");
    c.Check("DONT_PRINT_DESP_NOTE", "Do not print the despatch note");
    c.Check("MULTIPLE_ORDERS_PER_DU", "Allow several orders per DU");
    c.Check("PRINT_ERROR_DUCONF_FAILED", "Print an error page when DU confirm fails");
    c.Check("USE_WEIGHT_SERVER", "Use the weight server");
    c.Check("CONFIRM_DESPATCHED_DUS", "Allow confirming despatched DUs");
    c.Check("IGNORE_HUB_ENTRY", "Ignore the hub entry");
    c.Check("AUTO_DESPATCH", "Despatch automatically");
    c.Check("CONFIRM_ALLOWOPENORDERS", "Allow confirming DUs of open orders");
    c.Check("USE_WEIGHTDIM_SERVER", "Use the weight and dimension server");
    c.Check("CONFIRM_CHECKED_DUS", "Only confirm checked DUs");
    c.Check("CALCULATE_DU_SERVICELEVEL", "Determine service level based on DU destination, weight and cube size");
    c.Lookup("SERVICELEVEL_FROM_REGION", "Ship From region", L::RegionNames);
    c.Text("SERVICELEVEL_PROCEDURE", "Stored procedure");
    c.Check("DUCONF_GETWEIGHTDIM_FROM_PM", "Take weight and dimensions from the product master");
    c.Check("CONFIRM_DONTLOAD_DIMENSIONS", "Do not load the dimensions");
    c.Check("PRINT_DUCONF_NOTE", "Print the DU confirmation note");
    c.Check("DUCONF_DISABLE_UNCONFIRMED", "Disable unconfirmed DUs");
    c.Check("SKIP_DIM_RETURN", "Skip \"Enter\" when capturing Dimensions").Hidden = true;
    c.Check("DUCONF_VALIDATE_WEIGHT_MAX", "Validate the maximum weight");
    // The limits apply to the maximum that can be entered, not to the weight of a DU. Whether a DU
    // is measured against it, and whether it is then refused, are the separate checks before and
    // after this line.
    c.Spin("DUCONF_MAXWEIGHT", "Maximum weight (kg)", 0, 100000);
    c.Check("DUCONF_DISALLOW_WEIGHT_MAX", "Refuse DUs above the maximum weight");
    c.Check("AUTO_DESPATCH_LASTCARTON", "Despatch automatically with the last carton");
    c.Group(o2, QStringLiteral("Shipment creation"));
    c.Check("CONFIRM_BLANK_SHIPMENTREF", "Confirm blank shipment reference");
    c.Lookup("SHIPMENT_AREAID", "Area for shipment bins", L::Areas);
    c.Check("CREATE_EMPTY_SHIPMENTS", "Allow empty shipments");
    c.Text("DEFAULT_SHIPMENT_BIN", "Shipment bin for PLC DU Ship");
    c.Group(o2, QStringLiteral("DU Ship"));
    c.Check("FULLY_CONFIRMED_ORDER_SHIPMENT", "Only ship fully confirmed orders");
    c.Check("DUSHIP_DUCONFIRMED", "DU contents must be in confirmed status");
    c.Check("DUSHIP_SINGLEDEST", "One destination per shipment");
    c.Check("DUSHIP_SINGLEORDER", "One order per shipment");
    c.Check("DUSHIP_SINGLEHUB", "One hub per shipment");
    c.Check("DUSHIP_SUGGESTSHIPMENT", "Suggest a shipment");
    c.Check("DUSHIP_PREVENTLOOKUPSELECT", "Prevent choosing the shipment from a list");
    c.Check("DUSHIP_SHIPMENTEQORDERNO", "Shipment number equals the order number");
    c.Check("DUSHIP_ASKTRACKINGNO", "Ask for the tracking number");
    c.Group(o2, QStringLiteral(" Completing a shipment "));
    c.Check("FULL_ORDER_SHIPMENT", "Only complete shipments of full orders");
    c.Check("NON_DESPATCHED_SHIPMENT", "Allow shipments of DUs not despatched");
    c.Spin("SHIPMENTNOTE_COPIES", "Shipment note copies", 0, 10);
    c.Check("DONT_PRINT_SHIPMENTNOTE", "Do not print shipment note");
    c.Check("AUTOSHIP_AUTOCOMPLETESHIPMENT", "Complete auto-ship shipments automatically");
    c.Text("SHIPMENT_XDOCKCLIENTNO", "Cross Dock Client Number");
    c.Text("SHIPMENT_XDOCKSITECODE", "Cross Dock DC Code");
    c.Check("SHIPMENT_VALOUTSTANDINGLOC",
            "Warn for outstanding DU's that are linked to destinations with the same shipment bin number");
    c.Check("COMPLETE_SHIPMENTS_SERVER", "Complete shipments on the server");

    const QString other = QStringLiteral("Other");
    c.Group(other, QStringLiteral(" Data history "));
    // Marked ReadOnly rather than Hidden, so the setting can be shown without being open to
    // change. The flag is only recorded here and takes effect where the page honours it.
    c.Check("KEEP_DATA_HISTORY", "Keep an audit trail of data changes to specific tables").ReadOnly = true;
    c.Group(other, QStringLiteral(" Reporting "));
    c.Spin("REPORTING_DELETE_DELAY", "Report template delete delay (seconds)");
    c.Group(other, QStringLiteral(" Serialization "));
    c.Check("SERIALIZATIONSTRICT", "Enforce Strict Serialization");
    c.Check("USE_ADVANCED_SERIALS", "Use advanced serials");
    c.Group(other, QStringLiteral(" Sin Bin "));
    c.Text("PUTAWAY_SINBINNO", "Sin bin number");
    // A read-only companion to the sin bin number above, without a caption of its own. The two
    // keys differ only in the ending NO, so take care which one is read.
    c.Text("PUTAWAY_SINBIN", QString()).ReadOnly = true;
    c.Group(other, QStringLiteral(" Average Costing "));
    c.Check("AVERAGECOSTING", "Average costing").Hidden = true;
    c.Group(other, QStringLiteral(" Sequential Packing (Based on BIN Priority) "));
    c.Check("FEATURE_SEQUENTIAL_PACKING", "Enable sequential packing");
    c.Group(other, QStringLiteral(" SMTP Email "));
    // The bindings of this group are hidden one by one, since Hidden belongs to a binding and
    // there is no flag for a group. A new one added here shows up unless it sets the flag too. The
    // port and the enable switch are text fields as well, so they carry neither limits nor a check
    // box.
    c.Text("SMTP_FROM_ADDRESS", "Sender address").Hidden = true;
    c.Text("SMTP_SERVER", "Server").Hidden = true;
    c.Text("SMTP_PORT", "Port").Hidden = true;
    c.Text("SMTP_SUBJECT", "Subject").Hidden = true;
    c.Text("SMTP_GLOBAL_ENABLE", "Enabled").Hidden = true;
    c.Text("SMTP_SERVER_USER", "User").Hidden = true;
    // Two flags have to be set, so the reference is kept in a local instead of being used once at
    // the end of the call. That holds as long as no further Add comes before the last use of pass.
    TSettingBinding &pass = c.Text("SMTP_SERVER_PASS", "Password");
    pass.Hidden = true;
    pass.Password = true;
    // Returning a member copies it, which is cheap because QList shares its data until one side is
    // changed.
    return c.Out;
}

} // namespace settingscatalogue_detail

// The order matters: BuildCatalogue names the defaults of the packing lines by position in this
// list. Putting a new entry in front of "Order VAS Text" would shift at least one of those
// defaults, so new entries go at the end. The list is a local static, ready whenever
// BuildCatalogue first asks for it.
const QList<TSettingValue> &PackingLineValues()
{
    static const QList<TSettingValue> values{{"Order Number", "ORDER"},
                                             {"Order Note", "NOTE"},
                                             {"Order VAS Text", "VAS"},
                                             {"Style description", "STYLE"},
                                             {"ItemAtt1", "ITEMATT1"},
                                             {"Store (Only applicable if sub packing is used)", "STORE"},
                                             {"ItemAttValue1", "ITEMATTVAL1"},
                                             {"ItemAttValue2", "ITEMATTVAL2"},
                                             {"ItemAttValue3", "ITEMATTVAL3"}};
    return values;
}

// The first call builds the list, and later calls return the same one. It is const and lives until
// the program ends, so pointers and references to its bindings can be kept.
const QList<TSettingBinding> &SettingBindings()
{
    static const QList<TSettingBinding> bindings = settingscatalogue_detail::BuildCatalogue();
    return bindings;
}

// Returns null for a key that is not in the catalogue, so the result has to be tested before use.
// The pointer refers to the shared binding in SettingBindings and is not the caller's to delete.
const TSettingBinding *FindSettingBinding(const QString &key)
{
    // Built once, on the first lookup; the call to SettingBindings inside builds the catalogue
    // first if that has not happened yet. It maps a key to its position, so
    // ALLOWMULTI_ITEMS_PER_SKU, the first one added, gives 0.
    static const QHash<QString, int> index = [] {
        QHash<QString, int> h;
        const QList<TSettingBinding> &all = SettingBindings();
        // insert replaces an earlier entry of the same key, so if a key were added twice the later
        // binding would be the one found.
        for (int i = 0; i < all.size(); ++i)
            h.insert(all[i].Key, i);
        return h;
    }();
    const auto it = index.constFind(key);
    return it == index.constEnd() ? nullptr : &SettingBindings()[*it];
}

// The names must match the page texts passed to Group in BuildCatalogue letter for letter, and
// nothing checks that they do. "Custom" and "Dictionary" have no bindings in the catalogue; code
// that looks for their settings there gets none and must allow for an empty page.
const QStringList &SettingPages()
{
    static const QStringList pages{"Receiving 1", "Receiving 2", "Inventory 1", "Inventory 2", "Orders 1",
                                   "Orders 2",    "Custom",      "Dictionary",  "Other"};
    return pages;
}

// Lower-case names that line up by position with the first five of ItemIdentificationEntries:
// index 2 is "itematt1" here and "Item attribute 1" there. The two lists have to be changed
// together.
const QStringList &ItemIdentificationNames()
{
    static const QStringList names{"customerid", "productid", "itematt1", "itematt2", "itematt3"};
    return names;
}

// Longer than ItemIdentificationNames: the three item values, at index 5 to 7, have no name there,
// so an index taken from this list needs a range check before it is used on the other.
const QStringList &ItemIdentificationEntries()
{
    static const QStringList entries{"Customer ID",      "Product ID",   "Item attribute 1",
                                     "Item attribute 2", "Item attribute 3", "Item value 1",
                                     "Item value 2",     "Item value 3"};
    return entries;
}

// Settings with no binding: none of these constants is used in BuildCatalogue, so a key that gains
// a control there should leave this list. Using the SettingKeys constants instead of literals
// means that a misspelt name fails to compile.
const QStringList &CodeOnlySettingKeys()
{
    using namespace SettingKeys;
    static const QStringList keys{ALLOCATE_SANITY,
                                  ALLOW_WEIGHT_MANUAL_ENTRY,
                                  ALL_SHIPMENT_DUS_CONFIRMED,
                                  AUTOPACK_BINNO,
                                  CLIENTID_OLVANA,
                                  COPY_DELREF3_ITEMATT3,
                                  DEFAULT_LOCATIONTYPEID,
                                  DUCONF_DEFAULTDIMCODE,
                                  EnableVIXReports,
                                  EXTERNAL_INTFILES_BLOB_PATH,
                                  EXTERNAL_INTFILES_BLOB_STORAGE,
                                  HIDE_SEARCH_CRITERIA_POPUP,
                                  KT_PO,
                                  PREVENT_MULTI_ORDER_DUCOMBINE,
                                  PROMO_ORDERTYPE_CODE,
                                  PTLINTEGRATIONENABLED,
                                  REQUIRE_EXPIRYDATECHECK,
                                  SERVERSIDE_ACCEPT_DELIVERY,
                                  SHIPMENT_PRINT_DESPATCHNOTE,
                                  SHIP_DESPATCHNOTE_COPIES,
                                  SUN_PREFIX,
                                  USE_SERVER_ALLOCATION};
    return keys;
}
