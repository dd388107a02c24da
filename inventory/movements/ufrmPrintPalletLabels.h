#pragma once
#include <QDialog>
#include <QStringList>

#include <functional>

class QLabel;
class QPushButton;
class QSpinBox;
class TPgQuery;

// Prints the pallet labels of the pallets handed over, in as many copies as asked.
class TfrmPrintPalletLabels : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmPrintPalletLabels(QWidget *owner = nullptr);

    QLabel *lblPallets() const { return FPallets; }
    QSpinBox *edtCopies() const { return FCopies; }
    QPushButton *btnPrint() const { return FPrint; }
    const QStringList &PalletNos() const { return FPalletNos; }

    // Shows the count and runs the dialog modally.
    void ShowPalletLabels(const QStringList &palletNos);
    // The "Print" button: the limit, the question, then the labels; the dialog stays open.
    void PrintClick();

    // How the dialog is run (tests drive it instead of waiting on the window).
    static inline std::function<int(TfrmPrintPalletLabels &)> ExecHook;

private:
    QStringList FPalletNos;
    QLabel *FPallets = nullptr;
    QSpinBox *FCopies = nullptr;
    QPushButton *FPrint = nullptr;
    TPgQuery *FQuery = nullptr;
};
