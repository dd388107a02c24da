/*
 * Builds a tabbed Qt dialog from a table of setting bindings, fills it from the database and
 * writes back what the user changed. The constructor makes one control per binding and records it
 * in FBound, Wire connects the rules between controls, and Load reads the stored values; that
 * order matters, because loading relies on the connections. A control is found by its setting key,
 * which is kept in its tooltip. OK compares the controls and the custom list with the values
 * remembered by Load and writes the differences in one transaction. Dictionary entries and rule
 * deletions go to the database at once, apart from OK and Cancel.
 */
#include "setup/settings/ufrmSystemSettings.h"

#include "core/business/uCore.h"
#include "core/business/uDictionary.h"
#include "core/business/uSettingsCatalogue.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/dialogs/uPrompts.h"
#include "core/shell/uMainMenu.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uCheckListBox.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "platform/grid/dbgrid.h"
#include "setup/settings/ufrmAddHURule.h"
#include "setup/settings/ufrmAddPalletRule.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <memory>

namespace systemsettings_detail {

// Puts a prefix for the kind of control before the key, so a check box for ALLOWMIXEDHU is named
// chkALLOWMIXEDHU. The check list has one fixed name, which fits the single FItemIdentification
// pointer that MakeControl sets for it.
QString ObjectNameOf(const TSettingBinding &b)
{
    switch (b.Control) {
    case TSettingControl::CheckBox: return QStringLiteral("chk") + b.Key;
    case TSettingControl::RadioButton: return QStringLiteral("rb") + b.Key;
    case TSettingControl::TextEdit: return QStringLiteral("edt") + b.Key;
    case TSettingControl::LookupCombo: return QStringLiteral("cmb") + b.Key;
    case TSettingControl::SpinEdit: return QStringLiteral("se") + b.Key;
    case TSettingControl::RadioGroup: return QStringLiteral("rg") + b.Key;
    case TSettingControl::CheckList: return QStringLiteral("clbItemIdentification");
    }
    // Reached only when the control kind matches none of the cases above; the bare key then serves
    // as the name.
    return b.Key;
}

// The column order is fixed here as name 0, value 1 and description 2. SetKeyRow writes in that
// order and the dialog reads cells by the same numbers, so a new column belongs at the end.
QTableWidget *MakeKeyList(QWidget *owner, const char *name)
{
    auto *list = new QTableWidget(0, 3, owner);
    list->setObjectName(QString::fromLatin1(name));
    list->setHorizontalHeaderLabels({QStringLiteral("Setting name"), QStringLiteral("Value"), QStringLiteral("Description")});
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells are not edited in place: custom values change through a prompt and dictionary entries
    // through the detail fields.
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->verticalHeader()->hide();
    list->horizontalHeader()->setStretchLastSection(true);
    list->setColumnWidth(0, 220);
    list->setColumnWidth(1, 200);
    // Widened to the longest name and value each time the list is filled.
    FitColumnsOnFill(list);
    return list;
}

// The row must already exist, so callers raise the row count first. The table takes ownership of
// the new items and deletes those they replace.
void SetKeyRow(QTableWidget *list, int row, const QString &name, const QString &value, const QString &desc)
{
    list->setItem(row, 0, new QTableWidgetItem(name));
    list->setItem(row, 1, new QTableWidgetItem(value));
    list->setItem(row, 2, new QTableWidgetItem(desc));
}

// A cell that never got an item reads as an empty string, so callers need no null check.
QString CellText(const QTableWidget *list, int row, int column)
{
    const QTableWidgetItem *item = list->item(row, column);
    return item ? item->text() : QString();
}

// Gives -1 when nothing is selected. The lists select one whole row at a time, so the first
// selected item is enough to know the row.
int SelectedRow(const QTableWidget *list)
{
    const QList<QTableWidgetItem *> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : selected.first()->row();
}

} // namespace systemsettings_detail

using namespace systemsettings_detail;

