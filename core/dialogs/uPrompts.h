#pragma once
#include "core/dialogs/uMessageDlg.h"

#include <QDate>
#include <QString>
#include <QStringList>

// One-question prompts. Each shows a TfrmInputForm modally with the given caption and
// message and returns mrOk or mrCancel; the value is read back whatever the result.

// The text box prefilled with defaultText.
TModalResult InputText(QString &result, const QString &caption, const QString &message,
                       const QString &defaultText);
// The same, but OK also takes a blank box (the caller tells blank apart).
TModalResult InputQuery(QString &result, const QString &caption, const QString &message,
                        const QString &defaultText);
// A drop-down of the items, the first selected; result is the drop-down's text.
TModalResult InputFromList(QString &result, const QString &caption, const QString &message,
                           const QStringList &items);
// The same, with the entry's index (-1 when none).
TModalResult InputFromListIndex(QString &result, const QString &caption, const QString &message, int &index,
                                const QStringList &items);
// A date picker set to defaultDate (today when not given); the date without time.
TModalResult InputDate(QDate &result, const QString &caption, const QString &message, const QDate &defaultDate);
// Digits only; OK is possible on an empty box, which leaves result unchanged. A number too large for an
// integer raises EConvertError.
TModalResult InputInteger(int &result, const QString &caption, const QString &message);
