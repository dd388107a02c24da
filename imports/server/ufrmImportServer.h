#pragma once
#include "core/widgets/ufrmBase.h"

#include <QColor>
#include <QDateTime>

#include <functional>
#include <memory>

class QAction;
class QDateEdit;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QVBoxLayout;
class TDBGrid;
class TCImportServer;
class TImport;
class TJHComboBox;
class TPgConnection;
class TPgQuery;

// "Import server": the logged interface files and their lines; reruns them through the one
// dispatcher, queues server-side types, accepts and rejects failed files, saves a file's lines.
class TfrmImportServer : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmImportServer(QWidget *owner = nullptr);
    ~TfrmImportServer() override;

    // The path the lines are saved to, from the preset name; empty when the user cancels.
    std::function<QString(const QString &preset)> AskSaveFile;

    void SetFilter();
    void ShowFileHeaders();
    void ShowFileDetail();
    void ppLogFilesPopup();
    void mnuRerunFileClick();
    void mnuRerunAllClick();
    void mnuAcceptFileClick();
    void mnuAcceptAllFilesClick();
    void mnuRejectFileClick();
    void mnuSaveToFileClick();

    // The "Status" cell's background for a status; invalid for the grid's own.
    static QColor StatusColour(int statusID);

    TJHComboBox *cmbFilterFiles() const { return FFilterFiles; }
    TJHComboBox *cmbFilterLines() const { return FFilterLines; }
    QDateTimeEdit *dtpFrom() const { return FFrom; }
    QDateEdit *dtpTo() const { return FTo; }
    TPgQuery *dtLogFiles() const { return FLogFiles; }
    TPgQuery *dtLogDetail() const { return FLogDetail; }
    TDBGrid *grdLogFiles() const { return FLogFilesGrid; }
    TDBGrid *grdLogDetail() const { return FLogDetailGrid; }
    QAction *MenuItem(const char *name) const;
    TImport *Import() const { return FImport.get(); }
    bool Running() const { return FRunning; }

protected:
    void FormShow() override;
    void closeEvent(QCloseEvent *event) override;

private:
    struct TListedFile
    {
        int LogFileID = 0;
        int StatusID = 0;
        QString TypeDesc;
        QString ProcessType;
    };
    // The constructor's parts, in the order it runs them.
    void BuildFilter(QVBoxLayout *layout);
    void BuildLists(TPgConnection *db);
    void LayOutLists(QVBoxLayout *layout);
    void BuildPopup();
    void Wire();
    void ShowFirstFilter();

    bool HasFile() const;
    TListedFile CurrentFile() const;
    // Runs one file (or queues a server-side one) and stamps the rerun; false when the write failed.
    void RunFile(const TListedFile &file, class TfrmProgressSplash &splash);
    // One status write; its failure shown; the list reloaded after.
    void WriteStatus(const std::function<void(TCImportServer &server)> &write);

    std::unique_ptr<TImport> FImport;
    TJHComboBox *FFilterFiles = nullptr;
    TJHComboBox *FFilterLines = nullptr;
    QDateTimeEdit *FFrom = nullptr;
    QDateEdit *FTo = nullptr;
    QPushButton *FShowFiles = nullptr;
    QLabel *FFileContentsLabel = nullptr;
    QLineEdit *FFileContents = nullptr;
    TPgQuery *FLogFiles = nullptr;
    TPgQuery *FLogDetail = nullptr;
    TPgQuery *FWrite = nullptr;
    TDBGrid *FLogFilesGrid = nullptr;
    TDBGrid *FLogDetailGrid = nullptr;
    QMenu *FPopup = nullptr;
    QString FLastFilter;
    bool FLoading = false;
    bool FRunning = false;
};
