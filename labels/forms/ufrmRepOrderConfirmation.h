#pragma once
#include "labels/forms/uDocumentForm.h"
#include "labels/forms/ufrmDocumentDialog.h"
#include "platform/report/reportdataset.h"

#include <QString>
#include <QStringList>

class TJHComboBox;
class TPgConnection;

// The order confirmation's layout (A4 portrait): the confirmed boxes, the kits and
// their SKU-level content, and the recipient's signature.
void RegisterOrderConfirmationLayouts(TReportLayoutRegistry &registry);

// Where the confirmed boxes are looked for; 0 and an empty order number add no
// condition.
struct TOrderConfirmationSelection {
    int buildingId = 0;
    int areaId = 0;
    int binId = 0;
    QString orderNo;
};

// "Report -> Order Confirmation": one document per order in progress with confirmed
// boxes in the chosen building, area or bin, or for the order typed.
class TfrmRepOrderConfirmation : public TfrmDocumentDialog, public TDocumentForm
{
    Q_OBJECT
    Q_PROPERTY(QString InitialOrderNo READ InitialOrderNo WRITE SetInitialOrderNo)
public:
    // Without a connection the form works on the data module's.
    explicit TfrmRepOrderConfirmation(QWidget *owner = nullptr, TPgConnection *connection = nullptr);
    ~TfrmRepOrderConfirmation() override;

    // The entry operation; a failure is always shown and gives false.
    bool PrintOrderConfirmation(const QString &orderNo, const TOrderConfirmationSelection &selection, bool preview);

    // The orders "Preview" and "Print" go through: in progress, with confirmed boxes
    // meeting the selection; by order number.
    QStringList SelectedOrders(const TOrderConfirmationSelection &selection);
    TOrderConfirmationSelection Selection();

    QString InitialOrderNo() const { return TDocumentForm::InitialKey(); }
    void SetInitialOrderNo(const QString &orderNo)
    {
        TDocumentForm::SetInitialKey(orderNo);
        TfrmDocumentDialog::SetInitialKey(orderNo);
    }
    void SetConnection(TPgConnection *connection) override;

    TJHComboBox *cmbBuildings() const { return FBuildings; }
    TJHComboBox *cmbAreas() const { return FAreas; }
    TJHComboBox *cmbBins() const { return FBins; }
    QLineEdit *edtOrderNo() const { return KeyEdit(); }

    const TReportDataSet &frxConfirmed() const { return FConfirmed; }
    const TReportDataSet &frxKitDetails() const { return FKitDetails; }
    const TReportDataSet &frxKitBomDetails() const { return FKitBomDetails; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool RunOrders(bool preview);
    void Open(TPgQuery &query, TReportDataSet &dataSet, const QString &sql, const QString &orderNo,
              const TOrderConfirmationSelection &selection);

    TJHComboBox *FBuildings, *FAreas, *FBins;
    TPgQuery *FdtConfirmed, *FdtKitDetails, *FdtKitBomDetails;
    TReportDataSet FConfirmed, FKitDetails, FKitBomDetails;
    bool FLoading = false;
    bool FFilled = false;
};
