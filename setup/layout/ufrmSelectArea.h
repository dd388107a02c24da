#pragma once
#include <QDialog>
#include <QString>

class TJHComboBox;

// "Area Selection": one area through a building list and its areas, both with "[all]".
class TfrmSelectArea : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSelectArea(QWidget *owner = nullptr);

    // Set by OK.
    int SelectedAreaID = 0;
    QString SelectedAreaText;

    // The area number in a picked text: the trimmed text before its first "-", empty
    // when there is none ("[all]").
    static QString AreaNoOf(const QString &areaText);

    void LoadBuildings();
    void BuildingChange();
    void OkClick();

    TJHComboBox *cmbBuilding() const { return FBuilding; }
    TJHComboBox *cmbArea() const { return FArea; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    TJHComboBox *FBuilding = nullptr;
    TJHComboBox *FArea = nullptr;
    bool FLoading = false;
};
