#include "inventory/stocktake/ufrmStocktake.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/users/ufrmSelectUser.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "core/grid/uEnquiryFilters.h"
#include "core/grid/uFilterPanel.h"
#include "inventory/stocktake/uStocktakeProgress.h"
#include "inventory/stocktake/uStocktakeRelease.h"
#include "inventory/stocktake/uStocktakeSplash.h"
#include "inventory/stocktake/ufrmSSCompare.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace stocktake_screen_detail {

const QStringList MethodCaptions{QStringLiteral("HU Exists"), QStringLiteral("HU Count"),
                                 QStringLiteral("HU Detail Check (Keyboard)"),
                                 QStringLiteral("HU Detail Check (Scan SKU)")};

// The days before today each range entry starts on, and the caption endings.
constexpr int RangeDays[] = {0, 2, 6, 13, 30, 30};
const QStringList BinRangeEndings{QStringLiteral("for today only"),      QStringLiteral("in the last 3 days"),
                                  QStringLiteral("in the last 7 days"),  QStringLiteral("in the last 14 days"),
                                  QStringLiteral("in the last 31 days"), QStringLiteral("in the last [custom] days")};
const QStringList HURangeEndings{QStringLiteral("for today only"),      QStringLiteral("in the last 3 days"),
                                 QStringLiteral("in the last 7 days"),  QStringLiteral("in the last 14 days"),
                                 QStringLiteral("in the last 31 days"), QStringLiteral("older than 31 days")};

// A group of the four method radios named prefix0..prefix3, the given one selected.
QGroupBox *MethodGroup(QWidget *owner, const char *name, const QString &prefix, TMethodRadios &radios, int selected)
{
    auto *group = new QGroupBox(QStringLiteral(" Stocktake method "), owner);
    group->setObjectName(QLatin1String(name));
    auto *layout = new QVBoxLayout(group);
    for (int n = 0; n < 4; ++n) {
        radios[size_t(n)] = new QRadioButton(MethodCaptions[n], group);
        radios[size_t(n)]->setObjectName(prefix + QString::number(n));
        layout->addWidget(radios[size_t(n)]);
    }
    radios[size_t(selected)]->setChecked(true);
    return group;
}

QPushButton *Button(QWidget *owner, const char *name, const QString &caption)
{
    auto *button = new QPushButton(caption, owner);
    button->setObjectName(QLatin1String(name));
    return button;
}

QString KeyOf(TJHComboBox *box)
{
    return SelectedKeyOrAll(box);
}

// Customer, product and item filters, named edt/cmb + prefix + the caption's name.
void PlaceItemFilters(TFilterPanelLayout &filter, const QString &prefix, TItemFilterEdits &e)
{
    auto edit = [&](const QString &name) {
        return filter.Edit(QStringLiteral("edt") + prefix + name, name);
    };
    e.Customer = filter.Combo(QStringLiteral("cmb%1Customer").arg(prefix).toLatin1().constData(),
                              QStringLiteral("Customer"));
    e.Style = edit(QStringLiteral("Style"));
    e.Size = edit(QStringLiteral("Size"));
    e.Colour = edit(QStringLiteral("Colour"));
    e.SKU = edit(QStringLiteral("SKU"));
    e.ItemAtt1 = edit(QStringLiteral("ItemAtt1"));
    e.ItemAtt2 = edit(QStringLiteral("ItemAtt2"));
    e.Dep = filter.Combo(QStringLiteral("cmb%1Dep").arg(prefix).toLatin1().constData(), QStringLiteral("Dep"));
    for (int n = 0; n < 3; ++n)
        e.ItemAttValue[size_t(n)] = edit(QStringLiteral("ItemAttValue%1").arg(n + 1));
}

TStocktakeItemFilter ReadItemFilters(const TItemFilterEdits &e)
{
    TStocktakeItemFilter f;
    f.CustomerID = e.Customer->currentIndex() <= 0 ? QString() : KeyOf(e.Customer);
    f.DepartmentNo = KeyOf(e.Dep);
    f.ItemAtt1 = e.ItemAtt1->text();
    f.ItemAtt2 = e.ItemAtt2->text();
    f.StyleNo = e.Style->text();
    f.Colour = e.Colour->text();
    f.Size = e.Size->text();
    f.SKU = e.SKU->text();
    for (size_t n = 0; n < 3; ++n)
        f.ItemAttValue[n] = e.ItemAttValue[n]->text();
    return f;
}

// A search tab: the filters with the options, methods and buttons beside them, the
// results below.
void LayOutSearchTab(QWidget *tab, QWidget *filterPanel, std::initializer_list<QWidget *> side, TDBGrid *grid)
{
    auto *top = new QHBoxLayout;
    top->addWidget(filterPanel, 1);
    auto *column = new QVBoxLayout;
    for (QWidget *w : side)
        column->addWidget(w);
    column->addStretch();
    top->addLayout(column);
    auto *layout = new QVBoxLayout(tab);
    layout->addLayout(top);
    layout->addWidget(grid, 1);
}

// The results grid's pop-up with its one "Add to stock take" item.
QAction *AddToStocktakeItem(TDBGrid *grid, const char *popupName, const char *itemName, QWidget *owner)
{
    QAction *item = MakeGridPopup(grid, popupName, owner)->addAction(QStringLiteral("Add to stock take"));
    item->setObjectName(QLatin1String(itemName));
    return item;
}

// The Show and add buttons of a search tab side by side.
QWidget *ButtonPair(QWidget *owner, QPushButton *&show, QPushButton *&add, const char *showName, const char *addName,
                    const QString &addCaption)
{
    auto *row = new QWidget(owner);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    show = Button(row, showName, QStringLiteral("Show"));
    add = Button(row, addName, addCaption);
    layout->addWidget(show);
    layout->addWidget(add);
    return row;
}

// Date-time columns as wide as a value needs ("dd/mm/yyyy hh:nn"), so that a first list
// without dates does not leave them too narrow for later ones.
void FitDateColumns(TDBGrid *grid, std::initializer_list<const char *> fields)
{
    const int width = grid->fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000 00:00")) + 12;
    for (const char *field : fields)
        if (TDBGridColumn *column = grid->FindColumn(QLatin1String(field)))
            column->SetUserWidth(qMax(column->Width(), width));
}

} // namespace stocktake_screen_detail

namespace ssd = stocktake_screen_detail;

TfrmStocktake::TfrmStocktake(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmStocktake"));
    setWindowTitle(QStringLiteral("Stocktake"));
    if (!Opened())
        return;
    FWork = new TPgQuery(&dmMain->dbMain(), this);
    FWork->setObjectName(QStringLiteral("qryWork"));
    FWork2 = new TPgQuery(&dmMain->dbMain(), this);

    FTabs = new QTabWidget(this);
    FTabs->setObjectName(QStringLiteral("pgcMain"));
    FTabs->addTab(BuildBinTab(), QStringLiteral("Add Bins to Stocktake"));
    FTabs->addTab(BuildHUTab(), QStringLiteral("Add HUs to Stocktake"));
    FTabs->addTab(BuildProgressTab(), QStringLiteral("Bins in Progress"));
    FTabs->addTab(BuildLookupTab(), QStringLiteral("Stocktake Lookup"));
    connect(FTabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (index != 2 || FProcessFilled)
            return;
        FProcessFilled = true;
        ShowErrorsOf([this] { gCore->FillBuildings(FPBuilding, true); });
        if (FPArea->count() == 0)
            ShowErrorsOf([this] { gCore->FillAreasOfBuildingCombo(FPArea, FPBuilding, false, true); });
    });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FTabs);
    // Lists filled from the site's data ask for their longest entry's width, up to a long
    // name's: usual names show whole where the row has room, and the tabs keep to the
    // window.
    for (TJHComboBox *box : findChildren<TJHComboBox *>()) {
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(16);
        auto fit = [box] {
            const QFontMetrics metrics = box->fontMetrics();
            const int x = qMax(1, metrics.horizontalAdvance(QLatin1Char('x')));
            int longest = 0;
            for (int i = 0; i < box->count(); ++i)
                longest = qMax(longest, metrics.horizontalAdvance(box->itemText(i)));
            box->setMinimumContentsLength(qBound(16, (longest + x - 1) / x + 1, 30));
        };
        FFitConnections << connect(box->model(), &QAbstractItemModel::rowsInserted, box, fit)
                        << connect(box->model(), &QAbstractItemModel::rowsRemoved, box, fit)
                        << connect(box->model(), &QAbstractItemModel::modelReset, box, fit)
                        << connect(box->model(), &QAbstractItemModel::dataChanged, box, fit);
    }
}

