/*
 * Declares a purchase order chooser that pairs a number box with a query-backed grid and offers
 * its choice through SelectedPOID and the result of ShowModal.
 */
#pragma once
#include "core/dialogs/uMessageDlg.h"
#include "core/widgets/ufrmBase.h"

class QEventLoop;
class QLineEdit;
class TDataSource;
class TDBGrid;
class TPgQuery;

// "Select Purchase Order": the hand-made POs of the user's clients, filtered by number.
class TfrmSelectPO : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmSelectPO(QWidget *owner = nullptr);

    int SelectedPOID = 0;
    QLineEdit *edtPO() const { return FPO; }
    TPgQuery *qryPOs() const { return FQuery; }
    TDBGrid *grdPOs() const { return FGrid; }

    void btnShowClick();
    void btnSelectClick();
    TModalResult ShowModal();

protected:
    void FormShow() override;
    void closeEvent(QCloseEvent *event) override;

private:
    QLineEdit *FPO = nullptr;
    TPgQuery *FQuery = nullptr;
    TDataSource *FSource = nullptr;
    TDBGrid *FGrid = nullptr;
    // Starts as a cancel, so any other result has to be set explicitly.
    TModalResult FModalResult = mrCancel;
    QEventLoop *FLoop = nullptr;
};
