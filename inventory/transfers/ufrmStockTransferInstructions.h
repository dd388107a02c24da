/*
 * Declares a screen with a grid of instructions above a grid of their lines, where the current
 * header decides which lines are loaded. The two menu actions carry the enabled state that
 * UpdatePopupItems() sets and the click handlers test.
 */
#pragma once
#include "core/widgets/ufrmBase.h"
#include "core/widgets/uScreenParts.h"
#include "core/dialogs/uCreatedRange.h"
#include "inventory/transfers/uTransferInstructions.h"

class QAction;
class QLineEdit;
class QMenu;
class QPushButton;
class TJHComboBox;

// "Stock Transfer Instructions": the host's instructions with their lines; closes lines
// and completes instructions by hand.
class TfrmStockTransferInstructions : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmStockTransferInstructions(QWidget *owner = nullptr);
    ~TfrmStockTransferInstructions() override;

    // The accessors hand out the screen's own objects, so callers must not delete them or keep
    // them longer than the screen.
    TDBGrid *grdTransferHeaders() const { return FHeaders.Grid; }
    TDBGrid *grdTransferLines() const { return FLines.Grid; }
    TPgQuery *Headers() const { return FHeaders.Query; }
    TPgQuery *Lines() const { return FLines.Query; }
    QAction *miCloseLine() const { return FCloseLine; }
    QAction *miCompleteInstruction() const { return FComplete; }
    const TCreatedRange &Created() const { return FCreated; }

    void cmbCreatedChange();
    void ShowInstructions();
    void ShowTransferLines();
    void miCloseLineClick();
    void miCompleteInstructionClick();
    void UpdatePopupItems();
    TInstructionFilter Filter() const;

private:
    QWidget *FPanel = nullptr;
    QLineEdit *FInstructionNo = nullptr;
    TJHComboBox *FType = nullptr, *FCreatedBox = nullptr, *FStatus = nullptr;
    QPushButton *FShow = nullptr;
    // Each bundles a query, its data source and its grid; the source's signals drive the reloads.
    TDataGrid FHeaders, FLines;
    QAction *FCloseLine = nullptr, *FComplete = nullptr;
    // The period last taken from FCreatedBox by cmbCreatedChange(); Filter() copies its From and
    // To.
    TCreatedRange FCreated;
};