TfrmStocktake::~TfrmStocktake()
{
    for (const QMetaObject::Connection &c : std::as_const(FFitConnections))
        disconnect(c);
}

QWidget *TfrmStocktake::BuildBinTab()
{
    auto *tab = new QWidget(FTabs);
    tab->setObjectName(QStringLiteral("tsAddBins"));
    auto *filterPanel = new QGroupBox(tab);
    filterPanel->setObjectName(QStringLiteral("pnlBinFilter"));
    TFilterPanelLayout filter(filterPanel, 4);
    FBuilding = filter.Combo("cmbBuilding", QStringLiteral("Building"));
    FArea = filter.Combo("cmbArea", QStringLiteral("Area"));
    FClient = filter.Combo("cmbClient", QStringLiteral("Client"));
    ssd::PlaceItemFilters(filter, QString(), FBinItem);
    FBinNos = new QPlainTextEdit(filterPanel);
    FBinNos->setObjectName(QStringLiteral("memBins"));
    FBinNos->setMaximumHeight(60);
    filter.Place(QStringLiteral("Bins"), FBinNos);

    auto *countRow = new QWidget(filterPanel);
    auto *countLayout = new QHBoxLayout(countRow);
    countLayout->setContentsMargins(0, 0, 0, 0);
    FNotCounted = new QCheckBox(QStringLiteral("Show bins not counted"), countRow);
    FNotCounted->setObjectName(QStringLiteral("chkNotCounted"));
    FNotCountedTimes = new QSpinBox(countRow);
    FNotCountedTimes->setObjectName(QStringLiteral("spnNotCounted"));
    FNotCountedTimes->setRange(1, 999);
    FNotCountedSince = new QDateEdit(QDate::currentDate().addDays(-30), countRow);
    FNotCountedSince->setObjectName(QStringLiteral("dtpNotCountedSince"));
    FNotCountedSince->setCalendarPopup(true);
    FNotCountedSince->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    countLayout->addWidget(FNotCounted);
    countLayout->addWidget(FNotCountedTimes);
    countLayout->addWidget(new QLabel(QStringLiteral("times since"), countRow));
    countLayout->addWidget(FNotCountedSince);
    countLayout->addStretch();
    FReadyOnly = new QCheckBox(QStringLiteral("Only show bins that are stocktake ready"), filterPanel);
    FReadyOnly->setObjectName(QStringLiteral("chkReadyOnly"));
    // The two count options each take a row of their own across the panel, so that no
    // column of captioned fields has to be as wide as they are.
    const int optionsRow = filter.Grid()->rowCount();
    filter.Grid()->addWidget(countRow, optionsRow, 1, 1, filter.Grid()->columnCount() - 1);
    filter.Grid()->addWidget(FReadyOnly, optionsRow + 1, 1, 1, filter.Grid()->columnCount() - 1);

    auto *history = new QGroupBox(QStringLiteral(" Transaction history filter "), tab);
    history->setObjectName(QStringLiteral("grpTranFilter"));
    auto *historyLayout = new QGridLayout(history);
    FTranFilter = new QComboBox(history);
    FTranFilter->setObjectName(QStringLiteral("cmbTranFilter"));
    FTranFilter->addItems({QStringLiteral("Show all bins"), QStringLiteral("Show all with movements in the last x days"),
                           QStringLiteral("Show all with picking transactions in the last x days"),
                           QStringLiteral("Show all with split and combines in the last x days"),
                           QStringLiteral("Show all with any adjustments in the last x days")});
    FTranRange = new QComboBox(history);
    FTranRange->setObjectName(QStringLiteral("cmbTranRange"));
    FTranRange->addItems({QStringLiteral("Today only"), QStringLiteral("Last 3 days"), QStringLiteral("Last 7 days"),
                          QStringLiteral("Last 14 days"), QStringLiteral("Last 31 days"), QStringLiteral("Custom")});
    FTranRange->setCurrentIndex(-1);
    // Until a range is chosen the pickers hold today.
    FTranFrom = new QDateEdit(QDate::currentDate(), history);
    FTranFrom->setObjectName(QStringLiteral("dtpTranFrom"));
    FTranTo = new QDateEdit(QDate::currentDate(), history);
    FTranTo->setObjectName(QStringLiteral("dtpTranTo"));
    for (QDateEdit *picker : {FTranFrom, FTranTo}) {
        picker->setCalendarPopup(true);
        picker->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    }
    historyLayout->addWidget(FTranFilter, 0, 0, 1, 4);
    historyLayout->addWidget(FTranRange, 1, 0);
    historyLayout->addWidget(new QLabel(QStringLiteral("from"), history), 1, 1);
    historyLayout->addWidget(FTranFrom, 1, 2);
    historyLayout->addWidget(new QLabel(QStringLiteral("to"), history), 1, 3);
    historyLayout->addWidget(FTranTo, 1, 4);

    QGroupBox *methods = ssd::MethodGroup(tab, "rgBinMethod", QStringLiteral("rbBinMethod"), FBinMethods, 2);
    QPushButton *show = nullptr, *add = nullptr;
    QWidget *buttons = ssd::ButtonPair(tab, show, add, "btnShowBins", "btnAddBinToStocktake",
                                       QStringLiteral("Add bin to stocktake"));

    const TDataGrid bins = MakeDataGrid(this, &dmMain->dbMain(), "qryBins", "grdBins",
                                        {{"BUILDINGDESC", "Building", 110}, {"AREADESC", "Area", 110},
                                         {"BINNO", "Bin", 90}, {"UNITQTY", "Qty", 60},
                                         {"LASTCOUNT", "Last Count", 110}, {"COUNTED", "Counted", 60}});
    FBins = bins.Query;
    FBinGrid = bins.Grid;
    FBinGrid->SetMultiSelect(true);
    ssd::FitDateColumns(FBinGrid, {"LASTCOUNT"});
    QAction *addItem = ssd::AddToStocktakeItem(FBinGrid, "ppBins", "mnuAddBinToStocktake", this);
    ssd::LayOutSearchTab(tab, filterPanel, {history, methods, buttons}, FBinGrid);

    connect(FBuilding, &TJHComboBox::changed, this,
            [this] { ShowErrorsOf([this] { gCore->FillAreasOfBuildingCombo(FArea, FBuilding, false, true); }); });
    connect(FClient, &TJHComboBox::changed, this, [this] {
        ShowErrorsOf([this] {
            gCore->FillCustomersOfClient(FBinItem.Customer,
                                         FClient->currentIndex() == 0 ? kAllText : FClient->currentText(), true);
        });
    });
    connect(FTranRange, &QComboBox::activated, this, [this] { ShowErrorsOf([this] { TranRangeChange(); }); });
    connect(FTranFilter, &QComboBox::currentIndexChanged, this, [this] { TranFilterChange(); });
    connect(show, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnShowBinsClicked(); }); });
    connect(add, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnAddBinToStocktakeClicked(); }); });
    connect(addItem, &QAction::triggered, this, [this] { ShowErrorsOf([this] { btnAddBinToStocktakeClicked(); }); });
    connect(FBinGrid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { ShowStocktakeBins(); }); });
    TranFilterChange();
    return tab;
}

