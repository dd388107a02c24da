#pragma once
#include "core/widgets/ufrmBase.h"

#include <QMap>

class QLineEdit;
class QMenu;
class QWidget;
class TDBGrid;
class TPgQuery;

// "Setup -> System data -> Clients": the clients grid with a hidden edit panel.
class TfrmClients : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmClients(QWidget *owner = nullptr);

    TDBGrid *grdClients() const { return FGrid; }
    TPgQuery *dtClients() const { return FQuery; }
    QWidget *pnlEdit() const { return FPanel; }
    QMenu *ppClients() const { return FPopup; }
    // The panel's fields by name: edtNo, edtName, edtDescription, edtAddress1..4,
    // edtPostalCode, edtTelephone, edtContact, edtEmail.
    QLineEdit *field(const QString &name) const { return FFields.value(name); }
    const QString &EditMode() const { return FEditMode; }

    void ShowClients();
    void AddClick();
    void EditClick();
    void DeleteClick();
    void SaveClick();
    void CancelClick();

protected:
    void FormShow() override;

private:
    void ShowPanel();
    void HidePanel();

    TPgQuery *FQuery = nullptr;
    TPgQuery *FWork = nullptr;
    TDBGrid *FGrid = nullptr;
    QWidget *FPanel = nullptr;
    QMenu *FPopup = nullptr;
    QMap<QString, QLineEdit *> FFields;
    QString FEditMode;
    int FClientID = 0;
};
