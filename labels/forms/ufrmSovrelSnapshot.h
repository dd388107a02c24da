#pragma once
#include "labels/forms/uDocumentForm.h"
#include "labels/forms/ufrmDocumentDialog.h"
#include "platform/report/reportdataset.h"

#include <QString>
#include <QVariant>

#include <vector>

class QCheckBox;
class QLineEdit;
class QRadioButton;
class TPgConnection;
class TPgQuery;

void RegisterSovrelSnapshotLayouts(TReportLayoutRegistry &registry);

// One time band of a courier.
struct TSovrelBand
{
    QVariant minSec;    // NULL: no lower bound
    QVariant maxSec;    // NULL: no upper bound
    QVariant colourRGB; // NULL: keeps the colour found so far
    int priority = 0;
};

// The colour of an order waiting seconds, over its courier's bands in the order read
// (priority descending): the lowest priority number among the matching bands wins;
// "NOT SHOWN" when none matches. Known codes become their names.
QString SovrelColour(const std::vector<TSovrelBand> &bands, qint64 seconds);
// Whole days, ".", hours and minutes in two digits: 90061 -> "1.01:01".
QString SovrelPrettyTime(qint64 seconds);

// "Report -> Sovrel Snapshot": the orders with confirmed, unshipped DUs, oldest first,
// each with its band colour and elapsed time, and their DUs.
class TfrmSovrelSnapshot : public TfrmDocumentDialog, public TDocumentForm
{
    Q_OBJECT
    Q_PROPERTY(bool ShowErrors READ ShowErrors WRITE SetShowErrors)
public:
    explicit TfrmSovrelSnapshot(QWidget *owner = nullptr, TPgConnection *connection = nullptr);
    ~TfrmSovrelSnapshot() override;

    // The entry operation: limit < 0 for all rows. False and ErrorText on a failure.
    bool PrintSovrelSnapshot(int limit, bool preview, const QString &printerName);
    // Whether the rows coloured "NOT SHOWN" are kept.
    void SetShowInvisible(bool show) { FShowInvisible = show; }

    QRadioButton *rbAllRecords() const { return FAll; }
    QRadioButton *rbTop() const { return FTop; }
    QLineEdit *edtTop() const { return FTopCount; }
    QCheckBox *cbShowInvisible() const { return FInvisible; }
    const TReportDataSet &frxSovrelSnapshot() const { return FMain; }
    const TReportDataSet &frxSovrelSnapshotDetail() const { return FDetail; }
    void SetConnection(TPgConnection *connection) override;

    // What "Preview" and "Print" pass as the limit: -1 for "All Records", else the
    // edit's whole number, 25 when it is not one.
    int ChosenLimit() const;

private:
    bool RunDialog(bool preview);

    QRadioButton *FAll, *FTop;
    QLineEdit *FTopCount;
    QCheckBox *FInvisible;
    TPgQuery *FdtMain, *FdtDetail;
    TReportDataSet FMain, FDetail;
    bool FShowInvisible = true;
};