QWidget *TfrmStocktake::BuildHUTab()
{
    auto *tab = new QWidget(FTabs);
    tab->setObjectName(QStringLiteral("tsAddHUs"));
    auto *filterPanel = new QGroupBox(tab);
    filterPanel->setObjectName(QStringLiteral("pnlHUFilter"));
    TFilterPanelLayout filter(filterPanel, 4);
    FHUClient = filter.Combo("cmbHUClient", QStringLiteral("Client"));
    FHUNo = filter.Edit(QStringLiteral("edtHU"), QStringLiteral("HU"));
    ssd::PlaceItemFilters(filter, QStringLiteral("HU"), FHUItem);

    auto *movements = new QGroupBox(tab);
    movements->setObjectName(QStringLiteral("grpHUMovements"));
    auto *movementLayout = new QVBoxLayout(movements);
    const char *names[] = {"rbAllHUs", "rbHUMovements", "rbHUPicking", "rbHUSplitCombine"};
    for (int n = 0; n < 4; ++n) {
        FHUMovement[size_t(n)] = new QRadioButton(movements);
        FHUMovement[size_t(n)]->setObjectName(QLatin1String(names[n]));
        movementLayout->addWidget(FHUMovement[size_t(n)]);
        connect(FHUMovement[size_t(n)], &QRadioButton::toggled, this, [this] { HUMovementChange(); });
    }
    FHUMovement[0]->setText(QStringLiteral("Show all HUs"));
    FHURange = new QComboBox(movements);
    FHURange->setObjectName(QStringLiteral("cmbHURange"));
    FHURange->addItems({QStringLiteral("Today only"), QStringLiteral("Last 3 days"), QStringLiteral("Last 7 days"),
                        QStringLiteral("Last 14 days"), QStringLiteral("Last 31 days"),
                        QStringLiteral("Older than 31 days")});
    movementLayout->addWidget(FHURange);

    QGroupBox *methods = ssd::MethodGroup(tab, "rgHUMethod", QStringLiteral("rbHUMethod"), FHUMethods, 2);
    QPushButton *show = nullptr, *add = nullptr;
    QWidget *buttons =
        ssd::ButtonPair(tab, show, add, "btnShowHUs", "btnAddHUToStocktake", QStringLiteral("Add HU to stocktake"));

    const TDataGrid hus = MakeDataGrid(this, &dmMain->dbMain(), "qryHUs", "grdHUs",
                                       {{"HUNO", "HU", 90}, {"BUILDINGDESC", "Building", 110},
                                        {"AREADESC", "Area", 110}, {"BINNO", "Bin", 90}, {"QTY", "Qty", 60},
                                        {"LASTCOUNT", "Last Count", 110}, {"COUNTED", "Counted", 60}});
    FHUs = hus.Query;
    FHUGrid = hus.Grid;
    FHUGrid->SetMultiSelect(true);
    ssd::FitDateColumns(FHUGrid, {"LASTCOUNT"});
    QAction *addItem = ssd::AddToStocktakeItem(FHUGrid, "ppHUs", "mnuAddHUToStocktake", this);
    ssd::LayOutSearchTab(tab, filterPanel, {movements, methods, buttons}, FHUGrid);

    connect(FHUClient, &TJHComboBox::changed, this, [this] {
        ShowErrorsOf([this] { gCore->FillCustomersOfClient(FHUItem.Customer, FHUClient->currentText(), true); });
    });
    connect(FHURange, &QComboBox::currentIndexChanged, this, [this] { HURangeChange(); });
    connect(show, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { ShowStocktakeHUs(); }); });
    connect(add, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnAddHUToStocktakeClicked(); }); });
    connect(addItem, &QAction::triggered, this, [this] { ShowErrorsOf([this] { btnAddHUToStocktakeClicked(); }); });
    connect(FHUGrid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { ShowStocktakeHUs(); }); });
    return tab;
}

void TfrmStocktake::FormShow()
{
    SetFormLoading(true);
    TfrmBase::FormShow();
    ShowErrorsOf([this] {
        gCore->FillBuildings(FBuilding, true);
        gCore->FillUserClients(FClient, true);
        if (FClient->count() > 0)
            FClient->setItemText(0, AllEmptyBinsText);
        gCore->FillDepartments(FBinItem.Dep, true, false);
        if (FArea->count() == 0)
            gCore->FillAreasOfBuildingCombo(FArea, FBuilding, false, true);
        if (FBinItem.Customer->count() == 0)
            gCore->FillCustomersOfClient(FBinItem.Customer, kAllText, true);
        FTranFilter->setCurrentIndex(0);
        TranFilterChange();

        FHURange->setCurrentIndex(0);
        HURangeChange();
        gCore->FillUserClients(FHUClient, true);
        if (FHUItem.Customer->count() == 0)
            gCore->FillCustomersOfClient(FHUItem.Customer, kAllText, true);
        gCore->FillDepartments(FHUItem.Dep, true, false);
        FHUMovement[0]->setChecked(true);
        HUMovementChange();
    });
    // The site's dictionary words stand, except where the screen names a column itself.
    for (TDBGrid *grid : {FSSLineGrid, FLookupSSLineGrid})
        grid->FindColumn(QStringLiteral("STYLEDESC"))->SetTitle(QStringLiteral("Style Description"));
    FLookupCounted->setCurrentIndex(1);
    FTabs->setCurrentIndex(0);
    FLookupPages->setCurrentIndex(0);
    SetFormLoading(false);
}

void TfrmStocktake::STMethodChange(const TMethodRadios &radios)
{
    for (int n = 0; n < 4; ++n)
        if (radios[size_t(n)]->isChecked())
            FMethodID = n;
}

QList<TStocktakeRow> TfrmStocktake::SelectedRows(TDBGrid *grid) const
{
    QList<TStocktakeRow> rows;
    for (int recNo : grid->SelectedRecNos())
        grid->VisitRecord(recNo, [&](TPgQuery &q) {
            TStocktakeRow row;
            auto number = [&](const char *name) {
                TField *field = q.FindField(name);
                return field ? field->AsInteger() : 0;
            };
            auto text = [&](const char *name) {
                TField *field = q.FindField(name);
                return field ? field->AsString() : QString();
            };
            row.BinID = number("BINID");
            row.BinNo = text("BINNO");
            row.HUID = number("HUID");
            row.HUNo = text("HUNO");
            row.STKID = number("STKID");
            row.Partial = number("STKISPARTIAL") == 1;
            row.SSID = number("SSID");
            rows.append(row);
        });
    return rows;
}

// ---- bin tab

void TfrmStocktake::TranFilterChange()
{
    const bool ranged = FTranFilter->currentIndex() > 0;
    for (QWidget *w : std::initializer_list<QWidget *>{FTranRange, FTranFrom, FTranTo})
        w->setEnabled(ranged);
}

void TfrmStocktake::TranRangeChange()
{
    const int range = FTranRange->currentIndex();
    if (range < 0)
        return;
    const QDate today = QDate::currentDate();
    if (range < 5)
        FTranFrom->setDate(today.addDays(-ssd::RangeDays[range]));
    FTranTo->setDate(today);
    const QString ending = ssd::BinRangeEndings[range];
    const QStringList starts{QStringLiteral("Show all with movements "), QStringLiteral("Show all with picking transactions "),
                             QStringLiteral("Show all with split and combines transactions "),
                             QStringLiteral("Show all with any adjustment transactions ")};
    for (int n = 0; n < 4; ++n)
        FTranFilter->setItemText(n + 1, starts[n] + ending);
}

