#pragma once
#include "core/shell/uSKULabelsDialog.h"
#include "core/widgets/uModalForm.h"

#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class TCDataStringList;
class TJHComboBox;
class TPgQuery;

// "Print SKU Labels": product labels for a grid's records or for the lines of one HU or
// DU, queued with a template of LabelType.
class TfrmPrintSKULabels : public TModalForm, public ISKULabelsDialog
{
    Q_OBJECT
    Q_INTERFACES(ISKULabelsDialog)
public:
    explicit TfrmPrintSKULabels(QWidget *owner = nullptr);
    ~TfrmPrintSKULabels() override;

    // The template type offered; a caller may set another before showing the dialog.
    QString LabelType = QStringLiteral("SKU");
    // The records printed: the grid's dataset, or the query of the HU's lines.
    TPgQuery *SourceDataSet = nullptr;
    // Pairs added to every label; owned by the caller.
    const TCDataStringList *ExtraLabelData = nullptr;

    // Prepares the dialog and shows it modally; returns without showing it when the
    // dataset is closed or empty or lacks a product field (told), and raises when the
    // type has no default template.
    void ShowSKULabels(TPgQuery *dataSet, const TCDataStringList *extra);
    void ShowSKULabels(TPgQuery *dataSet) override { ShowSKULabels(dataSet, nullptr); }

    void btnPrintClick();

    TJHComboBox *cmbTemplates() const { return FTemplates; }
    QTabWidget *pgcSKUs() const { return FTabs; }
    QLabel *lblGridCaption() const { return FGridCaption; }
    QRadioButton *rbCurrentRecord() const { return FCurrentRecord; }
    QRadioButton *rbAllRecords() const { return FAllRecords; }
    QSpinBox *seCopies() const { return FCopies; }
    QLineEdit *edHUNo() const { return FHUNo; }
    QRadioButton *rbPerSKU() const { return FPerSKU; }
    QRadioButton *rbPerSKUUnit() const { return FPerSKUUnit; }
    QPushButton *btnPrint() const { return FPrint; }

    static constexpr int GridTab = 0;
    static constexpr int HUTab = 1;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void FormShow() override;

private:
    TPgQuery *FQuery = nullptr;
    TPgQuery *FHULines = nullptr;
    TPgQuery *FGridDataSet = nullptr;
    TJHComboBox *FTemplates = nullptr;
    QTabWidget *FTabs = nullptr;
    QLabel *FGridCaption = nullptr;
    QRadioButton *FCurrentRecord = nullptr;
    QRadioButton *FAllRecords = nullptr;
    QSpinBox *FCopies = nullptr;
    QLineEdit *FHUNo = nullptr;
    QRadioButton *FPerSKU = nullptr;
    QRadioButton *FPerSKUUnit = nullptr;
    QPushButton *FPrint = nullptr;
};
