#pragma once
#include <QDialog>
#include <QString>

class TJHComboBox;

// Picks a bin through three look-up lists: building, area, bin. The caller sets the
// list options before showing and reads the results after OK.
class TfrmSelectBin : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSelectBin(QWidget *parent = nullptr);

    // List options, read when the dialog is shown.
    bool BuildingsAll = true;
    bool AreasAll = true;
    bool AreasNone = false;
    bool BinsAll = false;
    bool BinsNone = false; // also lets OK go with no bin
    int AreaTypeID = -1;   // only areas of this type when set

    // Results, set by OK.
    int SelectedBuildingID = 0; // 0 for "[all]"
    int SelectedAreaID = 0;
    QString SelectedAreaText;
    int SelectedBinID = 0;      // 0 and an empty text when no bin was chosen
    QString SelectedBinText;

    // Lists the buildings and selects the first; the other lists stay empty.
    void LoadBuildings();
    void BuildingChange();
    void AreaChange();
    // OK: refuses an empty bin unless BinsNone; otherwise sets the results and accepts.
    void OkClick();

    TJHComboBox *cmbBuilding() const { return FBuilding; }
    TJHComboBox *cmbArea() const { return FArea; }
    TJHComboBox *cmbBin() const { return FBin; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    TJHComboBox *FBuilding;
    TJHComboBox *FArea;
    TJHComboBox *FBin;
    bool FLoading = false;
};
