/*
 * Declares the order types screen, a list with an edit panel built on TfrmListEdit, whose click
 * and list hooks it overrides.
 */
#pragma once
#include "core/widgets/ufrmListEdit.h"

class QLineEdit;

// "Order types": the list, and add, edit and delete in the panel under it.
class TfrmOrderTypes : public TfrmListEdit
{
    Q_OBJECT
public:
    explicit TfrmOrderTypes(QWidget *owner = nullptr);
    ~TfrmOrderTypes() override;

    TDBGrid *grdOrderTypes() const { return FGrid; }
    TPgQuery *qryOrderTypes() const { return FQuery; }
    QMenu *ppOrderTypes() const { return FPopup; }

    void ShowOrderTypes();
    void ppOrderTypesPopup();
    void AddClick() override;
    void EditClick() override;
    void SaveClick() override;
    void DeleteClick() override;

protected:
    void ShowList() override { ShowOrderTypes(); }

private:
    QLineEdit *FCode = nullptr;
    QLineEdit *FDescription = nullptr;
    // Type being edited, or 0 for a new one; set before the panel opens and read by SaveClick.
    int FOrderTypeID = 0;
};
