/*
 * Edits the text of an integration file and queues the file again, or shows the text with the
 * file's error messages below it. The caller sets the file id, the contents and the error flag
 * first; FormShow then resets the widgets from them on each show and starts with the result
 * Cancel. btnSaveClick compares the memo's text with the given contents, asks, and passes a
 * changed text to RequeueIntFile, which writes it in its own transaction. Only a completed save
 * closes the form with OK.
 */
#include "core/dialogs/ufrmEditFileContents.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "platform/exception.h"
#include "platform/db/pgquery.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <iterator>

namespace {

// Columns of the error list: title and field.
struct TMessageColumn
{
    const char *title;
    const char *field;
};
// The position in this table is the grid's column number, which grdMessagesTitleClick uses to find
// the field. The field names go into the order clause and into FieldByName, so each must be a
// column of the select in ListErrors.
const TMessageColumn kMessageColumns[] = {
    {"ID", "errormsgid"},
    {"Error Message", "errormsg"},
    {"Node Info", "nodeinfo"},
};

} // namespace

void RequeueIntFile(TPgQuery &query, int fileID, const QString &contents)
{
    // Stands before the try, so a transaction that fails to start is not rolled back.
    StartQueryTransaction(query, false);
    TCore::TIntFileSave files;
    try {
        QString fileName;
        gCore->UpdateIntFileData(query, fileID, fileName, kIntFileRequeued, contents, &files);
    } catch (...) {
        // The database goes back first, then the files of the save are told, and the bare throw
        // passes on the original exception.
        RollbackQuietly(query);
        files.RolledBack();
        throw;
    }
    // A commit that fails leaves its outcome open, so then both files stay.
    EndQueryTransaction(query, true);
    files.Committed();
}

TfrmEditFileContents::TfrmEditFileContents(QWidget *owner) : TModalForm(owner)
{
    // Shown modally by its maker, which frees it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setObjectName(QStringLiteral("frmEditFileContents"));
    setWindowTitle(QStringLiteral("Edit File Contents"));
    resize(800, 600);

    auto *layout = new QVBoxLayout(this);
    auto *splitter = new QSplitter(Qt::Vertical, this);

    mmMain = new QPlainTextEdit(splitter);
    mmMain->setObjectName(QStringLiteral("mmMain"));
    mmMain->setLineWrapMode(QPlainTextEdit::NoWrap);
    mmMain->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    splitter->addWidget(mmMain);

    pnlErrors = new QWidget(splitter);
    pnlErrors->setObjectName(QStringLiteral("pnlErrors"));
    auto *errorsLayout = new QVBoxLayout(pnlErrors);
    errorsLayout->setContentsMargins(0, 0, 0, 0);
    grdMessages = new QTableWidget(0, int(std::size(kMessageColumns)), pnlErrors);
    grdMessages->setObjectName(QStringLiteral("grdMessages"));
    QStringList titles;
    for (const TMessageColumn &c : kMessageColumns)
        titles << QString::fromLatin1(c.title);
    grdMessages->setHorizontalHeaderLabels(titles);
    grdMessages->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdMessages->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdMessages->verticalHeader()->hide();
    grdMessages->horizontalHeader()->setStretchLastSection(true);
    // Sets the error message column; the last column takes the remaining width by itself.
    grdMessages->setColumnWidth(1, 450);
    connect(grdMessages->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { grdMessagesTitleClick(column); });
    errorsLayout->addWidget(grdMessages);
    splitter->addWidget(pnlErrors);
    layout->addWidget(splitter);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnSave = new QPushButton(QStringLiteral("Save"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    // An auto-default button in a QDialog can be pressed by Enter from another control, which here
    // would start a save.
    btnSave->setAutoDefault(false);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });

    // Stays hidden until FormShow finds FShowErrors set.
    pnlErrors->hide();
}

TfrmEditFileContents::~TfrmEditFileContents() = default;

// The old flag is read before it is set, so the first show leaves FormShow to the base and does
// not run it twice. From the second show on it is called here.
void TfrmEditFileContents::showEvent(QShowEvent *event)
{
    // The base form runs FormShow on the first show; every later show starts afresh too.
    const bool again = FShownBefore;
    FShownBefore = true;
    TModalForm::showEvent(event);
    if (again)
        FormShow();
}

