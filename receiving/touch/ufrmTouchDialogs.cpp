/*
 * Builds three modal dialogs for touch screens: a number keypad, a chooser over a list of
 * comma-separated rows, and a chooser over deliveries read from the database. They share one
 * pattern: inputs such as Message, MaxValue, Columns and Rows must be set before the dialog is
 * shown, and the outcome is read from Value, Result or DeliveryID after it closes. Those outcome
 * fields are written just before an accepting close, so a cancelled dialog leaves them as they
 * were. The keypad sends taps and keyboard keys through the same digit code. The two choosers fill
 * themselves in FormShow, so each showing reloads the rows.
 */
#include "receiving/touch/ufrmTouchDialogs.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uScreenParts.h"
#include "core/util/uStrings.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <limits>

// --- Keypad -----------------------------------------------------------------------------

TfrmNumericKeypad::TfrmNumericKeypad(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmNumericKeypad"));
    setWindowTitle(QStringLiteral("Keypad"));
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    auto *layout = new QVBoxLayout(this);
    // The dialog keeps to its layout's size hint, so it shrinks or grows when showEvent hides or
    // shows the message.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    FMessage = new QLabel(this);
    FMessage->setObjectName(QStringLiteral("pnlMessage"));
    FMessage->setWordWrap(true);
    layout->addWidget(FMessage);
    FValue = new QLineEdit(QStringLiteral("0"), this);
    FValue->setObjectName(QStringLiteral("edtValue"));
    // With typing blocked, the text changes only through PressDigit and Clear, so it stays a plain
    // whole number that Done can convert without a check.
    FValue->setReadOnly(true);
    FValue->setAlignment(Qt::AlignRight);
    layout->addWidget(FValue);
    auto *keys = new QGridLayout;
    auto addKey = [&](const QString &caption, const char *name, int row, int column, auto action) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setMinimumSize(64, 56);
        // A tap must not take the focus from the value field, whose event filter catches the
        // keyboard keys.
        b->setFocusPolicy(Qt::NoFocus);
        keys->addWidget(b, row, column);
        connect(b, &QPushButton::clicked, this, action);
        return b;
    };
    static const char *const digitNames[] = {"btn0", "btn1", "btn2", "btn3", "btn4",
                                             "btn5", "btn6", "btn7", "btn8", "btn9"};
    // Places the digits as on a calculator, with 7 8 9 on top: 7 gives row (9-7)/3 = 0, column 6%3
    // = 0, while 1 gives row 8/3 = 2, column 0. Row 3 is left for CLEAR, 0 and DONE.
    for (int d = 1; d <= 9; ++d)
        addKey(QString::number(d), digitNames[d], (9 - d) / 3, (d - 1) % 3, [this, d] { PressDigit(d); });
    addKey(QStringLiteral("&CLEAR"), "btnClear", 3, 0, [this] { Clear(); });
    addKey(QStringLiteral("0"), digitNames[0], 3, 1, [this] { PressDigit(0); });
    auto *done = addKey(QStringLiteral("DONE"), "btnDone", 3, 2, [this] { Done(); });
    // HandleKey leaves Return and Enter alone so that QDialog can click this default button.
    done->setDefault(true);
    layout->addLayout(keys);
    // The keys reach the dialog before any of its controls.
    FValue->installEventFilter(this);
}

void TfrmNumericKeypad::showEvent(QShowEvent *event)
{
    FMessage->setText(Message);
    FMessage->setVisible(!Message.isEmpty());
    QDialog::showEvent(event);
}

// Appends the digit to the shown text and stores the result back as a normalised number. With
// MaxValue 50, pressing 7 then 5 makes 75, which is cut to 50; a MaxValue of zero or less sets no
// limit.
void TfrmNumericKeypad::PressDigit(int digit)
{
    QString text = FValue->text();
    // The resting 0 is replaced rather than extended, so pressing 5 shows 5 and not 05.
    if (text == QLatin1String("0"))
        text.clear();
    text += QString::number(digit);
    bool ok = false;
    const qlonglong n = text.toLongLong(&ok);
    // The sum is parsed in 64 bits and then held to the int range. After 214748364, pressing 8
    // would give 2147483648, so the error is shown and the old value stays.
    if (!ok || n > std::numeric_limits<int>::max()) {
        ShowError(QStringLiteral("'%1' is not a valid integer value").arg(text));
        return;
    }
    int value = int(n);
    if (MaxValue > 0 && value > MaxValue)
        value = MaxValue;
    FValue->setText(QString::number(value));
}

