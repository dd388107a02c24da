/*
 * Declares a form built from three parallel sets, for printers, reports and routes: each has a
 * query, a data source, a grid, a popup menu, a group box and an edit panel. The menu and button
 * handlers are public members, so they can be called directly as well as from the controls. The
 * printer and report sets also keep an edit mode and the loaded rows between opening a panel and
 * saving it; the route set has neither.
 */
#pragma once
#include "core/db/uLoadedRows.h"
#include "core/widgets/ufrmBase.h"

// Only pointers to these classes appear below, so forward declarations are enough. TLoadedRows is
// held by value, which is why its full header is included above.
class QAction;
class QGroupBox;
class QLineEdit;
class QMenu;
class QResizeEvent;
class TDataSource;
class TDBGrid;
class TJHComboBox;
class TPgQuery;

// "Reports and Report Printer Maintenance": the report printers with their queued jobs
// above, the reports below left and the routes of the current report below right, each
// with an edit panel that opens for an add or edit.
class TfrmReportPrinters : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmReportPrinters(QWidget *owner = nullptr);
    ~TfrmReportPrinters() override;

    // The accessors hand out the form's own pointers, not copies. They give null until the member
    // behind them is assigned, and a caller must not use them after the form is gone.
    TDBGrid *grdPrinters() const { return FPrintersGrid; }
    TDBGrid *grdReports() const { return FReportsGrid; }
    TDBGrid *grdRoutes() const { return FRoutesGrid; }
    TPgQuery *qryPrinters() const { return FPrinters; }
    TPgQuery *qryReports() const { return FReports; }
    TPgQuery *qryRoutes() const { return FRoutes; }
    QMenu *ppPrinters() const { return FPrintersPopup; }
    QMenu *ppReports() const { return FReportsPopup; }
    QMenu *ppRoutes() const { return FRoutesPopup; }
    QGroupBox *grpPrinters() const { return FPrintersGroup; }
    QGroupBox *grpReports() const { return FReportsGroup; }
    QGroupBox *grpRoutes() const { return FRoutesGroup; }
    QWidget *pnlPrinters() const { return FPrintersArea; }
    QWidget *pnlRoutes() const { return FRoutesArea; }
    QWidget *pnlEditPrinter() const { return FPrinterPanel; }
    QWidget *pnlEditReport() const { return FReportPanel; }
    QWidget *pnlEditRoute() const { return FRoutePanel; }
    QLineEdit *edtPrinterCode() const { return FPrinterCode; }
    QLineEdit *edtPrinterName() const { return FPrinterName; }
    QLineEdit *edtPrinterDesc() const { return FPrinterDesc; }
    QLineEdit *edtReportCode() const { return FReportCode; }
    QLineEdit *edtReportDesc() const { return FReportDesc; }
    QLineEdit *edtReportData() const { return FReportData; }
    QLineEdit *edtPrintFrom() const { return FPrintFrom; }
    TJHComboBox *cmbPrintTo() const { return FPrintTo; }
    // Both modes are returned by reference and follow later changes; copy the string to compare a
    // mode before and after a call.
    const QString &PrinterEditMode() const { return FPrinterMode; }
    const QString &ReportEditMode() const { return FReportMode; }

    void ShowPrinters();
    void ShowReports();
    void ShowRoutes();
    // Enables the report and route items by the user's right; called as their menus open.
    void UpdateMenus();

    // The handlers are plain member functions, not declared as slots, so connect them by function
    // pointer or lambda; a SLOT() string would not find them.
    void mnuAddPrinterClick();
    void mnuEditPrinterClick();
    void mnuDeletePrinterClick();
    void mnuClearPrintQeueClick();
    void btnSavePrinterClick();
    void btnCancelPrinterClick();

    void mnuAddReportClick();
    void mnuEditReportClick();
    void mnuDeleteReportClick();
    void btnBrowseReportClick();
    void btnSaveReportClick();
    void btnCancelReportClick();

    void mnuAddRouteClick();
    void mnuRemoveRouteClick();
    void btnSaveRouteClick();
    void btnCancelRouteClick();

protected:
    void FormShow() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString CurrentPrinterCode() const;
    int CurrentReportID() const;
    void ClosePrinterPanel();
    void CloseReportPanel();

    TPgQuery *FPrinters = nullptr;
    TPgQuery *FReports = nullptr;
    TPgQuery *FRoutes = nullptr;
    // Unlike the three queries above, this one has no data source and no accessor, so it stays
    // internal to the class.
    TPgQuery *FWork = nullptr;
    TDataSource *FPrintersSource = nullptr;
    TDataSource *FReportsSource = nullptr;
    TDataSource *FRoutesSource = nullptr;
    QWidget *FPrintersArea = nullptr;
    QWidget *FRoutesArea = nullptr;
    QGroupBox *FPrintersGroup = nullptr;
    QGroupBox *FReportsGroup = nullptr;
    QGroupBox *FRoutesGroup = nullptr;
    TDBGrid *FPrintersGrid = nullptr;
    TDBGrid *FReportsGrid = nullptr;
    TDBGrid *FRoutesGrid = nullptr;
    QMenu *FPrintersPopup = nullptr;
    QMenu *FReportsPopup = nullptr;
    QMenu *FRoutesPopup = nullptr;
    QWidget *FPrinterPanel = nullptr;
    QWidget *FReportPanel = nullptr;
    QWidget *FRoutePanel = nullptr;
    QLineEdit *FPrinterCode = nullptr;
    QLineEdit *FPrinterName = nullptr;
    QLineEdit *FPrinterDesc = nullptr;
    QLineEdit *FReportCode = nullptr;
    QLineEdit *FReportDesc = nullptr;
    QLineEdit *FReportData = nullptr;
    QLineEdit *FPrintFrom = nullptr;
    TJHComboBox *FPrintTo = nullptr;
    // Both modes start as empty strings, before any panel has been opened.
    QString FPrinterMode;
    QString FReportMode;
    // The rows the edit panels were filled from.
    TLoadedRows FPrinterLoaded;
    TLoadedRows FReportLoaded;
};