// Creates the pages in the order of SettingPages, with Custom and Dictionary built by their own
// methods and the others laid out from the bindings. Wire and Load come last because they look up
// controls by key and need them to exist.
TfrmSystemSettings::TfrmSystemSettings(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmSystemSettings"));
    setWindowTitle(QStringLiteral("System settings"));
    setModal(true);
    // With CustomizeWindowHint only the listed parts of the frame appear, so there is a title but
    // no close button in it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(1100, 760);
    // One query object serves the setting reads and writes as well as the transaction in
    // btnOKClick, so the writes run on the query that the transaction was started with. The dialog
    // is its parent and deletes it.
    FWork = new TPgQuery(&dmMain->dbMain(), this);
    FWork->setObjectName(QStringLiteral("qryWork"));

    FPages = new QTabWidget(this);
    FPages->setObjectName(QStringLiteral("pcSettings"));
    // FBound keeps pointers to these entries, so the list must stay alive and unchanged for as
    // long as the dialog exists.
    const QList<TSettingBinding> &bindings = SettingBindings();
    for (const QString &page : SettingPages()) {
        if (page == QLatin1String("Custom")) {
            FPages->addTab(BuildCustomPage(), page);
            continue;
        }
        if (page == QLatin1String("Dictionary")) {
            FPages->addTab(BuildDictionaryPage(), page);
            continue;
        }
        auto *scroll = new QScrollArea(FPages);
        scroll->setWidgetResizable(true);
        auto *sheet = new QWidget(scroll);
        auto *columns = new QHBoxLayout(sheet);
        QVBoxLayout *column[2] = {new QVBoxLayout, new QVBoxLayout};
        columns->addLayout(column[0], 1);
        columns->addLayout(column[1], 1);
        // Counts the bindings of this page, hidden ones included, so that the groups can be shared
        // out over two columns.
        int total = 0;
        for (const TSettingBinding &b : bindings)
            total += b.Page == page ? 1 : 0;
        int placed = 0;
        QGroupBox *group = nullptr;
        QFormLayout *form = nullptr;
        bool groupVisible = false;
        // Shows or hides the group just finished. It captures by reference, so it must run before
        // group and groupVisible are set for the next group, and once more after the loop for the
        // last one.
        const auto closeGroup = [&] {
            if (group)
                group->setVisible(groupVisible);
        };
        for (const TSettingBinding &b : bindings) {
            if (b.Page != page)
                continue;
            // A new box starts whenever the group name differs from that of the previous binding
            // on the page. Bindings of one group therefore have to stand together in the table; if
            // they are split, two boxes with the same title appear.
            if (!group || group->title() != b.Group) {
                closeGroup();
                group = new QGroupBox(b.Group, sheet);
                // Spaces, ampersands and brackets are dropped from the name: a page "Page One"
                // with a group "A & B (C)" gives grpPageOne_ABC.
                group->setObjectName(QStringLiteral("grp") + page.simplified().remove(' ') + QStringLiteral("_")
                                     + b.Group.simplified().remove(' ').remove('&').remove('(').remove(')'));
                form = new QFormLayout(group);
                // A group goes left while fewer than half of the page's settings are placed, and
                // is never split. With 9 settings, a group that starts after 4 goes left (8 < 9)
                // and one that starts after 5 goes right (10 < 9 fails).
                column[placed * 2 < total ? 0 : 1]->addWidget(group);
                groupVisible = false;
            }
            ++placed;
            // MakeControl fills in the button group of this record where the setting is a radio
            // group, so the record may be appended to FBound only after that call, as the list
            // stores a copy.
            TBound bound{&b, nullptr, nullptr};
            QWidget *control = MakeControl(b, group, bound);
            bound.Widget = control;
            FBound.append(bound);
            // These kinds carry their caption themselves or have none, so they take a whole form
            // row; the others get the caption as a label beside them.
            const bool ownCaption = b.Control == TSettingControl::CheckBox || b.Control == TSettingControl::RadioButton
                                    || b.Control == TSettingControl::RadioGroup
                                    || b.Control == TSettingControl::CheckList;
            if (b.Key == QLatin1String("PUTAWAY_SINBIN")) {
                auto *button = new QPushButton(QStringLiteral("BinID ="), group);
                button->setObjectName(QStringLiteral("btnSinBin"));
                // ShowErrorsOf encloses the handler because an exception must not escape from a
                // slot into the Qt event loop.
                connect(button, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnSinBinClick(); }); });
                form->addRow(button, control);
            } else if (ownCaption) {
                form->addRow(control);
            } else {
                form->addRow(b.Caption, control);
            }
            // A hidden setting keeps its place in FBound, so it is still loaded, checked and
            // compared on OK. Its row label is hidden as well, or it would stand there alone.
            if (b.Hidden) {
                control->hide();
                if (QWidget *label = form->labelForField(control))
                    label->hide();
            } else {
                // One visible setting is enough to show the group; a group whose settings are all
                // hidden disappears with its title.
                groupVisible = true;
            }
            // The rules grid goes directly below the switch it belongs to, inside the same group.
            // It is not added to FBound, as its rows are not settings.
            if (b.Key == QLatin1String("USE_PALLET_RULES"))
                form->addRow(BuildRulesGrid(group, TRuleKind::Pallet));
            else if (b.Key == QLatin1String("USE_HU_RULES"))
                form->addRow(BuildRulesGrid(group, TRuleKind::HandlingUnit));
        }
        closeGroup();
        column[0]->addStretch(1);
        column[1]->addStretch(1);
        scroll->setWidget(sheet);
        FPages->addTab(scroll, page);
    }

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FPages, 1);
    const QList<QPushButton *> buttons =
        AddButtonRow(layout, this, {{"btnOK", QStringLiteral("OK"), true}, {"btnCancel", QStringLiteral("Cancel")}});
    FOK = buttons[0];
    FCancel = buttons[1];
    connect(FOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Opening the Dictionary tab selects the first entry, which in turn fills the detail fields
    // through the selection signal.
    connect(FPages, &QTabWidget::currentChanged, this, [this](int index) {
        if (FPages->tabText(index) == QLatin1String("Dictionary"))
            DictionaryShown();
    });

    // The connections must exist before Load: a radio button that is set while loading clears its
    // partner through the toggled signal.
    Wire();
    FPages->setCurrentIndex(0);
    Load();
}

// Creates the widget for one binding and gives it the object name and the key. For a radio group
// it also hands the button group back through bound, since that object, not the widget, knows
// which button is chosen.
QWidget *TfrmSystemSettings::MakeControl(const TSettingBinding &b, QWidget *parent, TBound &bound)
{
    QWidget *control = nullptr;
    switch (b.Control) {
    case TSettingControl::CheckBox:
        control = new QCheckBox(b.Caption, parent);
        break;
    case TSettingControl::RadioButton: {
        auto *radio = new QRadioButton(b.Caption, parent);
        // Pairs are kept by hand: a button that is set from code may be cleared again.
        radio->setAutoExclusive(false);
        radio->setChecked(b.DefaultOn);
        control = radio;
        break;
    }
    case TSettingControl::TextEdit: {
        auto *edit = new QLineEdit(parent);
        edit->setMaxLength(150);
        if (b.Password)
            edit->setEchoMode(QLineEdit::Password);
        if (b.ReadOnly)
            edit->setEnabled(false);
        control = edit;
        break;
    }
    case TSettingControl::LookupCombo: {
        // Each entry is added with its text and its code; the code is what gets stored. Boxes that
        // take their entries from the database are filled later by FillLists.
        auto *box = new TJHComboBox(parent);
        for (const TSettingValue &v : b.Values)
            box->AddItem(v.Text, v.Code);
        box->setCurrentIndex(b.DefaultIndex);
        control = box;
        break;
    }
    case TSettingControl::SpinEdit: {
        auto *spin = new QSpinBox(parent);
        // Values outside these bounds are pulled to the nearest one by the spin box. With a range
        // of 1 to 10, a stored 25 shows as 10.
        spin->setRange(b.Min, b.Max);
        control = spin;
        break;
    }
    case TSettingControl::RadioGroup: {
        auto *group = new QGroupBox(b.Caption, parent);
        auto *buttons = new QButtonGroup(group);
        auto *rows = new QVBoxLayout(group);
        for (int i = 0; i < b.Values.size(); ++i) {
            auto *radio = new QRadioButton(b.Values[i].Text, group);
            radio->setObjectName(QStringLiteral("rg%1_%2").arg(b.Key).arg(i));
            // The button id is the position in Values, and that number is what the setting stores.
            // Reordering Values would therefore change the meaning of values already saved.
            buttons->addButton(radio, i);
            rows->addWidget(radio);
        }
        bound.Buttons = buttons;
        control = group;
        break;
    }
    case TSettingControl::CheckList: {
        FItemIdentification = new TCheckListBox(parent);
        for (const QString &entry : ItemIdentificationEntries()) {
            // The entries must stand in the same order as ItemIdentificationNames, because loading
            // and saving match the two lists by position.
            FItemIdentification->AddItem(entry);
            FItemIdentification->SetChecked(FItemIdentification->Count() - 1, false);
        }
        FItemIdentification->setMaximumHeight(150);
        control = FItemIdentification;
        break;
    }
    }
    control->setObjectName(ObjectNameOf(b));
    // The tooltip is more than a hint: Find, loading and saving read the setting key from it.
    // Changing it to a friendlier text would cut the control off from its setting.
    control->setToolTip(b.Key);
    if (b.ReadOnly)
        control->setEnabled(false);
    return control;
}

