#pragma once
#include <QDialog>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

class QLineEdit;

// Where a picture is drawn in a paint box: at the top-left, scaled by one factor (the
// box's width over the picture's when the box is narrower than tall, else its height over
// the picture's), truncated to whole pixels. Empty for an empty picture.
QRect QRCodeTargetRect(const QSize &box, const QSize &picture);

// The paint box of the QR-code window: white, with the picture drawn by QRCodeTargetRect.
class TQRPaintBox : public QWidget
{
    Q_OBJECT
public:
    explicit TQRPaintBox(QWidget *parent = nullptr);
    void SetPicture(const QImage &picture);
    const QImage &Picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_picture;
};

// "QR Code Generator": the QR code of the value in its box, built again on every change.
class TfrmQRCode : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmQRCode(QWidget *owner = nullptr, const QString &value = QString());
    ~TfrmQRCode() override;

    // The value put into the box when the window is shown.
    void SetInitialValue(const QString &value) { FInitialValue = value; }
    QLineEdit *edValue() const { return FValue; }
    TQRPaintBox *pbQRCode() const { return FPaintBox; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void BuildCode();

    QString FInitialValue;
    QLineEdit *FValue = nullptr;
    TQRPaintBox *FPaintBox = nullptr;
};
