/*
 * Searches one grid column for a text with simple star wildcards and leaves the dataset on the
 * matching record. The dialog turns the typed text into a pattern, records it in the shared
 * history, and lets FindGridRecord walk the dataset, testing record after record with FindMatches
 * and moving the progress bar through a callback. FColumns and the entries of the field box run in
 * parallel, so the two must be filled together. A match closes the dialog; a bad pattern, a failed
 * search or no match leaves it open for another try.
 */
#include "core/grid/ufrmFind.h"

#include "core/grid/uGridTools.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/business/uSettings.h"
#include "platform/grid/dbgrid.h"
#include "platform/exception.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Compared with the size before the new text goes in: a list of 20 grows to 21, while one of 21
// first drops to 20 and ends at 21 again.
constexpr int kHistoryBeforeDrop = 20;

const QString &InvalidWildcard()
{
    static const QString text = QStringLiteral("Invalid wildcard usage");
    return text;
}

} // namespace

// The place of the first star picks the case, and what may follow it is checked per case.
TFindPattern ParseFindText(const QString &text)
{
    const QString t = text.trimmed();
    const qsizetype star = t.indexOf(u'*');
    if (star < 0)
        return {TFindMatch::Equals, t};
    if (star > 0) {
        // Only the last character is checked: "ab*cd" is refused, but "ab*cd*" passes and means a
        // beginning of "ab*cd", where the inner star is an ordinary character.
        if (!t.endsWith(u'*'))
            throw Exception(InvalidWildcard());
        return {TFindMatch::BeginsWith, t.chopped(1)};
    }
    // Looking from position 1 skips the leading star. A lone "*" therefore ends here with an empty
    // text, which every value ends with, so it matches any record.
    if (t.indexOf(u'*', 1) < 0)
        return {TFindMatch::EndsWith, t.mid(1)};
    if (!t.endsWith(u'*'))
        throw Exception(InvalidWildcard());
    // Takes out all stars, not just the outer two: "*a*b*" looks for "ab".
    return {TFindMatch::Contains, QString(t).remove(u'*')};
}

bool FindMatches(const TFindPattern &pattern, const QString &value, bool caseSensitive)
{
    // The value loses its outer blanks, but the pattern was trimmed while it still had its stars,
    // so "ab *" looks for "ab" followed by a blank.
    const QString v = caseSensitive ? value.trimmed() : value.trimmed().toUpper();
    const QString p = caseSensitive ? pattern.text : pattern.text.toUpper();
    switch (pattern.match) {
    case TFindMatch::Equals: return v == p;
    case TFindMatch::BeginsWith: return v.startsWith(p);
    case TFindMatch::EndsWith: return v.endsWith(p);
    case TFindMatch::Contains: return v.contains(p);
    }
    return false;
}

void AddToFindHistory(QStringList &history, const QString &text)
{
    // A text already in the list only moves to the front, so repeating a search never pushes
    // another entry out.
    if (history.contains(text))
        history.removeAll(text);
    else if (history.size() > kHistoryBeforeDrop)
        history.removeLast();
    history.prepend(text);
}

bool FindGridRecord(TDBGrid &grid, int column, const TFindPattern &pattern, bool caseSensitive, bool fromCurrent,
                    const std::function<void()> &step)
{
    TPgQuery *ds = grid.DataSet();
    if (!ds || !ds->Active() || column < 0 || column >= grid.ColumnCount())
        return false;
    // Null when the dataset has no field of that name; the walk is then skipped and the result is
    // false.
    TField *field = ds->FindField(grid.Columns(column).FieldName());
    bool found = false;
    // Copied out of the walk because the handler is needed after the walk object is gone.
    TDataSetNotifyEvent afterScroll;
    {
        TGridWalk walk(*ds);
        afterScroll = walk.AfterScroll();
        if (field) {
            if (!fromCurrent)
                ds->First();
            // Next is not reached after a match, so the dataset stays on the record that was
            // tested last.
            for (; !ds->Eof(); ds->Next()) {
                if (step)
                    step();
                if (FindMatches(pattern, TDBGrid::DisplayText(*field), caseSensitive)) {
                    found = true;
                    break;
                }
            }
        }
        // Must happen while the walk object still exists, hence inside the block.
        if (!found)
            walk.ReturnToRecord();
    }
    // Runs only after the block has ended the walk, so the handler sees the final record once
    // instead of every record passed on the way.
    if (afterScroll && ds->Active())
        afterScroll(*ds);
    return found;
}

// --- find-text box -------------------------------------------------------------------------

void TFindTextComboBox::SelectEntryContainingText()
{
    // The comparison is case-sensitive. With nothing typed the first entry is chosen, since every
    // text contains the empty one.
    const QString typed = currentText();
    for (int i = 0; i < count(); ++i)
        if (itemText(i).contains(typed)) {
            setCurrentIndex(i);
            return;
        }
}