// Makes the grid for one kind of rule and keeps its query and grid in the members for that kind,
// where LoadRules and DeleteRuleClick pick them up. The grid stays without rows until Load runs
// the query.
QWidget *TfrmSystemSettings::BuildRulesGrid(QWidget *parent, TRuleKind kind)
{
    const bool pallet = kind == TRuleKind::Pallet;
    const TDataGrid list =
        MakeDataGrid(parent, &dmMain->dbMain(), pallet ? "qryPalletRules" : "qryHURules",
                     pallet ? "grdPalletRules" : "grdHURules",
                     {{"FIELDDESC", "Product Field", 160}, {"MAXCOUNT", "Max Count", 80}});
    list.Grid->setMaximumHeight(130);
    QMenu *popup = MakeGridPopup(list.Grid, pallet ? "ppPalletRules" : "ppHURules", this);
    connect(AddMenuItem(popup, pallet ? "miAddPalletRule" : "miAddHURule", QStringLiteral("Add")),
            &QAction::triggered, this, [this, kind] { AddRuleClick(kind); });
    connect(AddMenuItem(popup, pallet ? "miDeletePalletRule" : "miDeleteHURule", QStringLiteral("Delete")),
            &QAction::triggered, this, [this, kind] { DeleteRuleClick(kind); });
    if (pallet) {
        FPalletQuery = list.Query;
        FPalletGrid = list.Grid;
    } else {
        FHUQuery = list.Query;
        FHUGrid = list.Grid;
    }
    return list.Grid;
}

QWidget *TfrmSystemSettings::BuildCustomPage()
{
    // The custom list is not part of FBound; its changes are found by comparing it with
    // FCustomShown.
    auto *page = new QWidget(FPages);
    page->setObjectName(QStringLiteral("tsCustom"));
    FCustom = MakeKeyList(page, "lvCustom");
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(FCustom);
    connect(FCustom, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { CustomDblClick(row); });
    return page;
}

// Puts the entry list above a detail form. The OK button here saves one entry straight away
// through DictionaryOKClick and is separate from the OK of the dialog.
QWidget *TfrmSystemSettings::BuildDictionaryPage()
{
    auto *page = new QWidget(FPages);
    page->setObjectName(QStringLiteral("tsDictionary"));
    FDictionary = MakeKeyList(page, "lvDictionary");
    auto *details = new QGroupBox(QStringLiteral("Dictionary details"), page);
    details->setObjectName(QStringLiteral("grpDictionaryDetails"));
    FDictName = new QLineEdit(details);
    FDictName->setObjectName(QStringLiteral("edtDictName"));
    FDictName->setMaxLength(100);
    FDictValue = new QLineEdit(details);
    FDictValue->setObjectName(QStringLiteral("edtDictValue"));
    FDictValue->setMaxLength(150);
    FDictDesc = new QLineEdit(details);
    FDictDesc->setObjectName(QStringLiteral("edtDictDesc"));
    FDictDesc->setMaxLength(255);
    auto *ok = new QPushButton(QStringLiteral("OK"), details);
    ok->setObjectName(QStringLiteral("btnDictOK"));
    auto *fields = new QFormLayout(details);
    fields->addRow(QStringLiteral("Name"), FDictName);
    fields->addRow(QStringLiteral("Value"), FDictValue);
    fields->addRow(QStringLiteral("Description"), FDictDesc);
    fields->addRow(QString(), ok);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(FDictionary, 1);
    layout->addWidget(details);

    FDictionary->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *popup = new QMenu(this);
    popup->setObjectName(QStringLiteral("ppDictionary"));
    connect(AddMenuItem(popup, "miDictAdd", QStringLiteral("Add")), &QAction::triggered, this,
            [this] { DictionaryAddClick(); });
    connect(AddMenuItem(popup, "miDictDelete", QStringLiteral("Delete")), &QAction::triggered, this,
            [this] { ShowErrorsOf([this] { DictionaryDeleteClick(); }); });
    // The position arrives in viewport coordinates, as the table is a scroll area, so the viewport
    // does the conversion to screen coordinates.
    connect(FDictionary, &QWidget::customContextMenuRequested, this,
            [this, popup](const QPoint &at) { popup->popup(FDictionary->viewport()->mapToGlobal(at)); });
    connect(FDictionary, &QTableWidget::itemSelectionChanged, this, [this] { DictionaryRowSelected(); });
    connect(ok, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { DictionaryOKClick(); }); });
    return page;
}

// Searches the bound controls by tooltip and gives null for an unknown key. The pointer leads into
// FBound, so it holds only while that list is not changed; the constructor alone appends to it
// here.
const TfrmSystemSettings::TBound *TfrmSystemSettings::Find(const QString &key) const
{
    for (const TBound &b : FBound)
        if (b.Widget->toolTip() == key)
            return &b;
    return nullptr;
}

