/*
 * Captures serial numbers for one item, either several new ones or a change to one. Each showing
 * runs Prepare, which fills the SKU and customer boxes for the mode and then calls LookupItem.
 * LookupItem sets FFound and FPattern, the state that the OK button and the template check depend
 * on. Later edits of either box run the look-up again. OkClick checks the numbers against the
 * template before it writes anything, and closes the dialog only after the commit.
 */
#include "receiving/receipt/ufrmSerials.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/shell/uScreenRegistry.h"
#include "core/widgets/uScreenParts.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "receiving/receipt/uItemSerials.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QVBoxLayout>

const QString TfrmSerials::NotFoundText = QStringLiteral("<NOT FOUND>");
const QString TfrmSerials::SelectItemText = QStringLiteral("<PLEASE SELECT A VALID ITEM FIRST>");

TfrmSerials::TfrmSerials(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSerials"));
    setWindowTitle(QStringLiteral("Add Item Serial Number"));
    setModal(true);
    FQuery = new TPgQuery(&dmMain->dbMain(), this);
    FQuery->setObjectName(QStringLiteral("qrySerials"));

    FModePanel = new QWidget(this);
    FModePanel->setObjectName(QStringLiteral("rgSingleMultiple"));
    FSingle = new QRadioButton(QStringLiteral("Single Serial Number"), FModePanel);
    FSingle->setObjectName(QStringLiteral("rbSingle"));
    FMultipleChoice = new QRadioButton(QStringLiteral("Multiple Serial Numbers..."), FModePanel);
    FMultipleChoice->setObjectName(QStringLiteral("rbMultiple"));
    FSingle->setChecked(true);
    auto *modeLayout = new QHBoxLayout(FModePanel);
    modeLayout->setContentsMargins(0, 0, 0, 0);
    modeLayout->addWidget(FSingle);
    modeLayout->addWidget(FMultipleChoice);

    auto combo = [this](const char *name) {
        auto *box = new QComboBox(this);
        box->setObjectName(QLatin1String(name));
        box->setEditable(true);
        // Text typed into the box only serves the look-up; Enter does not add it to the list.
        box->setInsertPolicy(QComboBox::NoInsert);
        return box;
    };
    auto edit = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    FSKU = combo("cmbSKU");
    FCustomer = combo("cmbCustomer");
    FItemID = new QLabel(this);
    FItemID->setObjectName(QStringLiteral("lblItemID"));
    FTemplate = new QLabel(this);
    FTemplate->setObjectName(QStringLiteral("lblTemplate"));
    FTemplate->setTextInteractionFlags(Qt::TextSelectableByMouse);
    FHU = edit("edtHU");
    FSerial = edit("edtSerialNo");
    FSerial->setMaxLength(255);
    FComment = edit("edtComments");
    FComment->setMaxLength(255);

    auto *form = new QFormLayout;
    form->addRow(FModePanel);
    form->addRow(QStringLiteral("SKU"), FSKU);
    form->addRow(QStringLiteral("Customer"), FCustomer);
    form->addRow(QStringLiteral("ItemID = "), FItemID);
    form->addRow(QStringLiteral("Template"), FTemplate);
    form->addRow(QStringLiteral("HU"), FHU);
    form->addRow(QStringLiteral("Serial Number"), FSerial);
    form->addRow(QStringLiteral("Comments"), FComment);

    auto *left = new QVBoxLayout;
    left->addLayout(form);
    left->addStretch(1);
    const QList<QPushButton *> okCancel =
        AddButtonRow(left, this, {{"btnOK", QStringLiteral("OK"), true}, {"btnCancel", QStringLiteral("Cancel")}});
    FOK = okCancel[0];
    QPushButton *cancel = okCancel[1];

    FListPanel = new QWidget(this);
    FListPanel->setObjectName(QStringLiteral("pnlMultiple"));
    auto *listCaption = new QLabel(QStringLiteral("Provide all desired Serial Numbers, one per line"), FListPanel);
    listCaption->setObjectName(QStringLiteral("lblMultiple"));
    FList = new QPlainTextEdit(FListPanel);
    FList->setObjectName(QStringLiteral("memSerialNumbers"));
    FList->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto *listLayout = new QVBoxLayout(FListPanel);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addWidget(listCaption);
    listLayout->addWidget(FList, 1);
    FListPanel->setMinimumWidth(260);
    FListPanel->hide();

    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addWidget(FListPanel, 1);
    // Ties the dialog to its size hint, so it grows and shrinks when the list panel is shown or
    // hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // A change of choice fires toggled on both buttons; only the one switched on acts, so the mode
    // is set once.
    connect(FSingle, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            SetMultiple(false);
    });
    connect(FMultipleChoice, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            SetMultiple(true);
    });
    // Clearing and filling the boxes in Prepare also changes their text. FPreparing holds those
    // signals back, as each would otherwise start a look-up on half-filled boxes.
    for (QComboBox *box : {FSKU, FCustomer})
        connect(box, &QComboBox::currentTextChanged, this, [this] {
            if (!FPreparing)
                ShowErrorsOf([this] { LookupItem(); });
        });
    connect(FHU, &QLineEdit::textChanged, this, [this] { UpdateOK(); });
    connect(FComment, &QLineEdit::textChanged, this, [this] { UpdateOK(); });
    connect(FOK, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmSerials::~TfrmSerials() = default;

TfrmSerials *TfrmSerials::Instance()
{
    // The cast gives nullptr both when no such dialog is registered and when it is of another
    // type.
    return qobject_cast<TfrmSerials *>(gScreenRegistry().processDialog(QStringLiteral("frmSerials")));
}

void TfrmSerials::showEvent(QShowEvent *event)
{
    // Filled before the base class handles the event, so the fields hold this use's values when
    // the dialog appears.
    ShowErrorsOf([this] { Prepare(); });
    QDialog::showEvent(event);
}

void TfrmSerials::Prepare()
{
    TCItemSerials service(*gCore, *FQuery);
    {
        // The flag falls back at the end of this block, also when a query throws, so later typing
        // does start look-ups. The single look-up for the finished boxes follows after the block.
        const QScopedValueRollback<bool> preparing(FPreparing, true);
        FSKU->clear();
        FCustomer->clear();
        if (AddMode) {
            setWindowTitle(QStringLiteral("Add Item Serial Number"));
            FModePanel->show();
            FSingle->setChecked(true);
            // Called outright because setChecked emits nothing when the button is checked already,
            // and the list panel would then keep its old state.
            SetMultiple(false);
            FSKU->addItems(service.SerialControlledSKUs());
            FCustomer->addItems(service.CustomersWithItems());
            FSKU->setEnabled(true);
            FCustomer->setEnabled(true);
            FHU->clear();
            FComment->clear();
            FList->clear();
        } else {
            setWindowTitle(QStringLiteral("Edit Item Serial Number"));
            FModePanel->hide();
            FSingle->setChecked(true);
            SetMultiple(false);
            TSerialItem item;
            // When the item is not found both boxes stay empty, and the look-up below then
            // searches with empty texts.
            if (service.ReadItem(ItemID, item)) {
                FSKU->addItem(item.SKUNo);
                FCustomer->addItem(item.CustomerNo);
            }
            FSKU->setEnabled(false);
            FCustomer->setEnabled(false);
            FHU->setText(HUNo);
            FComment->setText(Comments);
        }
        FSKU->setCurrentIndex(FSKU->count() > 0 ? 0 : -1);
        FCustomer->setCurrentIndex(FCustomer->count() > 0 ? 0 : -1);
    }
    LookupItem();
}

void TfrmSerials::LookupItem()
{
    TSerialItem item;
    FFound = TCItemSerials(*gCore, *FQuery).FindItem(FSKU->currentText().trimmed(), FCustomer->currentText().trimmed(), item);
    if (FFound) {
        FItemID->setText(QString::number(item.ItemID));
        FPattern = item.Template;
        FTemplate->setText(FPattern);
        // A new look-up discards a number typed so far: add mode starts empty again, edit mode
        // goes back to the number being edited. The HU can be changed only when adding.
        FSerial->setText(AddMode ? QString() : SerialNo);
        FSerial->setEnabled(true);
        FList->setEnabled(true);
        FHU->setEnabled(AddMode);
    } else {
        FItemID->setText(NotFoundText);
        FPattern.clear();
        FTemplate->setText(SelectItemText);
        // Without an item there is no template to check against, so typed numbers are dropped and
        // their fields locked. The HU text stays but cannot be edited.
        FSerial->clear();
        FList->clear();
        FSerial->setEnabled(false);
        FList->setEnabled(false);
        FHU->setEnabled(false);
    }
    UpdateOK();
}

void TfrmSerials::UpdateOK()
{
    // An empty serial number does not disable OK; it is left to the template check in OkClick. An
    // HU of blanks only counts as empty.
    FOK->setEnabled(FFound && !FHU->text().trimmed().isEmpty());
}

bool TfrmSerials::Multiple() const
{
    return FMultipleChoice->isChecked();
}

void TfrmSerials::SetMultiple(bool multiple)
{
    // Checking the button fires toggled, which calls this method again with the same value. The
    // buttons then agree with it, so the nesting ends after one level.
    if (multiple != FMultipleChoice->isChecked())
        (multiple ? FMultipleChoice : FSingle)->setChecked(true);
    FListPanel->setVisible(multiple);
    adjustSize();
    Recentre();
}

void TfrmSerials::Recentre()
{
    QScreen *on = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!on)
        return;
    // The frame includes the title bar, so the whole window is centred. A frame of 600 by 400 on a
    // free area of 1920 by 1040 starting at 0,0 lands at 660,320.
    QRect frame = frameGeometry();
    frame.moveCenter(on->availableGeometry().center());
    move(frame.topLeft());
}

