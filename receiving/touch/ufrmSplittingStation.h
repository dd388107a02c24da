#pragma once
#include "core/widgets/ufrmBase.h"
#include "receiving/touch/uSplittingStation.h"

#include <QHash>
#include <QList>
#include <QString>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class TDBGrid;
class TJHComboBox;
class TPgQuery;

// "Splitting Station": a touch-screen workplace at a chosen bin where units are split from
// a scanned source HU into destination HUs, and full HUs are moved on to other bins.
// Driven by Enter after each scan; the Up arrow goes back a field.
class TfrmSplittingStation : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmSplittingStation(QWidget *owner = nullptr);

    // The named steps of the station.
    bool CheckCurrentLocation(bool messages);
    bool ShowSourceHUDetails(bool messages);
    // The item key chosen for the scanned SKU (and serial); -1 when none.
    int SelectSourceItem();
    void CommitSplit();
    bool MoveHUToBin(const QString &huNo, int binID);
    void CommitHUMove();
    void ResetToSKU();
    void ResetToSourceHU();

    // Enter in the scan fields, and a tap on the increment.
    void SourceHUEnter();
    void SKUEnter();
    void SerialEnter();
    void DestinationHUEnter();
    void MoveHUEnter();
    void MoveBinEnter();
    void IncrementClick();

    int Increment() const { return FIncrement; }
    int ChosenItemID() const { return FItemID; }
    int ChosenOrderID() const { return FOrderID; }
    TSplitStationLocation Location() const;

    TJHComboBox *cmbBuilding() const { return FBuilding; }
    TJHComboBox *cmbArea() const { return FArea; }
    TJHComboBox *cmbBin() const { return FBin; }
    QLabel *lblMessage() const { return FMessage; }
    QLineEdit *edtSourceHU() const { return FSourceHU; }
    QLineEdit *edtSKU() const { return FSKU; }
    QLineEdit *edtSerial() const { return FSerial; }
    QLineEdit *edtDestinationHU() const { return FDestHU; }
    QLineEdit *edtMoveHU() const { return FMoveHU; }
    QLineEdit *edtMoveBin() const { return FMoveBin; }
    QLabel *lblIncrement() const { return FIncrementLabel; }
    QWidget *pnlSerial() const { return FSerialPanel; }
    QWidget *pnlOrder() const { return FOrderPanel; }
    QWidget *pnlCurrentHU() const { return FCurrentHUPanel; }
    QLabel *lblOrderNo() const { return FOrderNo; }
    QLabel *lblCurrentHU() const { return FCurrentHU; }
    QLabel *ItemLabel(const char *name) const;
    TPgQuery *qryOutstanding() const { return FOutstanding; }
    TDBGrid *grdOutstanding() const { return FOutstandingGrid; }
    QPushButton *btnCommit() const { return FCommit; }
    QPushButton *btnMove() const { return FMove; }

protected:
    void FormShow() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FocusField(QWidget *field);
    void ShowHint(QWidget *field);
    QWidget *PreviousField(QWidget *field) const;
    void SetIncrement(int units, bool changeable);
    void ShowSourceItem(const TSplitSourceItem &item);
    void ClearItemLabels();

    TJHComboBox *FBuilding = nullptr, *FArea = nullptr, *FBin = nullptr;
    QLabel *FMessage = nullptr;
    QLineEdit *FSourceHU = nullptr, *FSKU = nullptr, *FSerial = nullptr, *FDestHU = nullptr;
    QLineEdit *FMoveHU = nullptr, *FMoveBin = nullptr;
    QWidget *FSerialPanel = nullptr, *FOrderPanel = nullptr, *FCurrentHUPanel = nullptr;
    QLabel *FOrderNo = nullptr, *FCurrentHU = nullptr, *FIncrementLabel = nullptr;
    QHash<QString, QLabel *> FItemLabels;
    TPgQuery *FOutstanding = nullptr;
    TPgQuery *FWork = nullptr;
    TDBGrid *FOutstandingGrid = nullptr;
    QPushButton *FCommit = nullptr, *FMove = nullptr;
    QHash<QWidget *, QString> FHints;
    QList<QWidget *> FFieldOrder;
    int FIncrement = 1;
    int FItemID = 0;
    int FOrderID = 0;
};
