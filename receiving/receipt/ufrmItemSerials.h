#pragma once
#include "core/dialogs/uMessageDlg.h"
#include "core/widgets/ufrmBase.h"
#include "receiving/receipt/uItemSerials.h"

#include <functional>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class TDBGrid;
class TJHComboBox;
class TPgQuery;
class TfrmSerials;

// "Item Serials": finds the serial numbers recorded per item, and in its advanced form
// adds, edits, comments and checks them out through the serial dialog.
class TfrmItemSerials : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmItemSerials(QWidget *owner = nullptr);
    ~TfrmItemSerials() override;

    // The serial dialog used; the process's one unless a test puts its own.
    TfrmSerials *SerialsDialog = nullptr;
    // Shows the dialog modally; tests drive it instead.
    std::function<void(TfrmSerials &dialog)> OnShowSerials;
    // The comment prompts ("Edit Comment" / "Comments"); tests answer them.
    std::function<TModalResult(QString &result, const QString &caption, const QString &message,
                               const QString &defaultText)>
        OnInputText;

    bool Advanced() const { return FAdvanced; }
    // "Show": the long-search question, then the search of the screen's form.
    void ShowClick();
    void ShowSerials();
    void ShowSerialsSimple();
    TItemSerialFilter Filter() const;

    // The enabling of the pop-up items for the rows shown and selected.
    void ppSerialsPopup();
    void mnuAddSerialsClick();
    void mnuEditSerialClick();
    void mnuEditCommentsClick();
    void mnuRemoveSerialsClick();
    QAction *MenuItem(const char *name) const;

    TPgQuery *qrySerials() const { return FQuery; }
    TDBGrid *grdSerials() const { return FGrid; }
    QMenu *ppSerials() const { return FPopup; }

protected:
    void FormShow() override;

private:
    bool HasRows() const;
    // The rows acted on: those selected, in selection order, or the current row when
    // none is selected.
    QList<int> SelectedRecNos() const;
    bool Allowed(const char *right);
    void FillClients();
    void FillCustomers();
    void RunSearch(bool advanced);

    QGroupBox *FPanel = nullptr;
    QLineEdit *FSerial = nullptr, *FHU = nullptr, *FOrder = nullptr, *FStyle = nullptr, *FSKU = nullptr;
    QPlainTextEdit *FSerialList = nullptr;
    TJHComboBox *FStatus = nullptr, *FOrderBy = nullptr, *FClient = nullptr, *FCustomer = nullptr;
    QList<QWidget *> FAdvancedOnly;
    QPushButton *FShow = nullptr;
    TPgQuery *FQuery = nullptr;
    TPgQuery *FWork = nullptr;
    TDBGrid *FGrid = nullptr;
    QMenu *FPopup = nullptr;
    bool FAdvanced = false;
    bool FClearing = false;
};
