#pragma once
#include "core/dialogs/uMessageDlg.h"
#include "core/widgets/ufrmBase.h"

#include <QString>

#include <functional>

class QAction;
class QDateEdit;
class QLineEdit;
class QMenu;
class QPushButton;
class TDBGrid;
class TfrmRepShipmentNote;
class TJHComboBox;
class TPgQuery;
struct TShipmentFilter;

// "Shipments": the shipped shipments of the user's clients with what each carried; the
// shipment note, a label reprint, reference 1 and the re-export flag.
class TfrmShipments : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmShipments(QWidget *owner = nullptr);
    ~TfrmShipments() override;

    void ShowShipments();
    void cmbQuickDateChange();
    void ppRPLOrderHeaderPopup();
    void mnuPrintShipmentNoteClick();
    void mnuPrintShipmentLabelClick();
    void mnuEditReferenceClick();
    void mnuShipmentReExportClick();
    void mnuResetStuckShipmentClick();

    TPgQuery *dtShipments() const { return FShipments; }
    TPgQuery *dtShipmentLines() const { return FLines; }
    TDBGrid *grdShipmentHeaders() const { return FShipmentsGrid; }
    TDBGrid *grdShipmentLines() const { return FLinesGrid; }
    QMenu *ppRPLOrderHeader() const { return FPopup; }

    // How the note dialog is shown (tests answer it); modal by default.
    static std::function<void(TfrmRepShipmentNote &form)> ShowShipmentNoteDialog;
    // The prompt for the new reference (tests answer it); InputQuery by default, so an
    // empty reference can be given.
    std::function<TModalResult(QString &result, const QString &caption, const QString &message,
                               const QString &defaultText)>
        OnInputText;

protected:
    void FormShow() override;

private:
    TShipmentFilter Filter() const;
    void RunShipments();
    void ShowShipmentLines();
    int CurrentShipmentID() const;
    bool CurrentIsStuck();
    bool HasShipments() const;

    QLineEdit *FShipmentNo = nullptr, *FShipmentRef = nullptr, *FOrderNo = nullptr;
    TJHComboBox *FQuickDate = nullptr;
    QDateEdit *FFrom = nullptr, *FTo = nullptr;
    QPushButton *FShow = nullptr;
    TPgQuery *FShipments = nullptr, *FLines = nullptr, *FQry1 = nullptr;
    TDBGrid *FShipmentsGrid = nullptr, *FLinesGrid = nullptr;
    QMenu *FPopup = nullptr;
};
