#pragma once
#include "core/widgets/ufrmBase.h"

class QAction;
class QLineEdit;
class QMenu;
class QWidget;
class TDataSource;
class TDBGrid;
class TPgQuery;

// "Product Types": the list, and add, edit and delete in the panel under it.
class TfrmProductTypes : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmProductTypes(QWidget *owner = nullptr);
    ~TfrmProductTypes() override;

    TDBGrid *grdTypes() const { return FGrid; }
    TPgQuery *qryTypes() const { return FQuery; }
    QMenu *ppTypes() const { return FPopup; }
    QWidget *pnlEdit() const { return FPanel; }
    // miAdd, miEdit or miDelete.
    QAction *PopupItem(const QString &name) const;

    void ShowTypes();
    void ppTypesPopup();
    void AddClick();
    void EditClick();
    void SaveClick();
    void CancelClick();
    void DeleteClick();

protected:
    void FormShow() override;

private:
    bool HasRows() const;
    void ShowPanel(QWidget *focus);
    void HidePanel();

    TPgQuery *FQuery = nullptr;
    TPgQuery *FWork = nullptr;
    TDataSource *FSource = nullptr;
    TDBGrid *FGrid = nullptr;
    QMenu *FPopup = nullptr;
    QWidget *FPanel = nullptr;
    QLineEdit *FCode = nullptr;
    QLineEdit *FDescription = nullptr;
    QString FMode;
    QString FOldCode;
};
