/*
 * Drives the input prompts and the date range dialog through their real widgets and checks both
 * the modal result and the values handed back. Where a prompt function is called, a handler is
 * given to answerModal first, because the call comes back only once its dialog is closed; the
 * handler then inspects the open dialog and presses a button by object name. Other tests build the
 * form directly and never show it. The variables passed in by reference matter as much as the
 * return value, since cancelling leaves some of them alone and overwrites others.
 */
#include <gtest/gtest.h>

#include "answermodal.h"

#include "core/dialogs/uPrompts.h"
#include "core/dialogs/ufrmInputForm.h"
#include "core/dialogs/ufrmSelectDateRange.h"
#include "testday.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// The name must be the object name of a push button inside the dialog, since findChild gives null
// for an unknown one.
void click(QDialog *dialog, const char *name)
{
    dialog->findChild<QPushButton *>(name)->click();
}

// sendEvent delivers the press before it returns, so the caller can check the box on its next
// line. The widget needs neither focus nor a visible window for this.
void type(QWidget *target, Qt::Key key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
}

// Durations are written with the group separator of the default locale, so the tests that compare
// them fix that locale for their own scope and restore it on leaving.
class EnglishLocale
{
public:
    EnglishLocale() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }
    ~EnglishLocale() { QLocale::setDefault(m_previous); }

private:
    // Initialised before the constructor body runs, so it still picks up the default locale that
    // was in force before setDefault.
    QLocale m_previous;
};

} // namespace

TEST(InputPrompt, IntegerBoxRefusesLettersWithAWarning)
{
    TfrmInputForm form(TfrmInputForm::TInputKind::Integer);
    auto *warning = form.findChild<QLabel *>("lblWarning");
    // The form is never shown, so isVisible would be false in any case; isHidden reports the state
    // of the label itself.
    EXPECT_TRUE(warning->isHidden());
    // An empty box may be confirmed: the caller's value then stands.
    EXPECT_TRUE(form.OkEnabled());

    type(form.edtInput(), Qt::Key_A, "a");
    EXPECT_EQ(form.Text(), "");
    EXPECT_EQ(form.Warning(), "Numeric values only!");
    EXPECT_FALSE(warning->isHidden());

    type(form.edtInput(), Qt::Key_4, "4");
    type(form.edtInput(), Qt::Key_2, "2");
    EXPECT_EQ(form.Text(), "42");
    EXPECT_TRUE(warning->isHidden());
    EXPECT_TRUE(form.OkEnabled());

    type(form.edtInput(), Qt::Key_Minus, "-");
    EXPECT_EQ(form.Warning(), "Numeric values only!");
    // Backspace is not taken for a refused character: "42" becomes "4" and the accepted edit
    // clears the warning left by the minus sign.
    type(form.edtInput(), Qt::Key_Backspace, "\b");
    EXPECT_EQ(form.Text(), "4");
    EXPECT_TRUE(warning->isHidden());

    // Pasted text is held to digits as well.
    form.edtInput()->insert("x7");
    // The insertion is refused as a whole; keeping just its digit would have given "47".
    EXPECT_EQ(form.Text(), "4");
}

TEST(InputPrompt, IntegerAnswerSetsTheNumberAndAnEmptyBoxKeepsTheCallersValue)
{
    int number = 42;
    answerModal([](QDialog *dialog) { click(dialog, "btnCancel"); });
    EXPECT_EQ(InputInteger(number, "Pallets", "How many pallets?"), mrCancel);
    EXPECT_EQ(number, 42);

    QString caption;
    answerModal([&](QDialog *dialog) {
        caption = dialog->windowTitle();
        auto *form = static_cast<TfrmInputForm *>(dialog);
        // The box does not start with the caller's 42: typing 1 and 7 gives exactly 17.
        type(form->edtInput(), Qt::Key_1, "1");
        type(form->edtInput(), Qt::Key_7, "7");
        click(dialog, "btnOk");
    });
    EXPECT_EQ(InputInteger(number, "Pallets", "How many pallets?"), mrOk);
    EXPECT_EQ(number, 17);
    EXPECT_EQ(caption, "Pallets");
}

