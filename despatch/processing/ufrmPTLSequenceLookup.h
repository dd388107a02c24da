#pragma once
#include <QDialog>

class QLineEdit;
class QPlainTextEdit;

// "PTL Sequence numbers": an order's sequence number and the put-to-light sequence
// numbers assigned to its lines.
class TfrmPTLSequenceLookup : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmPTLSequenceLookup(QWidget *owner = nullptr);
    int OrderID = 0;
    void FormShow();
    QLineEdit *edtOrderNo() const { return FOrderNo; }
    QLineEdit *edtOrderSequence() const { return FSequence; }
    QPlainTextEdit *mmbSequenceNumbers() const { return FNumbers; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLineEdit *FOrderNo = nullptr, *FSequence = nullptr;
    QPlainTextEdit *FNumbers = nullptr;
};
