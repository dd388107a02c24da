#pragma once
#include "labels/forms/uDocumentForm.h"

#include <QDialog>
#include <QList>
#include <QString>

class QAction;
class QLineEdit;
class QMenu;
class QPushButton;
class QShowEvent;
class TDBGrid;
class TPgConnection;
class TPgQuery;
struct TDeliveryActionContext;

// The offload documents' four layouts: the delivery's list of loads and one load, each
// in the base look and Vorla's.
void RegisterDeliveryOffloadLayouts(TReportLayoutRegistry &registry);

// "Delivery Offloads": the loads offloaded for one delivery, kept in a grid with an
// edit panel, and printed as a list or one by one.
class TfrmDeliveryOffloads : public QDialog, public TDocumentForm
{
    Q_OBJECT
    Q_PROPERTY(int DeliveryID MEMBER DeliveryID)
    Q_PROPERTY(bool Changed MEMBER Changed)
public:
    // Without a connection the screen works on the data module's.
    explicit TfrmDeliveryOffloads(QWidget *owner = nullptr, TPgConnection *connection = nullptr);
    ~TfrmDeliveryOffloads() override;

    // Set by the caller before showing.
    int DeliveryID = 0;
    // True after a save or a delete.
    bool Changed = false;

    void FormShow();
    void ShowOffloads();
    void btnAddClick();
    void btnEditClick();
    void btnSaveClick();
    void btnCancelClick();
    void btnDeleteClick();
    void btnPrintClick();
    void PrintOffloadClick();
    // Raise their failure.
    void PrintDeliveryOffloads(bool preview);
    void PrintOffload(bool preview);

    TPgQuery *dtOffLoads() const { return FOffloads; }
    TDBGrid *grdOffloads() const { return FGrid; }
    QWidget *pnlEdit() const { return FPanel; }
    QMenu *ppOffloads() const { return FPopup; }
    // The load key drawn by "Add", 0 while none.
    int NewLoadID() const { return FNewLoadID; }

protected:
    void showEvent(QShowEvent *event) override;
    TReportPreviewOptions PreviewOptionsFor(const QString &key, const TRenderedReport &report) const override;

private:
    void SetEditing(bool editing);
    void ClearEdits();
    bool HasRow() const;
    QList<int> SelectedLoadIDs() const;
    // The header variables from the current grid row.
    void SetHeaderVariables(TReportEngine &engine) const;
    std::unique_ptr<TReportLayout> ChooseOffloadLayout(const char *column);
    bool AskPreview(bool &preview) const;

    bool FShown = false;
    int FNewLoadID = 0;
    int FEditLoadID = 0;
    QString FSpreadsheetName;
    TPgQuery *FOffloads = nullptr;
    TPgQuery *FWork = nullptr;
    TDBGrid *FGrid = nullptr;
    QMenu *FPopup = nullptr;
    QAction *FPrintOffload = nullptr;
    QWidget *FPanel = nullptr;
    QLineEdit *FLoadNo = nullptr;
    QLineEdit *FSealNo = nullptr;
    QLineEdit *FBoxCount = nullptr;
    QLineEdit *FAdvisedQty = nullptr;
    QLineEdit *FReference1 = nullptr;
    QLineEdit *FReference2 = nullptr;
    QPushButton *FAdd = nullptr;
    QPushButton *FEdit = nullptr;
    QPushButton *FDelete = nullptr;
    QPushButton *FPrint = nullptr;
    QPushButton *FSave = nullptr;
    QPushButton *FCancel = nullptr;
    QPushButton *FClose = nullptr;
};

// The delivery list's "Delivery offloads": true when the list should reload.
bool OpenDeliveryOffloads(const TDeliveryActionContext &context);
