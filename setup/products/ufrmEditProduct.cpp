/*
 * Lets the user add or change one product in a dialog. SetAddMode or SetEditMode belongs before
 * the first show, which fills the lists and, for an edit, loads the product; SaveClick gathers the
 * widgets into a map of texts and passes it to TCProducts. FEdits and FChecks are keyed by
 * database column name, so loading and saving are loops over them, with the combo boxes and the
 * full description handled apart. The cube follows the three measures through textChanged, unless
 * a load is running or the scale has given its own.
 */
#include "setup/products/ufrmEditProduct.h"

#include "core/business/uCore.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/grid/uGridTools.h"
#include "core/shell/udmMain.h"
#include "core/util/uScale.h"
#include "core/widgets/uJHComboBox.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "setup/products/uProducts.h"
#include "setup/measures/uScaleCapture.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// One labelled edit. Column ties it to the row read by Load and to the values given to Save, while
// Name is only the widget's object name.
struct TEditSpec {
    const char *Column;
    const char *Name;
    const char *Caption;
    // 0 leaves the edit at Qt's default length.
    int MaxLength;
};

// The edits of the first tab, in screen order (two columns).
const TEditSpec kEdits[] = {
    {"GROUPNO", "edtGroup", "Group", 0},
    {"TYPENO", "edtType", "Type", 0},
    {"STYLENO", "edtStyle", "Style", 0},
    {"STYLEDESC", "edtStyleDesc", "Style desc", 0},
    {"COLOURCODE", "edtColourCode", "Colour code", 0},
    {"COLOURDESC", "edtColourDesc", "Colour desc", 0},
    {"SIZECODE", "edtSizeCode", "Size code", 0},
    {"SIZEDESC", "edtSizeDesc", "Size desc", 0},
    {"SIZESORT", "edtSizeSort", "Size sort", 0},
    {"SKUNO", "edtSKU", "SKU", 0},
    {"PACKQTY", "edtPackQty", "Pack qty", 0},
    {"COSTPRICE", "edtCostPrice", "Cost price", 0},
    {"SELLPRICE", "edtSellPrice", "Selling price", 0},
    {"PRODUCTWEIGHT", "edtProductWeight", "Product weight", 0},
    {"PRODUCTLENGTH", "edtProductLength", "Product length", 0},
    {"PRODUCTWIDTH", "edtProductWidth", "Product width", 0},
    {"PRODUCTHEIGHT", "edtProductHeight", "Product height", 0},
    {"PRODUCTCUBE", "edtProductCube", "Product cube", 0},
    {"LOTQTY", "edtLotQty", "Lot qty", 0},
    {"COUNTRYCODE", "edtCountry", "Country", 0},
    {"SEASONCODE", "edtSeason", "Season", 10},
    {"TIMEPERIOD", "edtTimePeriod", "Time period", 3},
    {"TECHINDEX", "edtTechIndex", "Tech index", 0},
    {"CHILDQTY", "edtChildQty", "Child qty", 0},
    {"PARENTQTY", "edtParentQty", "Parent qty", 0},
    {"CONTROLLERCODE", "edtControllerCode", "Controller code", 10},
    {"CONTROLLERNAME", "edtControllerName", "Controller name", 30},
    {"GRADE", "edtGrade", "Grade", 10},
    {"SUPPLIERTYPE", "edtSupplierType", "Supplier type", 10},
    {"SUPPLIERNAME", "edtSupplierName", "Supplier name", 60},
    {"SUPPLIERCITY", "edtSupplierCity", "Supplier city", 10},
    {"RPLLIMIT", "edtRPLLimit", "RPL limit", 10},
    {"REF1", "edtRef1", "Ref 1", 255},
    {"REF2", "edtRef2", "Ref 2", 255},
};

const struct {
    const char *Column;
    const char *Name;
    const char *Caption;
} kChecks[] = {
    {"SERIALCONTROLLED", "chkSerialControlled", "Is Serial Controlled"},
    {"CANEXPIRE", "chkCanExpire", "May have Expiration Date"},
    {"WEIGHABLEITEM", "chkWeighable", "Weighable Item"},
    {"BLOCKED", "chkBlocked", "Blocked Item"},
    {"SCANNABLE", "chkScannable", "Scannable"},
};