TStocktakeBinFilter TfrmStocktake::BinFilter()
{
    TStocktakeBinFilter f;
    f.BuildingID = ssd::KeyOf(FBuilding);
    f.AreaID = ssd::KeyOf(FArea);
    f.BinNos = FBinNos->toPlainText().split(u'\n', Qt::SkipEmptyParts);
    f.AllClients = FClient->currentIndex() <= 0;
    f.ClientID = f.AllClients ? QString() : FClient->Actual();
    f.Item = ssd::ReadItemFilters(FBinItem);
    f.TransactionFilter = qMax(0, FTranFilter->currentIndex());
    f.From = FTranFrom->date();
    f.To = FTranTo->date();
    f.NotCounted = FNotCounted->isChecked();
    f.NotCountedTimes = FNotCountedTimes->value();
    f.NotCountedSince = FNotCountedSince->date();
    f.ReadyOnly = FReadyOnly->isChecked();
    f.Sort = FBinGrid->SortFields();
    return f;
}

void TfrmStocktake::btnShowBinsClicked()
{
    const TStocktakeBinFilter f = BinFilter();
    if (f.Unnarrowed()) {
        if (f.TransactionFilter == 1 || f.TransactionFilter == 4) {
            ShowInformation(QStringLiteral("Please refine your selection when searching in movements or stock adjustments."));
            return;
        }
        if (!Confirm(QStringLiteral("You have chosen to show the bins for ALL areas and not product filters?  This might "
                                    "take a while.\r\n\r\nAre you sure you want to continue?")))
            return;
    }
    TStocktakeSplash splash(QStringLiteral("Loading bins. This may take a while..."), false);
    ShowStocktakeBins();
}

void TfrmStocktake::ShowStocktakeBins()
{
    const TStocktakeStatement s = TCStocktake::BinSearch(BinFilter(), gCore->ClientIDList());
    RunSQL(*FBins, s.SQL, s.Params);
}

void TfrmStocktake::RunSuspended(TPgQuery &list, const QString &progress, int steps,
                                 const std::function<void(const std::function<bool()> &step)> &work)
{
    TStocktakeSplash splash(progress);
    splash.SetSteps(steps);
    list.DisableControls();
    SaveRecordPosition(list, 1);
    try {
        work([&splash] { return splash.Step(); });
    } catch (...) {
        list.EnableControls();
        throw;
    }
    RestoreRecordPosition(list, 1);
    list.EnableControls();
}

void TfrmStocktake::AddSelected(TDBGrid *grid, const TMethodRadios &radios, bool hus)
{
    const QList<TStocktakeRow> rows = SelectedRows(grid);
    const QString what = hus ? QStringLiteral("HU(s)") : QStringLiteral("bin(s)");
    if (rows.isEmpty()) {
        ShowInformation(QStringLiteral("Select one or more ") + what + QStringLiteral(" first."));
        return;
    }
    if (!Confirm(QStringLiteral("Add selected ") + what + QStringLiteral(" to Stocktake?")))
        return;
    STMethodChange(radios);
    const int method = FMethodID;
    TCStocktake stocktake(*gCore, *FWork);
    RunSuspended(*grid->DataSet(),
                 QStringLiteral("Adding ") + what + QStringLiteral(" to stocktake. This may take a while..."),
                 int(rows.size()), [&](const std::function<bool()> &step) {
                     RunStocktakeRows(
                         *FWork, rows, [hus](const TStocktakeRow &r) { return hus ? r.HUNo : r.BinNo; },
                         hus ? QStringLiteral(". Continue with rest of the HUs?")
                             : QStringLiteral(". Continue with rest of the bins?"),
                         [&](const TStocktakeRow &r) {
                             if (hus)
                                 stocktake.AddHU(r.HUID, r.HUNo, r.BinID, method);
                             else
                                 stocktake.AddBin(r.BinID, method);
                         },
                         step);
                 });
}

void TfrmStocktake::btnAddBinToStocktakeClicked()
{
    AddSelected(FBinGrid, FBinMethods, false);
    ShowStocktakeBins();
}

// ---- HU tab

void TfrmStocktake::HURangeChange()
{
    const int range = FHURange->currentIndex();
    if (range < 0)
        return;
    FHUFirstDay = QDate::currentDate().addDays(-ssd::RangeDays[range]);
    const QString ending = ssd::HURangeEndings[range];
    FHUMovement[1]->setText(QStringLiteral("Show all movements ") + ending);
    FHUMovement[2]->setText(QStringLiteral("Show all picking transactions ") + ending);
    FHUMovement[3]->setText(QStringLiteral("Show all split and combines transactions ") + ending);
}

void TfrmStocktake::HUMovementChange()
{
    FHURange->setEnabled(!FHUMovement[0]->isChecked());
}

TStocktakeHUFilter TfrmStocktake::HUFilter()
{
    TStocktakeHUFilter f;
    f.ClientID = ssd::KeyOf(FHUClient);
    f.Item = ssd::ReadItemFilters(FHUItem);
    for (int n = 0; n < 4; ++n)
        if (FHUMovement[size_t(n)]->isChecked())
            f.Movements = n;
    f.FirstDay = FHUFirstDay;
    f.OlderOnly = FHURange->currentIndex() == 5;
    f.Sort = FHUGrid->SortFields();
    return f;
}

void TfrmStocktake::ShowStocktakeHUs()
{
    TStocktakeHUFilter f = HUFilter();
    TStocktakeSplash splash(QStringLiteral("Loading HUs. This may take a while..."), false);
    if (!FHUNo->text().trimmed().isEmpty())
        f.HUID = TCStocktake(*gCore, *FWork).HUIDOfNo(FHUNo->text());
    const TStocktakeStatement s = TCStocktake::HUSearch(f, gCore->ClientIDList());
    RunSQL(*FHUs, s.SQL, s.Params);
}

void TfrmStocktake::btnAddHUToStocktakeClicked()
{
    AddSelected(FHUGrid, FHUMethods, true);
    ShowStocktakeHUs();
}

// ---- "Bins in Progress"

