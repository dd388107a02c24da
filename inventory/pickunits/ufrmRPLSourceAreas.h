#pragma once
#include "inventory/pickunits/uReplenishmentFill.h"
#include "inventory/pickunits/ufrmReplenishmentSummary.h"

#include <QDialog>
#include <QList>
#include <QPointer>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TCheckListBox;
class TPgQuery;

// "Pick Unit RPL - Source Area Selection": the replenishment fill of the pick units
// handed over. "Allocate" plans the whole run in one transaction, shows its summary and
// commits only when the summary ends with "Commit"; the dialog closes after every run.
class TfrmRPLSourceAreas : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmRPLSourceAreas(QWidget *owner = nullptr);
    ~TfrmRPLSourceAreas() override;

    // The HUIDs of the selected pick units, in the caller's order.
    QList<int> PickUnits;
    // The clock handed to the summary's countdown.
    TRPLClock Clock;

    QRadioButton *rbtnROQty() const { return FROQty; }
    QRadioButton *rbtnPercentageFull() const { return FPercentageFull; }
    QSpinBox *edtThreshold() const { return FThreshold; }
    QCheckBox *chkStackDate() const { return FStackDate; }
    TCheckListBox *lstSourceAreas() const { return FSourceAreas; }
    QPushButton *btnAllocate() const { return FAllocate; }
    QProgressBar *pbProgress() const { return FProgress; }
    QLabel *lblPickUnitCount() const { return FCount; }
    const QList<TRPLSourceArea> &SourceAreaEntries() const { return FEntries; }
    // The summary of the last run, while this dialog lives.
    TfrmReplenishmentSummary *Summary() const { return FSummary; }

    // Refills the source areas and shows the count; runs each time the dialog is shown.
    void FormShow();
    void btnAllocateClick();
    TRPLFillOptions Options() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QRadioButton *FROQty = nullptr, *FPercentageFull = nullptr;
    QSpinBox *FThreshold = nullptr;
    QCheckBox *FStackDate = nullptr;
    TCheckListBox *FSourceAreas = nullptr;
    QPushButton *FAllocate = nullptr;
    QProgressBar *FProgress = nullptr;
    QLabel *FCount = nullptr;
    QList<TRPLSourceArea> FEntries;
    TPgQuery *FQuery = nullptr;
    QPointer<TfrmReplenishmentSummary> FSummary;
};
