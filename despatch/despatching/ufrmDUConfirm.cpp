/*
 * Runs the modal step that confirms one DU: it shows the DU's order, collects a weight and a
 * dimension and hands them to TCDUConfirm. LoadDU reads the DU into FResult, PrepareShow then
 * reads the settings and the order part, and ConfirmDU validates the fields and runs the
 * confirmation. Because PrepareShow works from FResult, DimensionCode and OrderIDs, LoadDU has to
 * succeed first. Run hands back a copy of FResult once the dialog ended with OK. FBusy keeps keys
 * and scale readings out while a confirmation runs, and FFilling separates the code's own writes
 * to the dimension fields from the user's typing.
 */
#include "despatch/despatching/ufrmDUConfirm.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/grid/uGridTools.h"
#include "core/shell/udmMain.h"
#include "core/util/uScale.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "despatch/despatching/uDUConfirm.h"
#include "despatch/uRefusal.h"
#include "labels/uLabelPrinting.h"
#include "orders/options/ufrmOrderDespatchOptions.h"
#include "platform/db/pgquery.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A marker, not a message for the user. Confirm refuses with it when the user declines the
// overweight question, and ConfirmDU compares the text with it to stay silent.
const QString kExit = QStringLiteral("EXITFUNCTION");

// A typed weight: "." and "," both read as the decimal separator.
bool ParseWeight(const QString &text, double &weight)
{
    // "12,5" becomes "12.5" and parses; "1,234.5" becomes "1.234.5" and is rejected, so thousands
    // separators are not accepted.
    QString t = text.trimmed();
    t.replace(u',', u'.');
    bool ok = false;
    const double value = t.toDouble(&ok);
    if (ok)
        weight = value;
    return ok && !t.isEmpty();
}

// Pads with zeros to at least three digits: 7 gives "007", while 1234 stays "1234" because the
// width is only a minimum.
QString DUConfirmThree(int value)
{
    return QStringLiteral("%1").arg(value, 3, 10, QLatin1Char('0'));
}

// The labels the dialog fills, with their captions.
const std::pair<const char *, const char *> kInfoLabels[] = {{"lblDUNo", "DU"},
                                                             {"lblOrderNo", "Order"},
                                                             {"lblSequence", "Sequence"},
                                                             {"lblRemaining", "Remaining"},
                                                             {"lblQty", "Qty"},
                                                             {"lblCourierName", "Courier"},
                                                             {"lblServiceLevel", "Service level"},
                                                             {"lblDestHUB", "HUB"},
                                                             {"lblOrderType", "Order type"},
                                                             {"lblDimCode", "Dimension"}};

} // namespace

// Static, so a replacement applies to every instance of the dialog. The answer is true only when
// the options dialog opened and its own ShowDespatchOptions succeeded; both callers refuse on
// false.
std::function<bool(QWidget *, int)> TfrmDUConfirm::ShowDespatchOptions = [](QWidget *owner, int orderID) {
    TfrmOrderDespatchOptions dialog(owner);
    return dialog.Opened() && dialog.ShowDespatchOptions(orderID);
};