TEST(InputPrompt, AnEmptyIntegerBoxCanBeConfirmedAndKeepsTheCallersValue)
{
    int number = 0;
    answerModal([](QDialog *dialog) {
        EXPECT_TRUE(static_cast<TfrmInputForm *>(dialog)->OkEnabled());
        click(dialog, "btnOk");
    });
    // mrOk does not prove that a number was typed, as an empty box is confirmed with the same
    // result.
    EXPECT_EQ(InputInteger(number, "Route Priority", "Enter the new route priority:"), mrOk);
    EXPECT_EQ(number, 0);
}

TEST(InputPrompt, TheQueryBoxTakesABlankAnswer)
{
    QString result;
    answerModal([](QDialog *dialog) {
        auto *form = static_cast<TfrmInputForm *>(dialog);
        EXPECT_EQ(form->Text(), "P1");
        // Unlike the text prompt, this one takes spaces alone as an answer and hands them back
        // untrimmed.
        form->SetText("   ");
        EXPECT_TRUE(form->OkEnabled());
        click(dialog, "btnOk");
    });
    EXPECT_EQ(InputQuery(result, "Change pallet number", "New pallet number", "P1"), mrOk);
    EXPECT_EQ(result, "   ");
}

TEST(InputPrompt, TextPromptOkFollowsTheTextAndTheTextComesBackOnCancelToo)
{
    TfrmInputForm form(TfrmInputForm::TInputKind::Text);
    EXPECT_EQ(form.windowTitle(), "Zarn5 Input");
    struct Case { const char *text; bool ok; };
    // OK needs at least one character that is not a space; spaces around real text, as in " A1 ",
    // do no harm.
    for (const Case &c : {Case{"", false}, Case{"   ", false}, Case{" A1 ", true}}) {
        form.SetText(c.text);
        EXPECT_EQ(form.OkEnabled(), c.ok) << '"' << c.text << '"';
    }

    QString result;
    answerModal([](QDialog *dialog) {
        EXPECT_TRUE(static_cast<TfrmInputForm *>(dialog)->OkEnabled());
        // The text is changed before cancelling to show that the result is filled either way, so a
        // caller must look at the return value before using it.
        static_cast<TfrmInputForm *>(dialog)->SetText("Changed");
        click(dialog, "btnCancel");
    });
    EXPECT_EQ(InputText(result, "Note", "Enter a note", "Default"), mrCancel);
    EXPECT_EQ(result, "Changed");
}

TEST(InputPrompt, ListPromptStartsWithOkDisabledUntilAnEntryIsPicked)
{
    QString result;
    // A value no list position can have, so the later check on 2 shows that the index was really
    // written.
    int index = -5;
    answerModal([](QDialog *dialog) {
        auto *form = static_cast<TfrmInputForm *>(dialog);
        EXPECT_EQ(form->ItemText(), "North");
        EXPECT_FALSE(form->OkEnabled());
        form->cmbInput()->setCurrentIndex(2);
        // Qt emits activated for a choice made by the user and not for setCurrentIndex, so it is
        // sent by hand.
        emit form->cmbInput()->activated(2);
        EXPECT_TRUE(form->OkEnabled());
        click(dialog, "btnOk");
    });
    EXPECT_EQ(InputFromListIndex(result, "Region", "Choose a region", index, {"North", "East", "South"}), mrOk);
    EXPECT_EQ(result, "South");
    EXPECT_EQ(index, 2);

    answerModal([](QDialog *dialog) {
        EXPECT_FALSE(static_cast<TfrmInputForm *>(dialog)->OkEnabled());
        click(dialog, "btnCancel");
    });
    EXPECT_EQ(InputFromList(result, "Region", "Choose a region", {"North", "East"}), mrCancel);
    EXPECT_EQ(result, "North");

    answerModal([](QDialog *dialog) { click(dialog, "btnCancel"); });
    // An empty list has no current entry: the index goes from 2 to -1 and the text from "North" to
    // empty.
    InputFromListIndex(result, "Region", "Choose a region", index, {});
    EXPECT_EQ(index, -1);
    EXPECT_EQ(result, "");
}