void TfrmNumericKeypad::Clear() { FValue->setText(QStringLiteral("0")); }

void TfrmNumericKeypad::Done()
{
    Value = FValue->text().toInt();
    accept();
}

// Returns true when the key is used up here. Both eventFilter and keyPressEvent rely on this
// answer to decide whether Qt sees the key.
bool TfrmNumericKeypad::HandleKey(int key)
{
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        PressDigit(key - Qt::Key_0);
        return true;
    }
    // Escape empties the entry; passed on to QDialog it would close the dialog instead.
    if (key == Qt::Key_Escape) {
        Clear();
        return true;
    }
    // Other keys, Tab and Backspace among them, are swallowed without effect; Return and Enter go
    // on to the default button.
    return key != Qt::Key_Return && key != Qt::Key_Enter;
}

bool TfrmNumericKeypad::eventFilter(QObject *watched, QEvent *event)
{
    // A used key must stop here. If it went on, the read-only field would ignore it, it would
    // reach keyPressEvent, and the digit would be entered twice.
    if (event->type() == QEvent::KeyPress && HandleKey(static_cast<QKeyEvent *>(event)->key()))
        return true;
    return QDialog::eventFilter(watched, event);
}

// Covers keys that arrive while the dialog itself has the focus, or that the value field passed
// up, such as Return.
void TfrmNumericKeypad::keyPressEvent(QKeyEvent *event)
{
    if (HandleKey(event->key())) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// --- List chooser -----------------------------------------------------------------------

TfrmTouchSelection::TfrmTouchSelection(QWidget *owner) : TModalForm(owner)
{
    setObjectName(QStringLiteral("frmTouchSelection"));
    setWindowTitle(QStringLiteral("Selection"));
    setWindowFlag(Qt::Window);
    FPrompt = new QLabel(QStringLiteral("Please select an item from the list"), this);
    FPrompt->setObjectName(QStringLiteral("lblSelectMessage"));
    FList = new QTreeWidget(this);
    FList->setObjectName(QStringLiteral("lstItems"));
    FList->setRootIsDecorated(false);
    FList->setSelectionBehavior(QAbstractItemView::SelectRows);
    FList->setSelectionMode(QAbstractItemView::SingleSelection);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FPrompt);
    layout->addWidget(FList, 1);
    const QList<QPushButton *> buttons = AddButtonRow(
        layout, this, {{"btnOK", QStringLiteral("OK"), true}, {"btnCancel", QStringLiteral("Cancel")}});
    FOK = buttons[0];
    FOK->setEnabled(false);
    QPushButton *cancel = buttons[1];
    // OK needs a chosen row: the callers read its value.
    connect(FList, &QTreeWidget::itemSelectionChanged, this,
            [this] { FOK->setEnabled(!FList->selectedItems().isEmpty()); });
    connect(FList, &QTreeWidget::itemDoubleClicked, this, [this] { btnOKClick(); });
    connect(FOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { close(); });
}

void TfrmTouchSelection::FormShow()
{
    TModalForm::FormShow();
    // An empty Message leaves the current prompt in place.
    if (!Message.isEmpty())
        FPrompt->setText(Message);
    FList->clear();
    FList->setColumnCount(int(Columns.size()));
    FList->setHeaderLabels(Columns);
    for (const QString &row : Rows) {
        QStringList values;
        // Columns decides how many fields are taken from a row; field numbers start at 1, so
        // column 0 reads field 1. With two columns, "12,ABC,X" shows 12 and ABC and drops X. A
        // comma inside a value would shift the fields after it.
        for (int c = 0; c < Columns.size(); ++c)
            values << GetDelimitedField(row, c + 1, u',');
        FList->addTopLevelItem(new QTreeWidgetItem(values));
    }
    for (int c = 0; c < Columns.size(); ++c)
        FList->resizeColumnToContents(c);
    // The refilled list has no chosen row, and clearing it need not signal a selection change, so
    // OK is disabled explicitly.
    FOK->setEnabled(false);
    SetFormLoading(false);
}