TfrmDUConfirm::TfrmDUConfirm(QWidget *owner) : TModalForm(owner)
{
    setObjectName(QStringLiteral("frmDUConfirm"));
    setWindowTitle(QStringLiteral("DU Confirm"));
    // Leaving here means the queries, edits, buttons and timer stay null, so a form that is not
    // opened must not be loaded or shown.
    if (!Opened())
        return;
    // The dialog is the parent of both queries and deletes them with itself. FRead serves the
    // settings and the creation of a dimension, FQry1 serves TCDUConfirm and the error label.
    auto query = [&](const char *name) {
        auto *q = new TPgQuery(&dmMain->dbMain(), this);
        q->setObjectName(QLatin1String(name));
        return q;
    };
    FRead = query("qryRead");
    FQry1 = query("qry1");

    auto *info = new QGridLayout;
    int row = 0;
    // The object names are what SetLabel searches for, so a renamed entry here has to be renamed
    // there too. The "..." stays visible for a value the order does not have.
    for (const auto &[name, caption] : kInfoLabels) {
        auto *value = new QLabel(QStringLiteral("..."), this);
        value->setObjectName(QLatin1String(name));
        info->addWidget(new QLabel(QLatin1String(caption), this), row, 0);
        info->addWidget(value, row++, 1);
    }

    FWeightPanel = new QWidget(this);
    FWeightPanel->setObjectName(QStringLiteral("pnlWeight"));
    auto *w = new QGridLayout(FWeightPanel);
    auto edit = [&](const char *name, int width) {
        auto *e = new QLineEdit(FWeightPanel);
        e->setObjectName(QLatin1String(name));
        e->setMaximumWidth(width);
        return e;
    };
    FWeight = edit("edtWeight", 100);
    FDimCode = edit("edtDimCode", 100);
    FLength = edit("edtLength", 60);
    FWidth = edit("edtWidth", 60);
    FHeight = edit("edtHeight", 60);
    FDimensions = new TJHComboBox(FWeightPanel);
    FDimensions->setObjectName(QStringLiteral("cmbDimensions"));
    FWeightLabel = new QLabel(QStringLiteral("Weight"), FWeightPanel);
    FWeightLabel->setObjectName(QStringLiteral("lblWeight"));
    w->addWidget(new QLabel(QStringLiteral("   Weight and Dimension"), FWeightPanel), 0, 0, 1, 8);
    w->addWidget(FWeightLabel, 1, 0);
    w->addWidget(FWeight, 1, 1);
    w->addWidget(new QLabel(QStringLiteral("kg"), FWeightPanel), 1, 2);
    w->addWidget(new QLabel(QStringLiteral("Dimension"), FWeightPanel), 2, 0);
    w->addWidget(FDimensions, 2, 1, 1, 7);
    w->addWidget(new QLabel(QStringLiteral("Code"), FWeightPanel), 3, 0);
    w->addWidget(FDimCode, 3, 1);
    // Caption and edit take a column each: L uses 2 and 3, W 4 and 5, H 6 and 7, which leaves
    // column 8 for "mm".
    int column = 2;
    for (const auto &[caption, e] : {std::pair{"L", FLength}, std::pair{"W", FWidth}, std::pair{"H", FHeight}}) {
        w->addWidget(new QLabel(QLatin1String(caption), FWeightPanel), 3, column++);
        w->addWidget(e, 3, column++);
    }
    w->addWidget(new QLabel(QStringLiteral("mm"), FWeightPanel), 3, column);
    // Typing a size empties the code and typing a code empties the sizes. textChanged also fires
    // for setText, so code that fills these fields without wanting that effect has to set FFilling
    // around it.
    for (QLineEdit *e : {FLength, FWidth, FHeight}) {
        RestrictNumerics(e);
        connect(e, &QLineEdit::textChanged, this, [this] { DimTextsChange(); });
    }
    connect(FDimCode, &QLineEdit::textChanged, this, [this] { edtDimCodeChange(); });
    connect(FDimensions, &TJHComboBox::changed, this, [this] { cmbDimensionsChange(); });

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(info);
    layout->addWidget(FWeightPanel);
    const QList<QPushButton *> buttons = AddButtonRow(
        layout, this,
        {{"btnConfirm", QStringLiteral("Press ENTER to continue...")}, {"btnCancel", QStringLiteral("Cancel")}});
    FConfirm = buttons[0];
    FCancel = buttons[1];
    FConfirm->setDefault(true);
    connect(FConfirm, &QPushButton::clicked, this, [this] { ConfirmDU(); });
    connect(FCancel, &QPushButton::clicked, this, [this] { CloseWith(mrCancel); });

    // Created stopped. FormShow starts it only when PrepareShow decided that the scale is to be
    // read; from then on it ticks every two seconds.
    FTimer = new QTimer(this);
    FTimer->setObjectName(QStringLiteral("timGetWeight"));
    FTimer->setInterval(2000);
    connect(FTimer, &QTimer::timeout, this, [this] { timGetWeightTimer(); });
}

