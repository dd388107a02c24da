/*
 * Two modal dialogs that fill in the weight or the cube of a delivery's products that lack one.
 * DeliveryID has to be set before the dialog's load method runs, because that method queries the
 * missing products by it and returns whether any are listed. An apply button writes the typed
 * value through TCIntakeProductMeasures for the grid's current product or its style, then loads
 * the list again. The dialog closes with OK as soon as a reload after applying comes back empty.
 * An exception while applying is rolled back and shown, and the list is reloaded then too.
 */
#include "receiving/deliveries/ufrmIntakeProductMeasures.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/db/uLoadedRows.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/dialogs/uPrompts.h"
#include "core/shell/udmMain.h"
#include "core/util/uScale.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"
#include "receiving/deliveries/uIntakeProductMeasures.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <limits>

namespace {

// The owner becomes the Qt parent, so the button is deleted with its dialog. The caller still has
// to place it in a layout and connect it.
QPushButton *Button(QWidget *owner, const char *name, const QString &caption)
{
    auto *button = new QPushButton(caption, owner);
    button->setObjectName(QLatin1String(name));
    return button;
}

} // namespace

// ---- the shared part

TfrmIntakeProductMeasureBase::TfrmIntakeProductMeasureBase(QWidget *owner, const char *name, const QString &caption)
    : TModalForm(owner)
{
    setObjectName(QLatin1String(name));
    setWindowTitle(caption);
    // CustomizeWindowHint switches off the default title bar buttons, so only the hints listed
    // here apply.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    // Returning here ends only the base constructor, so the derived constructors repeat the test
    // before they use the grid and buttons made below.
    if (!Opened())
        return;
    // A query of its own for writes and lookups, so that they do not disturb the rows and current
    // position of FProducts.
    FWork = new TPgQuery(&dmMain->dbMain(), this);
    FWork->setObjectName(QStringLiteral("qryWork"));
    const TDataGrid products = MakeDataGrid(this, &dmMain->dbMain(), "qryProducts", "grdProducts",
                                            {{QStringLiteral("STYLENO"), QStringLiteral("Style"), 90},
                                             {QStringLiteral("STYLEDESC"), QStringLiteral("Style description"), 160},
                                             {QStringLiteral("COLOURDESC"), QStringLiteral("Colour"), 80},
                                             {QStringLiteral("SIZEDESC"), QStringLiteral("Size"), 60},
                                             {QStringLiteral("SKUNO"), QStringLiteral("SKU"), 110}});
    FProducts = products.Query;
    FSource = products.Source;
    FGrid = products.Grid;
    FOK = Button(this, "btnOK", QStringLiteral("OK"));
    // Stays off until LoadMissing has run and found nothing missing.
    FOK->setEnabled(false);
    FCancel = Button(this, "btnCancel", QStringLiteral("Cancel"));
    connect(FOK, &QPushButton::clicked, this, [this] { CloseWith(mrOk); });
    connect(FCancel, &QPushButton::clicked, this, [this] { CloseWith(mrCancel); });
}

// Runs the list query again for DeliveryID. OK is always the opposite of the result: with three
// products listed it is disabled and true is returned, with none it is enabled and false is
// returned.
bool TfrmIntakeProductMeasureBase::LoadMissing(bool weights)
{
    RunSQL(*FProducts,
           TCIntakeProductMeasures::MissingSQL(weights ? TIntakeMeasure::Weight : TIntakeMeasure::Cube),
           {{QStringLiteral("DELIVERYID"), DeliveryID}});
    const bool missing = !FProducts->IsEmpty();
    FOK->setEnabled(!missing);
    return missing;
}

// ---- weights

