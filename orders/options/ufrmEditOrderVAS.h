#pragma once
#include "core/widgets/uModalForm.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class TPgQuery;

// "Edit order VAS": the order's value-added-service text; OK saves a changed text.
class TfrmEditOrderVAS : public TModalForm
{
    Q_OBJECT
public:
    explicit TfrmEditOrderVAS(QWidget *owner = nullptr);

    int OrderID = 0;
    void SetOrderNo(const QString &orderNo);

    void btnOKClick();
    void btnPrintClick();
    // Saves the text; a failure is shown and false returned.
    bool Save();

    QPlainTextEdit *memVAS() const { return FText; }
    QPushButton *btnPrint() const { return FPrint; }

protected:
    void FormShow() override;

private:
    TPgQuery *FQuery = nullptr;
    QLabel *FOrderNo = nullptr;
    QPlainTextEdit *FText = nullptr;
    QPushButton *FPrint = nullptr;
    bool FChanged = false;
};
