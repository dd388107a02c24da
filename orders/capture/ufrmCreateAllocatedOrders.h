/*
 * Declares the Qt form for capturing an order from picked stock. It keeps two data grids, one for
 * stock and one for the lines gathered so far, next to the header, destination and filter widgets.
 * ReadHeader gathers the header as a TOrderCaptureInput, and FTmpID is the id kept for the capture
 * in progress. The click handlers are public, so code can drive the form without real clicks.
 */
#pragma once
#include "core/widgets/ufrmBase.h"

#include <QMap>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QWidget;
class TDBGrid;
class TJHComboBox;
class TPgQuery;
struct TCSelectedLocation;
struct TDataGrid;
struct TOrderCaptureInput;

// "Create allocated orders": an order built from HU lines the user picks from available
// stock, saved already allocated under a task of its own with its HUs routed.
class TfrmCreateAllocatedOrders : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmCreateAllocatedOrders(QWidget *owner = nullptr);
    // Defined out of line because FStock and FScratch are unique_ptrs to TDataGrid, which is only
    // forward declared here; deleting them needs the complete type.
    ~TfrmCreateAllocatedOrders() override;

    // The pickers the screen opens; tests put their own.
    std::function<bool(TCSelectedLocation &location)> OnSelectLocation;
    std::function<int()> OnSelectProduct; // the chosen PRODUCTID, 0 for none

    int TmpID() const { return FTmpID; }

    void Reset();
    void btnSearchStockClick();
    void btnAddItemClick();
    void btnAddHUClick();
    void mnuRemoveItemClick();
    void mnuRemoveAllClick();
    void btnCancelClick();
    void btnSaveClick();
    void lblLookupDestinationClick();
    void btnSelectStyleClick();
    void chkExpediteClick();
    void cmbExpAreasChange();

    TPgQuery *qryStock() const;
    TDBGrid *grdStock() const;
    TPgQuery *qryOrderDetail() const;
    TDBGrid *grdOrderDetail() const;
    // QMap::value returns nullptr for a name that was not registered and inserts nothing, so an
    // unknown name must be caught by the caller.
    QLineEdit *Filter(const char *name) const { return FFilters.value(QLatin1String(name)); }

protected:
    void FormShow() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void ShowScratch();
    void EnsureTmpID();
    TOrderCaptureInput ReadHeader() const;
    QLineEdit *AddEdit(const char *name, int maxLength = 0, bool upper = false);
    // A template without a body here can be instantiated only in a source file that also holds its
    // definition.
    template <class Work> bool Write(Work &&work, bool asError);

    TPgQuery *FWork = nullptr;
    std::unique_ptr<TDataGrid> FStock, FScratch;
    QWidget *FFilterPanel = nullptr;
    TJHComboBox *FClients = nullptr, *FOrderTypes = nullptr, *FCouriers = nullptr, *FServiceLevels = nullptr,
                *FCheckMethods = nullptr, *FExpAreas = nullptr, *FTargetAreas = nullptr, *FBuildings = nullptr,
                *FAreas = nullptr, *FDepartments = nullptr, *FCustomers = nullptr;
    QLineEdit *FOrderNo = nullptr, *FXDP = nullptr;
    QDateEdit *FDueDate = nullptr, *FShipFrom = nullptr;
    QCheckBox *FNullShipFrom = nullptr, *FExpedite = nullptr, *FDedicatedPU = nullptr, *FDedicatedBin = nullptr,
              *FOpenBin = nullptr, *FStockOlder = nullptr, *FHUOlder = nullptr, *FFullyAvailable = nullptr;
    QRadioButton *FAssignToArea = nullptr, *FAssignToTarget = nullptr;
    QSpinBox *FPriority = nullptr, *FStockAge = nullptr, *FHUAge = nullptr;
    QPlainTextEdit *FNote = nullptr;
    QList<QLineEdit *> FDest;
    QMap<QString, QLineEdit *> FFilters;
    QLabel *FTmpLabel = nullptr, *FTotal = nullptr;
    QPushButton *FSave = nullptr, *FCancel = nullptr, *FSearch = nullptr;
    QAction *FRemoveItem = nullptr, *FRemoveAll = nullptr;
    // TmpID() returns -1 until a method assigns another id.
    int FTmpID = -1;
    int FClientID = 0;
};