QWidget *TfrmStocktake::BuildProgressTab()
{
    auto *tab = new QWidget(FTabs);
    tab->setObjectName(QStringLiteral("tsBinsInProgress"));
    auto *filterPanel = new QGroupBox(tab);
    filterPanel->setObjectName(QStringLiteral("pnlProcessFilter"));
    FProcessFilter = filterPanel;
    auto *filterLayout = new QHBoxLayout(filterPanel);
    auto *locations = new QWidget(filterPanel);
    TFilterPanelLayout location(locations, 1);
    FPBuilding = location.Combo("cmbProcessBuilding", QStringLiteral("Building"));
    FPArea = location.Combo("cmbProcessArea", QStringLiteral("Area"));
    filterLayout->addWidget(locations);
    auto *counts = new QWidget(filterPanel);
    auto *countLayout = new QGridLayout(counts);
    auto radio = [&](const char *name, const QString &caption) {
        auto *r = new QRadioButton(caption, counts);
        r->setObjectName(QLatin1String(name));
        return r;
    };
    FNotCountedYet = radio("rbNotCountedYet", QStringLiteral("Not counted yet"));
    FInProgress = radio("rbInProgress", QStringLiteral("In progress"));
    FCountedOnce = radio("rbCountedOnce", QStringLiteral("Counted once"));
    FCountedAtLeast = radio("rbCountedAtLeast", QStringLiteral("Counted"));
    FShowAll = radio("rbShowAll", QStringLiteral("Show all"));
    FShowAll->setChecked(true);
    FAtLeast = new QSpinBox(counts);
    FAtLeast->setObjectName(QStringLiteral("spnCountedAtLeast"));
    FAtLeast->setRange(1, 999);
    FAtLeast->setValue(2);
    countLayout->addWidget(FNotCountedYet, 0, 0);
    countLayout->addWidget(FInProgress, 1, 0);
    countLayout->addWidget(FCountedOnce, 2, 0);
    countLayout->addWidget(FCountedAtLeast, 0, 1);
    countLayout->addWidget(FAtLeast, 0, 2);
    countLayout->addWidget(new QLabel(QStringLiteral("or more times"), counts), 0, 3);
    countLayout->addWidget(FShowAll, 1, 1);
    FDriftFilter = new QComboBox(counts);
    FDriftFilter->setObjectName(QStringLiteral("cmbDriftFilter"));
    FDriftFilter->addItems({QStringLiteral("Any"), QStringLiteral("No snapshots with a drift"),
                            QStringLiteral("Contains snapshots with a drift")});
    countLayout->addWidget(new QLabel(QStringLiteral("Drift filter"), counts), 2, 1);
    countLayout->addWidget(FDriftFilter, 2, 2, 1, 2);
    filterLayout->addWidget(counts);

    auto *show = ssd::Button(filterPanel, "btnShowProcessBins", QStringLiteral("Show"));
    auto *assign = ssd::Button(tab, "btnAssignUser", QStringLiteral("Assign to user"));
    auto *release = ssd::Button(tab, "btnReleaseFromST", QStringLiteral("Release from stocktake"));
    auto *change = ssd::Button(tab, "btnChangeMethod", QStringLiteral("Change method"));
    FProcessButtons = {assign, release, change};
    filterLayout->addWidget(show);
    filterLayout->addStretch();

    FMethodGroup = ssd::MethodGroup(tab, "grpMethod", QStringLiteral("rbMethod"), FMethods, 2);
    auto *ok = ssd::Button(FMethodGroup, "btnMethodOK", QStringLiteral("OK"));
    auto *cancel = ssd::Button(FMethodGroup, "btnMethodCancel", QStringLiteral("Cancel"));
    auto *methodButtons = new QHBoxLayout;
    methodButtons->addWidget(ok);
    methodButtons->addWidget(cancel);
    static_cast<QVBoxLayout *>(FMethodGroup->layout())->addLayout(methodButtons);
    FMethodGroup->setVisible(false);

    FStatistics = new QGroupBox(QStringLiteral(" Statistics "), tab);
    FStatistics->setObjectName(QStringLiteral("grpStatistics"));
    auto *statLayout = new QGridLayout(FStatistics);
    const std::pair<const char *, QString> stats[] = {{"lblStatInProgress", QStringLiteral("Bins in progress")},
                                                      {"lblStatCountedOnce", QStringLiteral("Counted once")},
                                                      {"lblStatCountedTwice", QStringLiteral("Counted twice")},
                                                      {"lblStatCompleted", QStringLiteral("Completed")}};
    int statRow = 0;
    for (const auto &[name, caption] : stats) {
        statLayout->addWidget(new QLabel(caption, FStatistics), statRow, 0);
        auto *value = new QLabel(QStringLiteral("0"), FStatistics);
        value->setObjectName(QLatin1String(name));
        statLayout->addWidget(value, statRow++, 1);
    }
    auto *refresh = ssd::Button(FStatistics, "btnRefreshStatistics", QStringLiteral("Refresh"));
    statLayout->addWidget(refresh, statRow, 0, 1, 2);

    TPgConnection *connection = &dmMain->dbMain();
    const TDataGrid process = MakeDataGrid(
        this, connection, "qryProcessBins", "grdProcessBins",
        {{"BUILDINGDESC", "Building", 110}, {"AREADESC", "Area", 110}, {"BINNO", "Bin", 90},
         {"STKMETHODDESC", "Method", 150}, {"COUNTED", "Counted", 60}, {"ASSIGNEDTO", "Assigned To", 120},
         {"CREATEDATE", "Session Created", 120}, {"CREATEDBY", "Session Created By", 120},
         {"STKISPARTIAL", "Partial Count", 70, true}});
    FProcessBins = process.Query;
    FProcessGrid = process.Grid;
    FProcessGrid->SetMultiSelect(true);
    FProcessGrid->FindColumn(QStringLiteral("CREATEDBY"))->SetVisible(false);
    ssd::FitDateColumns(FProcessGrid, {"CREATEDATE"});
    const TDataGrid snapshots = MakeDataGrid(
        this, connection, "qrySS", "grdSS",
        {{"ACTIVE", "Active", 50, true}, {"SSID", "ID", 60}, {"BINNO", "Bin", 80}, {"SSUSER", "User", 120},
         {"STATUSDESC", "Status", 80}, {"HUCOUNT", "HU Count", 60}, {"TOTALUNITQTY", "Total Qty", 60},
         {"ABSDRIFT", "Drift", 60}, {"CLOSESSID", "CLOSESSID", 60}, {"CREATEDATE", "Started", 120},
         {"CLOSEDATE", "Finished", 120}});
    FSS = snapshots.Query;
    FSSGrid = snapshots.Grid;
    FSSGrid->FindColumn(QStringLiteral("BINNO"))->SetVisible(false);
    FSSGrid->FindColumn(QStringLiteral("CLOSESSID"))->SetVisible(false);
    ssd::FitDateColumns(FSSGrid, {"CREATEDATE", "CLOSEDATE"});
    const TDataGrid lines = MakeDataGrid(
        this, connection, "qrySSLines", "grdSSLines",
        {{"HUNO", "HU", 90}, {"PALLETNO", "Pallet", 70}, {"STYLENO", "Style", 70},
         {"STYLEDESC", "Style Description", 120}, {"ITEMATT1", "Itematt1", 70}, {"ITEMATT2", "ITEMATT2", 70},
         {"ITEMATTVALUE1", "ItemAttValue1", 70}, {"ITEMATTVALUE2", "ItemAttValue2", 70},
         {"ITEMATTVALUE3", "ItemAttValue3", 70}, {"SKUNO", "SKU", 90}, {"STATUSDESC", "Status", 80},
         {"UNITQTY", "Qty", 50}});
    FSSLines = lines.Query;
    FSSLineGrid = lines.Grid;

    FProcessPopup = MakeGridPopup(FProcessGrid, "ppProcessBins", this);
    auto item = [this](QMenu *menu, const char *name, const QString &caption, void (TfrmStocktake::*click)()) {
        QAction *action = menu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, [this, click] { ShowErrorsOf([this, click] { (this->*click)(); }); });
    };
    item(FProcessPopup, "mnuReleaseFromST", QStringLiteral("Release from stocktake"),
         &TfrmStocktake::btnReleaseFromSTClicked);
    item(FProcessPopup, "CancelStocktake", QStringLiteral("Cancel stocktake"), &TfrmStocktake::CancelStocktakeClicked);
    FProcessPopup->addSeparator();
    item(FProcessPopup, "mnuAssignUser", QStringLiteral("Assign to user"), &TfrmStocktake::btnAssignUserClicked);
    item(FProcessPopup, "mnuChangeMethod", QStringLiteral("Change method"), &TfrmStocktake::btnChangeMethodClicked);
    item(FProcessPopup, "mnuRefreshStatistics", QStringLiteral("Refresh"), &TfrmStocktake::RefreshStocktakeStatistics);
    FSSPopup = MakeGridPopup(FSSGrid, "ppSS", this);
    item(FSSPopup, "mnuCompareToLive", QStringLiteral("Compare to live"), &TfrmStocktake::CompareToLiveClicked);
    item(FSSPopup, "mnuSetActiveSnapshot", QStringLiteral("Set as active snapshot"),
         &TfrmStocktake::SetActiveSnapshotClicked);
    item(FSSPopup, "mnuDeleteSnapshot", QStringLiteral("Delete snapshot"), &TfrmStocktake::DeleteSnapshotClicked);
    connect(FProcessPopup, &QMenu::aboutToShow, this, [this] { ppProcessBinsPopup(); });
    connect(FSSPopup, &QMenu::aboutToShow, this, [this] { ppSSPopup(); });

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(assign);
    buttons->addWidget(release);
    buttons->addWidget(change);
    buttons->addStretch();
    auto *left = new QVBoxLayout;
    left->addWidget(filterPanel);
    left->addLayout(buttons);
    left->addWidget(FProcessGrid, 1);
    left->addWidget(MakeGroupBox(tab, "grpSnapshots", QStringLiteral(" Bin snapshots "), FSSGrid), 1);
    left->addWidget(MakeGroupBox(tab, "grpSnapshotDetails", QStringLiteral(" Snapshot details "), FSSLineGrid), 1);
    auto *right = new QVBoxLayout;
    right->addWidget(FStatistics);
    right->addWidget(FMethodGroup);
    right->addStretch();
    auto *layout = new QHBoxLayout(tab);
    layout->addLayout(left, 1);
    layout->addLayout(right);

    connect(FPBuilding, &TJHComboBox::changed, this,
            [this] { ShowErrorsOf([this] { gCore->FillAreasOfBuildingCombo(FPArea, FPBuilding, false, true); }); });
    connect(show, &QPushButton::clicked, this, [this] {
        ShowErrorsOf([this] {
            ShowProcessBins();
            RefreshStocktakeStatistics();
        });
    });
    connect(assign, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnAssignUserClicked(); }); });
    connect(release, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnReleaseFromSTClicked(); }); });
    connect(change, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnChangeMethodClicked(); }); });
    connect(ok, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnMethodOKClicked(); }); });
    connect(cancel, &QPushButton::clicked, this, [this] { btnMethodCancelClicked(); });
    connect(refresh, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { RefreshStocktakeStatistics(); }); });
    for (TDBGrid *grid : {FProcessGrid, FSSGrid, FSSLineGrid})
        connect(grid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { ShowProcessBins(); }); });
    FProcessBins->AfterScroll = [this](TPgQuery &) { ShowErrorsOf([this] { ProcessBinsAfterScroll(); }); };
    FSS->AfterScroll = [this](TPgQuery &) { ShowErrorsOf([this] { ShowSSLines(); }); };
    PickUser = [this]() -> int {
        TfrmUserSelect picker(this);
        if (!picker.Opened() || picker.ShowModal() != mrOk || picker.SelectedUID <= 0)
            return 0;
        return picker.SelectedUID;
    };
    RunCompare = [](TfrmSSCompare &dialog) { dialog.exec(); };
    return tab;
}

