#pragma once
#include <QDialog>

#include <memory>

class TDataSource;
class TDBGrid;
class TPgQuery;
class TUserService;

// "Add client": the clients one user does not have yet; OK gives the user the current one.
class TfrmUserClientsAddClient : public QDialog
{
    Q_OBJECT
public:
    TfrmUserClientsAddClient(QWidget *owner, int uid);
    ~TfrmUserClientsAddClient() override;

    TDBGrid *grdClients() const { return FGrid; }
    TPgQuery *qryClients() const { return FQuery; }

    void btnOKClick();
    void done(int result) override;

private:
    int FUID;
    std::unique_ptr<TUserService> FService;
    TPgQuery *FQuery = nullptr;
    TDataSource *FSource = nullptr;
    TDBGrid *FGrid = nullptr;
};
