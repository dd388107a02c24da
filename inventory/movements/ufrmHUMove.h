#pragma once
#include <QDialog>
#include <QList>

class QLabel;
class QPushButton;
class QRadioButton;
class TJHComboBox;
class TPgQuery;

// "Move HU": routes the HUs handed over, all or none, either to replenish a pick unit of
// a chosen pick-face area or to a chosen area. The caller appends the ids to HUIDs and
// shows the dialog modally; it ends with OK only after the routes were committed.
class TfrmHUMove : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmHUMove(QWidget *owner = nullptr);
    ~TfrmHUMove() override;

    QList<int> HUIDs;

    QRadioButton *rbtnReplenishment() const { return FReplenishment; }
    QRadioButton *rbtnMoveToArea() const { return FMoveToArea; }
    TJHComboBox *cmbPickfaceAreas() const { return FPickfaceAreas; }
    TJHComboBox *cmbAreas() const { return FAreas; }
    QLabel *lblHUCount() const { return FCount; }

    // Fills the area lists and shows the count; runs when the dialog is first shown.
    void FormShow();
    void btnOKClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void UpdateJobType();

    bool FShown = false;
    QRadioButton *FReplenishment = nullptr, *FMoveToArea = nullptr;
    TJHComboBox *FPickfaceAreas = nullptr, *FAreas = nullptr;
    QLabel *FCount = nullptr;
    QPushButton *FOK = nullptr;
    TPgQuery *FQuery = nullptr;
};