TEST(InputPrompt, DatePromptStartsWithOkDisabledAndGivesTheChosenDay)
{
    QDate result;
    answerModal([](QDialog *dialog) {
        auto *form = static_cast<TfrmInputForm *>(dialog);
        EXPECT_EQ(form->Date(), QDate(2024, 3, 5));
        EXPECT_FALSE(form->OkEnabled());
        form->dtpInput()->setDate(QDate(2024, 3, 9));
        EXPECT_TRUE(form->OkEnabled());
        click(dialog, "btnOk");
    });
    EXPECT_EQ(InputDate(result, "Expiry", "Expiry date", QDate(2024, 3, 5)), mrOk);
    EXPECT_EQ(result, QDate(2024, 3, 9));
}

TEST(DateRange, UntouchedDialogGivesTheLastSevenDays)
{
    EnglishLocale english;
    QDate from, to;
    QString duration, range, title;
    answerModal([&](QDialog *dialog) {
        title = dialog->windowTitle();
        click(dialog, "btnOK");
    });
    // The default range runs from six days before this day up to the day itself, which makes seven
    // days with both ends counted.
    const TTestDay day;
    EXPECT_EQ(SelectDateRange(from, to, duration, range), mrOk);
    EXPECT_EQ(title, "Select a date range");
    EXPECT_TRUE(day.Is(from, -6));
    EXPECT_TRUE(day.Is(to));
    EXPECT_EQ(duration, "7 day(s)");
    EXPECT_EQ(range, from.toString("dd/MM/yyyy") + " - " + to.toString("dd/MM/yyyy") + ": 7 day(s)");
}

TEST(DateRange, CountsBothEndsAcrossMonthsAndYears)
{
    EnglishLocale english;
    struct Case { QDate from, to; const char *duration; };
    // Both ends count: 30 January to 2 February is 30, 31, 1 and 2, so four days. The last case is
    // 366 + 365 + 365 = 1,096 days apart, plus one.
    const Case cases[] = {
        {QDate(2024, 1, 30), QDate(2024, 2, 2), "4 day(s)"},
        {QDate(2023, 4, 30), QDate(2023, 5, 2), "3 day(s)"},
        {QDate(2024, 12, 30), QDate(2025, 1, 2), "4 day(s)"},
        {QDate(2024, 5, 1), QDate(2024, 5, 1), "1 day(s)"},
        {QDate(2020, 1, 1), QDate(2023, 1, 1), "1,097 day(s)"},
    };
    for (const Case &c : cases) {
        TfrmDateInput form;
        form.calFrom()->setSelectedDate(c.from);
        form.calTo()->setSelectedDate(c.to);
        EXPECT_EQ(form.Duration(), c.duration) << c.from.toString().toStdString();
        EXPECT_EQ(DateRangeText(c.from, c.to),
                  c.from.toString("dd/MM/yyyy") + " - " + c.to.toString("dd/MM/yyyy") + ": " + c.duration);
    }
}

TEST(DateRange, GivenDatesReplaceTheDefaultsAndCancelLeavesThemAlone)
{
    const TTestDay day;
    // The end date is left null: the dialog shows today in its place, but cancelling must not
    // write that back.
    QDate from(2024, 1, 30), to;
    QString duration = "unchanged", range = "unchanged";
    answerModal([day](QDialog *dialog) {
        auto *form = static_cast<TfrmDateInput *>(dialog);
        EXPECT_EQ(form->FromDate(), QDate(2024, 1, 30));
        EXPECT_TRUE(day.Is(form->ToDate()));
        click(dialog, "btnCancel");
    });
    EXPECT_EQ(SelectDateRange(from, to, duration, range), mrCancel);
    EXPECT_EQ(from, QDate(2024, 1, 30));
    EXPECT_FALSE(to.isValid());
    EXPECT_EQ(duration, "unchanged");
}
