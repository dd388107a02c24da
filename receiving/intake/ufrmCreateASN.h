/*
 * Declares the form that turns lines of a purchase order into ASN handling units; its public
 * handlers and accessors let other code drive it and read its grids.
 */
#pragma once
#include "core/widgets/ufrmBase.h"

class QAction;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPushButton;
class TDBGrid;
class TJHComboBox;
class TPgQuery;

// "Create ASN": makes an internal notice from a purchase order by putting quantities of
// its lines onto announced handling units, and takes lines off them again.
class TfrmCreateASN : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmCreateASN(QWidget *owner = nullptr);
    ~TfrmCreateASN() override;

    // 0 until a PO has been loaded; a failed load keeps the previous ID.
    int POID() const { return FPOID; }

    void btnLoadClick();
    void btnCreateHUClick();
    void btnOKClick();
    void btnCancelClick();
    void btnRemoveHUClick();

    // This and the accessors below return nullptr if the constructor stopped early.
    TPgQuery *dtPOIntakeLines() const { return FPOLines; }
    TPgQuery *dtASNLines() const { return FASNLines; }
    TDBGrid *grdPOIntakeLines() const { return FPOLinesGrid; }
    TDBGrid *grdASNDetails() const { return FASNLinesGrid; }
    QGroupBox *pnlCreateHU() const { return FPanel; }
    QMenu *ppPOIntakeLines() const { return FPOPopup; }
    QMenu *ppASNDetails() const { return FASNPopup; }

protected:
    void FormShow() override;

private:
    void ShowPOLinesWithoutASN();
    void ShowASNLinesOfPO();
    void ClearHUFields();
    bool HasPOLine() const;
    bool HasASNLine() const;

    QLineEdit *FPONo = nullptr;
    QGroupBox *FPanel = nullptr;
    QLineEdit *FASNNo = nullptr, *FHUNo = nullptr, *FQty = nullptr, *FWeight = nullptr;
    TJHComboBox *FDim = nullptr;
    TPgQuery *FPOLines = nullptr;
    TPgQuery *FASNLines = nullptr;
    // Shared by the service calls and their rollback.
    TPgQuery *FWork = nullptr;
    TDBGrid *FPOLinesGrid = nullptr;
    TDBGrid *FASNLinesGrid = nullptr;
    QMenu *FPOPopup = nullptr;
    QMenu *FASNPopup = nullptr;
    int FPOID = 0;
    // True while ShowPOLinesWithoutASN reloads; the scroll handler then does nothing.
    bool FLoading = false;
};
