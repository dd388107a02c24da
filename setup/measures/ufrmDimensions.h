#pragma once
#include "core/db/uLoadedRows.h"
#include "core/widgets/ufrmBase.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QWidget;
class TDataSource;
class TDBGrid;
class TPgQuery;

// The box sizes: list by the filter boxes, add and edit in the panel under the grid,
// activate, delete, the four type flags, and the merge of near-equal sizes.
class TfrmDimensions : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmDimensions(QWidget *owner = nullptr);
    ~TfrmDimensions() override;

    TDBGrid *grdDimensions() const { return FGrid; }
    TPgQuery *qryDimensions() const { return FQuery; }
    QMenu *ppDimensions() const { return FPopup; }
    QWidget *pnlEdit() const { return FPanel; }
    // A popup item by its name (miActivate, miDeactivate, miAdd, miEdit, miDelete,
    // miToggleHU, miToggleBin, miToggleDU, miToggleDUConfirm).
    QAction *PopupItem(const QString &name) const;

    // Lists again by the filter boxes and the grid's sort order, keeping the current row.
    void ShowDimensions();
    // Sets the items' enabled state, as the popup does before it opens.
    void ppDimensionsPopup();
    void AddClick();
    void EditClick();
    void SaveClick();
    void CancelClick();
    void DeleteClick();
    void SetActiveClick(bool active);
    void ToggleTypeClick(const QString &column);
    void CompressClick();

protected:
    void FormShow() override;
    void FormClose() override;

private:
    bool HasRows() const;
    int CurrentID() const;
    void ShowPanel();
    void HidePanel();
    void UpdateCube();

    TPgQuery *FQuery = nullptr;
    TPgQuery *FWork = nullptr;
    TDataSource *FSource = nullptr;
    TDBGrid *FGrid = nullptr;
    QMenu *FPopup = nullptr;
    QCheckBox *FFilterActive = nullptr;
    QCheckBox *FFilterHU = nullptr;
    QCheckBox *FFilterBin = nullptr;
    QCheckBox *FFilterDU = nullptr;
    QCheckBox *FFilterDUConfirm = nullptr;
    QPushButton *FShow = nullptr;
    QPushButton *FCompress = nullptr;
    QWidget *FPanel = nullptr;
    QLineEdit *FCode = nullptr;
    QLineEdit *FDescription = nullptr;
    QCheckBox *FTypeHU = nullptr;
    QCheckBox *FTypeBin = nullptr;
    QCheckBox *FTypeDU = nullptr;
    QCheckBox *FTypeDUConfirm = nullptr;
    QLineEdit *FLength = nullptr;
    QLineEdit *FWidth = nullptr;
    QLineEdit *FHeight = nullptr;
    QLabel *FCube = nullptr;
    QString FMode;
    int FEditID = -1;
    TLoadedRows FLoaded;
    bool FClosing = false;
};
