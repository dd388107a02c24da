#pragma once
#include <QDialog>

class QCheckBox;
class QTableWidget;
class TPgQuery;

// "Snapshot comparison": one snapshot of a bin beside the bin's live stock in
// stocktake, line by line with the drift of each. Changes nothing.
class TfrmSSCompare : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSSCompare(QWidget *owner = nullptr);
    ~TfrmSSCompare() override;

    int SSID = 0;
    int BinID = 0;
    QString BinNo;

    // Runs the pairing again under "Only show differences" and fills the grid.
    void RefreshCompare();
    int TotalDrift() const { return FTotalDrift; }

    QTableWidget *grdCompare() const { return FGrid; }
    QCheckBox *chkOnlyDifferences() const { return FOnlyDifferences; }

    static constexpr int ColumnCount = 16;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QTableWidget *FGrid;
    QCheckBox *FOnlyDifferences;
    TPgQuery *FQuery;
    int FTotalDrift = 0;
};