TfrmIntakeProductWeights::TfrmIntakeProductWeights(QWidget *owner)
    : TfrmIntakeProductMeasureBase(owner, "frmIntakeProductWeights", QStringLiteral("Products without a weight"))
{
    if (!Opened())
        return;
    // The scale object lives for one reading only. On failure kilograms keeps its old value and
    // error takes the scale's own text, which btnGetWeightClick shows.
    OnReadWeight = [](double &kilograms, QString &error) {
        TScale scale;
        if (!scale.GetWeight()) {
            error = scale.LastError;
            return false;
        }
        kilograms = scale.Weight;
        return true;
    };
    OnAskUnits = [](QString &answer) {
        return InputText(answer, QStringLiteral("Count units"), QStringLiteral("How many units are on the scale?"),
                         QStringLiteral("1"));
    };
    FWeight = new QLineEdit(this);
    FWeight->setObjectName(QStringLiteral("edtWeight"));
    FGetWeight = Button(this, "btnGetWeight", QStringLiteral("Get weight"));
    FApplyProduct = Button(this, "btnApplyToProductWeight", QStringLiteral("Apply to product"));
    FApplyStyle = Button(this, "btnApplyToStyleWeight", QStringLiteral("Apply to style"));
    auto *row = new QHBoxLayout;
    row->addWidget(FWeight, 1);
    row->addWidget(FGetWeight);
    row->addWidget(FApplyProduct);
    row->addWidget(FApplyStyle);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(FOK);
    buttons->addWidget(FCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FGrid, 1);
    layout->addLayout(row);
    layout->addLayout(buttons);
    // btnGetWeightClick has no exception handler of its own, so it is wrapped here. The two apply
    // buttons need no wrapper for their database work, as Apply catches its exceptions itself.
    connect(FGetWeight, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnGetWeightClick(); }); });
    connect(FApplyProduct, &QPushButton::clicked, this, [this] { btnApplyToProductWeightClick(); });
    connect(FApplyStyle, &QPushButton::clicked, this, [this] { btnApplyToStyleWeightClick(); });
}

// Once the list is empty there is nothing to weigh or apply to, so those buttons go off while
// LoadMissing turns OK on.
bool TfrmIntakeProductWeights::LoadProductsWithoutWeight()
{
    const bool missing = LoadMissing(true);
    for (QPushButton *b : {FGetWeight, FApplyProduct, FApplyStyle})
        b->setEnabled(missing);
    return missing;
}

// Turns one reading of several equal units into the weight of one. The result only goes into the
// edit field; nothing is saved until an apply button is pressed.
void TfrmIntakeProductWeights::btnGetWeightClick()
{
    if (MessageDlg(QStringLiteral("Please place the product on the scale and press 'OK'."),
                   TMsgDlgType::mtInformation, TMsgDlgButtons::mbOKCancel)
        != mrOk)
        return;
    double kilograms = 0;
    QString error;
    FGetWeight->setEnabled(false);
    const bool read = OnReadWeight(kilograms, error);
    FGetWeight->setEnabled(true);
    if (!read) {
        ShowError(error);
        return;
    }
    // An empty text means the reading is accepted. This comes before the units question, so a
    // refused reading never leads to it.
    const QString refusal = TCIntakeProductMeasures::WeightReadingRefusal(kilograms);
    if (!refusal.isEmpty()) {
        ShowError(refusal);
        return;
    }
    QString answer = QStringLiteral("1");
    if (OnAskUnits(answer) != mrOk)
        return;
    bool ok = false;
    // Only whole numbers pass: " 12 " gives 12 after trimming, while "2.5" or an empty answer
    // leaves ok false.
    const int units = answer.trimmed().toInt(&ok);
    if (!ok) {
        ShowError(QStringLiteral("Invalid quantity"));
        return;
    }
    // "0" and "-3" parse as integers, so they need this test of their own.
    if (units <= 0) {
        ShowError(QStringLiteral("Invalid quantity - cannot zero or less"));
        return;
    }
    // A reading of 6 kg with 4 units arrives here as UnitWeightText(6, 4).
    FWeight->setText(TCIntakeProductMeasures::UnitWeightText(kilograms, units));
}

void TfrmIntakeProductWeights::btnApplyToProductWeightClick()
{
    Apply(false);
}