TfrmDUConfirm::~TfrmDUConfirm() = default;

QLabel *TfrmDUConfirm::Label(const char *name) const
{
    return findChild<QLabel *>(QLatin1String(name));
}

void TfrmDUConfirm::SetLabel(const char *name, const QString &text)
{
    // findChild returns null for an unknown name; such a call is ignored.
    if (QLabel *label = Label(name))
        label->setText(text);
}

// An exception becomes false plus LoadError, so the caller can show the reason in its own place.
// Nothing is assigned before ReadDU has returned, so a failed read leaves the members as they
// were.
bool TfrmDUConfirm::LoadDU()
{
    try {
        const TDUConfirmDU du = TCDUConfirm(*gCore, *FQry1).ReadDU(DUNo);
        // Starts from a blank result so that order data and print flags of an earlier load cannot
        // survive.
        FResult = TDUConfirmResult{};
        FResult.DUNo = DUNo;
        FResult.HUID = du.HUID;
        DimensionID = du.DimensionID;
        DimensionCode = du.DimensionCode;
        FResult.Weight = du.Weight;
        FResult.UnitQty = du.UnitQty;
        FResult.OrderID = du.OrderID;
        OrderIDs = du.OrderIDs;
        // FFilling keeps DimTextsChange from reacting to these writes. If no dimension code turns
        // up later, Confirm reads the three fields to create a dimension.
        if (du.SizesFromProductMaster) {
            FFilling = true;
            FLength->setText(QString::number(du.Length));
            FWidth->setText(QString::number(du.Width));
            FHeight->setText(QString::number(du.Height));
            FFilling = false;
        }
        return true;
    } catch (const std::exception &e) {
        LoadError = QString::fromUtf8(e.what());
        return false;
    }
}

// The result is marked as confirmed on a copy, so FResult itself never carries Confirmed. When
// show ends with anything but mrOk the caller gets a blank result rather than the half-filled
// FResult.
TDUConfirmResult TfrmDUConfirm::Run(const std::function<TModalResult(TfrmDUConfirm &)> &show)
{
    if (show(*this) != mrOk)
        return {};
    TDUConfirmResult result = FResult;
    result.Confirmed = true;
    return result;
}

// FReadScale is decided in PrepareShow, which therefore has to run before this. A QTimer waits one
// interval first, so the first reading comes about two seconds after the start.
void TfrmDUConfirm::FormShow()
{
    TModalForm::FormShow();
    FConfirm->setMinimumWidth(253);
    if (FReadScale)
        FTimer->start();
    SetFormLoading(false);
}

