/*
 * Assembles the order-processing screen from five tab widgets that share one context: this screen
 * and the main database connection. The constructor returns early when Opened() is false and
 * leaves the page and tab pointers null, so check Opened() before calling Tab, FormShow or
 * pctrlMainChange.
 */
#include "despatch/processing/ufrmProcessOrders.h"

#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "despatch/despatching/ufrmDUConfirmTab.h"
#include "despatch/processing/ufrmDespatchTabs.h"
#include "despatch/processing/ufrmOrdersTab.h"
#include "despatch/shipments/ufrmShipmentTab.h"

#include <QTabWidget>
#include <QVBoxLayout>

TfrmProcessOrders::TfrmProcessOrders(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmProcessOrders"));
    setWindowTitle(QStringLiteral("Process Orders"));
    if (!Opened())
        return;

    const TProcessOrdersContext context{this, &dmMain->dbMain()};
    FPages = new QTabWidget(this);
    FPages->setObjectName(QStringLiteral("pctrlMain"));
    FOrders = new TfrmOrdersTab(context, FPages);
    FDUDespatch = new TfrmDUDespatchTab(context, FPages);
    FPalletDespatch = new TfrmPalletDespatchTab(context, FPages);
    FDUConfirm = new TfrmDUConfirmTab(context, FPages);
    FShipment = new TfrmShipmentTab(context, FPages);
    FPages->addTab(FOrders, QStringLiteral("Orders"));
    FPages->addTab(FDUDespatch, QStringLiteral("DU Despatch"));
    FPages->addTab(FPalletDespatch, QStringLiteral("Pallet Despatch"));
    FPages->addTab(FDUConfirm, QStringLiteral("DU Confirm"));
    FPages->addTab(FShipment, QStringLiteral("Shipment"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FPages);
    FPages->setCurrentIndex(0);
    // Connected after the pages are added and the first is selected, because adding the first page
    // already emits currentChanged and would run pctrlMainChange during construction.
    connect(FPages, &QTabWidget::currentChanged, this, [this] { ShowErrorsOf([this] { pctrlMainChange(); }); });
}

TfrmProcessOrders::~TfrmProcessOrders() = default;

QWidget *TfrmProcessOrders::Tab(const QString &name) const
{
    // The match is exact and on the page's object name, not its caption. An unknown name gives
    // nullptr.
    for (int i = 0; i < FPages->count(); ++i)
        if (FPages->widget(i)->objectName() == name)
            return FPages->widget(i);
    return nullptr;
}

void TfrmProcessOrders::FormShow()
{
    TfrmBase::FormShow();
    FOrders->FormShow();
    FDUConfirm->FormShow();
    FShipment->FormShow();
    // Loading ends only after the three tabs above have filled.
    SetFormLoading(false);
}

void TfrmProcessOrders::pctrlMainChange()
{
    // Runs on every page change, whichever tab comes to the front.
    FDUConfirm->FillTargetBins();
}