QAction *TfrmStocktake::MenuItem(const QString &name) const
{
    return findChild<QAction *>(name);
}

QString TfrmStocktake::StatisticText(const char *name) const
{
    auto *label = findChild<QLabel *>(QLatin1String(name));
    return label ? label->text() : QString();
}

void TfrmStocktake::ShowProcessBins()
{
    if (FormLoading())
        return;
    FSSLines->Close();
    FSS->Close();
    TProcessBinsFilter f;
    f.BuildingID = ssd::KeyOf(FPBuilding);
    f.AreaID = ssd::KeyOf(FPArea);
    f.Count = FNotCountedYet->isChecked()    ? TProcessBinsFilter::NotCounted
              : FInProgress->isChecked()     ? TProcessBinsFilter::InProgress
              : FCountedOnce->isChecked()    ? TProcessBinsFilter::CountedOnce
              : FCountedAtLeast->isChecked() ? TProcessBinsFilter::CountedAtLeast
                                             : TProcessBinsFilter::ShowAll;
    f.AtLeast = FAtLeast->value();
    f.Drift = qMax(0, FDriftFilter->currentIndex());
    f.Sort = FProcessGrid->SortFields();
    const TStocktakeStatement s = TCStocktakeProgress::ProcessBins(f);
    RunSQL(*FProcessBins, s.SQL, s.Params);
    if (FProcessBins->IsEmpty())
        return;
    ProcessBinsAfterScroll();
}

void TfrmStocktake::ProcessBinsAfterScroll()
{
    if (!FProcessBins->Active() || FProcessBins->IsEmpty() || FProcessBins->ControlsDisabled())
        return;
    const int method = FProcessBins->FieldByName("SESSIONMETHODID").AsInteger();
    if (method >= 0 && method < 4)
        FMethods[size_t(method)]->setChecked(true);
    FSSLines->Close();
    const TStocktakeStatement s = TCStocktakeProgress::Snapshots(FProcessBins->FieldByName("BINID").AsInteger(),
                                                                 FProcessBins->FieldByName("STKID").AsInteger());
    RunSQL(*FSS, s.SQL, s.Params);
    ShowSSLines();
}

void TfrmStocktake::ShowSSLines()
{
    if (!FSS->Active() || FSS->IsEmpty()) {
        FSSLines->Close();
        return;
    }
    const TStocktakeStatement s = TCStocktakeProgress::SnapshotLines(FSS->FieldByName("SSID").AsInteger());
    RunSQL(*FSSLines, s.SQL, s.Params);
}

void TfrmStocktake::RefreshStocktakeStatistics()
{
    const TStocktakeStatistics s = TCStocktakeProgress(*gCore, *FWork).Statistics();
    findChild<QLabel *>(QStringLiteral("lblStatInProgress"))->setText(TCStocktakeProgress::Thousands(s.InProgress));
    findChild<QLabel *>(QStringLiteral("lblStatCountedOnce"))->setText(TCStocktakeProgress::Thousands(s.CountedOnce));
    findChild<QLabel *>(QStringLiteral("lblStatCountedTwice"))->setText(TCStocktakeProgress::Thousands(s.CountedTwice));
    findChild<QLabel *>(QStringLiteral("lblStatCompleted"))->setText(QString::number(s.Completed));
}

void TfrmStocktake::RunOnProcessBins(const QString &progress, const std::function<void(const TStocktakeRow &)> &work)
{
    const QList<TStocktakeRow> rows = SelectedRows(FProcessGrid);
    RunSuspended(*FProcessBins, progress, int(rows.size()), [&](const std::function<bool()> &step) {
        RunStocktakeRows(
            *FWork, rows, [](const TStocktakeRow &r) { return r.BinNo; },
            QStringLiteral(". Continue with rest of the bins?"), work, step);
    });
    ShowProcessBins();
}

void TfrmStocktake::btnReleaseFromSTClicked()
{
    const QList<TStocktakeRow> rows = SelectedRows(FProcessGrid);
    if (rows.isEmpty()) {
        ShowInformation(QStringLiteral("No data selected."));
        return;
    }
    if (!Confirm(QStringLiteral("Release selected bin(s) from stocktake and apply the active snapshot?")))
        return;
    int released = 0;
    RunSuspended(*FProcessBins, QStringLiteral("Releasing bin(s) from stocktake..."), int(rows.size()),
                 [&](const std::function<bool()> &step) {
                     dmMain->UpdateActivity(QStringLiteral("Stocktake release"));
                     released = TCStocktakeRelease(*gCore, *FWork, *FWork2).ReleaseBins(rows, step);
                 });
    ShowProcessBins();
    if (released > 0)
        ShowInformation(QStringLiteral("Bin(s) released successfully."));
}

void TfrmStocktake::CancelStocktakeClicked()
{
    if (SelectedRows(FProcessGrid).isEmpty()) {
        ShowInformation(QStringLiteral("No data selected."));
        return;
    }
    if (!Confirm(QStringLiteral("Are you sure you want to cancel the selected stocktake session(s)?")))
        return;
    TCStocktake stocktake(*gCore, *FWork);
    RunOnProcessBins(QString(), [&](const TStocktakeRow &r) { stocktake.CancelStocktake(r.BinID, r.STKID); });
}

