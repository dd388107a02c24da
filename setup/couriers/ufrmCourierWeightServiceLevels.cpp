/*
 * A modal dialog that collects a service level, a weight range and three dimensions for
 * destination bands. The caller may fill it with SetValues, runs it, and reads Values after it was
 * accepted; nothing is stored from here. Weights and dimensions stay text all the way, and the
 * cube label is worked out again whenever a dimension changes. OK passes through the band check
 * first, so an accepted dialog holds values that passed it.
 */
#include "setup/couriers/ufrmCourierWeightServiceLevels.h"

#include "core/business/uCore.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/widgets/uJHComboBox.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

TfrmCourierWeightServiceLevels::TfrmCourierWeightServiceLevels(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmCourierWeightServiceLevels"));
    setWindowTitle(QStringLiteral("Dims, Weight and Service Level"));
    setModal(true);
    auto *info = new QLabel(QStringLiteral("Dims, Weight and Service Level"), this);
    info->setObjectName(QStringLiteral("lblInfo"));
    FServiceLevel = new TJHComboBox(this);
    FServiceLevel->setObjectName(QStringLiteral("cmbServiceLevel"));
    // Digits and the point only, as the float key filter lets through.
    const QRegularExpression floats(QStringLiteral("[0-9.]*"));
    // Each field owns its validator, so both are destroyed together. The pattern limits
    // characters, not form: an empty text or 1.2.3 also matches it, so a field's text is not
    // certain to be a number.
    const auto edit = [&](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setValidator(new QRegularExpressionValidator(floats, e));
        return e;
    };
    FMinWeight = edit("edtMinWeight");
    FMaxWeight = edit("edtMaxWeight");
    FLength = edit("edtLength");
    FWidth = edit("edtWidth");
    FHeight = edit("edtHeight");
    FCube = new QLabel(QStringLiteral("0.000"), this);
    FCube->setObjectName(QStringLiteral("lblCube"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Service level"), FServiceLevel);
    form->addRow(QStringLiteral("Min weight (kg)"), FMinWeight);
    form->addRow(QStringLiteral("Max weight (kg)"), FMaxWeight);
    form->addRow(QStringLiteral("Length (mm)"), FLength);
    form->addRow(QStringLiteral("Width (mm)"), FWidth);
    form->addRow(QStringLiteral("Height (mm)"), FHeight);
    form->addRow(QStringLiteral("Cube m"), FCube);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(info);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // OK does not go straight to accept, because the band check must be able to keep the dialog
    // open.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { btnOKClick(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // textChanged also fires when the text is set by code, which textEdited would not do.
    for (QLineEdit *e : {FLength, FWidth, FHeight})
        connect(e, &QLineEdit::textChanged, this, [this] { DimensionChanged(); });
    ShowErrorsOf([this] {
        gCore->FillServiceLevels(FServiceLevel, false);
        if (FServiceLevel->count() > 0)
            FServiceLevel->setCurrentIndex(0);
    });
}

// A level that is not in the list leaves the present selection alone. The combo box keeps its ids
// as text, hence the conversion before the search, and 0 counts as a real id.
void TfrmCourierWeightServiceLevels::SetValues(const TCourierBandInput &band)
{
    const int index = band.ServiceLevelID >= 0 ? FServiceLevel->ValueList().indexOf(QString::number(band.ServiceLevelID))
                                               : -1;
    if (index >= 0)
        FServiceLevel->setCurrentIndex(index);
    FMinWeight->setText(band.MinWeight);
    FMaxWeight->setText(band.MaxWeight);
    FLength->setText(band.Length);
    FWidth->setText(band.Width);
    FHeight->setText(band.Height);
    // Setting a text equal to the present one sends no change signal, so the cube is brought up to
    // date here in every case.
    DimensionChanged();
}

TCourierBandInput TfrmCourierWeightServiceLevels::Values()
{
    TCourierBandInput band;
    band.ServiceLevelID = FServiceLevel->currentIndex() >= 0 ? FServiceLevel->Actual().toInt() : -1;
    // An entry without a value converts to 0, which would pass for a real service level. It is
    // turned back into -1, meaning none.
    if (FServiceLevel->currentIndex() >= 0 && FServiceLevel->Actual().isEmpty())
        band.ServiceLevelID = -1;
    band.MinWeight = FMinWeight->text();
    band.MaxWeight = FMaxWeight->text();
    band.Length = FLength->text();
    band.Width = FWidth->text();
    band.Height = FHeight->text();
    return band;
}

// All three texts must convert, or the label falls back to 0.000; one empty field or a 1.2.3 is
// enough for that. The conversion takes the point as decimal separator whatever the system locale
// is.
void TfrmCourierWeightServiceLevels::DimensionChanged()
{
    bool l = false, w = false, h = false;
    const double length = FLength->text().trimmed().toDouble(&l);
    const double width = FWidth->text().trimmed().toDouble(&w);
    const double height = FHeight->text().trimmed().toDouble(&h);
    FCube->setText(l && w && h ? QString::number(BandCube(length, width, height), 'f', 8) : QStringLiteral("0.000"));
}

// A failed check shows its message and returns without closing, so what was typed stays in place
// for correction.
void TfrmCourierWeightServiceLevels::btnOKClick()
{
    const QString invalid = TCCourierRegions::ValidateBand(Values());
    if (!invalid.isEmpty()) {
        ShowWarning(invalid);
        return;
    }
    accept();
}
