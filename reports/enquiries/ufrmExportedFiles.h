/*
 * Declares the form that lists exported files for a period and kind. The public accessors hand out
 * the form's own widgets and query, which are null if the base form did not open, so callers must
 * not delete them and should expect null in that case.
 */
#pragma once
#include "core/widgets/ufrmBase.h"
#include "reports/enquiries/uExportedFiles.h"

class QDateEdit;
class QPushButton;
class QRadioButton;
class TDataSource;
class TDBGrid;
class TJHComboBox;
class TPgQuery;

// "Exported files": the export service's files by date and kind, with the deliveries,
// orders or shipments each reported; only reads.
class TfrmExportedFiles : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmExportedFiles(QWidget *owner = nullptr);
    ~TfrmExportedFiles() override;

    TJHComboBox *cmbDateRange() const { return FDateRange; }
    QDateEdit *dtpStartDate() const { return FStart; }
    QDateEdit *dtpEndDate() const { return FEnd; }
    QRadioButton *rbAll() const { return FAll; }
    QRadioButton *rbGRN() const { return FGRN; }
    QRadioButton *rbPicknotes() const { return FPicknotes; }
    QRadioButton *rbShipment() const { return FShipment; }
    QPushButton *btnShow() const { return FShow; }
    TDBGrid *grdExportedFiles() const { return FGrid; }
    TPgQuery *dtExportedFiles() const { return FQuery; }

    void cmbDateRangeChange();
    // Changes the columns only; call ShowExportedFiles afterwards to read rows for the new kind.
    void CreateColumns();
    void ShowExportedFiles();
    TExportKind Kind() const;

protected:
    void FormShow() override;

private:
    // Reads the widgets at the time of the call, so it must not run before the constructor has
    // built them.
    TExportStatement BuildExportSQL() const;

    TJHComboBox *FDateRange = nullptr;
    QDateEdit *FStart = nullptr, *FEnd = nullptr;
    QRadioButton *FAll = nullptr, *FGRN = nullptr, *FPicknotes = nullptr, *FShipment = nullptr;
    QPushButton *FShow = nullptr;
    TPgQuery *FQuery = nullptr;
    TDataSource *FSource = nullptr;
    TDBGrid *FGrid = nullptr;
};