QWidget *TfrmSystemSettings::Control(const QString &key) const
{
    const TBound *b = Find(key);
    return b ? b->Widget : nullptr;
}

// Gives null when the key is unknown or bound to another kind of control; the same holds for the
// typed lookups below. Many callers use the result without a test, so renaming a key or changing
// its kind in the bindings means changing those callers too.
QCheckBox *TfrmSystemSettings::CheckBox(const QString &key) const
{
    return qobject_cast<QCheckBox *>(Control(key));
}

QRadioButton *TfrmSystemSettings::Radio(const QString &key) const
{
    return qobject_cast<QRadioButton *>(Control(key));
}

QLineEdit *TfrmSystemSettings::Edit(const QString &key) const
{
    return qobject_cast<QLineEdit *>(Control(key));
}

TJHComboBox *TfrmSystemSettings::Combo(const QString &key) const
{
    return qobject_cast<TJHComboBox *>(Control(key));
}

QSpinBox *TfrmSystemSettings::Spin(const QString &key) const
{
    return qobject_cast<QSpinBox *>(Control(key));
}

QGroupBox *TfrmSystemSettings::RadioGroup(const QString &key) const
{
    const TBound *b = Find(key);
    return b && b->Buttons ? qobject_cast<QGroupBox *>(b->Widget) : nullptr;
}

// Gives -1 both for a key that is no radio group and for a group with no button chosen.
int TfrmSystemSettings::RadioGroupIndex(const QString &key) const
{
    const TBound *b = Find(key);
    return b && b->Buttons ? b->Buttons->checkedId() : -1;
}

// An index without a button, such as -1, clears the whole group.
void TfrmSystemSettings::SetRadioGroupIndex(const QString &key, int index)
{
    const TBound *b = Find(key);
    if (!b || !b->Buttons)
        return;
    if (QAbstractButton *button = b->Buttons->button(index)) {
        button->setChecked(true);
        return;
    }
    // An exclusive group refuses to uncheck its chosen button, so exclusivity is lifted while the
    // buttons are cleared and then restored.
    b->Buttons->setExclusive(false);
    for (QAbstractButton *button : b->Buttons->buttons())
        button->setChecked(false);
    b->Buttons->setExclusive(true);
}

// Connects the rules between settings. Those on toggled also run when code sets a control, as in
// Load; those on clicked run only on user input, so stored values are not altered by them while
// loading.
void TfrmSystemSettings::Wire()
{
    // Radio pairs: one chosen clears the other.
    for (const TBound &b : FBound) {
        if (b.Binding->Control != TSettingControl::RadioButton)
            continue;
        auto *radio = qobject_cast<QRadioButton *>(b.Widget);
        const QString partnerKey = b.Binding->Partner;
        // Only switching on has an effect. The partner's own signal then arrives with false and
        // does nothing, so the two buttons cannot call each other in a loop.
        connect(radio, &QRadioButton::toggled, this, [this, partnerKey](bool on) {
            if (on)
                if (QRadioButton *partner = Radio(partnerKey))
                    partner->setChecked(false);
        });
        // A click chooses the button, as on any radio button; the partner takes the opposite.
        connect(radio, &QRadioButton::clicked, this, [this, radio, partnerKey] {
            // Since auto exclusion is off, a click on the chosen button would switch it off;
            // setting it again keeps one button of the pair chosen.
            radio->setChecked(true);
            if (QRadioButton *partner = Radio(partnerKey))
                partner->setChecked(false);
        });
    }
    for (const char *key : {"AutoAssignOrders", "HUMOVE_SHOWANDSORT_ROUTEDEST", "DUCONF_PRINTDUMANIFEST",
                            "CALCULATE_DU_SERVICELEVEL", "MULTI_CUSTOMER_DEFAULT_ENABLED"})
        connect(CheckBox(QString::fromLatin1(key)), &QCheckBox::toggled, this, [this] { UpdateEnabling(); });
    connect(Radio(QStringLiteral("REC_ITEMID_CHECKLIST")), &QRadioButton::toggled, this, [this] { UpdateEnabling(); });
    connect(Radio(QStringLiteral("REC_ITEMID_EXACT_ITEM")), &QRadioButton::toggled, this, [this] { UpdateEnabling(); });

    // The second attribute implies the first: ticking the second ticks the first, and unticking
    // the first clears the second.
    connect(CheckBox(QStringLiteral("ITEMID_ITEMATT2")), &QCheckBox::clicked, this, [this](bool on) {
        if (on)
            CheckBox(QStringLiteral("ITEMID_ITEMATT1"))->setChecked(true);
    });
    connect(CheckBox(QStringLiteral("ITEMID_ITEMATT1")), &QCheckBox::clicked, this, [this](bool on) {
        if (!on)
            CheckBox(QStringLiteral("ITEMID_ITEMATT2"))->setChecked(false);
    });
    CoupleAsk(QStringLiteral("HUIDENTIFY_ASKFORDIMCODE"), QStringLiteral("HUIDENTIFY_DIMCODEREQUIRED"));
    CoupleAsk(QStringLiteral("HUIDENTIFY_ASKFORHUREF"), QStringLiteral("HUIDENTIFY_HUREFREQUIRED"));
    CoupleAsk(QStringLiteral("HUIDENTIFY_ASKFORHUWEIGHT"), QStringLiteral("HUIDENTIFY_HUWEIGHTREQUIRED"));
    for (const char *key : {"ALLOWMIXEDHU", "HUIDENTIFY_ASKFORHUEXPIRY", "HUIDENTIFY_HUEXPIRYREQUIRED"}) {
        QCheckBox *box = CheckBox(QString::fromLatin1(key));
        connect(box, &QCheckBox::clicked, this, [this, box](bool on) { ExpiryClicked(box, on); });
    }
    connect(CheckBox(QStringLiteral("ALLOC_USE_ENHANCED")), &QCheckBox::clicked, this, [this](bool on) {
        ShowErrorsOf([this, on] {
            // This is only a notice; the box stays ticked whatever the server allocation key says.
            if (on && gCore->GetSystemKeyBool(*FWork, SettingKeys::USE_SERVER_ALLOCATION))
                ShowInformation(QStringLiteral("Please note that \"Enhanced\" allocation forces the allocation logic to "
                                               "be performed on the client instead of on the server.\n"
                                               "This will result in degraded allocation performance if you are using "
                                               "the cloud hosted solution.\n\n"
                                               "Please review the need to enable \"Enhanced\" allocation."));
        });
    });
    QLineEdit *packJobSize = Edit(QStringLiteral("PACKJOBSIZEINMINUTES"));
    connect(packJobSize, &QLineEdit::editingFinished, this, [packJobSize] {
        bool number = false;
        // The conversion follows the C locale, so "1.5" passes while "1,5" and an empty field
        // bring up the message. The text itself is left as typed.
        packJobSize->text().trimmed().toDouble(&number);
        if (!number)
            ShowInformation(QStringLiteral("Please enter a valid numeric value in Pack Job Size"));
    });
    for (const char *key : {"PACKING_LINE3_DISPLAY", "PACKING_LINE4_DISPLAY", "PACKING_LINE5_DISPLAY"}) {
        TJHComboBox *box = Combo(QString::fromLatin1(key));
        connect(box, &TJHComboBox::changed, this, [this, box] { PackingLineChanged(box); });
    }
}