// A refusal of the order part (no despatch options, no courier bin) keeps the dialog
// closed: it is decided here, before the dialog shows.
void TfrmDUConfirm::PrepareShow()
{
    FAllowManualWeight = gCore->GetSystemKeyBool(*FRead, QStringLiteral("ALLOW_WEIGHT_MANUAL_ENTRY"));
    FValidateMax = gCore->GetSystemKeyBool(*FRead, QStringLiteral("DUCONF_VALIDATE_WEIGHT_MAX"));
    // The key forbids, the member allows, hence the negation: without the key set, a weight above
    // the maximum can still be accepted by answering a question.
    FAllowAboveMax = !gCore->GetSystemKeyBool(*FRead, QStringLiteral("DUCONF_DISALLOW_WEIGHT_MAX"));
    const QString max = gCore->GetSystemKey(*FRead, QStringLiteral("DUCONF_MAXWEIGHT")).trimmed();
    bool ok = false;
    // Only whole numbers count: "30" gives 30, while an empty text or "30.5" falls back to 100.
    // "0" does parse and makes the limit 0.
    FMaxWeight = max.toInt(&ok);
    if (max.isEmpty() || !ok)
        FMaxWeight = 100;
    SetLabel("lblDUNo", DUNo.trimmed());
    SetLabel("lblQty", FormatThousands(FResult.UnitQty));
    if (!DimensionCode.isEmpty())
        SetLabel("lblDimCode", DimensionCode);

    // The preset applies only to a DU without a code of its own. Setting DimensionCode has a
    // further effect: Confirm then passes DimensionID on and does not read the dimension fields.
    if (DimensionCode.isEmpty()) {
        const QString preset = gCore->GetSystemKey(*FRead, QStringLiteral("DUCONF_DEFAULTDIMCODE")).trimmed();
        if (!preset.isEmpty()) {
            DimensionCode = preset;
            DimensionID = gCore->GetDimensionIDByCode(preset);
        }
    }
    // With the key set the list is filled from the DU's dimension alone; otherwise it offers the
    // dimensions of the DU confirmation type.
    if (gCore->GetSystemKeyBool(*FRead, QStringLiteral("CONFIRM_DONTLOAD_DIMENSIONS")))
        gCore->FillDimensionByID(FDimensions, DimensionID);
    else
        gCore->FillDimensions(FDimensions, QStringLiteral("DIMTYPEDUCONFIRM"), true, false);
    if (FDimensions->count() > 0)
        FDimensions->setCurrentIndex(0);
    // The list values are dimension ids as text, so the id is searched rather than the code. If it
    // is not in the list, the first entry stays selected. The direct call splits the chosen text
    // into the code and size fields.
    if (!DimensionCode.isEmpty()) {
        const qsizetype at = FDimensions->ValueList().indexOf(QString::number(DimensionID));
        if (at >= 0) {
            FDimensions->setCurrentIndex(int(at));
            cmbDimensionsChange();
        }
    }
    // A weight of 0 stands for no weight, so the field stays empty. QString::number writes a
    // decimal point in every locale, which ParseWeight reads back.
    if (FResult.Weight != 0)
        FWeight->setText(QString::number(FResult.Weight));

    // LoadDU fills OrderIDs only for a DU of several orders. A refusal in FillOrderData leaves
    // this method as an exception, while FillMultiOrderData turns it into a message.
    if (OrderIDs.isEmpty())
        FillOrderData(FResult.OrderID);
    else
        FillMultiOrderData();

    // The scale is read only for a user without the manual override and only when the DU has no
    // weight yet. If both keys are set, the server that also measures the sizes wins.
    FReadScale = false;
    if (!gCore->HasAction(QStringLiteral("ManualOverrideWeight")) && FResult.Weight == 0) {
        if (gCore->GetSystemKeyBool(*FRead, QStringLiteral("USE_WEIGHTDIM_SERVER"))) {
            FReadDimensions = true;
            FReadScale = true;
        } else if (gCore->GetSystemKeyBool(*FRead, QStringLiteral("USE_WEIGHT_SERVER"))) {
            FReadDimensions = false;
            FReadScale = true;
        }
    }
}