void TfrmIntakeProductWeights::btnApplyToStyleWeightClick()
{
    Apply(true);
}

// Both cases take their target from the grid's current row: its PRODUCTID for a product, its
// STYLENO for a style.
void TfrmIntakeProductWeights::Apply(bool style)
{
    // Without an open list that has rows there is no current row to read the target from.
    if (!FProducts->Active() || FProducts->IsEmpty())
        return;
    const QString text = FWeight->text().trimmed();
    if (text.isEmpty()) {
        ShowError(QStringLiteral("Please enter a weight for ") + (style ? QStringLiteral("this style") : QStringLiteral("this product"))
                  + QStringLiteral(", or use the \"Get Weight\" button to pull the weight from an electronic scale"));
        return;
    }
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok) {
        ShowError(QStringLiteral("Invalid weight, please re-enter."));
        return;
    }
    try {
        // Works on FWork, the same query the catch block rolls back.
        TCIntakeProductMeasures measures(*gCore, *FWork);
        if (style)
            measures.ApplyToStyle(TIntakeMeasure::Weight, FProducts->FieldByName("STYLENO").AsString(), value);
        else
            measures.ApplyToProduct(TIntakeMeasure::Weight, FProducts->FieldByName("PRODUCTID").AsInteger(),
                                    TLoadedRows::Current(*FProducts), value);
        // After a product is saved the field is emptied, so its weight cannot be applied to the
        // next product by mistake. After a style it stays.
        if (!style)
            FWeight->clear();
        if (!LoadProductsWithoutWeight())
            CloseWith(mrOk);
    } catch (const std::exception &e) {
        // Rolled back before the message, so that no transaction stays open while the user reads
        // it.
        RollbackQuietly(*FWork);
        ShowError(QString::fromUtf8(e.what()));
        // A product another station filled meanwhile leaves the list.
        ShowErrorsOf([this] {
            // The reload can fail as well, for instance when a lost connection caused the first
            // error, so it has its own error display.
            if (!LoadProductsWithoutWeight())
                CloseWith(mrOk);
        });
    }
}

// ---- cubes

