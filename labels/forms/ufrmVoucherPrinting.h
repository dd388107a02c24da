#pragma once
#include "core/widgets/uModalForm.h"
#include "platform/report/reportlayout.h"

#include <QString>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The voucher card's layout: one 148 x 105 mm landscape page with the value, code
// and expiry where the printed card has room for them.
void RegisterVoucherLayouts(TReportLayoutRegistry &registry);

// "Print Voucher": shows what will be printed on a voucher card and prints or previews
// it. The opener sets the three values (also as the properties VoucherValue,
// VoucherCode and VoucherExpiry) and calls ShowModal.
class TfrmVoucherPrinting : public TModalForm
{
    Q_OBJECT
    Q_PROPERTY(QString VoucherValue READ VoucherValue WRITE SetVoucherValue)
    Q_PROPERTY(QString VoucherCode READ VoucherCode WRITE SetVoucherCode)
    Q_PROPERTY(QString VoucherExpiry READ VoucherExpiry WRITE SetVoucherExpiry)
public:
    explicit TfrmVoucherPrinting(QWidget *owner = nullptr);
    ~TfrmVoucherPrinting() override;

    const QString &VoucherValue() const { return FVoucherValue; }
    void SetVoucherValue(const QString &v) { FVoucherValue = v; }
    const QString &VoucherCode() const { return FVoucherCode; }
    void SetVoucherCode(const QString &v) { FVoucherCode = v; }
    const QString &VoucherExpiry() const { return FVoucherExpiry; }
    void SetVoucherExpiry(const QString &v) { FVoucherExpiry = v; }

    // Reached by name from the screens that open it.
    Q_INVOKABLE int ShowModal() { return TModalForm::ShowModal(); }

    // "Print" keeps the dialog open; both give false after showing the failure.
    bool PrintVoucher();
    bool PreviewVoucher();

    QLineEdit *edtValue() const { return FValue; }
    QLineEdit *edtCode() const { return FCode; }
    QLineEdit *edtExpiry() const { return FExpiry; }
    QLabel *lblValue() const { return FLblValue; }
    QLabel *lblCode() const { return FLblCode; }
    QLabel *lblExpiry() const { return FLblExpiry; }
    QPushButton *btnPrint() const { return FPrint; }
    QPushButton *btnPreview() const { return FPreview; }
    QPushButton *btnCancel() const { return FCancel; }

protected:
    void FormShow() override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void ShowPanel();
    bool Run(bool preview);

    QString FVoucherValue, FVoucherCode, FVoucherExpiry;
    TReportLayoutRegistry FLayouts;
    QLineEdit *FValue, *FCode, *FExpiry;
    QLabel *FLblValue, *FLblCode, *FLblExpiry;
    QPushButton *FPrint, *FPreview, *FCancel;
};