void TfrmDUConfirm::FillOrderData(int orderID)
{
    TCDUConfirm service(*gCore, *FQry1);
    TDUConfirmOrder order = service.ReadOrder(orderID, FResult.HUID);
    FResult.OrderNo = order.OrderNo;
    SetLabel("lblOrderNo", FResult.OrderNo);
    RequireWeightAndDims = order.RequireWeightAndDims;
    // Only the value 1 demands weight and dimension; any other value hides the panel, and Confirm
    // then skips its checks for missing input.
    FWeightPanel->setVisible(RequireWeightAndDims == 1);
    if (order.DespatchOptionsMissing) {
        if (!ShowDespatchOptions(this, orderID))
            Refuse(QStringLiteral("Please specify the despatch options for this order before you continue"));
        // The options dialog may just have stored the courier and other data, so the order is read
        // again; the courier, bin, print flags and counts below come from this second read.
        order = service.ReadOrder(orderID, FResult.HUID);
    }
    FResult.CourierName = order.CourierName;
    const std::pair<const char *, const QString *> shown[] = {{"lblCourierName", &order.CourierName},
                                                              {"lblServiceLevel", &order.ServiceLevelCode},
                                                              {"lblDestHUB", &order.DestHub},
                                                              {"lblOrderType", &order.OrderType}};
    for (const auto &[label, text] : shown)
        if (!text->isEmpty())
            SetLabel(label, *text);
    // The courier's bin replaces the -1 the dialog starts with. Refuse raises, so the optional is
    // only dereferenced when it holds a value.
    if (UseCourierBin) {
        if (!order.CourierBinID)
            Refuse(QStringLiteral("Target bin is not set for the courier."));
        TargetBinID = *order.CourierBinID;
    }
    FResult.PrintDespatchNote = order.PrintDespatchNote;
    FResult.PrintConsignmentNote = order.PrintConsignmentNote;
    FResult.PrintInvoice = order.PrintInvoice;
    FResult.PrintDUConfirmNote = order.PrintDUConfirmNote;
    FResult.DUPosition = order.DUPosition;
    FResult.DUCount = order.DUCount;
    FResult.DUsRemaining = order.DUsRemaining;
    // The second DU of twelve shows as "002 of 012".
    SetLabel("lblSequence",
             DUConfirmThree(FResult.DUPosition) + QStringLiteral(" of ") + DUConfirmThree(FResult.DUCount));
    SetLabel("lblRemaining", DUConfirmThree(FResult.DUsRemaining));
}

// For several orders the position, the counts and the print flags are not set, so they keep their
// zero and false defaults and the caller prints none of the documents that depend on them.
// RequireWeightAndDims is not read either and stays at its initial value.
void TfrmDUConfirm::FillMultiOrderData()
{
    try {
        TCDUConfirm service(*gCore, *FQry1);
        TDUConfirmOrders orders = service.ReadOrders(OrderIDs);
        if (orders.CourierMissing) {
            if (!ShowDespatchOptions(this, FResult.OrderID))
                Refuse(QStringLiteral("Please specify the despatch options for this order before you continue."));
            orders = service.ReadOrders(OrderIDs);
        }
        if (UseCourierBin) {
            if (!orders.CourierBinID)
                Refuse(QStringLiteral("Target bin is not set for the courier."));
            TargetBinID = *orders.CourierBinID;
        }
        FResult.OrderNo = QStringLiteral("[multiple]");
        SetLabel("lblOrderNo", FResult.OrderNo);
        SetLabel("lblServiceLevel", FResult.OrderNo);
        FResult.CourierName = orders.CourierName;
        if (!FResult.CourierName.isEmpty())
            SetLabel("lblCourierName", FResult.CourierName);
        if (!orders.DestHub.isEmpty())
            SetLabel("lblDestHUB", orders.DestHub);
    } catch (const std::exception &e) {
        // A warning: loading stops here and the dialog still opens.
        ShowError(QString::fromUtf8(e.what()));
    }
}

void TfrmDUConfirm::timGetWeightTimer()
{
    // Ticks keep arriving while a message box of the confirmation is open; without this check a
    // reading could replace the weight that is being confirmed.
    if (FBusy || FReading)
        return;
    FReading = true;
    QPalette grey = FWeightLabel->palette();
    grey.setColor(QPalette::WindowText, palette().color(QPalette::Disabled, QPalette::WindowText));
    FWeightLabel->setPalette(grey);
    // repaint draws at once instead of waiting for the event loop, so the grey label is visible
    // before the reading starts.
    repaint();
    TScale scale;
    if (ScalePort)
        scale.Port = ScalePort;
    if (FReadDimensions) {
        // FFilling is not set here, so a size that changes also empties the code field through
        // DimTextsChange, and the measured sizes take its place. A failed reading clears all four
        // fields so that old values do not stand for the DU on the scale now.
        if (scale.GetWeightAndDimensions()) {
            FWeight->setText(QString::number(scale.Weight));
            FLength->setText(QString::number(scale.Length));
            FWidth->setText(QString::number(scale.Width));
            FHeight->setText(QString::number(scale.Height));
        } else {
            for (QLineEdit *e : {FWeight, FLength, FWidth, FHeight})
                e->clear();
        }
    } else if (scale.GetWeight()) {
        // Only the weight is touched in this mode. When the reading fails, the field is cleared
        // unless manual entry is allowed; then a typed weight survives the next ticks.
        FWeight->setText(QString::number(scale.Weight));
    } else if (!FAllowManualWeight) {
        FWeight->clear();
    }
    // A default palette drops the grey override, so the label inherits its colours again.
    FWeightLabel->setPalette(QPalette());
    FReading = false;
}