TfrmIntakeProductCubes::TfrmIntakeProductCubes(QWidget *owner)
    : TfrmIntakeProductMeasureBase(owner, "frmIntakeProductCubes", QStringLiteral("Products without cube data"))
{
    if (!Opened())
        return;
    FCube = new QLineEdit(this);
    FCube->setObjectName(QStringLiteral("edtCube"));
    FLotDimension = new TJHComboBox(this);
    FLotDimension->setObjectName(QStringLiteral("cmbLotDimension"));
    FLotQty = new QSpinBox(this);
    FLotQty->setObjectName(QStringLiteral("spnLotQty"));
    // A spin box allows only 0 to 99 by default, too little for large lots. Zero and negative
    // numbers can be entered, but CalculateProductCube ignores them.
    FLotQty->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    FLotQty->setValue(0);
    FApplyProduct = Button(this, "btnApplyToProduct", QStringLiteral("Apply to product"));
    FApplyStyle = Button(this, "btnApplyToStyle", QStringLiteral("Apply to style"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Lot dimension"), FLotDimension);
    form->addRow(QStringLiteral("Lot qty"), FLotQty);
    form->addRow(QStringLiteral("Cube"), FCube);
    auto *apply = new QHBoxLayout;
    apply->addStretch(1);
    apply->addWidget(FApplyProduct);
    apply->addWidget(FApplyStyle);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(FOK);
    buttons->addWidget(FCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FGrid, 1);
    layout->addLayout(form);
    layout->addLayout(apply);
    layout->addLayout(buttons);
    // Changing either input recalculates, so a cube typed by hand is replaced once a dimension and
    // a positive quantity are both set.
    connect(FLotDimension, &QComboBox::currentIndexChanged, this,
            [this] { ShowErrorsOf([this] { CalculateProductCube(); }); });
    connect(FLotQty, &QSpinBox::valueChanged, this, [this] { ShowErrorsOf([this] { CalculateProductCube(); }); });
    connect(FApplyProduct, &QPushButton::clicked, this, [this] { btnApplyToProductClick(); });
    connect(FApplyStyle, &QPushButton::clicked, this, [this] { btnApplyToStyleClick(); });
}

void TfrmIntakeProductCubes::FormShow()
{
    TfrmIntakeProductMeasureBase::FormShow();
    ShowErrorsOf([this] {
        // Filling the box changes its current index; the blocker keeps that from starting a
        // calculation for a dimension nobody chose.
        const QSignalBlocker quiet(FLotDimension);
        gCore->FillDimensions(FLotDimension, QStringLiteral("DIMTYPEHU"), false, false);
    });
    SetFormLoading(false);
}

bool TfrmIntakeProductCubes::LoadProductsWithoutCube()
{
    const bool missing = LoadMissing(false);
    // The element type is spelled out because the pointers are of different widget classes and no
    // common type could be deduced.
    for (QWidget *w : std::initializer_list<QWidget *>{FLotDimension, FLotQty, FApplyProduct, FApplyStyle})
        w->setEnabled(missing);
    return missing;
}

// Works out the cube of one unit from the cube of a whole lot. While an input is missing, or the
// dimension has no cube, the text in the cube field stays as it is.
void TfrmIntakeProductCubes::CalculateProductCube()
{
    // An index of -1 means nothing is selected; it becomes 0, which the next test turns away.
    const int dimensionID = FLotDimension->currentIndex() >= 0 ? FLotDimension->ActualInt() : 0;
    const int quantity = FLotQty->value();
    if (dimensionID <= 0 || quantity <= 0)
        return;
    RunSQL(*FWork, QStringLiteral("select DIMCUBE from DIMENSIONS where DIMENSIONID = :ID"),
           {{QStringLiteral("ID"), dimensionID}});
    // A DIMCUBE of 0.06 with a quantity of 12 is passed on as UnitCubeText(0.06, 12).
    if (!FWork->Eof() && !FWork->Fields(0).IsNull())
        FCube->setText(TCIntakeProductMeasures::UnitCubeText(FWork->Fields(0).AsFloat(), quantity));
    FWork->Close();
}

void TfrmIntakeProductCubes::btnApplyToProductClick()
{
    Apply(false);
}

void TfrmIntakeProductCubes::btnApplyToStyleClick()
{
    Apply(true);
}

// Follows the same path as the weights, except that the cube text stays after a product too, so it
// can be applied to the next one unchanged.
void TfrmIntakeProductCubes::Apply(bool style)
{
    if (!FProducts->Active() || FProducts->IsEmpty())
        return;
    const QString text = FCube->text().trimmed();
    if (text.isEmpty()) {
        ShowError(QStringLiteral("Please enter a product cube"));
        return;
    }
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok) {
        ShowError(QStringLiteral("Invalid cube value"));
        return;
    }
    try {
        TCIntakeProductMeasures measures(*gCore, *FWork);
        if (style)
            measures.ApplyToStyle(TIntakeMeasure::Cube, FProducts->FieldByName("STYLENO").AsString(), value);
        else
            measures.ApplyToProduct(TIntakeMeasure::Cube, FProducts->FieldByName("PRODUCTID").AsInteger(),
                                    TLoadedRows::Current(*FProducts), value);
        // With two products listed, saving the first reloads a list of one and the dialog stays;
        // saving the second empties it and closes the dialog.
        if (!LoadProductsWithoutCube())
            CloseWith(mrOk);
    } catch (const std::exception &e) {
        // Ends the failed work on FWork first, as the reload below should not start while it is
        // still open.
        RollbackQuietly(*FWork);
        ShowError(QString::fromUtf8(e.what()));
        // A product another station filled meanwhile leaves the list.
        ShowErrorsOf([this] {
            if (!LoadProductsWithoutCube())
                CloseWith(mrOk);
        });
    }
}