void TfrmTouchSelection::btnOKClick()
{
    const QList<QTreeWidgetItem *> chosen = FList->selectedItems();
    if (chosen.isEmpty())
        return;
    // ResultColumn counts from 0, unlike the field numbers used to fill the row, and a negative
    // value means the first column. It can only name a displayed column; an index past the last
    // gives an empty text.
    Result = chosen.front()->text(ResultColumn < 0 ? 0 : ResultColumn);
    CloseWith(mrOk);
}

// --- Delivery chooser -------------------------------------------------------------------

QString TfrmSelectDelivery::DeliveriesSQL()
{
    // The totals are subqueries because INTAKELINE and DELIVERYLINE can each hold several rows per
    // delivery. Joined together, 3 intake lines and 2 delivery lines would give 6 rows and inflate
    // both sums. Wrapping everything as d lets the caller append an order by on the output names,
    // computed totals included. The left joins keep a delivery that has no bin or supplier
    // location, but one without a purchase order is dropped. TOTSTAGED comes from the intake
    // lines, STAGEDQTY from the delivery lines.
    return QStringLiteral(
        "select * from (select dh.DELIVERYID, po.PONO, loc.LOCATIONNAME1, b.BINNO, a.AREANO, bu.BUILDINGNO, dh.REF1, "
        "dh.REF2, dh.REF3, dh.ONLINEENABLED, dh.IDENTIFYENABLED, dh.STACKINGENABLED, dh.STAGINGENABLED, dh.STATUSID, "
        "s.STATUSDESC, dh.CREATEDATE, dh.ARRIVALDATE, dh.STARTDATE, "
        "(select coalesce(sum(il.ORDEREDQTY), 0) from INTAKELINE il where il.DELIVERYID = dh.DELIVERYID) as TOTADVISED, "
        "(select coalesce(sum(il.STAGEDQTY), 0) from INTAKELINE il where il.DELIVERYID = dh.DELIVERYID) as TOTSTAGED, "
        "(select coalesce(sum(il.REJECTEDQTY), 0) from INTAKELINE il where il.DELIVERYID = dh.DELIVERYID) "
        "as TOTREJECTED, "
        "(select coalesce(sum(dl.RECEIVEDQTY), 0) from DELIVERYLINE dl where dl.DELIVERYID = dh.DELIVERYID) "
        "as RECEIVEDQTY, "
        "(select coalesce(sum(dl.STACKEDQTY), 0) from DELIVERYLINE dl where dl.DELIVERYID = dh.DELIVERYID) "
        "as STACKEDQTY, "
        "(select coalesce(sum(dl.STAGEDQTY), 0) from DELIVERYLINE dl where dl.DELIVERYID = dh.DELIVERYID) "
        "as STAGEDQTY, "
        "(select count(*) from DELIVERYOFFLOADS o where o.DELIVERYID = dh.DELIVERYID) as OFFLOADS "
        "from DELIVERYHEADER dh "
        "join POHEADER po on po.POID = dh.POID "
        "left join STATUS s on s.STATUSID = dh.STATUSID "
        "left join BINS b on b.BINID = dh.BINID "
        "left join AREAS a on a.AREAID = b.AREAID "
        "left join BUILDINGS bu on bu.BUILDINGID = a.BUILDINGID "
        "left join LOCATIONS loc on loc.LOCATIONID = po.LOCATIONID "
        "where dh.STATUSID = 1041 and po.CLIENTID = any(cast(:CLIENTIDS as integer[]))) d");
}

