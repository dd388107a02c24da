#pragma once
#include "core/widgets/ufrmBase.h"

class TDataSource;
class TDBGrid;
class TPgQuery;

// A read-only list of the open sessions (rows of CONNECTIONS) with their user.
class TfrmConnections : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmConnections(QWidget *owner = nullptr);

    TDBGrid *grdConnections() const { return FGrid; }
    TPgQuery *qryConnections() const { return FQuery; }
    // Runs the list again in the grid's sort order, or the default one.
    void RefreshList();

protected:
    void FormShow() override;

private:
    TPgQuery *FQuery = nullptr;
    TDataSource *FSource = nullptr;
    TDBGrid *FGrid = nullptr;
};
