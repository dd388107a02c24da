/*
 * Shows a line edit and, below it, the QR picture of its text. Each text change and each showing
 * of the window runs BuildCode, which encodes the text and hands the image to the paint box. The
 * box keeps that image and scales it anew on every paint, so a resize needs no new encoding.
 */
#include "core/dialogs/ufrmQRCode.h"

#include "core/util/uQRCode.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

// A 100x100 picture in a 300x400 box gives 300x300, and in a 400x300 box also 300x300. The
// products are taken in 64 bits so that large sizes can't overflow before the division.
QRect QRCodeTargetRect(const QSize &box, const QSize &picture)
{
    if (picture.isEmpty() || box.isEmpty())
        return QRect();
    // Whole-number arithmetic: the side that fits is exactly the box's.
    if (box.width() < box.height())
        return QRect(0, 0, box.width(), int(qint64(picture.height()) * box.width() / picture.width()));
    return QRect(0, 0, int(qint64(picture.width()) * box.height() / picture.height()), box.height());
}

TQRPaintBox::TQRPaintBox(QWidget *parent) : QWidget(parent)
{
    setMinimumSize(64, 64);
}

void TQRPaintBox::SetPicture(const QImage &picture)
{
    m_picture = picture;
    update();
}

void TQRPaintBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const QRect target = QRCodeTargetRect(size(), m_picture.size());
    if (target.isEmpty())
        return;
    // Modules stay sharp: no smoothing between them.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(target, m_picture);
}

TfrmQRCode::TfrmQRCode(QWidget *owner, const QString &value) : QDialog(owner), FInitialValue(value)
{
    setObjectName(QStringLiteral("frmQRCode"));
    setWindowTitle(QStringLiteral("QR Code Generator"));
    resize(400, 460);

    FValue = new QLineEdit(this);
    FValue->setObjectName(QStringLiteral("edValue"));
    FPaintBox = new TQRPaintBox(this);
    FPaintBox->setObjectName(QStringLiteral("pbQRCode"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Value:"), FValue);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(FPaintBox, 1);

    connect(FValue, &QLineEdit::textChanged, this, [this] { BuildCode(); });
}

TfrmQRCode::~TfrmQRCode() = default;

void TfrmQRCode::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The preset is used once and then cleared, so hiding and showing the window again keeps what
    // the user typed.
    if (!FInitialValue.isEmpty()) {
        FValue->setText(FInitialValue);
        FInitialValue.clear();
    }
    // Needed even after setText, which signals nothing when the text stays the same, as with an
    // empty box.
    BuildCode();
}

void TfrmQRCode::BuildCode()
{
    FPaintBox->SetPicture(TQRMatrix::Encode(FValue->text(), 4).ToImage());
}