const QString kHU = QStringLiteral("DIMTYPEHU");

QString Text(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

// Gives -1 when the key is not listed; passed to setCurrentIndex, that clears the selection.
int KeyIndex(TJHComboBox *box, const QString &key)
{
    return box->ValueList().indexOf(key);
}

} // namespace

TfrmEditProduct::TfrmEditProduct(QWidget *owner) : QDialog(owner), ScalePort(TScale().Port)
{
    setObjectName(QStringLiteral("frmEditProduct"));
    setWindowTitle(QStringLiteral("Edit product"));
    FQuery = new TPgQuery(&dmMain->dbMain(), this);
    FQuery->setObjectName(QStringLiteral("qryProduct"));

    FTabs = new QTabWidget(this);
    FTabs->setObjectName(QStringLiteral("pcProduct"));
    auto *info = new QWidget(FTabs);
    info->setObjectName(QStringLiteral("tsProductInfo"));
    auto *grid = new QGridLayout(info);

    auto *idEdit = new QLineEdit(info);
    idEdit->setObjectName(QStringLiteral("edtProductID"));
    idEdit->setReadOnly(true);
    // Kept among the edits so that LoadProduct fills it like the rest; SaveClick has to leave it
    // out again.
    FEdits.insert(QStringLiteral("PRODUCTID"), idEdit);
    grid->addWidget(new QLabel(QStringLiteral("Product ID"), info), 0, 0);
    grid->addWidget(idEdit, 0, 1);
    FDepartment = new TJHComboBox(info);
    FDepartment->setObjectName(QStringLiteral("cmbDepartment"));
    grid->addWidget(new QLabel(QStringLiteral("Dep"), info), 0, 2);
    grid->addWidget(FDepartment, 0, 3);

    // Only digits and the decimal separator may be typed into the measures.
    auto *floats = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*[.]?[0-9]*")), this);
    // Row 0 is taken by the ID and the department. Each entry uses two grid columns, caption and
    // edit, and column switches between 0 and 2: Group lands in row 1 at 0, Type in row 1 at 2,
    // Style in row 2 at 0.
    int row = 1;
    int column = 0;
    for (const TEditSpec &entry : kEdits) {
        auto *edit = new QLineEdit(info);
        edit->setObjectName(QLatin1String(entry.Name));
        if (entry.MaxLength > 0)
            edit->setMaxLength(entry.MaxLength);
        const QString name = QLatin1String(entry.Column);
        // The validator holds back typing only; setText from a load or the scale bypasses it, so
        // UpdateCube still checks the number.
        if (name == QLatin1String("PRODUCTLENGTH") || name == QLatin1String("PRODUCTWIDTH") ||
            name == QLatin1String("PRODUCTHEIGHT"))
            edit->setValidator(floats);
        if (name == QLatin1String("PRODUCTCUBE"))
            edit->setReadOnly(true);
        FEdits.insert(name, edit);
        grid->addWidget(new QLabel(QLatin1String(entry.Caption), info), row, column);
        grid->addWidget(edit, row, column + 1);
        column = column == 0 ? 2 : 0;
        if (column == 0)
            ++row;
    }
    // After an odd number of edits the last row is half full and has to be left behind; after an
    // even number the loop has already moved on.
    if (column != 0)
        ++row;

    FLotDimension = new TJHComboBox(info);
    FLotDimension->setObjectName(QStringLiteral("cmbLotDimension"));
    FLoadAll = new QPushButton(QStringLiteral("Load All Dimensions"), info);
    FLoadAll->setObjectName(QStringLiteral("btnLoadAllDimensions"));
    grid->addWidget(new QLabel(QStringLiteral("Lot dimension"), info), row, 0);
    grid->addWidget(FLotDimension, row, 1);
    grid->addWidget(FLoadAll, row, 2);
    ++row;
    FStorageType = new TJHComboBox(info);
    FStorageType->setObjectName(QStringLiteral("cmbStorageType"));
    grid->addWidget(new QLabel(QStringLiteral("Storage type"), info), row, 0);
    grid->addWidget(FStorageType, row, 1);
    ++row;

    auto *checks = new QHBoxLayout;
    for (const auto &entry : kChecks) {
        auto *box = new QCheckBox(QLatin1String(entry.Caption), info);
        box->setObjectName(QLatin1String(entry.Name));
        FChecks.insert(QLatin1String(entry.Column), box);
        checks->addWidget(box);
    }
    checks->addStretch();
    grid->addLayout(checks, row++, 0, 1, 4);

    auto *template_ = new QGroupBox(QStringLiteral(" Serial Number Template (Perl RegEx) "), info);
    auto *templateEdit = new QLineEdit(template_);
    templateEdit->setObjectName(QStringLiteral("edtSerialTemplate"));
    templateEdit->setMaxLength(255);
    FEdits.insert(QStringLiteral("SERIALTEMPLATEREGEX"), templateEdit);
    (new QVBoxLayout(template_))->addWidget(templateEdit);
    grid->addWidget(template_, row++, 0, 1, 4);

    auto *scaleRow = new QHBoxLayout;
    auto *getWeight = new QPushButton(QStringLiteral("Get weight"), info);
    getWeight->setObjectName(QStringLiteral("btnGetWeight"));
    auto *getAll = new QPushButton(QStringLiteral("Get weight and dimension"), info);
    getAll->setObjectName(QStringLiteral("btnGetWeightAndDimension"));
    auto *fullDesc = new QPushButton(QStringLiteral("Edit Full Description..."), info);
    fullDesc->setObjectName(QStringLiteral("btnEditFullDescription"));
    scaleRow->addWidget(getWeight);
    scaleRow->addWidget(getAll);
    scaleRow->addStretch();
    scaleRow->addWidget(fullDesc);
    grid->addLayout(scaleRow, row++, 0, 1, 4);
    FTabs->addTab(info, QStringLiteral("Product Info"));

    auto *descPage = new QWidget(FTabs);
    descPage->setObjectName(QStringLiteral("tsFullDescription"));
    FFullDesc = new QPlainTextEdit(descPage);
    FFullDesc->setObjectName(QStringLiteral("memFullDesc"));
    (new QVBoxLayout(descPage))->addWidget(FFullDesc);
    FTabs->addTab(descPage, QStringLiteral("Full Description"));

    auto *save = new QPushButton(QStringLiteral("Save"), this);
    save->setObjectName(QStringLiteral("btnSave"));
    save->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    buttons->addStretch();
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(FTabs, 1);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(save, &QPushButton::clicked, this, [this] { SaveClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(getWeight, &QPushButton::clicked, this, [this] { GetWeightClick(); });
    connect(getAll, &QPushButton::clicked, this, [this] { GetWeightAndDimensionClick(); });
    // ShowErrorsOf deals with exceptions inside the slot, as Qt does not support letting them pass
    // through its event loop.
    connect(FLoadAll, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { LoadAllDimensionsClick(); }); });
    // 1 is the full description page, the second one added.
    connect(fullDesc, &QPushButton::clicked, this, [this] { FTabs->setCurrentIndex(1); });
    // textChanged, unlike textEdited, also fires on setText, so loading and the scale's measures
    // run UpdateCube too.
    for (const char *measure : {"PRODUCTLENGTH", "PRODUCTWIDTH", "PRODUCTHEIGHT"})
        connect(FEdits.value(QLatin1String(measure)), &QLineEdit::textChanged, this,
                [this] { ShowErrorsOf([this] { UpdateCube(); }); });
    // The start value for a new product; an edit overwrites it in LoadProduct.
    FChecks.value(QStringLiteral("SCANNABLE"))->setChecked(true);
}

