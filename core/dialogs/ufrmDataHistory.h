#pragma once
#include <QDialog>
#include <QString>

class QPushButton;
class TDataSource;
class TDBGrid;
class TPgConnection;
class TPgQuery;

// The recorded field changes (DATAHISTORY) of one record: table, key field and key value,
// as the history writer stored them.
class TfrmDataHistory : public QDialog
{
    Q_OBJECT
public:
    // connection: null for the business object's. Lists the rows at once; a failure is
    // raised with the database's message.
    TfrmDataHistory(QWidget *owner, const QString &tableName, const QString &keyField, int keyValue,
                    TPgConnection *connection = nullptr);
    ~TfrmDataHistory() override;

    TDBGrid *grdHistory() const { return FGrid; }
    TPgQuery *qryHistory() const { return FQuery; }

    // Lists the rows again.
    void ListHistory();

private:
    QString FTableName;
    QString FKeyField;
    int FKeyValue;
    TPgQuery *FQuery = nullptr;
    TDataSource *FSource = nullptr;
    TDBGrid *FGrid = nullptr;
    QPushButton *btnClose = nullptr;
};