// Splits an entry such as "BOX1 - 600x400x300": the text before the first dash gives the code, the
// first and last "x" delimit the sizes, and the middle part of 3 characters gives the width 400.
// An entry without a dash, or with the value "0", empties all four fields.
void TfrmDUConfirm::cmbDimensionsChange()
{
    const QString text = FDimensions->currentText();
    const qsizetype dash = text.indexOf(u'-');
    // Without the flag, writing the sizes would clear the code just set, and writing the code
    // would clear the sizes.
    FFilling = true;
    if (dash < 0 || FDimensions->Actual() == QLatin1String("0")) {
        for (QLineEdit *e : {FDimCode, FLength, FWidth, FHeight})
            e->clear();
    } else {
        const QString sizes = text.mid(dash + 1);
        const qsizetype firstX = sizes.indexOf(u'x'), lastX = sizes.lastIndexOf(u'x');
        FDimCode->setText(text.left(dash).trimmed());
        FLength->setText(sizes.left(firstX).trimmed());
        FWidth->setText(sizes.mid(firstX + 1, lastX - firstX - 1).trimmed());
        FHeight->setText(sizes.mid(lastX + 1).trimmed());
    }
    FFilling = false;
}

// A code typed by hand makes the sizes on screen obsolete. DimTextsChange does the reverse, so the
// user's input is either a code or sizes, not a mix.
void TfrmDUConfirm::edtDimCodeChange()
{
    if (FFilling)
        return;
    FFilling = true;
    for (QLineEdit *e : {FLength, FWidth, FHeight})
        e->clear();
    FFilling = false;
}

void TfrmDUConfirm::DimTextsChange()
{
    if (FFilling)
        return;
    FFilling = true;
    FDimCode->clear();
    FFilling = false;
}

void TfrmDUConfirm::ConfirmDU()
{
    // From here on Enter and Escape are swallowed and scale ticks are skipped, so the confirmation
    // cannot be started twice or the dialog closed under it.
    FBusy = true;
    FConfirm->setEnabled(false);
    try {
        dmMain->UpdateActivity(QStringLiteral("DU Confirm"));
        Confirm();
        FBusy = false;
        FConfirm->setEnabled(true);
        CloseWith(mrOk);
    } catch (const std::exception &e) {
        // Resets the modal result so that the dialog stays open and the user can correct the
        // input.
        SetModalResult(mrNone);
        const QString text = QString::fromUtf8(e.what());
        if (text != kExit)
            ShowInformation(text);
        // Released only after the message was closed, so no reading or key gets in while it is
        // shown.
        FBusy = false;
        FConfirm->setEnabled(true);
    }
}

