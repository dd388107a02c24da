/*
 * Shows and edits how many units of an item go into a dimension, on two assignment pages and one
 * page that views the ratios. Each page keeps its widgets, queries and criteria in one element of
 * FTabs, whose index equals the page index. On the assignment pages a search fills the items, and
 * moving to another row reloads the ratios through the AfterScroll handlers. Create, change and
 * delete turn grid selections into TRatioKey lists, hand them to TCItemRatios and then list the
 * ratios again. The lists are opened through OpenKeeping, which holds the scroll handler back
 * while it reopens a query.
 */
#include "setup/measures/ufrmItemRatios.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/dialogs/uPrompts.h"
#include "core/grid/ufrmSelectionCriteria.h"
#include "core/shell/uMainMenu.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "platform/grid/dbgrid.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Stands for no restriction in the combo boxes. It is recognised by its text, so the entries that
// gCore fills in must read exactly the same.
const QString kAll = QStringLiteral("[all]");

// Puts the text on one line: a carriage return is dropped and a line feed becomes a space, so
// "a\r\nb" turns into "a b" with a single space.
QString RatioFlat(QString text)
{
    return text.replace(QLatin1Char('\r'), QString()).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

// Accepts a null pointer, and a closed query counts as having no rows.
bool HasRows(TPgQuery *query)
{
    return query && query->Active() && !query->IsEmpty();
}

// Opens the query on sql with integer parameters, keeping the current row by its key fields.
void OpenKeeping(TPgQuery &query, const QString &sql, const QList<std::pair<const char *, int>> &params,
                 const QStringList &keys)
{
    // The key values have to be read before Close. They stay empty when there was no current row,
    // and then no row is searched for afterwards.
    QVariantList current;
    if (HasRows(&query))
        for (const QString &key : keys)
            current << query.FieldByName(key).AsInteger();
    // Closing, executing and locating can each move the cursor. With the handler in place, the
    // dependent ratios would be loaded for rows that are only passed through.
    const TDataSetNotifyEvent afterScroll = query.AfterScroll;
    query.AfterScroll = nullptr;
    try {
        query.Close();
        query.SetSQL(sql);
        for (const auto &[name, value] : params)
            query.ParamByName(name).SetAsInteger(value);
        query.Execute();
        // The result is not checked: if the former row is no longer in the list, the cursor is
        // simply not placed on it.
        if (!current.isEmpty())
            query.Locate(keys.join(QLatin1Char(';')), current, 0);
    } catch (...) {
        // Without this a failed query would leave the handler off for good, and the ratios would
        // stop following the cursor.
        query.AfterScroll = afterScroll;
        throw;
    }
    query.AfterScroll = afterScroll;
    // Called once by hand for the final row, also when the result is empty, to make up for the
    // calls held back above.
    if (afterScroll)
        afterScroll(query);
}

// Field name, title and width of the item columns, shared by the item grids of both assignment
// pages and the start of the view page. The array behind a namespace-scope initializer list lives
// as long as the list, so it can be read whenever a form is built.
const std::initializer_list<TGridColumnSpec> kRatioItemColumns = {
    {QStringLiteral("CLIENTDESC"), QStringLiteral("Client"), 100},
    {QStringLiteral("CUSTOMERDESC"), QStringLiteral("Customer"), 100},
    {QStringLiteral("ITEMATT1"), QStringLiteral("ItemAtt1"), 70},
    {QStringLiteral("ITEMATT2"), QStringLiteral("ItemAtt2"), 70},
    {QStringLiteral("ITEMATTVALUE1"), QStringLiteral("ItemAttValue1"), 80},
    {QStringLiteral("ITEMATTVALUE2"), QStringLiteral("ItemAttValue2"), 80},
    {QStringLiteral("ITEMATTVALUE3"), QStringLiteral("ItemAttValue3"), 80},
    {QStringLiteral("GROUPNO"), QStringLiteral("Group"), 60},
    {QStringLiteral("DEPARTMENTDESC"), QStringLiteral("Department"), 100},
    {QStringLiteral("TYPENO"), QStringLiteral("Type"), 60},
    {QStringLiteral("STYLENO"), QStringLiteral("Style"), 80},
    {QStringLiteral("STYLEDESC"), QStringLiteral("Style Description"), 140},
    {QStringLiteral("COLOURCODE"), QStringLiteral("Colour"), 60},
    {QStringLiteral("COLOURDESC"), QStringLiteral("Colour Description"), 110},
    {QStringLiteral("SIZECODE"), QStringLiteral("Size"), 60},
    {QStringLiteral("SIZEDESC"), QStringLiteral("Size Description"), 100},
    {QStringLiteral("SKUNO"), QStringLiteral("SKU"), 110}};

const std::initializer_list<TGridColumnSpec> kDimColumns = {
    {QStringLiteral("DIMENSIONCODE"), QStringLiteral("Code"), 80},
    {QStringLiteral("DIMENSIONDESC"), QStringLiteral("Description"), 140},
    {QStringLiteral("DIMLENGTH"), QStringLiteral("Length"), 60},
    {QStringLiteral("DIMWIDTH"), QStringLiteral("Width"), 60},
    {QStringLiteral("DIMHEIGHT"), QStringLiteral("Height"), 60}};

} // namespace

