/*
 * Builds a print dialog from a list of key captions, plus a panel for choosing a range of days.
 * Typing in a key edit decides anew whether Preview and Print are enabled; clicking one of them
 * checks that once more and hands over to the OnRun callback, whose result decides whether the
 * dialog closes. The panel turns a chosen item into two dates counted back from today, which the
 * user may then alter by hand. CheckRange is the separate test of their order, since the two edits
 * accept any pair.
 */
#include "labels/forms/ufrmDocumentDialog.h"

#include "core/dialogs/uMessageDlg.h"
#include "platform/report/reportformat.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmDocumentDialog::TfrmDocumentDialog(const QString &title, const QStringList &keyCaptions, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    layout->addLayout(form);
    for (const QString &caption : keyCaptions) {
        auto *edit = new QLineEdit(this);
        // A single key edit is named "edtKey"; several are numbered from 1. FKeys does not hold
        // the new edit yet, so its size 0 gives "edtKey1".
        edit->setObjectName(keyCaptions.size() == 1 ? QStringLiteral("edtKey")
                                                    : QStringLiteral("edtKey%1").arg(FKeys.size() + 1));
        MakeUpperCaseEdit(edit);
        connect(edit, &QLineEdit::textChanged, this, &TfrmDocumentDialog::UpdateButtons);
        form->addRow(caption, edit);
        FKeys << edit;
    }
    // This empty layout keeps the place between the key form and the button row, so a panel added
    // later lands above the buttons.
    FPanels = new QVBoxLayout;
    layout->addLayout(FPanels);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    FPreview = new QPushButton(QStringLiteral("Preview"), this);
    FPreview->setObjectName(QStringLiteral("btnPreview"));
    FPreview->setDefault(true);
    FPrint = new QPushButton(QStringLiteral("Print"), this);
    FPrint->setObjectName(QStringLiteral("btnPrint"));
    FCancel = new QPushButton(QStringLiteral("Cancel"), this);
    FCancel->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton *b : {FPreview, FPrint, FCancel})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(FPreview, &QPushButton::clicked, this, [this] { Run(true); });
    connect(FPrint, &QPushButton::clicked, this, [this] { Run(false); });
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
    UpdateButtons();
}

QString TfrmDocumentDialog::Key(int index) const
{
    // KeyEdit returns null for an index out of range, which reads here as an empty key.
    const QLineEdit *e = KeyEdit(index);
    return e ? e->text().trimmed() : QString();
}

void TfrmDocumentDialog::AddPanel(QWidget *panel) { FPanels->addWidget(panel); }

void TfrmDocumentDialog::UpdateButtons()
{
    bool can = true;
    // CanRun replaces the rule of filled keys, it does not add to it. With neither CanRun nor key
    // edits the buttons stay enabled.
    if (CanRun) {
        can = CanRun();
    } else {
        for (const QLineEdit *e : FKeys)
            can = can && !e->text().trimmed().isEmpty();
    }
    FPreview->setEnabled(can);
    FPrint->setEnabled(can);
}

void TfrmDocumentDialog::showEvent(QShowEvent *event)
{
    // Only the first show puts in the initial key; showing the dialog again keeps what the user
    // typed.
    if (!FShown) {
        FShown = true;
        if (!FKeys.isEmpty()) {
            FKeys.front()->setText(FInitialKey.toUpper());
            FKeys.front()->setFocus();
        }
        UpdateButtons();
    }
    QDialog::showEvent(event);
}

void TfrmDocumentDialog::Run(bool preview)
{
    // CanRun may depend on state that sends no signal to this dialog, so the rule is asked again
    // at the click.
    UpdateButtons();
    if (!FPreview->isEnabled() || !OnRun)
        return;
    if (OnRun(preview))
        accept();
}

// Date range

namespace {

const char *const kRangeItems[] = {"Today only", "Last 3 days", "Last 7 days", "Last 14 days", "Last 31 days"};
// Days to go back from today, in the order of kRangeItems. Both ends count, so "Last 7 days" goes
// back 6: on the 10th it runs from the 4th to the 10th.
const int kRangeDays[] = {0, 2, 6, 13, 30};

} // namespace

TDateRangePanel::TDateRangePanel(bool withAll, QWidget *parent) : QWidget(parent), FWithAll(withAll)
{
    setObjectName(QStringLiteral("pnlDateRange"));
    auto *form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    FRange = new QComboBox(this);
    FRange->setObjectName(QStringLiteral("cmbDateRange"));
    if (withAll)
        FRange->addItem(QStringLiteral("All"));
    for (const char *item : kRangeItems)
        FRange->addItem(QString::fromLatin1(item));
    FFrom = new QDateEdit(this);
    FFrom->setObjectName(QStringLiteral("dtpFrom"));
    FFrom->setCalendarPopup(true);
    FFrom->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    FTo = new QDateEdit(this);
    FTo->setObjectName(QStringLiteral("dtpTo"));
    FTo->setCalendarPopup(true);
    FTo->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    FDuration = new QLabel(this);
    FDuration->setObjectName(QStringLiteral("lblDuration"));
    form->addRow(QStringLiteral("Date range"), FRange);
    form->addRow(QStringLiteral("From"), FFrom);
    form->addRow(QStringLiteral("to"), FTo);
    form->addRow(QStringLiteral("Duration"), FDuration);
    connect(FFrom, &QDateEdit::dateChanged, this, &TDateRangePanel::ShowDuration);
    connect(FTo, &QDateEdit::dateChanged, this, &TDateRangePanel::ShowDuration);
    connect(FRange, &QComboBox::currentIndexChanged, this, &TDateRangePanel::SetDateTime);
    FFrom->setDate(Today());
    FTo->setDate(Today());
    FRange->setCurrentIndex(withAll ? 3 : 2); // "Last 7 days"
    SetDateTime();
}

QDate TDateRangePanel::FromDate() const { return FFrom->date(); }
QDate TDateRangePanel::ToDate() const { return FTo->date(); }

void TDateRangePanel::SetDateTime()
{
    // "All" shifts the items by one and becomes -1 itself, which leaves "From" as it is.
    const int index = FRange->currentIndex() - (FWithAll ? 1 : 0);
    FTo->setDate(Today());
    if (index >= 0 && index < int(std::size(kRangeDays)))
        FFrom->setDate(Today().addDays(-kRangeDays[index]));
    ShowDuration();
}

void TDateRangePanel::ShowDuration()
{
    // Both end days count: the same date twice gives 1, the 4th to the 10th gives 7.
    const qint64 days = FFrom->date().daysTo(FTo->date()) + 1;
    FDuration->setText(FormatReportNumber(QStringLiteral("#,##0"), double(days)) + QStringLiteral(" day(s)"));
}

bool TDateRangePanel::CheckRange(const QString &endBeforeStartText) const
{
    if (FTo->date() < FFrom->date()) {
        ShowInformation(endBeforeStartText);
        return false;
    }
    return true;
}
