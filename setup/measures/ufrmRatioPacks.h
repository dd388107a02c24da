/*
 * Declares a form in which FRatios drives FItems: ShowClick loads the packs and RatioChanged loads
 * the items of whichever pack is current.
 */
#pragma once
#include "core/widgets/ufrmBase.h"

class QLineEdit;
class QPushButton;
class TDBGrid;
class TPgQuery;

// "Base data -> Ratio Packs": the packs captured on the scanners, the items of the
// current pack, and deleting packs.
class TfrmRatioPacks : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmRatioPacks(QWidget *owner = nullptr);
    ~TfrmRatioPacks() override;

    QLineEdit *edtName() const { return FName; }
    QPushButton *btnShow() const { return FShow; }
    QPushButton *btnDelete() const { return FDelete; }
    TDBGrid *grdRatios() const { return FRatiosGrid; }
    TPgQuery *dtRatios() const { return FRatios; }
    TDBGrid *grdRatioItems() const { return FItemsGrid; }
    TPgQuery *dtRatioItems() const { return FItems; }

    void ShowClick();
    void DeleteClick();
    void RatioChanged();

protected:
    void FormShow() override;

private:
    // These pointers stay null when the constructor returns at its Opened() check, which is why
    // the destructor tests FRatios first.
    TPgQuery *FRatios = nullptr;
    TPgQuery *FItems = nullptr;
    TPgQuery *FWork = nullptr;
    TDBGrid *FRatiosGrid = nullptr;
    TDBGrid *FItemsGrid = nullptr;
    QLineEdit *FName = nullptr;
    QPushButton *FShow = nullptr;
    QPushButton *FDelete = nullptr;
};
