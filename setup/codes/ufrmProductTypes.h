#pragma once
#include "core/widgets/ufrmListEdit.h"

class QLineEdit;

// "Product Types": the list, and add, edit and delete in the panel under it.
class TfrmProductTypes : public TfrmListEdit
{
    Q_OBJECT
public:
    explicit TfrmProductTypes(QWidget *owner = nullptr);
    ~TfrmProductTypes() override;

    TDBGrid *grdTypes() const { return FGrid; }
    TPgQuery *qryTypes() const { return FQuery; }
    QMenu *ppTypes() const { return FPopup; }

    void ShowTypes();
    void ppTypesPopup();
    void AddClick() override;
    void EditClick() override;
    void SaveClick() override;
    void DeleteClick() override;

protected:
    void ShowList() override { ShowTypes(); }

private:
    QLineEdit *FCode = nullptr;
    QLineEdit *FDescription = nullptr;
    QString FOldCode;
};
