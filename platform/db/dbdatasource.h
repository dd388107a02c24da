#pragma once
#include <QObject>

class TPgQuery;

// The link through which grids and data-aware controls follow a dataset. Signals stay
// quiet while the dataset's controls are disabled.
class TDataSource : public QObject
{
    Q_OBJECT
public:
    explicit TDataSource(QObject *owner = nullptr);
    ~TDataSource() override;

    TPgQuery *DataSet() const { return m_dataSet; }
    void SetDataSet(TPgQuery *dataSet);

signals:
    // The dataset was opened, closed or re-run, or its controls were enabled again.
    void DataChanged();
    // The current record moved.
    void RecordChanged();

private:
    friend class TPgQuery;
    TPgQuery *m_dataSet = nullptr;
};
