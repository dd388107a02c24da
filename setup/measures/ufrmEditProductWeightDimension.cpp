/*
 * Runs a dialog that finds a product by SKU, takes its weight and dimensions from the scale or
 * from typing, and saves them. CheckProduct looks the product up, asks before existing measures
 * are overwritten and keeps their loaded state; Enter in the SKU field goes on to the capture, and
 * Enter in a measure field may save. FConfirmed holds for the SKU text as it stands, and a change
 * to that text withdraws it. After a save the SKU field is emptied and focused for the next
 * product.
 */
#include "setup/measures/ufrmEditProductWeightDimension.h"

#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/util/uScale.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "setup/measures/uProductMeasures.h"
#include "setup/measures/uScaleCapture.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmEditProductWeightDimension::TfrmEditProductWeightDimension(QWidget *owner)
    : QDialog(owner), ScalePort(TScale().Port)
{
    setObjectName(QStringLiteral("frmEditProductWeightDimension"));
    setWindowTitle(QStringLiteral("Edit Product Weight and Dimension"));
    FQuery = new TPgQuery(&dmMain->dbMain(), this);
    FQuery->setObjectName(QStringLiteral("qryProduct"));

    auto edit = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    FSKU = edit("edtSKU");
    FWeight = edit("edtWeight");
    FLength = edit("edtLength");
    FWidth = edit("edtWidth");
    FHeight = edit("edtHeight");
    FCube = edit("edtCube");
    // Read-only stops typing but not setText, so the value can come only from a capture that
    // includes the dimensions.
    FCube->setReadOnly(true);
    auto *getWeight = new QPushButton(QStringLiteral("Get weight"), this);
    getWeight->setObjectName(QStringLiteral("btnGetWeight"));
    // Push buttons in a QDialog are auto-default, so Enter in a line edit would also click one of
    // them. All four switch this off, which leaves Enter to the returnPressed handlers.
    getWeight->setAutoDefault(false);
    auto *getAll = new QPushButton(QStringLiteral("Get weight and dimension"), this);
    getAll->setObjectName(QStringLiteral("btnGetWeightAndDimension"));
    getAll->setAutoDefault(false);

    auto *weightRow = new QHBoxLayout;
    weightRow->addWidget(FWeight);
    weightRow->addWidget(getWeight);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("SKU"), FSKU);
    form->addRow(QStringLiteral("Weight (kg)"), weightRow);
    form->addRow(QStringLiteral("Length (mm)"), FLength);
    form->addRow(QStringLiteral("Width (mm)"), FWidth);
    form->addRow(QStringLiteral("Height (mm)"), FHeight);
    form->addRow(QStringLiteral("Cube (m\u00B3)"), FCube);
    form->addRow(QString(), getAll);

    auto *save = new QPushButton(QStringLiteral("Save"), this);
    save->setObjectName(QStringLiteral("btnSave"));
    save->setAutoDefault(false);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    close->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    // Also fires when SaveClick clears the field, so the next product starts unconfirmed.
    connect(FSKU, &QLineEdit::textChanged, this, [this] { FConfirmed = false; });
    connect(FSKU, &QLineEdit::returnPressed, this, [this] { SKUEnter(); });
    for (QLineEdit *measure : {FWeight, FCube, FLength, FWidth, FHeight})
        connect(measure, &QLineEdit::returnPressed, this, [this] { MeasureEnter(); });
    connect(getWeight, &QPushButton::clicked, this, [this] { GetWeightClick(); });
    connect(getAll, &QPushButton::clicked, this, [this] { GetWeightAndDimensionClick(); });
    connect(save, &QPushButton::clicked, this, [this] { SaveClick(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmEditProductWeightDimension::~TfrmEditProductWeightDimension() = default;

// An exception from the look-up is not caught here; SKUEnter and SaveClick each show it in their
// own way. Until the last step FConfirmed is left as it was, so answering No means the question
// comes again at the next attempt.
bool TfrmEditProductWeightDimension::CheckProduct()
{
    if (FSKU->text().trimmed().isEmpty()) {
        ShowWarning(QStringLiteral("Invalid SKU number."));
        return false;
    }
    TCProductMeasures measures(*FQuery);
    const int productID = measures.FindProduct(FSKU->text());
    FLoadedID = productID;
    // The && skips the question for a product without measures, which counts as confirmed right
    // away.
    if (measures.HasMeasures(productID, &FLoaded) &&
        MessageDlg(QStringLiteral("The product already have a weight and dimensions. Continue and overwrite?"),
                   TMsgDlgType::mtWarning, TMsgDlgButtons::mbYesNo) != mrYes)
        return false;
    FConfirmed = true;
    return true;
}

void TfrmEditProductWeightDimension::SKUEnter()
{
    ShowErrorsOf([this] {
        if (CheckProduct())
            GetWeightAndDimensionClick();
    });
}

// As Cube is filled by the scale alone, Enter does nothing for purely typed measures; those are
// stored with the Save button.
void TfrmEditProductWeightDimension::MeasureEnter()
{
    if (!FWeight->text().isEmpty() && !FCube->text().isEmpty())
        SaveClick();
}

// Replaces the weight alone; dimensions and cube keep their values, also when they came from an
// earlier capture.
void TfrmEditProductWeightDimension::GetWeightClick()
{
    TScaleCapture capture;
    if (CaptureProductWeight(ScalePort, capture))
        FWeight->setText(capture.Weight);
}

void TfrmEditProductWeightDimension::GetWeightAndDimensionClick()
{
    TScaleCapture capture;
    if (!CaptureProductWeightAndDimensions(ScalePort, capture))
        return;
    FWeight->setText(capture.Weight);
    FLength->setText(capture.Length);
    FWidth->setText(capture.Width);
    FHeight->setText(capture.Height);
    FCube->setText(capture.Cube);
}

void TfrmEditProductWeightDimension::SaveClick()
{
    try {
        // An earlier confirmation for this SKU skips the check, so the user is not asked twice.
        // Otherwise a warning or a No ends the save here.
        if (!FConfirmed && !CheckProduct())
            return;
        if (FSKU->text().trimmed().isEmpty()) {
            ShowWarning(QStringLiteral("Invalid SKU number."));
            return;
        }
        TCProductMeasures measures(*FQuery);
        // The product is looked up again, and the loaded state is passed only if the ID is still
        // the one confirmed. If CheckProduct found 41 and this finds 42, Save gets an empty
        // TLoadedRows instead of the state of 41.
        const int productID = measures.FindProduct(FSKU->text());
        // The cube is the one in its field: the scale's, or none; typed dimensions do
        // not change it.
        measures.Save(productID, {FWeight->text(), FLength->text(), FWidth->text(), FHeight->text(), FCube->text()},
                      productID == FLoadedID ? FLoaded : TLoadedRows());
    } catch (const std::exception &e) {
        ShowInformation(ExceptionText(e));
        return;
    }
    // Reached only after a successful save, so a failure keeps the input for another try. With
    // Weight and Cube empty, Enter in a measure field does not save until both are filled again.
    ShowInformation(QStringLiteral("SKU successfully updated."));
    FSKU->clear();
    FWeight->clear();
    FCube->clear();
    FSKU->setFocus();
}