void TFindTextComboBox::showPopup()
{
    SelectEntryContainingText();
    QComboBox::showPopup();
}

// --- dialog --------------------------------------------------------------------------------

TfrmFind::TfrmFind(QWidget *owner, TDBGrid *grid, const QString &column) : QDialog(owner), FGrid(grid)
{
    setObjectName(QStringLiteral("frmFind"));
    setWindowTitle(QStringLiteral("Find"));
    setAttribute(Qt::WA_DeleteOnClose);

    FFindText = new TFindTextComboBox(this);
    FFindText->setObjectName(QStringLiteral("cboFindText"));
    FFindText->setEditable(true);
    FFindText->setInsertPolicy(QComboBox::NoInsert);
    FField = new QComboBox(this);
    FField->setObjectName(QStringLiteral("cboField"));
    FCaseSensitive = new QCheckBox(QStringLiteral("Case &Sensitive"), this);
    FCaseSensitive->setObjectName(QStringLiteral("chkCaseSensitive"));
    FForward = new QCheckBox(QStringLiteral("Search only from this point forward"), this);
    FForward->setObjectName(QStringLiteral("chkForward"));
    FProgress = new QProgressBar(this);
    FProgress->setObjectName(QStringLiteral("pbSearch"));
    FProgress->setTextVisible(false);
    FMessage = new QLabel(this);
    FMessage->setObjectName(QStringLiteral("lblMessage"));
    auto *hint = new QLabel(QStringLiteral("Note: Wildcard characters such as * can be used."), this);
    hint->setObjectName(QStringLiteral("lblHint"));
    btnFind = new QPushButton(QStringLiteral("&Find"), this);
    btnFind->setObjectName(QStringLiteral("btnFind"));
    btnFind->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Find what"), FFindText);
    form->addRow(QStringLiteral("Field"), FField);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnFind);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(FCaseSensitive);
    layout->addWidget(FForward);
    layout->addWidget(hint);
    layout->addWidget(FProgress);
    layout->addWidget(FMessage);
    layout->addLayout(buttons);

    connect(btnFind, &QPushButton::clicked, this, [this] { btnFindClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    FillHistory();
    // Starts with an empty box instead of the latest history entry.
    FFindText->setCurrentText(QString());
    if (grid) {
        for (int i : VisibleColumns(*grid)) {
            FColumns.append(i);
            FField->addItem(grid->Columns(i).Title());
        }
    }
    // An empty caption skips the lookup, so it cannot hit a column whose title is empty. With no
    // visible column at all the index stays -1, and btnFindClick then does not search.
    const int preselect = column.isEmpty() ? -1 : FField->findText(column, Qt::MatchExactly);
    FField->setCurrentIndex(preselect >= 0 ? preselect : (FField->count() > 0 ? 0 : -1));
}

TfrmFind::~TfrmFind() = default;

void TfrmFind::FillHistory()
{
    // Clearing an editable box, and adding items to an empty one, both change its edit text, so
    // the typed text is kept and put back.
    const QString typed = FFindText->currentText();
    FFindText->clear();
    FFindText->addItems(gSettings.FindHistory);
    FFindText->setCurrentText(typed);
}

void TfrmFind::btnFindClick()
{
    const QString text = FFindText->currentText().trimmed();
    TFindPattern pattern;
    try {
        pattern = ParseFindText(text);
    } catch (const Exception &e) {
        ShowError(e.message());
        return;
    }
    // Comes after parsing, so a text with invalid wildcards never enters the history.
    AddToFindHistory(gSettings.FindHistory, text);
    FillHistory();

    const int entry = FField->currentIndex();
    TPgQuery *ds = FGrid ? FGrid->DataSet() : nullptr;
    if (!ds || !ds->Active() || entry < 0 || entry >= FColumns.size())
        return;

    // At least 1, because a QProgressBar whose minimum and maximum are both 0 shows a busy
    // indicator.
    FProgress->setMaximum(std::max(1, ds->RecordCount()));
    FProgress->setValue(0);
    FMessage->setText(QStringLiteral("Searching..."));
    bool found = false;
    try {
        found = FindGridRecord(*FGrid, FColumns[entry], pattern, FCaseSensitive->isChecked(), FForward->isChecked(),
                               [this] { FProgress->setValue(FProgress->value() + 1); });
    } catch (const EAbort &) {
        // EAbort ends the search without a message; other exceptions are shown below.
        FMessage->clear();
        FProgress->setValue(0);
        return;
    } catch (const Exception &e) {
        FMessage->clear();
        FProgress->setValue(0);
        ShowError(e.message());
        return;
    }
    FMessage->clear();
    FProgress->setValue(0);
    if (found) {
        accept();
        return;
    }
    ShowInformation(QStringLiteral("No matching records found."));
}
