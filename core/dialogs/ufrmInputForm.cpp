/*
 * Prompts for one value through a single control, chosen by the kind given to the constructor. The
 * pointers of the other controls stay null and the setters and getters test them, so a call meant
 * for another kind does nothing or returns an empty value. updateOk alone decides whether OK is
 * enabled, from the text box or, for lists and dates, from FPicked. A date prompt needs SetDate
 * before it is shown, since that call connects the date's change to OK.
 */
#include "core/dialogs/ufrmInputForm.h"
#include "core/widgets/uScreenParts.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

TfrmInputForm::TfrmInputForm(TInputKind kind, QWidget *parent) : QDialog(parent), FKind(kind)
{
    setObjectName(QStringLiteral("frmInputForm"));
    setWindowTitle(DefaultCaption);

    FMessage = new QLabel(this);
    FMessage->setObjectName(QStringLiteral("lblMessage"));
    FMessage->setWordWrap(true);
    FWarning = new QLabel(this);
    FWarning->setObjectName(QStringLiteral("lblWarning"));
    FWarning->setStyleSheet(QStringLiteral("color: red"));
    FWarning->hide();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FMessage);
    switch (kind) {
    case TInputKind::Text:
    case TInputKind::Integer:
        FEdit = new QLineEdit(this);
        FEdit->setObjectName(QStringLiteral("edtInput"));
        layout->addWidget(FEdit);
        // Also fires for SetText, so a preset text enables OK without any typing.
        connect(FEdit, &QLineEdit::textChanged, this, [this] { updateOk(); });
        if (kind == TInputKind::Integer) {
            // OK on an empty box keeps the caller's number, so the caller decides what empty means.
            FBlankAllowed = true;
            // The filter sees a key before the box does and can warn about it; the validator alone
            // would refuse it silently.
            FEdit->installEventFilter(this);
            // Keeps pasted text to digits too.
            FEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), FEdit));
        }
        break;
    case TInputKind::List:
        FCombo = new QComboBox(this);
        FCombo->setObjectName(QStringLiteral("cmbInput"));
        layout->addWidget(FCombo);
        // activated comes only from the user, also when the current entry is picked again. So
        // SetItems does not enable OK, and the preselected first entry can be confirmed by picking
        // it.
        connect(FCombo, &QComboBox::activated, this, [this] {
            FPicked = true;
            updateOk();
        });
        break;
    case TInputKind::Date:
        FDate = new QDateEdit(this);
        FDate->setObjectName(QStringLiteral("dtpInput"));
        FDate->setCalendarPopup(true);
        FDate->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        layout->addWidget(FDate);
        break;
    }
    layout->addWidget(FWarning);

    const QList<QPushButton *> okCancel =
        AddButtonRow(layout, this, {{"btnOk", QStringLiteral("&Ok"), true}, {"btnCancel", QStringLiteral("&Cancel")}});
    FOk = okCancel[0];
    FCancel = okCancel[1];

    connect(FOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Sets the starting state: OK is off for text, list and date, and on for integer, where blanks
    // are allowed.
    updateOk();
}

void TfrmInputForm::SetMessage(const QString &text)
{
    FMessage->setText(text);
}

void TfrmInputForm::SetWarning(const QString &text)
{
    FWarning->setText(text);
    FWarning->setVisible(!text.isEmpty());
}

QString TfrmInputForm::Warning() const
{
    return FWarning->text();
}

void TfrmInputForm::SetText(const QString &text)
{
    if (FEdit)
        FEdit->setText(text);
}

QString TfrmInputForm::Text() const
{
    return FEdit ? FEdit->text() : QString();
}

void TfrmInputForm::SetItems(const QStringList &items)
{
    if (!FCombo)
        return;
    FCombo->clear();
    FCombo->addItems(items);
    // An empty list selects nothing, so ItemIndex gives -1, the same as for a prompt without a
    // list.
    FCombo->setCurrentIndex(items.isEmpty() ? -1 : 0);
}

QString TfrmInputForm::ItemText() const
{
    return FCombo ? FCombo->currentText() : QString();
}

int TfrmInputForm::ItemIndex() const
{
    return FCombo ? FCombo->currentIndex() : -1;
}

// An invalid date becomes today. The null in disconnect removes whatever this form connected to
// dateChanged, because a lambda cannot be named there; repeated calls therefore do not pile up
// connections.
void TfrmInputForm::SetDate(const QDate &date)
{
    if (!FDate)
        return;
    // Only the user's change enables OK, so the default goes in unheard.
    disconnect(FDate, &QDateEdit::dateChanged, this, nullptr);
    FDate->setDate(date.isValid() ? date : QDate::currentDate());
    connect(FDate, &QDateEdit::dateChanged, this, [this] {
        FPicked = true;
        updateOk();
    });
}

QDate TfrmInputForm::Date() const
{
    return FDate ? FDate->date() : QDate();
}

bool TfrmInputForm::OkEnabled() const
{
    return FOk->isEnabled();
}

// Matters only with a text box: for lists and dates updateOk looks at FPicked alone.
void TfrmInputForm::SetBlankAllowed(bool allowed)
{
    FBlankAllowed = allowed;
    updateOk();
}

void TfrmInputForm::updateOk()
{
    // Spaces alone count as blank, so "  " keeps OK off unless blanks are allowed.
    FOk->setEnabled(FEdit ? FBlankAllowed || !FEdit->text().trimmed().isEmpty() : FPicked);
}

// Installed on the integer box only. Returning true swallows the key, while false lets the box
// handle it.
bool TfrmInputForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FEdit && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Backspace carries an unprintable text and would pass below as well, but the warning
        // would then stay.
        if (key->key() == Qt::Key_Backspace) {
            SetWarning(QString());
            return false;
        }
        const QString text = key->text();
        // Keys that type nothing (arrows, Enter, Escape, shortcuts) keep their meaning.
        if (text.isEmpty() || !text.at(0).isPrint() || (key->modifiers() & Qt::ControlModifier))
            return false;
        // Only the plain digits 0 to 9 pass: "7" clears the warning and is typed, while "x" or a
        // digit of another script is swallowed with the warning.
        if (text.size() == 1 && text.at(0) >= u'0' && text.at(0) <= u'9') {
            SetWarning(QString());
            return false;
        }
        SetWarning(NumericOnly);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
