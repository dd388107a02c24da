#pragma once
#include <QDialog>

class QLabel;
class QMenu;
class TDBGrid;
class TPgQuery;

// "Build Product BOM": the components of one kit product. The caller sets the kit,
// shows the dialog modally and refreshes when it is closed with Close (accepted).
class TfrmProductBOM : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmProductBOM(QWidget *owner = nullptr);
    ~TfrmProductBOM() override;

    void SetProductID(int productID) { FProductID = productID; }
    int ProductID() const { return FProductID; }

    TDBGrid *grdComponents() const { return FGrid; }
    TPgQuery *qryComponents() const { return FQuery; }
    QLabel *lblSKU() const { return FSKU; }
    QLabel *lblStyle() const { return FStyle; }
    QLabel *lblStyleDesc() const { return FStyleDesc; }

    // Reads the kit and its components; runs when first shown.
    void FormShow();
    // Add: the picker chooses the component, then AddComponent goes on.
    void AddClick();
    // The rest of Add for a chosen product: the refusals, the quantity, the insert.
    void AddComponent(int childID);
    void EditClick();
    void DeleteClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void ShowComponents();
    bool HasRows() const;

    int FProductID = 0;
    bool FShown = false;
    TPgQuery *FQuery = nullptr;
    TPgQuery *FWork = nullptr;
    TDBGrid *FGrid = nullptr;
    QMenu *FPopup = nullptr;
    QLabel *FSKU = nullptr;
    QLabel *FStyle = nullptr;
    QLabel *FStyleDesc = nullptr;
};
