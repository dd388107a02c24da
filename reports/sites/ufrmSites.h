#pragma once
#include "core/widgets/uModalForm.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TCSiteDataSet;

// "Zarn5 Site Management": the list of sites that the multi-site reports read, edited in
// memory and written to SITES only by OK.
class TfrmSiteManagement : public TModalForm
{
    Q_OBJECT
public:
    explicit TfrmSiteManagement(QWidget *owner = nullptr);
    ~TfrmSiteManagement() override;

    // Column of the result text and the role of a row's state picture
    // (0 being tested, 1 succeeded, 2 failed; none before a test).
    static constexpr int ResultColumn = 3;
    static constexpr int StatePictureRole = Qt::UserRole + 1;

    int EditMode() const { return FEditMode; } // 0 adding, 1 editing, 2 idle

    QTreeWidget *lstSites() const { return FSites; }
    QGroupBox *grpProperties() const { return FProperties; }
    QLineEdit *edtDescription() const { return FDescription; }
    QLineEdit *edtServerIP() const { return FServer; }
    QLineEdit *edtMainDBServerPath() const { return FPath; }
    QPushButton *btnAddSite() const { return FAddSite; }
    QPushButton *btnOkAdd() const { return FOkAdd; }
    QPushButton *btnCancelAdd() const { return FCancelAdd; }
    QPushButton *btnUpdate() const { return FUpdate; }
    QPushButton *btnRemoveSite() const { return FRemoveSite; }
    QPushButton *btnTestConnections() const { return FTestConnections; }
    QLabel *lblTestProg() const { return FTestProg; }
    QPushButton *btnOK() const { return FOK; }
    QPushButton *btnCancel() const { return FCancel; }

    // The row's site.
    static TCSiteDataSet *SiteOf(const QTreeWidgetItem *row);

    void btnAddSiteClick();
    void AddOrUpdateSite();
    void btnRemoveSiteClick();
    void lstSitesClick();
    void ChangeDataset();
    void btnOKClick();
    void btnTestConnectionsClick();
    void btnCancelAddClick();

protected:
    void FormShow() override;

private:
    QTreeWidgetItem *AddRow(TCSiteDataSet *site);
    void SetStatePicture(QTreeWidgetItem *row, int picture);
    void ClearEdits();

    int FEditMode = 2;
    QTreeWidget *FSites = nullptr;
    QGroupBox *FProperties = nullptr;
    QLineEdit *FDescription = nullptr;
    QLineEdit *FServer = nullptr;
    QLineEdit *FPath = nullptr;
    QPushButton *FBrowse = nullptr;
    QPushButton *FAddSite = nullptr;
    QPushButton *FOkAdd = nullptr;
    QPushButton *FCancelAdd = nullptr;
    QPushButton *FUpdate = nullptr;
    QPushButton *FRemoveSite = nullptr;
    QPushButton *FTestConnections = nullptr;
    QLabel *FTestProg = nullptr;
    QProgressBar *FProgress = nullptr;
    QPushButton *FOK = nullptr;
    QPushButton *FCancel = nullptr;
};
