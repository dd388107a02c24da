#pragma once
#include "core/widgets/ufrmBase.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class TDBGrid;
class TPgQuery;

// "Product dimensions": the named product dimension options, kept in the panel under
// the list.
class TfrmProductDimensions : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmProductDimensions(QWidget *owner = nullptr);
    ~TfrmProductDimensions() override;

    TDBGrid *grdOptions() const { return FGrid; }
    TPgQuery *qryOptions() const { return FQuery; }
    QWidget *pnlEdit() const { return FPanel; }
    QLineEdit *edtDescription() const { return FDescription; }
    QLineEdit *edtWeight() const { return FWeight; }
    QLineEdit *edtLength() const { return FLength; }
    QLineEdit *edtWidth() const { return FWidth; }
    QLineEdit *edtHeight() const { return FHeight; }
    QLabel *lblCube() const { return FCube; }
    // miAdd, miEdit or miDelete.
    QAction *PopupItem(const QString &name) const;

    void ShowOptions();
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
    void UpdateCube();

    TPgQuery *FQuery = nullptr;
    TPgQuery *FWork = nullptr;
    TDBGrid *FGrid = nullptr;
    QMenu *FPopup = nullptr;
    QWidget *FPanel = nullptr;
    QLineEdit *FDescription = nullptr;
    QLineEdit *FWeight = nullptr;
    QLineEdit *FLength = nullptr;
    QLineEdit *FWidth = nullptr;
    QLineEdit *FHeight = nullptr;
    QLabel *FCube = nullptr;
    QString FMode;
    int FOptionID = 0;
};
