/*
 * Builds a screen of four tabs that share one context, which carries the screen itself and two
 * work queries on the main database connection. The constructor fills that context before it makes
 * the tabs, because each tab receives it at construction. Showing the form fills the two search
 * tabs and resets the other two, with the form marked as loading meanwhile. The destructor cuts
 * the signal links first and then deletes the tabs while the context still exists.
 */
#include "inventory/stocktake/ufrmStocktake.h"

#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "inventory/stocktake/ufrmStocktakeBinTab.h"
#include "inventory/stocktake/ufrmStocktakeHUTab.h"
#include "inventory/stocktake/ufrmStocktakeLookupTab.h"
#include "inventory/stocktake/ufrmStocktakeProgressTab.h"
#include "platform/db/pgquery.h"

#include <QAbstractItemModel>
#include <QFontMetrics>
#include <QTabWidget>
#include <QVBoxLayout>

TfrmStocktake::TfrmStocktake(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmStocktake"));
    setWindowTitle(QStringLiteral("Stocktake"));
    // If the form did not open, nothing below is built and FTabs stays null, which the destructor
    // allows for by testing it.
    if (!Opened())
        return;
    FContext.Screen = this;
    FContext.Work = new TPgQuery(&dmMain->dbMain(), this);
    FContext.Work->setObjectName(QStringLiteral("qryWork"));
    FContext.ArchiveWork = new TPgQuery(&dmMain->dbMain(), this);

    FTabs = new QTabWidget(this);
    FTabs->setObjectName(QStringLiteral("pgcMain"));
    FBinTab = new TfrmStocktakeBinTab(FContext, FTabs);
    FTabs->addTab(FBinTab, QStringLiteral("Add Bins to Stocktake"));
    FHUTab = new TfrmStocktakeHUTab(FContext, FTabs);
    FTabs->addTab(FHUTab, QStringLiteral("Add HUs to Stocktake"));
    FProgressTab = new TfrmStocktakeProgressTab(FContext, FTabs);
    FTabs->addTab(FProgressTab, QStringLiteral("Bins in Progress"));
    FLookupTab = new TfrmStocktakeLookupTab(FContext, FTabs);
    FTabs->addTab(FLookupTab, QStringLiteral("Stocktake Lookup"));
    // The page is recognised by its widget, not its index, so the tabs can be reordered without
    // touching this handler.
    connect(FTabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (FTabs->widget(index) == FProgressTab)
            FProgressTab->FillPlacesOnce();
    });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FTabs);
    FitListBoxes();
}

TfrmStocktake::~TfrmStocktake()
{
    for (const QMetaObject::Connection &c : std::as_const(FFitConnections))
        disconnect(c);
    // The tabs hold the context, so they go while the screen is whole.
    if (FTabs) {
        // Deleting the pages can change the current tab, and the handler would then reach for
        // FProgressTab in the middle of its destruction.
        disconnect(FTabs, nullptr, this, nullptr);
        delete FTabs;
    }
}

void TfrmStocktake::FitListBoxes()
{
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
            // Rounds the longest entry up to whole x widths, adds one and keeps the result within
            // 16 to 30. With x 7 pixels wide and an entry of 150 pixels, (150 + 6) / 7 + 1 gives
            // 23.
            box->setMinimumContentsLength(qBound(16, (longest + x - 1) / x + 1, 30));
        };
        FFitConnections << connect(box->model(), &QAbstractItemModel::rowsInserted, box, fit)
                        << connect(box->model(), &QAbstractItemModel::rowsRemoved, box, fit)
                        << connect(box->model(), &QAbstractItemModel::modelReset, box, fit)
                        << connect(box->model(), &QAbstractItemModel::dataChanged, box, fit);
    }
}

void TfrmStocktake::FormShow()
{
    // The loading mark must last until every tab is reset: the lookup tab searches when its page
    // changes unless this mark is set.
    SetFormLoading(true);
    TfrmBase::FormShow();
    ShowErrorsOf([this] {
        FBinTab->Fill();
        FHUTab->Fill();
    });
    FProgressTab->SetTitles();
    FLookupTab->Reset();
    FTabs->setCurrentIndex(0);
    SetFormLoading(false);
}
