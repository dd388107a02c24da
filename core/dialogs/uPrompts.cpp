/*
 * Asks the user for one value in a modal form and copies it out. The functions build a form of the
 * fitting kind on the stack, load a starting value where there is one, let Run show it, and read
 * the value before the form goes away. That happens on Cancel too, so callers must look at the
 * returned result before they use the value.
 */
#include "core/dialogs/uPrompts.h"

#include "core/dialogs/ufrmInputForm.h"
#include "platform/exception.h"

#include <QApplication>

namespace {

using Kind = TfrmInputForm::TInputKind;

// Anything but Accepted, closing the window included, becomes mrCancel.
TModalResult Run(TfrmInputForm &form, const QString &caption, const QString &message)
{
    form.setWindowTitle(caption);
    form.SetMessage(message);
    return form.exec() == QDialog::Accepted ? mrOk : mrCancel;
}

} // namespace

TModalResult InputText(QString &result, const QString &caption, const QString &message,
                       const QString &defaultText)
{
    // The active window becomes the parent, so the prompt stays above it; with none active the
    // form stands alone.
    TfrmInputForm form(Kind::Text, QApplication::activeWindow());
    form.SetText(defaultText);
    const TModalResult r = Run(form, caption, message);
    result = form.Text();
    return r;
}

TModalResult InputQuery(QString &result, const QString &caption, const QString &message,
                        const QString &defaultText)
{
    TfrmInputForm form(Kind::Text, QApplication::activeWindow());
    form.SetBlankAllowed(true);
    form.SetText(defaultText);
    const TModalResult r = Run(form, caption, message);
    result = form.Text();
    return r;
}

TModalResult InputFromList(QString &result, const QString &caption, const QString &message,
                           const QStringList &items)
{
    // The index is dropped here; callers with repeated entries need InputFromListIndex to tell
    // them apart.
    int index = -1;
    return InputFromListIndex(result, caption, message, index, items);
}

TModalResult InputFromListIndex(QString &result, const QString &caption, const QString &message, int &index,
                                const QStringList &items)
{
    TfrmInputForm form(Kind::List, QApplication::activeWindow());
    form.SetItems(items);
    const TModalResult r = Run(form, caption, message);
    result = form.ItemText();
    index = form.ItemIndex();
    return r;
}

TModalResult InputDate(QDate &result, const QString &caption, const QString &message, const QDate &defaultDate)
{
    TfrmInputForm form(Kind::Date, QApplication::activeWindow());
    form.SetDate(defaultDate);
    const TModalResult r = Run(form, caption, message);
    result = form.Date();
    return r;
}

TModalResult InputInteger(int &result, const QString &caption, const QString &message)
{
    // No starting value is passed, so the form does not show what result held before.
    TfrmInputForm form(Kind::Integer, QApplication::activeWindow());
    const TModalResult r = Run(form, caption, message);
    const QString text = form.Text().trimmed();
    if (!text.isEmpty()) {
        bool ok = false;
        // Fails above 2147483647, for example on 3000000000; result is set only after the check.
        const int value = text.toInt(&ok);
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
        result = value;
    }
    return r;
}
