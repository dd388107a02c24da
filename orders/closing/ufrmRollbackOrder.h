#pragma once
#include "core/widgets/uModalForm.h"

#include <QStringList>

class QCheckBox;
class QLabel;
class QPushButton;
class TCheckListBox;
class TPgQuery;

// "Rollback Order": the order back to NEW, its moved despatch units optionally routed
// through the checked areas in list order.
class TfrmRollbackOrder : public TModalForm
{
    Q_OBJECT
public:
    explicit TfrmRollbackOrder(QWidget *owner = nullptr);

    int OrderID = 0;

    void btnContinueClick();
    void btnUpClick();
    void btnDownClick();

    QLabel *lblOrderNo() const { return FOrderNo; }
    QCheckBox *chkRoute() const { return FRoute; }
    TCheckListBox *lstAreas() const { return FAreas; }
    QPushButton *btnContinue() const { return FContinue; }
    // The texts the progress window showed during the last "Continue".
    const QStringList &ProgressTexts() const { return FProgressTexts; }

protected:
    void FormShow() override;

private:
    void MoveArea(int by);

    TPgQuery *FQuery = nullptr;
    QLabel *FOrderNo = nullptr;
    QCheckBox *FRoute = nullptr;
    TCheckListBox *FAreas = nullptr;
    QPushButton *FContinue = nullptr;
    QStringList FProgressTexts;
};