void TfrmStocktake::btnAssignUserClicked()
{
    if (SelectedRows(FProcessGrid).isEmpty()) {
        ShowInformation(QStringLiteral("No data selected."));
        return;
    }
    const int uid = PickUser();
    if (uid <= 0)
        return;
    TCStocktakeProgress progress(*gCore, *FWork);
    RunOnProcessBins(QStringLiteral("Assigning user..."),
                     [&](const TStocktakeRow &r) { progress.AssignUser(r.BinID, r.STKID, uid); });
}

void TfrmStocktake::SetProcessEnabled(bool enabled)
{
    FProcessGrid->setEnabled(enabled);
    FProcessFilter->setEnabled(enabled);
    for (QWidget *button : std::as_const(FProcessButtons))
        button->setEnabled(enabled);
    FStatistics->setEnabled(enabled);
}

void TfrmStocktake::btnChangeMethodClicked()
{
    if (SelectedRows(FProcessGrid).isEmpty()) {
        ShowInformation(QStringLiteral("No data selected"));
        return;
    }
    FMethodGroup->setVisible(true);
    SetProcessEnabled(false);
}

void TfrmStocktake::btnMethodCancelClicked()
{
    FMethodGroup->setVisible(false);
    SetProcessEnabled(true);
}

void TfrmStocktake::btnMethodOKClicked()
{
    if (SelectedRows(FProcessGrid).isEmpty()) {
        ShowInformation(QStringLiteral("No data selected."));
        return;
    }
    STMethodChange(FMethods);
    const int method = FMethodID;
    TCStocktakeProgress progress(*gCore, *FWork);
    try {
        RunOnProcessBins(QStringLiteral("Changing method..."),
                         [&](const TStocktakeRow &r) { progress.ChangeMethod(r.BinID, r.STKID, method); });
    } catch (...) {
        btnMethodCancelClicked();
        throw;
    }
    btnMethodCancelClicked();
}

void TfrmStocktake::ppProcessBinsPopup()
{
    MenuItem(QStringLiteral("CancelStocktake"))->setEnabled(gCore->HasAction(QStringLiteral("CancelStocktake")));
}

void TfrmStocktake::ppSSPopup()
{
    const bool listed = FSS->Active() && !FSS->IsEmpty();
    MenuItem(QStringLiteral("mnuSetActiveSnapshot"))->setEnabled(listed);
    MenuItem(QStringLiteral("mnuDeleteSnapshot"))
        ->setEnabled(listed && gCore->HasAction(QStringLiteral("DeleteBinSnapshot")));
}

void TfrmStocktake::CompareToLiveClicked()
{
    if (!FSS->Active() || FSS->IsEmpty() || !FProcessBins->Active() || FProcessBins->IsEmpty()) {
        ShowInformation(QStringLiteral("No snapshot selected."));
        return;
    }
    TfrmSSCompare dialog(this);
    dialog.SSID = FSS->FieldByName("SSID").AsInteger();
    dialog.BinID = FProcessBins->FieldByName("BINID").AsInteger();
    dialog.BinNo = FProcessBins->FieldByName("BINNO").AsString();
    RunCompare(dialog);
}

template <class Work> void TfrmStocktake::WriteSnapshot(Work &&work)
{
    if (!FSS->Active() || FSS->IsEmpty())
        return;
    const int ssID = FSS->FieldByName("SSID").AsInteger();
    const int binID = FSS->FieldByName("BINID").AsInteger();
    const int stkID = FSS->FieldByName("STKID").AsInteger();
    try {
        TQueryTransaction transaction = StartQueryTransaction(*FWork, false);
        work(ssID, binID, stkID);
        transaction.Commit();
    } catch (const std::exception &e) {
        RollbackQuietly(*FWork);
        ShowException(e);
        return;
    }
    ShowProcessBins();
}

void TfrmStocktake::SetActiveSnapshotClicked()
{
    WriteSnapshot([this](int ssID, int binID, int stkID) {
        TCStocktakeProgress(*gCore, *FWork).SetActiveSnapshot(ssID, binID, stkID);
    });
}

void TfrmStocktake::DeleteSnapshotClicked()
{
    if (!FSS->Active() || FSS->IsEmpty() || !gCore->HasAction(QStringLiteral("DeleteBinSnapshot")))
        return;
    if (!Confirm(QStringLiteral("Are you sure you want to delete the snapshot?")))
        return;
    WriteSnapshot([this](int ssID, int, int stkID) { TCStocktake(*gCore, *FWork).DeleteBinSnapshot(ssID, stkID); });
}

// ---- "Stocktake Lookup"

