#pragma once
#include "labels/forms/uDocumentForm.h"
#include "labels/forms/ufrmDocumentDialog.h"
#include "platform/report/reportdataset.h"

#include <QList>
#include <QString>

class TCheckListBox;
class TPgConnection;
class TPgQuery;

void RegisterRebateRegisterLayouts(TReportLayoutRegistry &registry);

// The kinds a reason category stands for, by the letters of its description.
enum class TRebateKind { None, Receipt, Adjustment, Issue };
TRebateKind RebateKindOf(const QString &categoryDesc);

// "Report -> Rebate Register": the adjustments of a period whose reasons belong to the
// checked categories, as received, adjusted or issued quantities per SKU.
class TfrmRepRebateRegister : public TfrmDocumentDialog, public TDocumentForm
{
    Q_OBJECT
public:
    explicit TfrmRepRebateRegister(QWidget *owner = nullptr, TPgConnection *connection = nullptr);
    ~TfrmRepRebateRegister() override;

    TDateRangePanel *DateRange() const { return FRange; }
    TCheckListBox *clbReasonCategories() const { return FCategories; }
    const TReportDataSet &frxAdjustments() const { return FAdjustments; }
    void SetConnection(TPgConnection *connection) override;

    // Runs the register for the dialog's range and checked categories. False when the
    // range is refused or the run fails (shown in a box).
    bool PrintRebateRegister(bool preview);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QList<int> ReasonsOf(const QList<int> &categoryIDs);

    TDateRangePanel *FRange;
    TCheckListBox *FCategories;
    TPgQuery *FdtAdjustments;
    TReportDataSet FAdjustments;
    bool FFilled = false;
};