// Keeps a required field from being set without its question: ticking required ticks ask, and
// unticking ask clears required. Ticking ask alone leaves required as it is, so a field can be
// asked for but optional.
void TfrmSystemSettings::CoupleAsk(const QString &askKey, const QString &requiredKey)
{
    QCheckBox *ask = CheckBox(askKey);
    QCheckBox *required = CheckBox(requiredKey);
    connect(required, &QCheckBox::clicked, this, [ask](bool on) {
        if (on)
            ask->setChecked(true);
    });
    connect(ask, &QCheckBox::clicked, this, [required](bool on) {
        if (!on)
            required->setChecked(false);
    });
}

void TfrmSystemSettings::ExpiryClicked(QCheckBox *box, bool on)
{
    QCheckBox *mixed = CheckBox(QStringLiteral("ALLOWMIXEDHU"));
    QCheckBox *ask = CheckBox(QStringLiteral("HUIDENTIFY_ASKFORHUEXPIRY"));
    QCheckBox *required = CheckBox(QStringLiteral("HUIDENTIFY_HUEXPIRYREQUIRED"));
    // Switching a box off never clashes. Switching on mixed HUs clashes if either expiry box is
    // ticked, and switching on an expiry box clashes if mixed is ticked. The clicked box already
    // shows its new state here, which is why it is the one taken back.
    const bool clash = box == mixed ? on && (ask->isChecked() || required->isChecked()) : on && mixed->isChecked();
    if (clash) {
        ShowError(QStringLiteral("Mixed Product HUs are not allowed when using HU Expiry."));
        box->setChecked(false);
        return;
    }
    // Without a clash, the two expiry boxes follow the same rule as the pairs in CoupleAsk.
    // Setting them from code sends no clicked signal, so this method is not entered again.
    if (box == ask && !on)
        required->setChecked(false);
    else if (box == required && on)
        ask->setChecked(true);
}

// Sets the dependent controls from the current state of their switches, so it can be called at any
// time and in any order. A disabled control is only closed to input: CollectRows still reads and
// checks it.
void TfrmSystemSettings::UpdateEnabling()
{
    const auto on = [this](const char *key) { return CheckBox(QString::fromLatin1(key))->isChecked(); };
    Edit(QStringLiteral("PACKJOBSIZEINMINUTES"))->setEnabled(on("AutoAssignOrders"));
    Combo(QStringLiteral("HUMOVE_SORT_ROUTEDEST_DIR"))->setEnabled(on("HUMOVE_SHOWANDSORT_ROUTEDEST"));
    Edit(QStringLiteral("DUCONF_DUMANIFESTPRINTERCODE"))->setEnabled(on("DUCONF_PRINTDUMANIFEST"));
    Combo(QStringLiteral("SERVICELEVEL_FROM_REGION"))->setEnabled(on("CALCULATE_DU_SERVICELEVEL"));
    Spin(QStringLiteral("MULTI_CUSTOMER_DEFAULT"))->setEnabled(on("MULTI_CUSTOMER_DEFAULT_ENABLED"));
    FItemIdentification->setEnabled(Radio(QStringLiteral("REC_ITEMID_CHECKLIST"))->isChecked());
}

// Takes back the choice just made in the changed box when the three packing lines no longer agree.
// The box is left without a selection, and OK refuses a combo in that state until something is
// chosen.
void TfrmSystemSettings::PackingLineChanged(TJHComboBox *changed)
{
    const QString a = Combo(QStringLiteral("PACKING_LINE3_DISPLAY"))->Actual();
    const QString b = Combo(QStringLiteral("PACKING_LINE4_DISPLAY"))->Actual();
    const QString c = Combo(QStringLiteral("PACKING_LINE5_DISPLAY"))->Actual();
    // Empty codes are exempt, so two lines without a code do not count as duplicates.
    if ((a == b && !b.isEmpty()) || (b == c && !c.isEmpty()) || (c == a && !a.isEmpty())) {
        ShowInformation(QStringLiteral("Each packing information line needs to be unique"));
        changed->setCurrentIndex(-1);
        return;
    }
    int noteOrVas = 0;
    // NOTE and VAS count together over the three lines: NOTE, VAS and an empty code give 2 and are
    // refused, although the codes differ.
    for (const QString &code : {a, b, c})
        noteOrVas += code == QLatin1String("NOTE") || code == QLatin1String("VAS") ? 1 : 0;
    if (noteOrVas > 1) {
        ShowInformation(
            QStringLiteral("Only 1 selection of Note or VAS is allowed. Both cannot be displayed at once."));
        changed->setCurrentIndex(-1);
    }
}

