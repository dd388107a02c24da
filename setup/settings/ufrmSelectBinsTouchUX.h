#pragma once
#include <QDialog>
#include <QList>
#include <QString>

class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class TJHComboBox;

// One entry of a side of the bin-pair picker.
struct TCBins {
    int BinID = -1; // -1 for entries loaded from a stored list
    QString BinText;
    int Position = 0; // 0 for the first entry
};

// "Touch UX Bin Selection": pairs bins by position, a left side against a right side.
// The caller sets the captions and the two stored lists before showing and reads the
// lists back after OK.
class TfrmSelectBinsTouchUX : public QDialog
{
    Q_OBJECT
public:
    enum TSide { sdLeft, sdRight };

    explicit TfrmSelectBinsTouchUX(QWidget *owner = nullptr);

    void SetCaptions(const QString &left, const QString &right);
    // Both non-empty: each becomes its side's entries, in order.
    void SetLists(const QString &left, const QString &right);
    // The sides joined with "," as stored; set by OK.
    QString LeftList() const { return FLeftList; }
    QString RightList() const { return FRightList; }

    // Lists the buildings with "[all]" first and follows the first one down.
    void LoadBuildings();
    void BuildingChange();
    void AreaChange();
    void AddClick(TSide side);
    void UpClick(TSide side);
    void DownClick(TSide side);
    void RemoveClick(TSide side);
    void OkClick();

    const QList<TCBins> &Entries(TSide side) const { return side == sdLeft ? FLeft : FRight; }

    TJHComboBox *cmbBuilding() const { return FBuilding; }
    TJHComboBox *cmbArea() const { return FArea; }
    TJHComboBox *cmbBin() const { return FBin; }
    QListWidget *lstSide(TSide side) const { return side == sdLeft ? FLeftBox : FRightBox; }
    QLabel *lblSide(TSide side) const { return side == sdLeft ? FLeftCaption : FRightCaption; }
    QMenu *ppSide(TSide side) const { return side == sdLeft ? FLeftMenu : FRightMenu; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QList<TCBins> &entries(TSide side) { return side == sdLeft ? FLeft : FRight; }
    QMenu *MakeSideMenu(TSide side, const char *name);
    void ShowSide(TSide side, int current);
    void Swap(TSide side, int offset);

    TJHComboBox *FBuilding = nullptr;
    TJHComboBox *FArea = nullptr;
    TJHComboBox *FBin = nullptr;
    QLabel *FLeftCaption = nullptr;
    QLabel *FRightCaption = nullptr;
    QListWidget *FLeftBox = nullptr;
    QListWidget *FRightBox = nullptr;
    QMenu *FLeftMenu = nullptr;
    QMenu *FRightMenu = nullptr;
    QList<TCBins> FLeft;
    QList<TCBins> FRight;
    QString FLeftList;
    QString FRightList;
    bool FLoading = false;
};
