#pragma once
#include "receiving/receipt/uReceiveHU.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QWidget;
class TDBGrid;
class TPgQuery;

// The body both receiving screens share: the edits, buttons, panels, counters and the
// pallet grid built on the host window, the Enter and Up-arrow steps of the screen's tab
// order and the handlers of its buttons. The work itself is TCReceiveHU's.
class TReceiveHUForm : public QObject
{
    Q_OBJECT
public:
    TReceiveHUForm(QWidget *host, TReceiveMode mode);
    ~TReceiveHUForm() override;

    TCReceiveHU &Work() { return *FWork; }
    TReceiveMode Mode() const { return FMode; }

    // Takes the delivery and opens it: caption, reset state, the combine box by the rules.
    void Open(int deliveryID, int poid, bool mixedPallet, bool overReceive, bool combinePallet);

    // The step of an edit as Enter performs it; true when it succeeded. Refusals and
    // failures are shown here.
    bool EnterStep(QLineEdit *edit);
    void GetItemClick();
    void GetWeightClick();
    void CompletePalletClick();
    void ReprintHUProductLabelClick();
    // Re-reads the pallet grid for the pallet typed (closed when none).
    void ShowPalletHUs();

    // The scale server asked by "Get weight".
    QString ScaleHost = QStringLiteral("127.0.0.1");
    int ScalePort = 0; // 0: the workstation's scale setting

    // The control the last step moved the focus to.
    QWidget *FocusedControl() const { return FFocused; }

    QLineEdit *edtTargetBin = nullptr;
    QLineEdit *edtTargetPallet = nullptr;
    QLineEdit *edtItem = nullptr;
    QLineEdit *edtWeight = nullptr;
    QLineEdit *edtQty = nullptr;
    QPushButton *btnGetItem = nullptr;
    QPushButton *btnGetWeight = nullptr;
    QPushButton *btnCompletePallet = nullptr;
    QPushButton *btnClose = nullptr;
    QPushButton *btnAcceptDelivery = nullptr; // item screen only
    QCheckBox *chkCombineHUs = nullptr;
    QLabel *lblPrompt = nullptr;
    TPgQuery *qryPalletHUs = nullptr;
    TDBGrid *grdPalletHUs = nullptr;
    QMenu *ppPalletHUs = nullptr;
    QAction *miReprintHUProductLabel = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<QLineEdit *> TabOrder() const;
    void FocusOn(QWidget *control);
    void SetPrompt(const QString &text);
    void ShowPanels();
    void ClearForNextPallet();

    bool BinStep();
    bool PalletStep();
    bool ItemStep();
    bool WeightStep();
    bool QtyStep();
    bool Receive();
    void PickItemForPallet();

    QWidget *FHost;
    TReceiveMode FMode;
    std::unique_ptr<TPgQuery> FQuery;
    std::unique_ptr<TCReceiveHU> FWork;
    QPointer<QWidget> FFocused;
    bool FScaleBusy = false;
    bool FOpening = false;

    struct TPanelLabel
    {
        QLabel *Label;
        QString TReceiveProductPanel::*Field;
    };
    QList<TPanelLabel> FProductLabels;
    QLabel *FLastPallet = nullptr;
    QLabel *FLastSKU = nullptr;
    QLabel *FLastWeight = nullptr;
    QLabel *FLastQty = nullptr;
    QLabel *FUnitCount = nullptr;
    QLabel *FTotalKg = nullptr;
    QLabel *FTotalUnits = nullptr;
    QLabel *FPalletCount = nullptr;
};
