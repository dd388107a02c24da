#pragma once
#include <QDialog>
#include <QString>

#include <memory>

class QLineEdit;
class QPushButton;
class TPgConnection;
class TPgQuery;
class TReportDataSet;
class TReportLayout;

// The bin contents document: an A4 portrait page over the one-row dataset frxBinHeader
// (the bin's place and status) and frxBinDetail (one row per handling-unit line in the
// bin), with a Code 39 bar code of the report variable BinNo.
void BuildBinContentsLayout(TReportLayout &layout, const QString &binNo);

// "Zarn5BinContents." + the bin number + the extension (".pdf"); characters a file
// name cannot hold become "_".
QString BinContentsFileName(const QString &binNo, const QString &extension);

// The preview's spreadsheet export: the header's labelled values, the lines and the totals.
void WriteBinContentsWorkbook(const TReportDataSet &header, const TReportDataSet &detail, const QString &fileName);

// "Report -> Bin Contents": the bin number, "Preview", "Print" and "Cancel". The caller
// sets BinNo before showing it; other subsystems open it through the screen registry
// and set the property.
class TfrmRepBinContents : public QDialog
{
    Q_OBJECT
    Q_PROPERTY(QString BinNo READ BinNo WRITE SetBinNo)
public:
    // Without a connection the dialog works on the data module's.
    explicit TfrmRepBinContents(QWidget *owner = nullptr, TPgConnection *connection = nullptr);
    ~TfrmRepBinContents() override;

    const QString &BinNo() const { return FBinNo; }
    void SetBinNo(const QString &binNo) { FBinNo = binNo; }

    QLineEdit *edtBinNo() const { return FEdit; }
    QPushButton *btnPreview() const { return FPreview; }
    QPushButton *btnPrint() const { return FPrint; }
    QPushButton *btnCancel() const { return FCancel; }

    // The typed bin's report, previewed or printed; closes the dialog with OK when it was.
    void ShowReport(bool preview);
    // Previews (returning when the window closes) or prints on the default printer
    // without a dialog. A failure is shown in an error box; false then.
    bool PrintBinContents(const QString &binNo, bool preview);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void UpdateButtons();

    std::unique_ptr<TPgQuery> FQuery;
    QLineEdit *FEdit = nullptr;
    QPushButton *FPreview = nullptr;
    QPushButton *FPrint = nullptr;
    QPushButton *FCancel = nullptr;
    QString FBinNo;
    bool FShown = false;
};