TfrmSelectDelivery::TfrmSelectDelivery(QWidget *owner) : TModalForm(owner)
{
    setObjectName(QStringLiteral("frmSelectDelivery"));
    setWindowTitle(QStringLiteral("Select Delivery"));
    setWindowFlag(Qt::Window);
    // When Opened() is false, no query, grid or button is created and nothing is connected.
    if (!Opened())
        return;
    auto *group = new QGroupBox(QStringLiteral("Select WIP Delivery"), this);
    // The field names must match the output columns of DeliveriesSQL(), so rename them in both
    // places.
    const TDataGrid deliveries = MakeDataGrid(
        this, &dmMain->dbMain(), "qryDeliveries", "grdDeliveryHeaders",
        {{QStringLiteral("DELIVERYID"), QStringLiteral("Del"), 50},
         {QStringLiteral("PONO"), QStringLiteral("PO"), 100},
         {QStringLiteral("LOCATIONNAME1"), QStringLiteral("Supplier"), 140},
         {QStringLiteral("BINNO"), QStringLiteral("Bin"), 80},
         {QStringLiteral("REF1"), QStringLiteral("Reference 1"), 100},
         {QStringLiteral("TOTADVISED"), QStringLiteral("Tot Advised"), 70},
         {QStringLiteral("TOTSTAGED"), QStringLiteral("Tot Staged"), 70},
         {QStringLiteral("RECEIVEDQTY"), QStringLiteral("Received"), 70},
         {QStringLiteral("STACKEDQTY"), QStringLiteral("Stacked"), 70},
         {QStringLiteral("STAGEDQTY"), QStringLiteral("Staged"), 70},
         {QStringLiteral("STATUSDESC"), QStringLiteral("Status"), 80},
         {QStringLiteral("CREATEDATE"), QStringLiteral("Created"), 120},
         {QStringLiteral("ARRIVALDATE"), QStringLiteral("Arrival date"), 120},
         {QStringLiteral("STARTDATE"), QStringLiteral("Started"), 120}});
    FQuery = deliveries.Query;
    FSource = deliveries.Source;
    FGrid = deliveries.Grid;
    auto *groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(FGrid);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group, 1);
    const QList<QPushButton *> buttons = AddButtonRow(
        layout, this, {{"btnSelect", QStringLiteral("Select"), true}, {"btnCancel", QStringLiteral("Cancel")}});
    QPushButton *select = buttons[0];
    QPushButton *cancel = buttons[1];
    connect(select, &QPushButton::clicked, this, [this] { btnSelectClick(); });
    connect(FGrid, &QAbstractItemView::doubleClicked, this, [this] { btnSelectClick(); });
    // Sorting is done by the database, so a title click runs the query again with the grid's new
    // sort fields.
    connect(FGrid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { ShowDeliveries(); }); });
    connect(cancel, &QPushButton::clicked, this, [this] { close(); });
}

void TfrmSelectDelivery::FormShow()
{
    TModalForm::FormShow();
    ShowErrorsOf([this] { ShowDeliveries(); });
    SetFormLoading(false);
}

void TfrmSelectDelivery::ShowDeliveries()
{
    // Remembers the current delivery before the query is rerun, so a re-sort can return to the
    // same row. On the first load the query is not yet active, the value stays invalid and no row
    // is looked up.
    const QVariant current = FQuery->Active() && !FQuery->IsEmpty() ? FQuery->FieldByName("DELIVERYID").AsVariant()
                                                                     : QVariant();
    // The client ids travel as one text parameter, which the SQL casts to an integer array.
    RunSQL(*FQuery, DeliveriesSQL() + OrderByClause(FGrid->SortFields(), QStringLiteral("DELIVERYID")),
           {{QStringLiteral("CLIENTIDS"), IdArrayText(gCore->ClientIDList())}});
    if (current.isValid())
        FQuery->Locate(QStringLiteral("DELIVERYID"), current);
}

// Closes with mrOk even when the list is empty, so mrOk alone does not prove that a delivery was
// chosen.
void TfrmSelectDelivery::btnSelectClick()
{
    // No started delivery gives 0, which the caller reports as an unknown delivery.
    DeliveryID = FQuery && FQuery->Active() && !FQuery->IsEmpty() ? FQuery->FieldByName("DELIVERYID").AsInteger() : 0;
    CloseWith(mrOk);
}
