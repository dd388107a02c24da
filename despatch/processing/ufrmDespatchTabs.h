#pragma once
#include "despatch/uTabParts.h"

#include <QWidget>

class TDBGrid;
class TPgQuery;

// The "DU Despatch" tab of the order-processing screen: despatches a typed DU, its last
// despatch and the DU lookup with its reprints.
class TfrmDUDespatchTab : public QWidget
{
    Q_OBJECT
public:
    TfrmDUDespatchTab(const TProcessOrdersContext &context, QWidget *parent);
    ~TfrmDUDespatchTab() override;

    void btnDespatchDUClick();
    void btnDUDespatchLookupClick();
    void btnShowPackedClick();
    void mnuReprintDespatchLabelsClick();
    // Enables the list's reprint item by the list and the right.
    void UpdateDespatchPopup();
    TPgQuery *dtDUDespatch() const { return FDUDespatch; }
    TDBGrid *grdDUDespatch() const { return FDUDespatchGrid; }

private:
    void BuildTab();

    TProcessOrdersContext FContext;
    // The despatch service's reads, its transaction and the labels, its writes.
    TPgQuery *FLookups = nullptr, *FDespatch = nullptr, *FWrites = nullptr;
    TPgQuery *FDUDespatch = nullptr;
    TDBGrid *FDUDespatchGrid = nullptr;
};

// The "Pallet Despatch" tab of the order-processing screen: despatches a typed pallet, its
// last despatch, the pallet label prints and the pallet lookup.
class TfrmPalletDespatchTab : public QWidget
{
    Q_OBJECT
public:
    TfrmPalletDespatchTab(const TProcessOrdersContext &context, QWidget *parent);
    ~TfrmPalletDespatchTab() override;

    void btnPalletDespatchClick();
    void btnPalletDespatchSearchClick();
    void btnPalletDespatchShowPackedClick();
    void mnuRePrintPalletDespatchLabelsClick();
    void btnPrintPalletLabelsClick();
    void btnPrintOrderLabelsClick();
    void btnPrintPalletLabelsSelectionClick();
    void btnPrintLastPalletLabelClick();
    // Enables the list's reprint item by the list and the right.
    void UpdateDespatchPopup();
    TPgQuery *dtPalletDespatch() const { return FPalletDespatch; }
    TDBGrid *grdPalletDespatch() const { return FPalletDespatchGrid; }

private:
    void BuildTab();

    TProcessOrdersContext FContext;
    // The despatch service's reads (and the orders whose notes are due), its transaction
    // and the labels, its writes.
    TPgQuery *FLookups = nullptr, *FDespatch = nullptr, *FWrites = nullptr;
    TPgQuery *FPalletDespatch = nullptr;
    TDBGrid *FPalletDespatchGrid = nullptr;
};
