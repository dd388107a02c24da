#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TPgConnection;

// "Sequence Number": the next number of the order sequence, drawn on OK, or a number
// the user types. The caller reads SequenceNo after OK.
class TfrmSetSequenceNo : public QDialog
{
    Q_OBJECT
public:
    // Without a connection the dialog works on the data module's.
    explicit TfrmSetSequenceNo(QWidget *owner = nullptr, TPgConnection *connection = nullptr);

    int SequenceNo = 0;

    QRadioButton *rbNextGenerated() const { return FNext; }
    QRadioButton *rbUserDefined() const { return FUser; }
    QLineEdit *edtSeqNo() const { return FSeqNo; }
    QLabel *lblNextNumber() const { return FNextNumber; }

    // Sets SequenceNo and closes with OK; a typed text that is no whole number is
    // refused with the conversion error and the dialog stays open.
    void btnOKClick();

private:
    TPgConnection &connection() const;

    TPgConnection *FConnection;
    QRadioButton *FNext = nullptr, *FUser = nullptr;
    QLineEdit *FSeqNo = nullptr;
    QLabel *FNextNumber = nullptr;
};
