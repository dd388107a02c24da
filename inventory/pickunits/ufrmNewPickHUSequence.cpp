/*
 * Creates a run of pick units from one mask, a start, a finish and a digit count. The place boxes
 * are filled on the first show, and the preview label is redrawn on each change of the mask or the
 * numbers. OK passes two refusals and a question before the run is written in one transaction.
 * Numbering and its checks come from static functions of TCPickUnits, so the dialog holds no
 * numbering rule itself. A refusal, a declined question or an exception leaves it open with the
 * input intact.
 */
#include "inventory/pickunits/ufrmNewPickHUSequence.h"

#include "core/business/uCore.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uEditHooks.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "inventory/pickunits/uPickUnits.h"
#include "platform/db/pgquery.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

namespace pickhusequence_detail {

QSpinBox *MakeRunBox(QWidget *owner, const char *name, int minimum, int maximum, int value)
{
    auto *box = new QSpinBox(owner);
    box->setObjectName(QLatin1String(name));
    // The range goes in before the value, because a spin box clamps a value to the range it has at
    // that moment and a fresh one stops at 99.
    box->setRange(minimum, maximum);
    box->setValue(value);
    return box;
}

TJHComboBox *MakeRunCombo(QWidget *owner, const char *name)
{
    auto *box = new TJHComboBox(owner);
    box->setObjectName(QLatin1String(name));
    return box;
}

} // namespace pickhusequence_detail

namespace psd = pickhusequence_detail;

TfrmNewPickHUSequence::TfrmNewPickHUSequence(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmNewPickHUSequence"));
    setWindowTitle(QStringLiteral("Create multiple pick units in sequence"));
    FPlace.Buildings = psd::MakeRunCombo(this, "cmbBuildings");
    FPlace.Areas = psd::MakeRunCombo(this, "cmbAreas");
    FPlace.Bins = psd::MakeRunCombo(this, "cmbBins");
    FPlace.Dimensions = psd::MakeRunCombo(this, "cmbDimensions");
    FHUNo = new QLineEdit(this);
    FHUNo->setObjectName(QStringLiteral("edtHUNo"));
    // The limit counts the characters of the mask, "#" included, not those of the number it
    // expands to.
    FHUNo->setMaxLength(7);
    FHUNo->setToolTip(QStringLiteral("Put # in the position where the numbers should change:"));
    KeepUpperCaseText(FHUNo);
    FStart = psd::MakeRunBox(this, "edtStart", 0, 9999999, 1);
    FFinish = psd::MakeRunBox(this, "edtFinish", 0, 9999999, 10);
    FDigits = psd::MakeRunBox(this, "edtDigits", 1, 6, 2);
    FExample = new QLabel(this);
    FExample->setObjectName(QStringLiteral("lblHUNo"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Building"), FPlace.Buildings);
    form->addRow(QStringLiteral("Area"), FPlace.Areas);
    form->addRow(QStringLiteral("Bin"), FPlace.Bins);
    form->addRow(QStringLiteral("Dimension"), FPlace.Dimensions);
    form->addRow(new QLabel(QStringLiteral("Put # in the position where the numbers should change:"), this));
    form->addRow(QStringLiteral("Pick unit"), FHUNo);
    form->addRow(QStringLiteral("Start"), FStart);
    form->addRow(QStringLiteral("Finish"), FFinish);
    form->addRow(QStringLiteral("Digits"), FDigits);
    form->addRow(QStringLiteral("First PU example:"), FExample);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    const QList<QPushButton *> okCancel =
        AddButtonRow(layout, this, {{"btnOK", QStringLiteral("OK"), true}, {"btnCancel", QStringLiteral("Cancel")}});
    QPushButton *ok = okCancel[0];
    QPushButton *cancel = okCancel[1];
    connect(FHUNo, &QLineEdit::textChanged, this, [this] { UpdateExample(); });
    for (QSpinBox *box : {FStart, FFinish, FDigits})
        connect(box, &QSpinBox::valueChanged, this, [this] { UpdateExample(); });
    connect(ok, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The boxes got their values before the signals were connected, so the label has to be filled
    // once by hand.
    UpdateExample();
}

void TfrmNewPickHUSequence::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Qt also sends a show event when a minimised window comes back; the flag keeps that from
    // refilling the boxes over the user's choices.
    if (!FShown)
        FormShow();
}

void TfrmNewPickHUSequence::FormShow()
{
    // Set before the fill, so a fill that fails is not tried again on the next show.
    FShown = true;
    ShowErrorsOf([this] { FPlace.Fill(this); });
    FPlace.Buildings->setFocus();
}

void TfrmNewPickHUSequence::UpdateExample()
{
    FExample->setText(TCPickUnits::RunNumber(FHUNo->text(), FStart->value(), FDigits->value()));
}

void TfrmNewPickHUSequence::btnOKClick()
{
    if (const QString refusal = FPlace.Refusal(FHUNo->text()); !refusal.isEmpty()) {
        ShowInformation(refusal);
        return;
    }
    // Read once, so that the check, the question and the run work with the same numbers.
    const int start = FStart->value(), finish = FFinish->value(), digits = FDigits->value();
    if (const QString refusal = TCPickUnits::RunRefusal(FHUNo->text(), start, finish, digits); !refusal.isEmpty()) {
        ShowInformation(refusal);
        return;
    }
    // Both ends count: 1 to 10 asks for 10 - 1 + 1 = 10 pick units.
    if (!Confirm(QStringLiteral("Generate %1 pick units?").arg(finish - start + 1)))
        return;
    try {
        // Declared before the transaction so that it outlives it: locals are destroyed in reverse
        // order.
        TPgQuery query(&dmMain->dbMain(), nullptr);
        TQueryTransaction transaction = StartQueryTransaction(query, false);
        TCPickUnits(*gCore, query).CreateRun(FPlace.BinID(), FPlace.DimensionID(), FHUNo->text(), start, finish, digits);
        // An exception in CreateRun skips this line, and the transaction object is gone before the
        // handler shows the message.
        transaction.Commit();
    } catch (const std::exception &e) {
        ShowException(e);
        return;
    }
    accept();
}
