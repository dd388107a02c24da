#pragma once
#include "core/widgets/ufrmBase.h"

class QAction;
class QLineEdit;
class QMenu;
class TDataSource;
class TDBGrid;
class TPgQuery;

// "Service Levels": the delivery speeds, with add, edit and delete in the panel under
// the grid.
class TfrmServiceLevels : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmServiceLevels(QWidget *owner = nullptr);
    ~TfrmServiceLevels() override;

    TDBGrid *grdServiceLevels() const { return FGrid; }
    TPgQuery *qryServiceLevels() const { return FQuery; }
    QMenu *ppServiceLevels() const { return FPopup; }
    QWidget *pnlEdit() const { return FPanel; }
    QLineEdit *edtCode() const { return FCode; }
    QLineEdit *edtDescription() const { return FDescription; }
    // miAdd, miEdit or miDelete.
    QAction *PopupItem(const QString &name) const;

    void ShowLevels();
    void AddClick();
    void EditClick();
    void SaveClick();
    void CancelClick();
    void DeleteClick();

protected:
    void FormShow() override;

private:
    bool HasRows() const;
    void UpdatePopup();
    void HidePanel();

    TPgQuery *FQuery = nullptr;
    TPgQuery *FWork = nullptr;
    TDataSource *FSource = nullptr;
    TDBGrid *FGrid = nullptr;
    QMenu *FPopup = nullptr;
    QWidget *FPanel = nullptr;
    QLineEdit *FCode = nullptr;
    QLineEdit *FDescription = nullptr;
    int FEditID = -1; // -1 while adding
};
