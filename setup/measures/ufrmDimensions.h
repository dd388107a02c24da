#pragma once
#include "core/db/uLoadedRows.h"
#include "core/widgets/ufrmListEdit.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The box sizes: list by the filter boxes, add and edit in the panel under the grid,
// activate, delete, the four type flags, and the merge of near-equal sizes.
class TfrmDimensions : public TfrmListEdit
{
    Q_OBJECT
public:
    explicit TfrmDimensions(QWidget *owner = nullptr);
    ~TfrmDimensions() override;

    TDBGrid *grdDimensions() const { return FGrid; }
    TPgQuery *qryDimensions() const { return FQuery; }
    // Its items by name: miActivate, miDeactivate, miAdd, miEdit, miDelete, miToggleHU,
    // miToggleBin, miToggleDU and miToggleDUConfirm.
    QMenu *ppDimensions() const { return FPopup; }

    // Lists again by the filter boxes and the grid's sort order, keeping the current row.
    void ShowDimensions();
    // Sets the items' enabled state, as the popup does before it opens.
    void ppDimensionsPopup();
    void AddClick() override;
    void EditClick() override;
    void SaveClick() override;
    void DeleteClick() override;
    void SetActiveClick(bool active);
    void ToggleTypeClick(const QString &column);
    void CompressClick();

protected:
    void FormClose() override;
    void ShowList() override { ShowDimensions(); }

private:
    int CurrentID() const;
    void UpdateCube();

    QCheckBox *FFilterActive = nullptr;
    QCheckBox *FFilterHU = nullptr;
    QCheckBox *FFilterBin = nullptr;
    QCheckBox *FFilterDU = nullptr;
    QCheckBox *FFilterDUConfirm = nullptr;
    QPushButton *FShow = nullptr;
    QPushButton *FCompress = nullptr;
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
    int FEditID = -1;
    TLoadedRows FLoaded;
    bool FClosing = false;
};