// Fills the combos whose entries come from the database. Load calls it first, because a stored
// code can only be selected once it is in the list.
void TfrmSystemSettings::FillLists()
{
    for (const char *key : {"PACKING_LINE3_DISPLAY", "PACKING_LINE4_DISPLAY", "PACKING_LINE5_DISPLAY"})
        Combo(QString::fromLatin1(key))->AddItem(kPackingLineDestName.Text, kPackingLineDestName.Code);
    for (const TBound &b : FBound) {
        if (b.Binding->Control != TSettingControl::LookupCombo || b.Binding->List == TSettingList::None)
            continue;
        auto *box = qobject_cast<TJHComboBox *>(b.Widget);
        switch (b.Binding->List) {
        case TSettingList::None: break;
        case TSettingList::BinDimensions: gCore->FillDimensions(box, QStringLiteral("DIMTYPEBIN"), false, false); break;
        case TSettingList::Areas: gCore->FillAreasOfBuildingCombo(box, nullptr, false, false); break;
        case TSettingList::CheckingMethods: gCore->FillCheckingMethods(box, false); break;
        case TSettingList::ServiceLevels: gCore->FillServiceLevels(box, false); break;
        case TSettingList::POReceiveModes: gCore->FillPOReceiveModes(box); break;
        case TSettingList::OrderTypesOrNone:
            gCore->FillOrderTypes(box, true);
            // Only the visible text of the first entry is replaced; the code behind it is not
            // touched.
            box->setItemText(0, QStringLiteral("[none]"));
            break;
        case TSettingList::RegionNames: gCore->FillRegionNames(box, true); break;
        case TSettingList::AreaTypesOrNone: {
            gCore->FillAreaTypes(box, false, false);
            // The entry goes to second place, or to first place when the list is empty: with 0
            // items the position is 0, with 5 items it is 1.
            const int at = qMin(1, box->count());
            box->insertItem(at, QStringLiteral("[none]"));
            // The codes run parallel to the visible items, so the new code must go in at the same
            // position. Otherwise each later item would be saved under its neighbour's code.
            box->ValueList().insert(at, QStringLiteral("0"));
            break;
        }
        case TSettingList::OrderModeStatuses: gCore->FillOrderModeStatuses(box, true); break;
        }
    }
}

// Shows one stored value in its control. What happens to a key that is not stored depends on the
// kind: combos and the check list stay as they were created, radio buttons are cleared and text
// fields are emptied.
void TfrmSystemSettings::LoadControl(const TBound &bound, const QHash<QString, QString> &values)
{
    const QString key = bound.Widget->toolTip();
    const auto it = values.constFind(key);
    const bool exists = it != values.constEnd();
    const QString value = exists ? *it : QString();
    switch (bound.Binding->Control) {
    case TSettingControl::CheckBox:
        qobject_cast<QCheckBox *>(bound.Widget)->setChecked(TCSystemSettings::IsTrue(value));
        break;
    case TSettingControl::RadioButton:
        // A stored false leaves the button alone; it is cleared when its partner is set to true.
        // If both keys of a pair are stored as true, the one loaded last wins.
        if (!exists)
            qobject_cast<QRadioButton *>(bound.Widget)->setChecked(false);
        else if (TCSystemSettings::IsTrue(value))
            qobject_cast<QRadioButton *>(bound.Widget)->setChecked(true);
        break;
    case TSettingControl::TextEdit:
        qobject_cast<QLineEdit *>(bound.Widget)->setText(value);
        break;
    case TSettingControl::LookupCombo:
        if (exists) {
            auto *box = qobject_cast<TJHComboBox *>(bound.Widget);
            // A code that is not in the list gives -1 and so no selection. The user then has to
            // choose a value before OK goes through.
            box->setCurrentIndex(int(box->ValueList().indexOf(value)));
        }
        break;
    case TSettingControl::SpinEdit:
        // A value that is no integer shows as 0 (within the bounds) and is saved so.
        qobject_cast<QSpinBox *>(bound.Widget)->setValue(value.trimmed().toInt());
        break;
    case TSettingControl::RadioGroup: {
        bool number = false;
        const int index = value.trimmed().toInt(&number);
        // A missing or non-numeric value becomes -1, which leaves the group with no button chosen.
        SetRadioGroupIndex(key, exists && number ? index : -1);
        break;
    }
    case TSettingControl::CheckList:
        if (exists) {
            for (int i = 0; i < FItemIdentification->Count(); ++i)
                FItemIdentification->SetChecked(i, false);
            // Names may be separated by commas, blanks or both, and case does not matter; names
            // not in the list are passed over. With known names aa and bb, the value "AA, bb  xx"
            // ticks the first two and ignores xx.
            const QStringList names = value.split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts);
            for (const QString &name : names) {
                const int index = int(ItemIdentificationNames().indexOf(name.toLower()));
                if (index >= 0)
                    FItemIdentification->SetChecked(index, true);
            }
        }
        break;
    }
}

void TfrmSystemSettings::FillKeyList(QTableWidget *list, const QList<TSettingListRow> &rows)
{
    // Dropping the rows first removes the old items, so nothing from an earlier fill remains.
    list->setRowCount(0);
    list->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        SetKeyRow(list, i, rows[i].Key, rows[i].Value, rows[i].Desc);
        // The versions of custom and dictionary entries share one map with those of the settings,
        // so LoadedKey works for each of them by key alone.
        FVersions.insert(rows[i].Key, rows[i].Version);
    }
}

// Tells the write methods which version of the row this dialog has seen. A key without a known
// version gives the empty TLoadedRows.
TLoadedRows TfrmSystemSettings::LoadedKey(const QString &key) const
{
    const auto it = FVersions.constFind(key);
    return it == FVersions.constEnd() ? TLoadedRows() : TLoadedRows::OfVersion(*it);
}

