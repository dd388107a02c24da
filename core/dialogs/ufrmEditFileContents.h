#pragma once
#include "core/widgets/uModalForm.h"

#include <QString>
#include <QStringList>

class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QWidget;
class TPgQuery;

// Status of an integration file queued again for the interface-file processor.
constexpr int kIntFileRequeued = 1014;

// Stores the contents as the file's new contents with status 1014 in a transaction of
// its own, settling the files of the save after the commit or the rollback. Failures
// reach the caller after the rollback.
void RequeueIntFile(TPgQuery &query, int fileID, const QString &contents);

// The contents of a text or of an integration file, editable, with the file's error
// messages below when asked. Set FileID, FileContents and ShowErrors before showing it.
// Result: OK when the file was saved, otherwise Cancel. A base form.
class TfrmEditFileContents : public TModalForm
{
    Q_OBJECT
public:
    explicit TfrmEditFileContents(QWidget *owner = nullptr);
    ~TfrmEditFileContents() override;

    int FileID() const { return FFileID; }
    void SetFileID(int id) { FFileID = id; }
    const QString &FileContents() const { return FFileContents; }
    void SetFileContents(const QString &text) { FFileContents = text; }
    bool ShowErrors() const { return FShowErrors; }
    void SetShowErrors(bool show) { FShowErrors = show; }

    // mrOk after a save, mrCancel otherwise (also before the form closed).
    // The memo's text with the line breaks of the given contents.
    QString MemoText() const;
    // Sort columns of the error list, each optionally " DESC".
    const QStringList &SortColumns() const { return FSortColumns; }

    // Shows the form modally until it closes; its result (mrCancel when it did not open).

    // Runs each time the form is shown.
    void FormShow() override;
    void btnSaveClick();
    void btnCancelClick();
    // A click on a title of the error list: sorts by that column (again: descending).
    void grdMessagesTitleClick(int column);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void ListErrors();

    QPlainTextEdit *mmMain = nullptr;
    QWidget *pnlErrors = nullptr;
    QTableWidget *grdMessages = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnCancel = nullptr;
    TPgQuery *qryMessages = nullptr;
    TPgQuery *qrySave = nullptr;

    int FFileID = 0;
    QString FFileContents;
    bool FShowErrors = false;
    QStringList FSortColumns;
    bool FShownBefore = false;
};
