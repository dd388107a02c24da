#pragma once
#include "core/widgets/uModalForm.h"

class QDateEdit;
class QLabel;
class QPlainTextEdit;
class TJHComboBox;
class TPgQuery;

// "Print a label template with dummy data": one label of the chosen template, filled
// with fixed sample values and an error text, queued to the template's routes from
// this workstation.
class TfrmTestLabelPrinting : public TModalForm
{
    Q_OBJECT
public:
    explicit TfrmTestLabelPrinting(QWidget *owner = nullptr);
    ~TfrmTestLabelPrinting() override;

    // Set by the opener; -1 for none. Printing sets it to the chosen template.
    int TemplateID = -1;
    static constexpr int MaxErrorLength = 360;

    TJHComboBox *cmbTemplates() const { return FTemplates; }
    QDateEdit *dtpShipFromDate() const { return FShipFrom; }
    QPlainTextEdit *mmError() const { return FError; }
    QLabel *lblErrorCount() const { return FCount; }

    void mmErrorChange();
    void btnPrintClick();

protected:
    void FormShow() override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    TPgQuery *FQuery = nullptr;
    TJHComboBox *FTemplates = nullptr;
    QDateEdit *FShipFrom = nullptr;
    QPlainTextEdit *FError = nullptr;
    QLabel *FCount = nullptr;
};
