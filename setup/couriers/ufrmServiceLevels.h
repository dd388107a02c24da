#pragma once
#include "core/widgets/ufrmListEdit.h"

class QLineEdit;

// "Service Levels": the delivery speeds, with add, edit and delete in the panel under
// the grid.
class TfrmServiceLevels : public TfrmListEdit
{
    Q_OBJECT
public:
    explicit TfrmServiceLevels(QWidget *owner = nullptr);
    ~TfrmServiceLevels() override;

    TDBGrid *grdServiceLevels() const { return FGrid; }
    TPgQuery *qryServiceLevels() const { return FQuery; }
    QMenu *ppServiceLevels() const { return FPopup; }
    QLineEdit *edtCode() const { return FCode; }
    QLineEdit *edtDescription() const { return FDescription; }

    void ShowLevels();
    void AddClick() override;
    void EditClick() override;
    void SaveClick() override;
    void DeleteClick() override;

protected:
    void ShowList() override { ShowLevels(); }

private:
    QLineEdit *FCode = nullptr;
    QLineEdit *FDescription = nullptr;
    int FEditID = -1; // -1 while adding
};