TfrmEditProduct::~TfrmEditProduct() = default;

// The mode, and not FProductID, decides in SaveClick between adding and changing. FormShow reads
// it once, so it has to be set before the first show.
void TfrmEditProduct::SetAddMode()
{
    FMode = QStringLiteral("ADD");
    FProductID = 0;
}

void TfrmEditProduct::SetEditMode(int productID)
{
    FMode = QStringLiteral("EDIT");
    FProductID = productID;
}

// Qt sends a show event each time the dialog is shown again, and FShown lets the filling run once,
// so entries typed meanwhile are not overwritten. It is set before the call, so a failed FormShow
// is not repeated either.
void TfrmEditProduct::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!FShown) {
        FShown = true;
        ShowErrorsOf([this] { FormShow(); });
    }
}

// The lists have to be filled before LoadProduct, which selects their entries by key.
void TfrmEditProduct::FormShow()
{
    FShown = true;
    FTabs->setCurrentIndex(0);
    gCore->FillDepartments(FDepartment, false, false);
    // A single department is chosen for the user; with several, none is, and the check for a
    // department then forces a choice.
    FDepartment->setCurrentIndex(FDepartment->count() == 1 ? 0 : -1);
    gCore->FillDimensionsLimited(FLotDimension, kHU, 100, true, false);
    gCore->FillStorageTypes(FStorageType, true);
    FLotDimension->setCurrentIndex(0);
    FStorageType->setCurrentIndex(0);
    FLoadAll->setEnabled(true);
    if (FMode == QLatin1String("EDIT"))
        LoadProduct();
}