QWidget *TfrmStocktake::BuildLookupTab()
{
    auto *tab = new QWidget(FTabs);
    tab->setObjectName(QStringLiteral("tsStocktakeLookup"));
    auto *filterPanel = new QGroupBox(tab);
    filterPanel->setObjectName(QStringLiteral("pnlLookupFilter"));
    TFilterPanelLayout filter(filterPanel, 3);
    FLookupBin = filter.Edit(QStringLiteral("edtLookupBin"), QStringLiteral("Bin"));
    FLookupCounted = new QComboBox(filterPanel);
    FLookupCounted->setObjectName(QStringLiteral("cmbLookupCounted"));
    FLookupCounted->addItems({kAllText, QStringLiteral("Today"), QStringLiteral("This week"),
                              QStringLiteral("Last month"), QStringLiteral("Last 2 months")});
    FLookupCounted->setCurrentIndex(1);
    filter.Place(QStringLiteral("Counted"), FLookupCounted);
    auto *show = ssd::Button(filterPanel, "btnLookupShow", QStringLiteral("Show"));
    filter.Place(QString(), show);

    TPgConnection *connection = &dmMain->dbMain();
    const TDataGrid sessions = MakeDataGrid(
        this, connection, "qryLookup", "grdLookup",
        {{"BUILDINGDESC", "Building", 110}, {"AREADESC", "Area", 110}, {"BINNO", "Bin", 90},
         {"STKMETHODDESC", "Method", 150}, {"ASSIGNEDTO", "Assigned To", 120}, {"COUNTED", "Count", 50},
         {"CREATEDATE", "Session Created", 120}, {"CREATEDBY", "Session Created By", 120},
         {"CLOSEDATE", "Session Closed", 120}, {"CLOSEDBY", "Closed By", 120}});
    FLookup = sessions.Query;
    FLookupGrid = sessions.Grid;
    ssd::FitDateColumns(FLookupGrid, {"CREATEDATE", "CLOSEDATE"});
    const TDataGrid hus = MakeDataGrid(this, connection, "qryLookupHUs", "grdLookupHUs",
                                       {{"HUNO", "HU", 90}, {"PALLETNO", "Pallet", 70}, {"STATUSDESC", "Status", 90},
                                        {"QTY", "Qty", 50}});
    FLookupHUs = hus.Query;
    FLookupHUGrid = hus.Grid;
    const TDataGrid adjustments = MakeDataGrid(
        this, connection, "qryLookupAdjustments", "grdLookupAdjustments",
        {{"TRANID", "ID", 60}, {"TRANDATE", "Date", 120}, {"REASONDESC", "Reason", 90}, {"UNITQTY", "Qty", 50},
         {"TRANUSER", "User", 110}, {"CLIENTDESC", "Client", 100}, {"CUSTOMERDESC", "Customer", 100},
         {"ITEMATT1", "ITEMATT1", 70}, {"ITEMATT2", "ITEMATT2", 70}, {"DEPARTMENTNO", "Dep", 50},
         {"STYLENO", "STYLENO", 70}, {"STYLEDESC", "STYLEDESC", 110}, {"COLOURDESC", "COLOURDESC", 70},
         {"SIZEDESC", "SIZEDESC", 60}, {"SKUNO", "SKUNO", 90}, {"DELIVERYID", "Del", 60}, {"PONO", "PO", 70}});
    FLookupAdjustments = adjustments.Query;
    FLookupAdjustmentGrid = adjustments.Grid;
    ssd::FitDateColumns(FLookupAdjustmentGrid, {"TRANDATE"});
    const TDataGrid snapshots = MakeDataGrid(
        this, connection, "qryLookupSS", "grdLookupSS",
        {{"APPLIED", "Applied", 50, true}, {"SSID", "ID", 60}, {"SSUSER", "User", 120}, {"STATUSDESC", "Status", 80},
         {"HUCOUNT", "HU Count", 60}, {"TOTALUNITQTY", "Total Qty", 60}, {"ABSDRIFT", "Drift", 60},
         {"CREATEDATE", "Started", 120}, {"CLOSEDATE", "Finished", 120}});
    FLookupSS = snapshots.Query;
    FLookupSSGrid = snapshots.Grid;
    ssd::FitDateColumns(FLookupSSGrid, {"CREATEDATE", "CLOSEDATE"});
    const TDataGrid ssLines = MakeDataGrid(
        this, connection, "qryLookupSSLines", "grdLookupSSLines",
        {{"HUID", "HU ID", 60}, {"HUNO", "HU", 90}, {"PALLETNO", "Pallet", 70}, {"STYLENO", "Style", 70},
         {"STYLEDESC", "Style Description", 120}, {"SKUNO", "SKU", 90}, {"STATUSDESC", "Status", 80},
         {"UNITQTY", "Qty", 50}});
    FLookupSSLines = ssLines.Query;
    FLookupSSLineGrid = ssLines.Grid;

    FLookupPages = new QTabWidget(tab);
    FLookupPages->setObjectName(QStringLiteral("pgcLookup"));
    auto *live = new QWidget(FLookupPages);
    live->setObjectName(QStringLiteral("tsLookupLive"));
    auto *adjustmentBox = new QWidget(live);
    auto *adjustmentLayout = new QVBoxLayout(adjustmentBox);
    auto *basis = new QHBoxLayout;
    FHUBased = new QRadioButton(QStringLiteral("HU Based"), adjustmentBox);
    FHUBased->setObjectName(QStringLiteral("rbHUBased"));
    FHUBased->setChecked(true);
    FBinBased = new QRadioButton(QStringLiteral("Bin Based"), adjustmentBox);
    FBinBased->setObjectName(QStringLiteral("rbBinBased"));
    basis->addWidget(FHUBased);
    basis->addWidget(FBinBased);
    basis->addStretch();
    adjustmentLayout->addLayout(basis);
    adjustmentLayout->addWidget(FLookupAdjustmentGrid, 1);
    auto *liveLayout = new QHBoxLayout(live);
    liveLayout->addWidget(FLookupHUGrid, 1);
    liveLayout->addWidget(MakeGroupBox(live, "grpAdjustments", QStringLiteral(" Adjustments "), adjustmentBox), 2);
    auto *snapshotPage = new QWidget(FLookupPages);
    snapshotPage->setObjectName(QStringLiteral("tsLookupSnapshot"));
    auto *snapshotLayout = new QVBoxLayout(snapshotPage);
    snapshotLayout->addWidget(FLookupSSGrid, 1);
    snapshotLayout->addWidget(FLookupSSLineGrid, 1);
    FLookupPages->addTab(live, QStringLiteral("Live"));
    FLookupPages->addTab(snapshotPage, QStringLiteral("Snapshot"));

    auto *layout = new QVBoxLayout(tab);
    layout->addWidget(filterPanel);
    layout->addWidget(FLookupGrid, 1);
    layout->addWidget(FLookupPages, 1);

    auto search = [this] { ShowErrorsOf([this] { ShowLookup(); }); };
    connect(show, &QPushButton::clicked, this, search);
    connect(FLookupBin, &QLineEdit::returnPressed, this, search);
    connect(FLookupGrid, &TDBGrid::TitleClick, this, search);
    connect(FLookupPages, &QTabWidget::currentChanged, this, [this] {
        if (!FormLoading())
            ShowErrorsOf([this] { ShowLookup(); });
    });
    FLookup->AfterScroll = [this](TPgQuery &) { ShowErrorsOf([this] { LookupAfterScroll(); }); };
    auto huAdjustments = [this] {
        ShowErrorsOf([this] {
            ShowLookupAdjustments(FLookupHUs->Active() && !FLookupHUs->IsEmpty()
                                      ? FLookupHUs->FieldByName("HUID").AsInteger()
                                      : 0);
        });
    };
    FLookupHUs->AfterScroll = [huAdjustments](TPgQuery &) { huAdjustments(); };
    connect(FHUBased, &QRadioButton::clicked, this, huAdjustments);
    connect(FBinBased, &QRadioButton::clicked, this, huAdjustments);
    connect(FLookupAdjustmentGrid, &TDBGrid::TitleClick, this, huAdjustments);
    FLookupSS->AfterScroll = [this](TPgQuery &) {
        ShowErrorsOf([this] {
            if (!FLookupSS->Active() || FLookupSS->IsEmpty()) {
                FLookupSSLines->Close();
                return;
            }
            const TStocktakeStatement s = TCStocktakeProgress::SnapshotLines(FLookupSS->FieldByName("SSID").AsInteger());
            RunSQL(*FLookupSSLines, s.SQL + QString(), s.Params);
        });
    };
    FLookupSSLines->AfterScroll = [this](TPgQuery &) {
        ShowErrorsOf([this] {
            if (FLookupSSLines->Active() && !FLookupSSLines->IsEmpty())
                ShowLookupAdjustments(FLookupSSLines->FieldByName("HUID").AsInteger());
        });
    };
    for (TDBGrid *grid : {FLookupHUGrid, FLookupSSGrid, FLookupSSLineGrid})
        connect(grid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { LookupAfterScroll(); }); });
    return tab;
}

void TfrmStocktake::ShowLookup()
{
    for (TPgQuery *q : {FLookupAdjustments, FLookupSSLines, FLookupSS, FLookupHUs})
        q->Close();
    const TStocktakeStatement s = TCStocktakeProgress::Lookup(
        FLookupBin->text(), TCStocktakeProgress::LookupSince(FLookupCounted->currentIndex(), QDate::currentDate()),
        FLookupGrid->SortFields());
    RunSQL(*FLookup, s.SQL, s.Params);
    LookupAfterScroll();
}

void TfrmStocktake::LookupAfterScroll()
{
    if (!FLookup->Active() || FLookup->IsEmpty())
        return;
    const int binID = FLookup->FieldByName("BINID").AsInteger();
    if (FLookupPages->currentIndex() == 0) {
        const TStocktakeStatement s = TCStocktakeProgress::LiveHUs(binID, FLookupHUGrid->SortFields());
        RunSQL(*FLookupHUs, s.SQL, s.Params);
        ShowLookupAdjustments(FLookupHUs->IsEmpty() ? 0 : FLookupHUs->FieldByName("HUID").AsInteger());
    } else {
        const TStocktakeStatement s =
            TCStocktakeProgress::LookupSnapshots(binID, FLookup->FieldByName("STKID").AsInteger(),
                                                 FLookupSSGrid->SortFields());
        RunSQL(*FLookupSS, s.SQL, s.Params);
        FLookupSS->AfterScroll(*FLookupSS);
    }
}

void TfrmStocktake::ShowLookupAdjustments(int huID)
{
    if (!FLookup->Active() || FLookup->IsEmpty()) {
        FLookupAdjustments->Close();
        return;
    }
    const TStocktakeStatement s = TCStocktakeProgress::Adjustments(
        huID, FLookup->FieldByName("BINID").AsInteger(), FBinBased->isChecked(), FLookupAdjustmentGrid->SortFields());
    RunSQL(*FLookupAdjustments, s.SQL, s.Params);
}
