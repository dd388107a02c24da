#pragma once
#include <QComboBox>
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class TDBGrid;

// What a find text asks for: "ab" the whole value, "ab*" its beginning, "*ab" its end,
// "*ab*" (and "*a*b*") a part of it.
enum class TFindMatch { Equals, BeginsWith, EndsWith, Contains };

struct TFindPattern
{
    TFindMatch match = TFindMatch::Equals;
    QString text; // without the wildcards
};

// The trimmed find text as a pattern; raises "Invalid wildcard usage" for a "*" that is
// neither first nor last, or a text that starts with "*" and has another that is not last.
TFindPattern ParseFindText(const QString &text);
// Whether the trimmed value matches; without caseSensitive both sides are upper-cased.
bool FindMatches(const TFindPattern &pattern, const QString &value, bool caseSensitive);
// Puts the text first in the history (taking it out where it was); a new text pushes out
// the oldest once there are more than 20, so at most 21 are kept.
void AddToFindHistory(QStringList &history, const QString &text);

// Walks the grid's dataset from the first record (or from the current one, which is tested
// too) to the first whose column value matches, with the grid frozen and the scroll
// handlers detached; step runs per record. A match stays current; without one the dataset
// goes back to the record it was on. Afterwards the after-scroll handler runs once.
bool FindGridRecord(TDBGrid &grid, int column, const TFindPattern &pattern, bool caseSensitive, bool fromCurrent,
                    const std::function<void()> &step = {});

// The find-text box: opening its list selects the first history entry that contains the
// typed text.
class TFindTextComboBox : public QComboBox
{
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    // Selects the first entry containing the typed text; nothing when none does.
    void SelectEntryContainingText();
    void showPopup() override;
};

// The find dialog over a grid: moves the grid to the next row whose column matches a text
// with simple wildcards. Frees itself on close; the find history lives for the process
// (gSettings.FindHistory).
class TfrmFind : public QDialog
{
    Q_OBJECT
public:
    // column: the caption of the column to preselect (the first visible one when empty or
    // unknown).
    TfrmFind(QWidget *owner, TDBGrid *grid, const QString &column = QString());
    ~TfrmFind() override;

    // Runs the search; closes with OK on a match.
    void btnFindClick();

    TFindTextComboBox *cboFindText() const { return FFindText; }
    QComboBox *cboField() const { return FField; }
    QCheckBox *chkCaseSensitive() const { return FCaseSensitive; }
    QCheckBox *chkForward() const { return FForward; }
    QProgressBar *pbSearch() const { return FProgress; }
    QLabel *lblMessage() const { return FMessage; }

private:
    void FillHistory();

    QPointer<TDBGrid> FGrid;
    QList<int> FColumns; // grid columns behind the entries of cboField
    TFindTextComboBox *FFindText = nullptr;
    QComboBox *FField = nullptr;
    QCheckBox *FCaseSensitive = nullptr;
    QCheckBox *FForward = nullptr;
    QProgressBar *FProgress = nullptr;
    QLabel *FMessage = nullptr;
    QPushButton *btnFind = nullptr;
    QPushButton *btnCancel = nullptr;
};