void TfrmEditProduct::LoadProduct()
{
    // Keeps UpdateCube quiet while the measures are set one after another, so no cube is computed
    // from half of them.
    FLoading = true;
    // Resets the flag on each way out, the early return and an exception from Load included; left
    // set, it would stop the cube from following the measures.
    struct TClearLoading {
        bool &Flag;
        ~TClearLoading() { Flag = false; }
    } clear{FLoading};

    QMap<QString, QVariant> row;
    if (!TCProducts(*gCore, *FQuery).Load(FProductID, row, &FLoaded))
        return;
    for (auto it = FEdits.cbegin(); it != FEdits.cend(); ++it)
        it.value()->setText(Text(row.value(it.key())));
    // Replaces the plain text set by the loop above with one that has thousands separators; Save
    // strips the commas again.
    const QVariant cube = row.value(QStringLiteral("PRODUCTCUBE"));
    FEdits.value(QStringLiteral("PRODUCTCUBE"))->setText(cube.isNull() ? QString()
                                                                        : FormatThousands(cube.toDouble(), 8));
    for (auto it = FChecks.cbegin(); it != FChecks.cend(); ++it)
        it.value()->setChecked(row.value(it.key()).toInt() == 1);
    FFullDesc->setPlainText(Text(row.value(QStringLiteral("FULLDESC"))));
    // A department that is not listed leaves the box without a selection, so saving is refused
    // until one is chosen.
    FDepartment->setCurrentIndex(KeyIndex(FDepartment, Text(row.value(QStringLiteral("DEPARTMENTNO")))));
    const QVariant lotDimension = row.value(QStringLiteral("LOTDIMENSIONID"));
    if (lotDimension.isNull())
        FLotDimension->setCurrentIndex(0);
    else
        SelectLotDimension(lotDimension.toInt());
    // Unlike the department, a storage type that is NULL or not listed shows the first entry.
    const int storage = KeyIndex(FStorageType, Text(row.value(QStringLiteral("STORAGETYPEID"))));
    FStorageType->setCurrentIndex(storage < 0 ? 0 : storage);
}

// Tries the short list first and refills the box with a larger one only when the key is missing.
// If the full list lacks it too, the index becomes -1 and SaveClick asks for a lot dimension.
void TfrmEditProduct::SelectLotDimension(int dimensionID)
{
    const QString key = QString::number(dimensionID);
    if (KeyIndex(FLotDimension, key) < 0) {
        gCore->FillDimensionsLimited(FLotDimension, kHU, 10100, true, false);
        if (KeyIndex(FLotDimension, key) < 0)
            gCore->FillDimensions(FLotDimension, kHU, true, false);
    }
    FLotDimension->setCurrentIndex(KeyIndex(FLotDimension, key));
}

// Multiplies the three measures, each divided by 1000: 300, 200 and 100 give 0.3 * 0.2 * 0.1,
// shown as 0.00600000. With one of them blank the cube is 0.000.
void TfrmEditProduct::UpdateCube()
{
    if (FLoading)
        return;
    QLineEdit *cube = FEdits.value(QStringLiteral("PRODUCTCUBE"));
    // Set before the loop, so that a blank measure and an invalid one both leave zero behind and
    // not the cube of the earlier measures.
    cube->setText(QStringLiteral("0.000"));
    const QString texts[] = {FEdits.value(QStringLiteral("PRODUCTLENGTH"))->text().trimmed(),
                             FEdits.value(QStringLiteral("PRODUCTWIDTH"))->text().trimmed(),
                             FEdits.value(QStringLiteral("PRODUCTHEIGHT"))->text().trimmed()};
    double value = 1;
    for (const QString &text : texts) {
        if (text.isEmpty())
            return;
        bool ok = false;
        const double measure = text.toDouble(&ok);
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
        value *= measure / 1000;
    }
    cube->setText(QString::number(value, 'f', 8));
}

