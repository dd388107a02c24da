#pragma once
#include <functional>

class QLineEdit;
class QWidget;

// Runs action on Enter or Return in the widget, and the key goes no further: neither the
// widget nor the dialog's default button sees it. For a field whose own Enter handling
// (returnPressed, editingFinished) should still run, see RunOnEnter.
void OnEnterKey(QWidget *widget, std::function<void()> action);
// Runs action on a double click in the widget; the widget still sees the click.
void OnDoubleClick(QWidget *widget, std::function<void()> action);

// Upper-cases what the user types into the edit, the cursor staying where it was; text
// the program sets is left as it is.
void MakeUpperCaseEdit(QLineEdit *edit);
// The same for every text the edit holds, set by the program as well (a unit number
// that is only ever shown in capitals).
void KeepUpperCaseText(QLineEdit *edit);
// As MakeUpperCaseEdit, for the letters a to z only (codes that keep other letters as typed).
void UpperCaseLettersAsTyped(QLineEdit *edit);