TfrmItemRatios::TfrmItemRatios(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmItemRatios"));
    setWindowTitle(QStringLiteral("Item & dimension ratios"));
    if (!Opened())
        return;
    FWork = new TPgQuery(&dmMain->dbMain(), this);
    FWork->setObjectName(QStringLiteral("qryWork"));
    FPages = new QTabWidget(this);
    FPages->setObjectName(QStringLiteral("pcMain"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FPages);
    const char *names[] = {"tsItemsToDimension", "tsDimensionsToItem", "tsViewRatios"};
    const QString captions[] = {QStringLiteral("Assign items to dimension"), QStringLiteral("Assign dimensions to item"),
                                QStringLiteral("View ratios")};
    // The loop index is both the page position and the index into FTabs: 0 and 1 are the
    // assignment pages, 2 is the view.
    for (int i = 0; i < 3; ++i) {
        auto *page = new QWidget(FPages);
        page->setObjectName(QString::fromLatin1(names[i]));
        FPages->addTab(page, captions[i]);
        if (i < 2)
            BuildItemTab(i, page);
        else
            BuildViewTab(page);
    }
    // Connected after the pages are added, because a QTabWidget already changes its current index
    // when it gets its first page. The view page has no dimension list of its own, so index 2
    // refreshes the one of page 1 and never reaches a query that does not exist.
    connect(FPages, &QTabWidget::currentChanged, this,
            [this](int index) { ShowErrorsOf([this, index] { ShowDimensions(index == 0 ? 0 : 1); }); });
}

// The scroll handlers capture this form, while child objects are destroyed only after this body
// has run. Taking the handlers off first keeps a query that moves during its own teardown from
// calling into a form that is half gone. The null check is needed for the view page, which has a
// ratio query only.
TfrmItemRatios::~TfrmItemRatios()
{
    for (TTab &t : FTabs)
        for (TPgQuery *q : {t.Items, t.Dims, t.Ratios})
            if (q)
                q->AfterScroll = nullptr;
}

// Builds the part of the filter row that the three pages share. The suffix "1", "2" or "3" keeps
// the object names apart between pages.
void TfrmItemRatios::AddFilterBoxes(TTab &t, QWidget *panel, const char *suffix)
{
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    // Returns the widget it was given as a plain QWidget, so the casts below only restore the type
    // just created.
    auto named = [&](QWidget *w, const char *base) {
        w->setObjectName(QString::fromLatin1(base) + QString::fromLatin1(suffix));
        return w;
    };
    t.Client = static_cast<TJHComboBox *>(named(new TJHComboBox(panel), "cmbClient"));
    t.Customer = static_cast<TJHComboBox *>(named(new TJHComboBox(panel), "cmbCustomer"));
    t.Style = static_cast<QLineEdit *>(named(new QLineEdit(panel), "edtStyle"));
    t.Custom = static_cast<QLineEdit *>(named(new QLineEdit(panel), "edtCustom"));
    // This box only displays the readable form of the criteria. The search uses CriteriaText,
    // which CriteriaClick sets together with it, so typing here would have no effect on the
    // result.
    t.Custom->setReadOnly(true);
    t.Criteria = static_cast<QPushButton *>(named(new QPushButton(QStringLiteral("..."), panel), "btnCriteria"));
    row->addWidget(new QLabel(QStringLiteral("Client"), panel));
    row->addWidget(t.Client);
    row->addWidget(new QLabel(QStringLiteral("Customer"), panel));
    row->addWidget(t.Customer);
    row->addWidget(new QLabel(QStringLiteral("Style"), panel));
    row->addWidget(t.Style);
    row->addWidget(new QLabel(QStringLiteral("Custom"), panel));
    row->addWidget(t.Custom, 1);
    row->addWidget(t.Criteria);
    // The handler outlives this call and keeps a pointer into FTabs, so the elements must stay at
    // their addresses for as long as the form lives.
    TTab *tab = &t;
    connect(t.Client, &TJHComboBox::changed, this, [tab] {
        ShowErrorsOf([tab] {
            // Customers depend on the client. With [all] or no client chosen, the customer box is
            // reduced to [all] with an empty value, which Search treats as no restriction; with a
            // client it is filled with that client's customers.
            if (tab->Client->currentText() == kAll || tab->Client->currentIndex() < 0) {
                tab->Customer->Clear();
                tab->Customer->AddItem(kAll, QString());
                tab->Customer->setCurrentIndex(0);
            } else {
                gCore->FillCustomersOfClient(tab->Customer, tab->Client->currentText(), true);
            }
        });
    });
}

// Builds either assignment page. They mirror each other: page 0 puts many items into one
// dimension, page 1 gives one item many dimensions.
void TfrmItemRatios::BuildItemTab(int index, QWidget *page)
{
    TTab &t = FTabs[index];
    const char *suffix = index == 0 ? "1" : "2";
    auto *layout = new QVBoxLayout(page);
    t.Filters = new QWidget(page);
    t.Filters->setObjectName(QStringLiteral("pnlFilters") + QString::fromLatin1(suffix));
    AddFilterBoxes(t, t.Filters, suffix);
    layout->addWidget(t.Filters);

    const TDataGrid items = MakeDataGrid(page, &dmMain->dbMain(), index == 0 ? "dtItems1" : "dtItems2",
                                         index == 0 ? "grdItems1" : "grdItems2", kRatioItemColumns);
    t.Items = items.Query;
    t.ItemsGrid = items.Grid;
    // The grid with multiple selection is the "many" side of the page. CreateRatioClick reads the
    // selected rows of that grid and the current row of the other, so this setting and the one for
    // the dimension grid have to change together with it.
    t.ItemsGrid->SetMultiSelect(index == 0);
    const TDataGrid dims = MakeDataGrid(page, &dmMain->dbMain(), index == 0 ? "dtDims1" : "dtDims2",
                                        index == 0 ? "grdDims1" : "grdDims2", kDimColumns);
    t.Dims = dims.Query;
    t.DimsGrid = dims.Grid;
    t.DimsGrid->SetMultiSelect(index == 1);
    // Page 0 shows the ratio of one item and dimension pair, so dimension and quantity are enough.
    // Page 1 lists all the ratios found for an item and shows the item's own columns too. Both
    // queries must also return ITEMID and DIMID, which have no column here but are read by
    // SelectedRatios.
    const TDataGrid ratios =
        index == 0 ? MakeDataGrid(page, &dmMain->dbMain(), "dtRatios1", "grdRatios1",
                                  {{QStringLiteral("DIMENSIONCODE"), QStringLiteral("Code"), 80},
                                   {QStringLiteral("DIMENSIONDESC"), QStringLiteral("Description"), 140},
                                   {QStringLiteral("DIMQTY"), QStringLiteral("Qty"), 60}})
                   : MakeDataGrid(page, &dmMain->dbMain(), "dtRatios2", "grdRatios2",
                                  {{QStringLiteral("SKUNO"), QStringLiteral("SKU"), 110},
                                   {QStringLiteral("STYLENO"), QStringLiteral("Style"), 80},
                                   {QStringLiteral("COLOURDESC"), QStringLiteral("Colour"), 90},
                                   {QStringLiteral("SIZEDESC"), QStringLiteral("Size"), 80},
                                   {QStringLiteral("DIMENSIONCODE"), QStringLiteral("Dimension"), 80},
                                   {QStringLiteral("DIMENSIONDESC"), QStringLiteral("Description"), 140},
                                   {QStringLiteral("DIMQTY"), QStringLiteral("Qty"), 60}});
    t.Ratios = ratios.Query;
    t.RatiosGrid = ratios.Grid;
    // Changing the quantity and deleting work on all selected ratios at once.
    t.RatiosGrid->SetMultiSelect(true);

    auto *buttons = new QHBoxLayout;
    t.Show = new QPushButton(QStringLiteral("Show"), page);
    t.Show->setObjectName(QStringLiteral("btnShow") + QString::fromLatin1(suffix));
    t.CreateRatio = new QPushButton(QStringLiteral("Create ratio"), page);
    t.CreateRatio->setObjectName(QStringLiteral("btnCreateRatio") + QString::fromLatin1(suffix));
    t.Code = new QLineEdit(page);
    t.Code->setObjectName(QStringLiteral("edtCode") + QString::fromLatin1(suffix));
    buttons->addWidget(t.Show);
    buttons->addWidget(t.CreateRatio);
    buttons->addStretch(1);
    buttons->addWidget(new QLabel(QStringLiteral("Code"), page));
    buttons->addWidget(t.Code);
    layout->addLayout(buttons);
    auto *lists = new QHBoxLayout;
    lists->addWidget(t.ItemsGrid, 3);
    lists->addWidget(t.DimsGrid, 2);
    layout->addLayout(lists, 2);
    layout->addWidget(t.RatiosGrid, 1);

    t.Popup = new QMenu(page);
    t.Popup->setObjectName(QStringLiteral("ppRatios") + QString::fromLatin1(suffix));
    connect(AddMenuItem(t.Popup, "miChangeQuantity",
                        index == 0 ? QStringLiteral("Change quantity") : QStringLiteral("Change ratio quantity")),
            &QAction::triggered, this, [this, index] { ChangeQuantityClick(index); });
    connect(AddMenuItem(t.Popup, "miDeleteRatios", QStringLiteral("Delete ratio(s)")), &QAction::triggered, this,
            [this, index] { DeleteRatiosClick(index); });
    // With this policy Qt sends a signal instead of opening a menu itself. For a scroll area the
    // point is relative to the viewport, so it is mapped to the screen from there and not from the
    // grid.
    t.RatiosGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(t.RatiosGrid, &QWidget::customContextMenuRequested, this, [this, index](const QPoint &at) {
        FTabs[index].Popup->popup(FTabs[index].RatiosGrid->viewport()->mapToGlobal(at));
    });

    connect(t.Show, &QPushButton::clicked, this, [this, index] { ShowItems(index); });
    connect(t.CreateRatio, &QPushButton::clicked, this, [this, index] { CreateRatioClick(index); });
    connect(t.Criteria, &QPushButton::clicked, this, [this, index] { CriteriaClick(index); });
    connect(t.Code, &QLineEdit::textChanged, this, [this, index](const QString &text) { CodeSearch(index, text); });
    // A title click repeats the search in the new order and passes false, so the question about a
    // long search is not put again.
    connect(t.ItemsGrid, &TDBGrid::TitleClick, this, [this, index] { ShowItems(index, false); });
    connect(t.DimsGrid, &TDBGrid::TitleClick, this, [this, index] { ShowErrorsOf([this, index] { ShowDimensions(index); }); });
    connect(t.RatiosGrid, &TDBGrid::TitleClick, this, [this, index] { ShowErrorsOf([this, index] { ShowRatios(index); }); });
    // Handlers are set last, when the lists and the ratio grid they work on exist.
    t.Items->AfterScroll = [this, index](TPgQuery &) { ShowErrorsOf([this, index] { ShowRatios(index); }); };
    // Only on page 0 do the ratios depend on the current dimension as well. On page 1 they belong
    // to the item alone, so moving through the dimensions needs no reload.
    if (index == 0)
        t.Dims->AfterScroll = [this](TPgQuery &) { ShowErrorsOf([this] { ShowRatios(0); }); };
}

// Builds the view page, which fills only the ratio query and grid of its element. Items and Dims
// stay unset, so code that takes a tab number must not use them for tab 2.
void TfrmItemRatios::BuildViewTab(QWidget *page)
{
    TTab &t = FTabs[2];
    auto *layout = new QVBoxLayout(page);
    t.Filters = new QWidget(page);
    t.Filters->setObjectName(QStringLiteral("pnlFilters3"));
    AddFilterBoxes(t, t.Filters, "3");
    t.Department = new TJHComboBox(t.Filters);
    t.Department->setObjectName(QStringLiteral("cmbDep3"));
    // AddFilterBoxes has already given the panel its row layout, so the department box is appended
    // to that same row.
    t.Filters->layout()->addWidget(new QLabel(QStringLiteral("Dep"), t.Filters));
    t.Filters->layout()->addWidget(t.Department);
    layout->addWidget(t.Filters);
    t.Show = new QPushButton(QStringLiteral("Show"), page);
    t.Show->setObjectName(QStringLiteral("btnShow3"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(t.Show);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    // A copy is extended with the dimension columns, as an initializer list cannot grow. The grid
    // is then made without columns and gets them one by one.
    QList<TGridColumnSpec> columns(kRatioItemColumns);
    columns << TGridColumnSpec{QStringLiteral("DIMENSIONCODE"), QStringLiteral("Dimension"), 80}
            << TGridColumnSpec{QStringLiteral("DIMLENGTH"), QStringLiteral("Length"), 60}
            << TGridColumnSpec{QStringLiteral("DIMWIDTH"), QStringLiteral("Width"), 60}
            << TGridColumnSpec{QStringLiteral("DIMHEIGHT"), QStringLiteral("Height"), 60}
            << TGridColumnSpec{QStringLiteral("DIMQTY"), QStringLiteral("Dim Qty"), 60};
    const TDataGrid ratios = MakeDataGrid(page, &dmMain->dbMain(), "dtRatios3", "grdRatios3", {});
    for (const TGridColumnSpec &c : columns)
        ratios.Grid->AddColumn(c.FieldName, c.Title, c.Width);
    t.Ratios = ratios.Query;
    t.RatiosGrid = ratios.Grid;
    t.RatiosGrid->SetMultiSelect(true);
    layout->addWidget(t.RatiosGrid, 1);

    t.Popup = new QMenu(page);
    t.Popup->setObjectName(QStringLiteral("ppRatios3"));
    connect(AddMenuItem(t.Popup, "miChangeQuantity", QStringLiteral("Change ratio quantity")), &QAction::triggered,
            this, [this] { ChangeQuantityClick(2); });
    connect(AddMenuItem(t.Popup, "miDeleteRatios", QStringLiteral("Delete ratio(s)")), &QAction::triggered, this,
            [this] { DeleteRatiosClick(2); });
    t.RatiosGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(t.RatiosGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        FTabs[2].Popup->popup(FTabs[2].RatiosGrid->viewport()->mapToGlobal(at));
    });
    connect(t.Show, &QPushButton::clicked, this, [this] { ShowRatioView(); });
    connect(t.Criteria, &QPushButton::clicked, this, [this] { CriteriaClick(2); });
    connect(t.RatiosGrid, &TDBGrid::TitleClick, this, [this] { ShowRatioView(false); });
}

void TfrmItemRatios::FormShow()
{
    TfrmBase::FormShow();
    FPages->setCurrentIndex(0);
    // If page 0 was already current, setCurrentIndex sends no signal, so the dimensions are loaded
    // here explicitly.
    ShowErrorsOf([this] {
        for (TTab &t : FTabs)
            gCore->FillUserClients(t.Client, true);
        gCore->FillDepartments(FTabs[2].Department, true, false);
        ShowDimensions(0);
    });
    // Stands outside the guarded block, so loading also ends when filling the boxes has failed and
    // the error was shown.
    SetFormLoading(false);
}

// The dialog is made at the first use and kept in the tab's element, so later calls for that tab
// return the same one and the criteria of the three pages stay separate. The field names carry
// table aliases such as cs, it, pr and dim, which the search statements must use too, since the
// resulting text goes into them.
TfrmSelectionCriteria *TfrmItemRatios::Criteria(int tab)
{
    TTab &t = FTabs[tab];
    if (t.CriteriaDialog)
        return t.CriteriaDialog;
    auto *d = new TfrmSelectionCriteria(this);
    d->setObjectName(QStringLiteral("frmCriteria%1").arg(tab + 1));
    d->AddCriteriaField(QStringLiteral("cs.ClientID"), QStringLiteral("Client"), QString(), 3);
    d->AddCriteriaField(QStringLiteral("it.ItemAtt1"), QStringLiteral("Item Att 1"), QString(), 0);
    d->AddCriteriaField(QStringLiteral("it.ItemAtt2"), QStringLiteral("Item Att 2"), QString(), 0);
    for (int i = 1; i <= 3; ++i)
        d->AddCriteriaField(QStringLiteral("it.ItemAttValue%1").arg(i), QStringLiteral("Item Att Value %1").arg(i),
                            QString(), 0);
    // The view page has a department box in its filter row instead.
    if (tab < 2)
        d->AddCriteriaField(QStringLiteral("pr.DepartmentNo"), QStringLiteral("Department"), QString(), 3);
    d->AddCriteriaField(QStringLiteral("pr.ColourDesc"), QStringLiteral("Colour"), QString(), 0);
    d->AddCriteriaField(QStringLiteral("pr.SizeDesc"), QStringLiteral("Size desc"), QString(), 0);
    d->AddCriteriaField(QStringLiteral("pr.SKUNo"), QStringLiteral("SKU"), QString(), 0);
    // Only the rows of the view page carry dimension columns, so the dimension criteria are
    // offered there alone.
    if (tab == 2) {
        d->AddCriteriaField(QStringLiteral("dim.DimensionCode"), QStringLiteral("Dimension Code"), QString(), 0);
        d->AddCriteriaField(QStringLiteral("dim.DimensionDesc"), QStringLiteral("Dimension Desc"), QString(), 0);
        d->AddCriteriaField(QStringLiteral("dim.DimLength"), QStringLiteral("Dimension Length"), QString(), 1);
        d->AddCriteriaField(QStringLiteral("dim.DimWidth"), QStringLiteral("Dimension Width"), QString(), 1);
        d->AddCriteriaField(QStringLiteral("dim.DimHeight"), QStringLiteral("Dimension Height"), QString(), 1);
    }
    t.CriteriaDialog = d;
    return d;
}

void TfrmItemRatios::CriteriaClick(int tab)
{
    ShowErrorsOf([this, tab] {
        TfrmSelectionCriteria *d = Criteria(tab);
        // Leaving the dialog in another way than OK keeps the criteria of the last confirmation,
        // both in the box and in the search.
        if (d->ShowModal() != mrOk)
            return;
        FTabs[tab].Custom->setText(RatioFlat(d->Criteria().ReadableText()));
        // The criteria are kept in two forms that must be set together, one to read and one for
        // the SQL, or the box would show something other than what is searched.
        FTabs[tab].CriteriaText = RatioFlat(d->Criteria().CriteriaText());
    });
}

// Collects the filters of one page. A box without a choice, or on [all], leaves its field at the
// default of TRatioSearch. Client and customer are passed by their stored number, not by the text
// shown, and the style is trimmed.
TRatioSearch TfrmItemRatios::Search(int tab)
{
    TTab &t = FTabs[tab];
    TRatioSearch s;
    if (t.Client->currentIndex() >= 0 && t.Client->currentText() != kAll)
        s.ClientID = t.Client->ActualInt();
    if (t.Customer->currentIndex() >= 0 && t.Customer->currentText() != kAll)
        s.CustomerID = t.Customer->ActualInt();
    s.StyleNo = t.Style->text().trimmed();
    // The department box exists on the view page only, hence the null check.
    if (t.Department && t.Department->currentIndex() >= 0 && t.Department->currentText() != kAll)
        s.DepartmentNo = t.Department->Actual();
    s.CriteriaText = t.CriteriaText;
    return s;
}

void TfrmItemRatios::ShowItems(int tab, bool ask)
{
    ShowErrorsOf([this, tab, ask] {
        TTab &t = FTabs[tab];
        if (ask && !gCore->ConfirmLongSearch(t.Filters, 1))
            return;
        // Opening the items also reloads the ratios, because OpenKeeping calls the scroll handler
        // for the final row.
        OpenKeeping(*t.Items, TCItemRatios(*gCore, *FWork).ItemSearchSQL(Search(tab), t.ItemsGrid->SortFields()), {},
                    {QStringLiteral("ITEMID")});
        // Without items ShowRatios closes the ratio list, so no ratios of an earlier search stay
        // on display.
        if (t.Items->IsEmpty())
            ShowRatios(tab);
    });
}

// Does for the view page what ShowItems does for the others. The search returns the ratios
// directly, so no dependent list has to follow.
void TfrmItemRatios::ShowRatioView(bool ask)
{
    ShowErrorsOf([this, ask] {
        TTab &t = FTabs[2];
        if (ask && !gCore->ConfirmLongSearch(t.Filters, 1))
            return;
        // Two keys are needed to find the row again, as an item can appear once for each of its
        // dimensions.
        OpenKeeping(*t.Ratios, TCItemRatios(*gCore, *FWork).RatioViewSQL(Search(2), t.RatiosGrid->SortFields()), {},
                    {QStringLiteral("ITEMID"), QStringLiteral("DIMID")});
    });
}

// Errors are not caught here: its callers wrap it in ShowErrorsOf. The list does not depend on the
// filter row, so it takes just the sort order of its grid.
void TfrmItemRatios::ShowDimensions(int tab)
{
    TTab &t = FTabs[tab];
    OpenKeeping(*t.Dims, TCItemRatios::ActiveDimensionsSQL(t.DimsGrid->SortFields()), {},
                {QStringLiteral("DIMENSIONID")});
    // With no dimensions the pair shown on page 0 is incomplete and its ratios have to go. Page 1
    // does not need a dimension to show ratios.
    if (t.Dims->IsEmpty() && tab == 0)
        ShowRatios(0);
}

// Brings the ratio list of any page up to date, both when the cursor moves and after ratios were
// created, changed or deleted. For the view page this means repeating its search without the
// question.
void TfrmItemRatios::ShowRatios(int tab)
{
    TTab &t = FTabs[tab];
    if (tab == 2) {
        ShowRatioView(false);
        return;
    }
    // Page 0 needs a current item and a current dimension, page 1 only an item. If one is lacking,
    // the list is closed so that it does not go on showing the ratios of the previous row.
    if (!HasRows(t.Items) || (tab == 0 && !HasRows(t.Dims))) {
        t.Ratios->Close();
        return;
    }
    const int item = t.Items->FieldByName("ITEMID").AsInteger();
    // With item 12 and dimension 5 current, page 0 asks for the pair 12 and 5, while page 1 asks
    // for whatever dimensions item 12 has.
    if (tab == 0)
        OpenKeeping(*t.Ratios, TCItemRatios::ItemDimRatioSQL(t.RatiosGrid->SortFields()),
                    {{"ITEMID", item}, {"DIMID", t.Dims->FieldByName("DIMENSIONID").AsInteger()}},
                    {QStringLiteral("ITEMID"), QStringLiteral("DIMID")});
    else
        OpenKeeping(*t.Ratios, TCItemRatios::ItemRatiosSQL(t.RatiosGrid->SortFields()), {{"ITEMID", item}},
                    {QStringLiteral("ITEMID"), QStringLiteral("DIMID")});
}

// Moves to a dimension while its code is being typed: "ab" finds a code that begins with "AB", as
// case is ignored and a partial key is enough. An empty text leaves the row where it is. On page 0
// the move also reloads the ratios through the scroll handler.
void TfrmItemRatios::CodeSearch(int tab, const QString &text)
{
    TTab &t = FTabs[tab];
    if (!HasRows(t.Dims) || text.isEmpty())
        return;
    ShowErrorsOf([&] { t.Dims->Locate(QStringLiteral("DIMENSIONCODE"), text, loCaseInsensitive | loPartialKey); });
}

// Offers 0 as the starting value and returns false on cancel without touching quantity. The text
// is turned into a number by ParseQuantity alone.
bool TfrmItemRatios::AskQuantity(const QString &caption, const QString &message, int &quantity)
{
    QString text = QStringLiteral("0");
    if (InputText(text, caption, message, text) != mrOk)
        return false;
    quantity = TCItemRatios::ParseQuantity(text);
    return true;
}

void TfrmItemRatios::CreateRatioClick(int tab)
{
    ShowErrorsOf([this, tab] {
        TTab &t = FTabs[tab];
        QList<TRatioKey> ratios;
        if (tab == 0) {
            // A filled list is not enough here: the items come from the selection, so at least one
            // row must be selected, while for the dimension the current row counts.
            if (!HasRows(t.Items) || t.ItemsGrid->SelectedCount() == 0) {
                ShowInformation(QStringLiteral("Select one or more items first"));
                return;
            }
            if (!HasRows(t.Dims)) {
                ShowInformation(QStringLiteral("Select a dimension first"));
                return;
            }
            // The dimension is read once and used for all pairs. Items 3 and 7 selected with
            // dimension 5 current give the pairs (3, 5) and (7, 5).
            const int dim = t.Dims->FieldByName("DIMENSIONID").AsInteger();
            for (const int recNo : t.ItemsGrid->SelectedRecNos())
                t.ItemsGrid->VisitRecord(recNo, [&](TPgQuery &ds) {
                    ratios.append({ds.FieldByName("ITEMID").AsInteger(), dim});
                });
            int quantity = 0;
            if (!AskQuantity(QStringLiteral("Assign items to dimension"),
                             QStringLiteral("Enter a default quantity for these items in dimension ") +
                                 t.Dims->FieldByName("DIMENSIONCODE").AsString(),
                             quantity))
                return;
            // Create returns how many pairs it left as they were because they already existed.
            // With three items of which one has the dimension, it returns 1 and the message below
            // reports one item.
            const int unchanged = TCItemRatios(*gCore, *FWork).Create(ratios, quantity);
            // The list is refreshed before the message, so the new ratios are already visible
            // behind it.
            ShowRatios(0);
            if (unchanged > 0)
                ShowInformation(QString::number(unchanged) +
                                QStringLiteral(" item(s) already has this dimension assigned (and was not overwritten)"));
            return;
        }
        // From here on it is page 1, with the roles exchanged: the dimensions come from the
        // selection and the item from the current row.
        if (!HasRows(t.Dims) || t.DimsGrid->SelectedCount() == 0) {
            ShowInformation(QStringLiteral("Select one or more dimensions first"));
            return;
        }
        if (!HasRows(t.Items)) {
            ShowInformation(QStringLiteral("Select one or more items first"));
            return;
        }
        const int item = t.Items->FieldByName("ITEMID").AsInteger();
        // Item 3 with dimensions 5 and 8 selected gives the pairs (3, 5) and (3, 8).
        for (const int recNo : t.DimsGrid->SelectedRecNos())
            t.DimsGrid->VisitRecord(recNo, [&](TPgQuery &ds) {
                ratios.append({item, ds.FieldByName("DIMENSIONID").AsInteger()});
            });
        int quantity = 0;
        if (!AskQuantity(QStringLiteral("Assign dimensions to item"),
                         QStringLiteral("Enter a default quantity for this item into these dimensions"), quantity))
            return;
        const int unchanged = TCItemRatios(*gCore, *FWork).Create(ratios, quantity);
        ShowRatios(1);
        if (unchanged > 0)
            ShowInformation(QString::number(unchanged) +
                            QStringLiteral(" dimension(s) already has this item assigned (and was not overwritten)"));
    });
}

// Turns the selected rows into keys, each with the loaded state of its row, which the keys made
// for Create do not carry. The list is empty when the query has no rows or nothing is selected,
// and both callers answer that with the same message.
QList<TRatioKey> TfrmItemRatios::SelectedRatios(int tab)
{
    TTab &t = FTabs[tab];
    QList<TRatioKey> out;
    if (!HasRows(t.Ratios))
        return out;
    // VisitRecord hands over the query for the given record, so the key and the loaded state must
    // both be read inside the callback.
    for (const int recNo : t.RatiosGrid->SelectedRecNos())
        t.RatiosGrid->VisitRecord(recNo, [&](TPgQuery &ds) {
            out.append({ds.FieldByName("ITEMID").AsInteger(), ds.FieldByName("DIMID").AsInteger(),
                        TLoadedRows::Current(ds)});
        });
    return out;
}

void TfrmItemRatios::ChangeQuantityClick(int tab)
{
    ShowErrorsOf([this, tab] {
        // The keys are collected before the quantity is asked, so the change applies to the rows
        // that were selected at the click.
        const QList<TRatioKey> ratios = SelectedRatios(tab);
        if (ratios.isEmpty()) {
            ShowInformation(QStringLiteral("Select an item ratio first!"));
            return;
        }
        int quantity = 0;
        if (!AskQuantity(QStringLiteral("Change ratio quantity"),
                         QStringLiteral("Enter a new quantity for the selected ratios"), quantity))
            return;
        // The one quantity entered is applied to the whole selection; it replaces the old values
        // and is not added to them.
        TCItemRatios(*gCore, *FWork).ChangeQuantity(ratios, quantity);
        ShowRatios(tab);
    });
}

void TfrmItemRatios::DeleteRatiosClick(int tab)
{
    ShowErrorsOf([this, tab] {
        const QList<TRatioKey> ratios = SelectedRatios(tab);
        if (ratios.isEmpty()) {
            ShowInformation(QStringLiteral("Select an item ratio first!"));
            return;
        }
        if (MessageDlg(QStringLiteral("Delete selected ratios?"), TMsgDlgType::mtConfirmation,
                       TMsgDlgButtons::mbYesNo) != mrYes)
            return;
        // If the delete fails, the list is still read again so that it shows what is really left,
        // and the exception then goes on to ShowErrorsOf for display.
        try {
            TCItemRatios(*gCore, *FWork).Delete(ratios);
        } catch (...) {
            ShowRatios(tab);
            throw;
        }
        ShowRatios(tab);
    });
}