void TfrmDUConfirm::Confirm()
{
    TCDUConfirm service(*gCore, *FQry1);
    service.UserID = gCore->User().FUID;
    double weight = 0;
    const QString typed = FWeight->text().trimmed();
    if (RequireWeightAndDims == 1 && (typed.isEmpty() || typed == QLatin1String("0")))
        Refuse(QStringLiteral("Please enter a weight for this DU."));
    // Where no weight is demanded, an empty or unreadable text simply counts as 0.
    if (!ParseWeight(typed, weight)) {
        if (RequireWeightAndDims == 1)
            Refuse(QStringLiteral("Invalid weight."));
        weight = 0;
    }
    // The limit itself is allowed: with 100, a weight of 100 passes and 100.5 does not. The check
    // also applies when no weight is demanded.
    if (FValidateMax && weight > FMaxWeight) {
        const QString over =
            QStringLiteral("The entered weight is greater than ") + QString::number(FMaxWeight) + QStringLiteral("kg.");
        if (!FAllowAboveMax)
            Refuse(over + QStringLiteral(" Not allowed."));
        if (MessageDlg(over + QStringLiteral("\nAre you sure this is correct?"), TMsgDlgType::mtConfirmation,
                       TMsgDlgButtons::mbYesNoCancel) != mrYes)
            Refuse(kExit);
    }
    // A dimension is worked out only when neither the DU nor the preset gave a code. A code in the
    // field takes precedence; the sizes are used only when it is empty, and then all three are
    // needed.
    if (DimensionCode.isEmpty() && RequireWeightAndDims == 1) {
        const QString code = FDimCode->text().trimmed();
        if (code.isEmpty()) {
            const QString l = FLength->text().trimmed(), w = FWidth->text().trimmed(), h = FHeight->text().trimmed();
            if (l.isEmpty() || w.isEmpty() || h.isEmpty())
                Refuse(QStringLiteral("Please enter a dimension code or length, width and height for this DU."));
            QString made;
            DimensionID = gCore->CreateDimension(*FRead, l.toDouble(), w.toDouble(), h.toDouble(), made);
            if (DimensionID == -1)
                Refuse(QStringLiteral("Could not insert new dimension."));
        } else {
            DimensionID = gCore->GetDimensionIDByCode(code);
            // Covers both 0 and -1, so the confirmation is not called with an id that stands for
            // no dimension.
            if (DimensionID <= 0)
                Refuse(QStringLiteral("Dimension code ") + code + QStringLiteral(" does not exist."));
        }
    }
    // A refusal arrives as false with LastError, which Refuse raises again so that ConfirmDU shows
    // it and keeps the dialog open.
    if (!service.ConfirmDUUnit(DUNo, DimensionID, weight, TargetBinID, RequireWeightAndDims, true)) {
        if (gCore->GetSystemKeyBool(*FRead, QStringLiteral("PRINT_ERROR_DUCONF_FAILED")))
            PrintErrorLabel(service.LastError);
        Refuse(service.LastError);
    }
    // The caller displays this value, so it is taken from the service after the confirmation and
    // not from the typed text.
    FResult.Weight = service.Weight;
}

void TfrmDUConfirm::PrintErrorLabel(const QString &error)
{
    // The label gets a transaction of its own on FQry1, committed only after the print call
    // returned. A failure is rolled back before it is raised, so the query is not left inside an
    // open transaction.
    TQueryTransaction transaction = StartQueryTransaction(*FQry1, false);
    try {
        auto label = std::make_unique<TCDataStringList>();
        label->Add(QStringLiteral("[duno]"), DUNo.trimmed());
        TCLabelPrinting::AddErrorLines(error, *label);
        TCLabelPrinting job(*gCore, *FQry1);
        // The job takes over ownership of the label data; label is empty after the move.
        job.AddLabel(std::move(label));
        job.PrintWithDefaultTemplate(QStringLiteral("ERROR"));
        transaction.Commit();
    } catch (const std::exception &e) {
        transaction.Rollback();
        // The label's failure is what the operator sees instead.
        Refuse(QString::fromUtf8(e.what()));
    }
}

void TfrmDUConfirm::FormClose()
{
    // Stops the ticks first, so no reading starts for a dialog that is closing.
    FTimer->stop();
    TModalForm::FormClose();
}

void TfrmDUConfirm::keyPressEvent(QKeyEvent *event)
{
    // Accepting the event without acting on it keeps the base class from handling it, so Escape
    // cannot close the dialog during a confirmation.
    if (FBusy) {
        event->accept();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Escape:
        event->accept();
        CloseWith(mrCancel);
        return;
    // Handled here for the main and the keypad Enter. Returning without the base class keeps its
    // default-button handling from starting a second confirmation.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        ConfirmDU();
        return;
    default:
        TModalForm::keyPressEvent(event);
    }
}