QStringList TfrmSerials::ListLines() const
{
    // "A", "B" and a final line break give two lines, and an empty box gives none. A blank line
    // between two numbers stays in the list as an empty entry.
    QStringList lines = FList->toPlainText().split(u'\n');
    // A line break after the last number starts no further line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString &line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    return lines;
}

bool TfrmSerials::OkClick()
{
    // Tests and other callers can call this without the button, so its conditions are checked here
    // too.
    if (!FOK->isEnabled())
        return false;
    const bool asList = AddMode && Multiple();
    const QStringList numbers = asList ? ListLines() : QStringList{FSerial->text()};
    try {
        // An empty list goes in as one empty number, so that the check has a value to judge. It
        // runs before the transaction starts, so a refused number touches no data.
        TCItemSerials::CheckTemplate(FPattern, asList && numbers.isEmpty() ? QStringList{QString()} : numbers, asList);
        TQueryTransaction transaction = StartQueryTransaction(*FQuery, false);
        TCItemSerials service(*gCore, *FQuery);
        const QDate today = QDate::currentDate();
        if (AddMode)
            service.AddSerials(FSKU->currentText().trimmed(), FCustomer->currentText().trimmed(), FHU->text(), numbers,
                               asList, FComment->text(), today);
        else
            service.EditSerial(FSKU->currentText().trimmed(), FCustomer->currentText().trimmed(), SerialNo,
                               FSerial->text(), FComment->text(), today);
        transaction.Commit();
    } catch (const std::exception &e) {
        // Also reached when the template check refused, before any transaction was started. The
        // fields are left alone, so the user can correct the input and press OK again.
        RollbackQuietly(*FQuery);
        ShowError(ExceptionText(e));
        return false;
    }
    accept();
    return true;
}
