#pragma once
#include <QDialog>
#include <QStringList>

class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class TJHComboBox;
class TPgQuery;

// Plans the moves of the pallets handed over, into VNA storage or to an area.
class TfrmPalletMove : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmPalletMove(QWidget *owner = nullptr);

    QStringList PalletNos; // filled by the caller; a skipped pallet leaves it

    QRadioButton *rbtnMoveToVNA() const { return FToVNA; }
    QRadioButton *rbtnMoveToArea() const { return FToArea; }
    TJHComboBox *cmbVNAAreas() const { return FVNAAreas; }
    TJHComboBox *cmbAreas() const { return FAreas; }
    QLabel *lblPalletCount() const { return FCount; }
    QPushButton *btnOK() const { return FOK; }

    // Fills the lists and the count; run when shown.
    void Prepare();
    void OKClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void MoveToVNA();
    void MoveToArea();

    QRadioButton *FToVNA = nullptr, *FToArea = nullptr;
    TJHComboBox *FVNAAreas = nullptr, *FAreas = nullptr;
    QLabel *FCount = nullptr;
    QProgressBar *FProgress = nullptr;
    QPushButton *FOK = nullptr;
    TPgQuery *FQuery = nullptr;
    bool FPrepared = false;
};
