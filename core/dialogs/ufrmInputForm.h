#pragma once
#include <QDate>
#include <QDialog>
#include <QStringList>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

// The small prompt behind InputText, InputFromList, InputFromListIndex, InputDate and
// InputInteger (uPrompts.h): a message, a warning (hidden while empty), "&Ok" and
// "&Cancel", and one input control. OK is enabled only while the text box holds a
// non-blank text (always for the integer box and where blanks are allowed), or once the
// user picked an entry or changed the date.
class TfrmInputForm : public QDialog
{
    Q_OBJECT
public:
    enum class TInputKind { Text, List, Date, Integer };

    explicit TfrmInputForm(TInputKind kind, QWidget *parent = nullptr);

    void SetMessage(const QString &text);
    void SetWarning(const QString &text);
    QString Warning() const;

    // Text and integer prompts.
    void SetText(const QString &text);
    QString Text() const;
    // List prompts: the list with its first entry selected.
    void SetItems(const QStringList &items);
    QString ItemText() const;
    int ItemIndex() const;
    // Date prompt.
    void SetDate(const QDate &date);
    QDate Date() const;

    bool OkEnabled() const;
    // A blank text box may be confirmed too.
    void SetBlankAllowed(bool allowed);

    QLineEdit *edtInput() const { return FEdit; }
    QComboBox *cmbInput() const { return FCombo; }
    QDateEdit *dtpInput() const { return FDate; }

    static inline const QString DefaultCaption = QStringLiteral("Zarn5 Input");
    static inline const QString NumericOnly = QStringLiteral("Numeric values only!");

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateOk();

    TInputKind FKind;
    QLabel *FMessage;
    QLabel *FWarning;
    QLineEdit *FEdit = nullptr;
    QComboBox *FCombo = nullptr;
    QDateEdit *FDate = nullptr;
    QPushButton *FOk;
    QPushButton *FCancel;
    bool FPicked = false;
    bool FBlankAllowed = false;
};
