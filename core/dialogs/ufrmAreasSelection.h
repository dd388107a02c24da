#pragma once
#include <QDialog>
#include <QString>

class QCheckBox;
class TCheckListBox;
class TJHComboBox;
class TStringList;

// Picks areas of one building: a building drop-down and a check list of its areas.
// The list of area numbers passed in says which to tick; on OK it holds the ticked
// areas' numbers, in list order, each with its area id as object. Single-select
// leaves at most one area ticked.
class TfrmAreasSelection : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAreasSelection(QWidget *parent = nullptr);

    // Prepare, show modally, and on OK Collect. buildingID -1 presets none.
    bool Execute(const QString &caption, TStringList *areas, int buildingID, bool multiSelect);

    // The steps of Execute, for callers that show the dialog themselves.
    void Prepare(const QString &caption, const TStringList *areas, int buildingID, bool multiSelect);
    void Collect(TStringList *areas) const;

    // Lists the areas of the building chosen in the drop-down and ticks the given ones.
    void BuildingChange();
    void SelectAll(bool checked);

    TJHComboBox *cmbBuilding() const { return FBuilding; }
    TCheckListBox *lstAreas() const { return FAreas; }
    QCheckBox *chkSelectAll() const { return FSelectAll; }

private:
    void keepOnlyTicked(int index);
    static QString AreaNo(const QString &entry);

    TJHComboBox *FBuilding;
    TCheckListBox *FAreas;
    QCheckBox *FSelectAll;
    QStringList FGiven;
    bool FMulti = true;
    bool FUpdating = false;
};
