#pragma once
#include <QDialog>

#include <memory>

class QLabel;
class QMenu;
class TDataSource;
class TDBGrid;
class TPgQuery;
class TUserService;

// "User client access": the clients whose data one user may see, with adding and
// removing. Closes with OK or Cancel; the changes are written as they are made.
class TfrmUserClients : public QDialog
{
    Q_OBJECT
public:
    TfrmUserClients(QWidget *owner, int uid);
    ~TfrmUserClients() override;

    int UID() const { return FUID; }
    QLabel *lblUser() const { return FUser; }
    QLabel *lblCompany() const { return FCompany; }
    TDBGrid *grdClients() const { return FGrid; }
    TPgQuery *qryClients() const { return FQuery; }
    QMenu *ppClients() const { return FPopup; }

    // Reads the user's clients again.
    void ListClients();
    // Sets the items' enabled state, as the popup does before it opens.
    void ppClientsPopup();
    void AddClientClick();
    void RemoveClientClick();

    void done(int result) override;

private:
    int FUID;
    std::unique_ptr<TUserService> FService;
    QLabel *FUser = nullptr;
    QLabel *FCompany = nullptr;
    TPgQuery *FQuery = nullptr;
    TDataSource *FSource = nullptr;
    TDBGrid *FGrid = nullptr;
    QMenu *FPopup = nullptr;
};
