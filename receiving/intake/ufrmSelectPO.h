#pragma once
#include "core/widgets/uModalForm.h"

class QLineEdit;
class TDataSource;
class TDBGrid;
class TPgQuery;

// "Select Purchase Order": the hand-made POs of the user's clients, filtered by number.
class TfrmSelectPO : public TModalForm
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

protected:
    void FormShow() override;

private:
    QLineEdit *FPO = nullptr;
    TPgQuery *FQuery = nullptr;
    TDataSource *FSource = nullptr;
    TDBGrid *FGrid = nullptr;
};