// Fills the lists, then the controls, then takes the snapshots that OK compares with. The
// snapshots must come after the last change made from code, or such a change would look like one
// made by the user.
void TfrmSystemSettings::Load()
{
    FillLists();
    TCSystemSettings settings(*FWork);
    // Cleared before reading, since ReadSettings and the two list fills then add the versions to
    // the same map.
    FVersions.clear();
    const QHash<QString, QString> values = settings.ReadSettings(&FVersions);
    for (const TBound &b : FBound)
        LoadControl(b, values);
    FillKeyList(FCustom, settings.ReadList(QStringLiteral("Client")));
    FCustomShown.clear();
    // Keeps the custom values as shown, by key, so that CollectRows can tell which of them were
    // edited.
    for (int row = 0; row < FCustom->rowCount(); ++row)
        FCustomShown.insert(CellText(FCustom, row, 0), CellText(FCustom, row, 1));
    FillKeyList(FDictionary, settings.ReadList(QStringLiteral("Dictionary")));
    FDictionary->clearSelection();
    LoadRules(TRuleKind::Pallet);
    LoadRules(TRuleKind::HandlingUnit);
    CheckBox(QStringLiteral("ITEMID_SKUNO"))->setChecked(true);
    UpdateEnabling();
    // As shown once every control is loaded (a radio pair's second key can clear the first,
    // the SKU number is always on): a value the control cannot show as stored is so not
    // written back unless the user changes it.
    FShown.clear();
    for (const TBound &b : FBound)
        FShown.insert(b.Widget->toolTip(), StoredValue(b, false));
    // Without a mode, the dictionary OK button does nothing until an entry is selected or Add is
    // chosen.
    FDictMode = TDictionaryMode::None;
}

// Reads the rules of one kind again into their grid. The id column is not shown in the grid but
// must stay in the query, as DeleteRuleClick takes it from the current row.
void TfrmSystemSettings::LoadRules(TRuleKind kind)
{
    if (kind == TRuleKind::Pallet)
        RefreshQuery(*FPalletQuery,
                     QStringLiteral("Select PALLETRULEID, FIELDNAME, FIELDDESC, MAXCOUNT From PALLETRULES "
                                    "Order by PALLETRULEID"),
                     1);
    else
        RefreshQuery(*FHUQuery,
                     QStringLiteral("Select HURULEID, FIELDNAME, FIELDDESC, MAXCOUNT From HURULES Order by HURULEID"),
                     1);
}

// Turns the state of a control into the text that is stored, the reverse of LoadControl. With
// check set, a combo without a selection throws and the service level procedure is checked; Load
// calls it without the check for its snapshot.
QString TfrmSystemSettings::StoredValue(const TBound &bound, bool check)
{
    const QString key = bound.Widget->toolTip();
    switch (bound.Binding->Control) {
    case TSettingControl::CheckBox:
        return TCSystemSettings::BoolText(qobject_cast<QCheckBox *>(bound.Widget)->isChecked());
    case TSettingControl::RadioButton:
        return TCSystemSettings::BoolText(qobject_cast<QRadioButton *>(bound.Widget)->isChecked());
    case TSettingControl::TextEdit: {
        const QString text = qobject_cast<QLineEdit *>(bound.Widget)->text();
        if (check && key == QLatin1String("SERVICELEVEL_PROCEDURE"))
            TCSystemSettings(*FWork).CheckServiceLevelProcedure(text);
        return text;
    }
    case TSettingControl::LookupCombo: {
        auto *box = qobject_cast<TJHComboBox *>(bound.Widget);
        if (check && box->currentIndex() < 0)
            throw Exception(QStringLiteral("Please select a value for system key ") + key + QStringLiteral(" first."));
        return box->Actual();
    }
    case TSettingControl::SpinEdit:
        return QString::number(qobject_cast<QSpinBox *>(bound.Widget)->value());
    case TSettingControl::RadioGroup:
        // A group with no button chosen gives "-1", in the snapshot as well as on OK, so an
        // untouched group does not count as changed.
        return QString::number(bound.Buttons->checkedId());
    case TSettingControl::CheckList: {
        QStringList names;
        // The names are joined in list order, not in the order they were stored. Since the
        // snapshot is made the same way, a different stored order alone does not cause a write.
        for (int i = 0; i < ItemIdentificationNames().size(); ++i)
            if (FItemIdentification->Checked(i))
                names << ItemIdentificationNames()[i];
        return names.join(QLatin1Char(','));
    }
    }
    return QString();
}

// Gathers the changed settings and custom values, each with the version it was loaded at. The
// first control that fails its check ends the collection with an exception, so nothing is written
// then.
QList<TSettingChange> TfrmSystemSettings::CollectRows()
{
    QList<TSettingChange> rows;
    // Every control is checked; only a changed one is written.
    for (const TBound &b : FBound) {
        const QString key = b.Widget->toolTip();
        const QString value = StoredValue(b);
        if (value != FShown.value(key))
            rows.append({key, value, LoadedKey(key)});
    }
    for (int row = 0; row < FCustom->rowCount(); ++row) {
        const QString key = CellText(FCustom, row, 0);
        const QString value = CellText(FCustom, row, 1);
        if (value != FCustomShown.value(key))
            rows.append({key, value, LoadedKey(key)});
    }
    return rows;
}

// Both buttons are disabled during the save, so it cannot be started twice or cancelled halfway,
// and are enabled again on either outcome. After an error the dialog stays open with the user's
// input.
void TfrmSystemSettings::btnOKClick()
{
    FOK->setEnabled(false);
    FCancel->setEnabled(false);
    try {
        // The dictionary page writes its entries itself; OK writes only the settings changed.
        const QList<TSettingChange> changes = CollectRows();
        TQueryTransaction transaction = StartQueryTransaction(*FWork, false);
        TCSystemSettings(*FWork).WriteChanged(changes);
        // The dictionary is reloaded before the commit, so an exception from the reload also
        // undoes the setting changes.
        gDictionary->LoadDictionaryList();
        transaction.Commit();
    } catch (const std::exception &e) {
        // Also reached when CollectRows throws, at which point no transaction has been started
        // yet.
        RollbackQuietly(*FWork);
        FOK->setEnabled(true);
        FCancel->setEnabled(true);
        ShowError(ExceptionText(e));
        return;
    }
    FOK->setEnabled(true);
    FCancel->setEnabled(true);
    accept();
}

