#pragma once
#include "core/widgets/ufrmBase.h"

#include <QList>

class QAction;
class QLineEdit;
class QMenu;
class QPushButton;
class TDataSource;
class TDBGrid;
class TJHComboBox;
class TPgQuery;

// "Base data -> Destination HUBs": the destination hubs of the couriers by filter, with
// add, edit and delete under the rights desthub_new, desthub_edit and desthub_delete.
class TfrmDestHubs : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmDestHubs(QWidget *owner = nullptr);
    ~TfrmDestHubs() override;

    TDBGrid *grdDestHubs() const { return FGrid; }
    TPgQuery *dtDestHubs() const { return FQuery; }
    QMenu *ppDestHubs() const { return FPopup; }
    TJHComboBox *cmbCourier() const { return FCourier; }
    QLineEdit *edtDestHubID() const { return FHubID; }
    QLineEdit *edtDestHubNo() const { return FHubNo; }
    QLineEdit *edtPostalCode() const { return FPostalCode; }
    // miAddDestHub, miEditDestHub or miDeleteDestHub.
    QAction *PopupItem(const QString &name) const;

    void ShowHubs();
    void UpdatePopup();
    void AddClick();
    void EditClick();
    void DeleteClick();

protected:
    void FormShow() override;

private:
    bool HasRows() const;
    void OpenEditor(bool add);

    TPgQuery *FQuery = nullptr;
    TPgQuery *FWork = nullptr;
    TDataSource *FSource = nullptr;
    TDBGrid *FGrid = nullptr;
    QMenu *FPopup = nullptr;
    TJHComboBox *FCourier = nullptr;
    QLineEdit *FHubID = nullptr;
    QLineEdit *FHubNo = nullptr;
    QLineEdit *FPostalCode = nullptr;
};