void TfrmEditProduct::LoadAllDimensionsClick()
{
    const int position = FLotDimension->currentIndex();
    gCore->FillDimensions(FLotDimension, kHU, true, false);
    FLotDimension->setCurrentIndex(position);
    // The full list is in place now, so a second click would add nothing.
    FLoadAll->setEnabled(false);
}

void TfrmEditProduct::SaveClick()
{
    TProductValues values;
    for (auto it = FEdits.cbegin(); it != FEdits.cend(); ++it)
        if (it.key() != QLatin1String("PRODUCTID"))
            values.insert(it.key(), it.value()->text());
    for (auto it = FChecks.cbegin(); it != FChecks.cend(); ++it)
        values.insert(it.key(), it.value()->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    values.insert(QStringLiteral("FULLDESC"), FFullDesc->toPlainText());
    // No selection is passed as an empty text, which CheckText reports; GetSelectedDepartmentNo is
    // called only with an entry chosen.
    values.insert(QStringLiteral("DEPARTMENTNO"),
                  FDepartment->currentIndex() < 0 ? QString() : gCore->GetSelectedDepartmentNo(FDepartment));

    int rplLimit = 0;
    // Checked here first, so that a missing entry is a warning before any transaction starts;
    // rplLimit goes unused here, as Save parses it again.
    QString failed = TCProducts::CheckText(values, rplLimit);
    if (failed.isEmpty() && FLotDimension->currentIndex() < 0)
        failed = QStringLiteral("Please select a lot dimension");
    if (!failed.isEmpty()) {
        ShowWarning(failed);
        return;
    }
    const int dimensionID = gCore->GetSelectedDimensionID(FLotDimension);
    // An id of 0 or less stands for no dimension and travels as a blank, which the integer rule
    // writes as NULL.
    values.insert(QStringLiteral("LOTDIMENSIONID"), dimensionID > 0 ? QString::number(dimensionID) : QString());
    values.insert(QStringLiteral("STORAGETYPEID"), QString::number(gCore->GetSelectedStorageTypeID(FStorageType)));
    try {
        // Should Save raise, the assignment does not take place: FProductID stays as it was, and a
        // second try in add mode passes 0 again.
        FProductID = TCProducts(*gCore, *FQuery).Save(FMode == QLatin1String("EDIT") ? FProductID : 0, values, FLoaded);
    } catch (const std::exception &e) {
        // The dialog stays open with its entries, so the user can correct them and save again.
        ShowInformation(ExceptionText(e));
        return;
    }
    accept();
}

void TfrmEditProduct::GetWeightClick()
{
    TScaleCapture capture;
    if (CaptureProductWeight(ScalePort, capture))
        FEdits.value(QStringLiteral("PRODUCTWEIGHT"))->setText(capture.Weight);
}

void TfrmEditProduct::GetWeightAndDimensionClick()
{
    TScaleCapture capture;
    if (!CaptureProductWeightAndDimensions(ScalePort, capture))
        return;
    FEdits.value(QStringLiteral("PRODUCTWEIGHT"))->setText(capture.Weight);
    // Each measure that changes runs UpdateCube while those after it are still old, so the cube
    // passes through values that do not count.
    FEdits.value(QStringLiteral("PRODUCTLENGTH"))->setText(capture.Length);
    FEdits.value(QStringLiteral("PRODUCTWIDTH"))->setText(capture.Width);
    FEdits.value(QStringLiteral("PRODUCTHEIGHT"))->setText(capture.Height);
    // Set last, so the scale's own cube stands rather than the one computed from the measures.
    FEdits.value(QStringLiteral("PRODUCTCUBE"))->setText(capture.Cube);
}