// Looks up the id for the bin number in PUTAWAY_SINBINNO and puts it into the PUTAWAY_SINBIN
// field. Only the field changes; OK saves it like any other edit.
void TfrmSystemSettings::btnSinBinClick()
{
    Edit(QStringLiteral("PUTAWAY_SINBIN"))
        ->setText(TCSystemSettings(*FWork).SinBinID(Edit(QStringLiteral("PUTAWAY_SINBINNO"))->text()));
}

// Asks for a new value and puts it into the list only. CollectRows later finds it by comparing
// with FCustomShown, so Cancel drops it and typing the old value back leaves nothing to write.
void TfrmSystemSettings::CustomDblClick(int row)
{
    if (row < 0 || row >= FCustom->rowCount())
        return;
    QString value = CellText(FCustom, row, 1);
    if (InputText(value, QStringLiteral("Change value"), CellText(FCustom, row, 0), value) == mrOk)
        FCustom->item(row, 1)->setText(value);
}

void TfrmSystemSettings::DictionaryShown()
{
    if (FDictionary->rowCount() > 0)
        FDictionary->selectRow(0);
}

// Copies the selected entry into the detail fields and switches to editing, which also ends an Add
// that was not saved. When the selection becomes empty, the fields and the mode stay as they are.
void TfrmSystemSettings::DictionaryRowSelected()
{
    const int row = SelectedRow(FDictionary);
    if (row < 0)
        return;
    FDictName->setText(CellText(FDictionary, row, 0));
    FDictValue->setText(CellText(FDictionary, row, 1));
    FDictDesc->setText(CellText(FDictionary, row, 2));
    FDictMode = TDictionaryMode::Edit;
}

void TfrmSystemSettings::DictionaryAddClick()
{
    FDictMode = TDictionaryMode::Add;
    FDictName->clear();
    FDictValue->clear();
    FDictDesc->clear();
    FDictName->setFocus();
}

// Saves the detail fields according to FDictMode; in the modes None and Deleted it does nothing.
// The database call comes first in both branches, so if it throws, the list and the versions keep
// their old state.
void TfrmSystemSettings::DictionaryOKClick()
{
    TCSystemSettings settings(*FWork);
    if (FDictMode == TDictionaryMode::Add) {
        // The new entry's version is kept under the trimmed name, the same text the list shows, so
        // that a later edit or delete finds it.
        FVersions.insert(FDictName->text().trimmed(),
                         settings.AddDictionaryEntry(FDictName->text(), FDictValue->text(), FDictDesc->text()));
        const int row = FDictionary->rowCount();
        FDictionary->setRowCount(row + 1);
        SetKeyRow(FDictionary, row, FDictName->text().trimmed(), FDictValue->text().trimmed(),
                  FDictDesc->text().trimmed());
    } else if (FDictMode == TDictionaryMode::Edit) {
        const int row = SelectedRow(FDictionary);
        if (row < 0) {
            ShowInformation(QStringLiteral("Select an item first!"));
            return;
        }
        // The name in the list is the one last loaded or saved, while the field may hold a new
        // one. Passing both allows an entry to be renamed.
        const QString oldName = CellText(FDictionary, row, 0);
        const QString version = settings.UpdateDictionaryEntry(oldName, FDictName->text(), FDictValue->text(),
                                                               FDictDesc->text(), LoadedKey(oldName));
        // The old name must go before the new one is added: when the name has not changed, the
        // reverse order would remove the version just saved.
        FVersions.remove(oldName);
        FVersions.insert(FDictName->text().trimmed(), version);
        SetKeyRow(FDictionary, row, FDictName->text().trimmed(), FDictValue->text().trimmed(),
                  FDictDesc->text().trimmed());
    }
}

void TfrmSystemSettings::DictionaryDeleteClick()
{
    const int row = SelectedRow(FDictionary);
    if (row < 0) {
        ShowInformation(QStringLiteral("Select an item first!"));
        return;
    }
    if (!Confirm(QStringLiteral("Delete dictionary item?")))
        return;
    const QString name = CellText(FDictionary, row, 0);
    // Deletes in the database before touching the list, so an entry whose deletion throws remains
    // visible with its version.
    TCSystemSettings(*FWork).DeleteDictionaryEntry(name, LoadedKey(name));
    FVersions.remove(name);
    FDictionary->removeRow(row);
    if (FDictionary->rowCount() > 0)
        FDictionary->selectRow(FDictionary->rowCount() - 1);
    // Must come last, because selecting a row above sets the mode to Edit. With Deleted, the OK
    // button does nothing until another selection or Add sets a new mode.
    FDictMode = TDictionaryMode::Deleted;
}

// Opens the dialog for the given kind of rule and reads the grid again only if it was accepted.
void TfrmSystemSettings::AddRuleClick(TRuleKind kind)
{
    ShowErrorsOf([this, kind] {
        std::unique_ptr<TfrmAddRule> dialog;
        if (kind == TRuleKind::Pallet)
            dialog = std::make_unique<TfrmAddPalletRule>(this);
        else
            dialog = std::make_unique<TfrmAddHURule>(this);
        if (dialog->exec() == QDialog::Accepted)
            LoadRules(kind);
    });
}

void TfrmSystemSettings::DeleteRuleClick(TRuleKind kind)
{
    const bool pallet = kind == TRuleKind::Pallet;
    TPgQuery *query = pallet ? FPalletQuery : FHUQuery;
    // With no open query or no rows there is no current rule, so Delete does nothing and asks
    // nothing.
    if (!query->Active() || query->IsEmpty())
        return;
    if (!Confirm(pallet ? QStringLiteral("Are you sure you want to delete this pallet rule")
                        : QStringLiteral("Are you sure you want to delete this HU rule")))
        return;
    try {
        // The rule to delete is the query's current row, and its id comes from the column that
        // belongs to the kind.
        TCSystemSettings(*FWork).DeleteRule(kind, query->FieldByName(pallet ? "PALLETRULEID" : "HURULEID").AsInteger());
    } catch (const std::exception &e) {
        ShowInformation(ExceptionText(e));
        return;
    }
    // Reloading stands outside the try block, so a failure here is reported as an error of its own
    // and not as a failed deletion.
    ShowErrorsOf([this, kind] { LoadRules(kind); });
}