void TfrmEditFileContents::FormShow()
{
    TModalForm::FormShow();
    // Set on every show, so closing by the window frame counts as Cancel, also when an earlier
    // show ended with a save.
    SetModalResult(mrCancel);
    pnlErrors->hide();
    // Puts back the given contents, dropping edits and undo steps of an earlier show.
    mmMain->setPlainText(FFileContents);
    setWindowTitle(QStringLiteral("Edit File Contents"));
    btnSave->show();
    // Saving needs the right, and a file to save to.
    btnSave->setEnabled(FFileID != 0 && gCore && gCore->HasAction(QStringLiteral("EditFileContents")));
    btnCancel->setText(QStringLiteral("Cancel"));
    if (FShowErrors) {
        pnlErrors->show();
        setWindowTitle(QStringLiteral("View Error Messages"));
        ListErrors();
    }
}

QString TfrmEditFileContents::MemoText() const
{
    // The memo keeps plain line feeds; a file written with CR LF is compared and saved so.
    QString text = mmMain->toPlainText();
    // For given contents "a\r\nb" the memo returns "a\nb", which becomes "a\r\nb" again, so an
    // untouched text compares equal in btnSaveClick. One CR LF anywhere in the given contents
    // makes every line break CR LF.
    if (FFileContents.contains(QLatin1String("\r\n")))
        text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

void TfrmEditFileContents::ListErrors()
{
    // Made on first use and kept, with the form as its owner, for later sorts and shows.
    if (!qryMessages)
        qryMessages = new TPgQuery(gCore->Query().Connection(), this);
    QString sql = QStringLiteral("select errormsgid, errormsg, intfileid, nodeinfo, errorcode from intfileerrors "
                                 "where intfileid = :INTFILEID Order by ");
    // Column names cannot be bound as parameters, so they are joined into the text. FSortColumns
    // is filled only from kMessageColumns, never from typed input.
    sql += FSortColumns.isEmpty() ? QStringLiteral("errormsgid") : FSortColumns.join(QStringLiteral(", "));
    qryMessages->Close();
    qryMessages->SetSQL(sql);
    qryMessages->ParamByName("INTFILEID").SetAsInteger(FFileID);
    qryMessages->Execute();

    // Going down to zero deletes the items of the last listing; the rows must then exist before
    // setItem can fill them.
    grdMessages->setRowCount(0);
    grdMessages->setRowCount(qryMessages->RecordCount());
    int row = 0;
    for (qryMessages->First(); !qryMessages->Eof(); qryMessages->Next(), ++row) {
        for (int c = 0; c < int(std::size(kMessageColumns)); ++c)
            grdMessages->setItem(row, c,
                                 new QTableWidgetItem(qryMessages->FieldByName(kMessageColumns[c].field).AsString()));
    }
    qryMessages->Close();
}

void TfrmEditFileContents::grdMessagesTitleClick(int column)
{
    if (column < 0 || column >= int(std::size(kMessageColumns)))
        return;
    const QString field = QString::fromLatin1(kMessageColumns[column].field);
    // Sorts by one column at a time. Clicks on the second title give "errormsg", then "errormsg
    // DESC", then "errormsg" again, because the list no longer equals the plain field name.
    FSortColumns = {FSortColumns == QStringList{field} ? field + QStringLiteral(" DESC") : field};
    ListErrors();
}

void TfrmEditFileContents::btnCancelClick()
{
    CloseWith(mrCancel);
}

void TfrmEditFileContents::btnSaveClick()
{
    // The method is public and can be called without the button, so the condition set in FormShow
    // is tested here too.
    if (!btnSave->isEnabled())
        return;
    const QString text = MemoText();
    // An unchanged text is neither asked about nor queued again.
    if (text == FFileContents) {
        CloseWith(mrCancel);
        return;
    }
    // Any answer but Yes closes the form and drops the edits; there is no way back to the memo
    // from here.
    if (MessageDlg(QStringLiteral("Are you sure you want to update and requeue this file?"),
                   TMsgDlgType::mtConfirmation, TMsgDlgButtons::mbYesNo)
        != mrYes) {
        CloseWith(mrCancel);
        return;
    }
    if (!qrySave)
        qrySave = new TPgQuery(gCore->Query().Connection(), this);
    try {
        RequeueIntFile(*qrySave, FFileID, text);
    } catch (const EAbort &) {
        // An abort ends without a message. This handler comes before the general one, which would
        // show an error box.
        CloseWith(mrCancel);
        return;
    } catch (const std::exception &e) {
        // RequeueIntFile has already rolled back by now, unless it was the commit that failed. The
        // form closes after the message, so the edited text is gone.
        ShowError(ExceptionText(e));
        CloseWith(mrCancel);
        return;
    }
    CloseWith(mrOk);
}
