#pragma once
#include "core/widgets/ufrmBase.h"

class QAction;
class QLineEdit;
class QMenu;
class QWidget;
class TDBGrid;
class TPgQuery;

// "Order types": the list, and add, edit and delete in the panel under it.
class TfrmOrderTypes : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmOrderTypes(QWidget *owner = nullptr);
    ~TfrmOrderTypes() override;

    TDBGrid *grdOrderTypes() const { return FGrid; }
    TPgQuery *qryOrderTypes() const { return FQuery; }
    QMenu *ppOrderTypes() const { return FPopup; }
    QWidget *pnlEdit() const { return FPanel; }
    // miAdd, miEdit or miDelete.
    QAction *PopupItem(const QString &name) const;

    void ShowOrderTypes();
    void ppOrderTypesPopup();
    void AddClick();
    void EditClick();
    void SaveClick();
    void CancelClick();
    void DeleteClick();

protected:
    void FormShow() override;

private:
    bool HasRows() const;
    void ShowPanel();
    void HidePanel();

    TPgQuery *FQuery = nullptr;
    TPgQuery *FWork = nullptr;
    TDBGrid *FGrid = nullptr;
    QMenu *FPopup = nullptr;
    QWidget *FPanel = nullptr;
    QLineEdit *FCode = nullptr;
    QLineEdit *FDescription = nullptr;
    QString FMode;
    int FOrderTypeID = 0;
};
