#include "receiving/touch/ufrmTouchDialogs.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/shell/udmMain.h"
#include "core/util/uStrings.h"
#include "platform/db/pgquery.h"
#include "platform/db/dbdatasource.h"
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
    layout->setSizeConstraint(QLayout::SetFixedSize);
    FMessage = new QLabel(this);
    FMessage->setObjectName(QStringLiteral("pnlMessage"));
    FMessage->setWordWrap(true);
    layout->addWidget(FMessage);
    FValue = new QLineEdit(QStringLiteral("0"), this);
    FValue->setObjectName(QStringLiteral("edtValue"));
    FValue->setReadOnly(true);
    FValue->setAlignment(Qt::AlignRight);
    layout->addWidget(FValue);
    auto *keys = new QGridLayout;
    auto addKey = [&](const QString &caption, const char *name, int row, int column, auto action) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setMinimumSize(64, 56);
        b->setFocusPolicy(Qt::NoFocus);
        keys->addWidget(b, row, column);
        connect(b, &QPushButton::clicked, this, action);
        return b;
    };
    static const char *const digitNames[] = {"btn0", "btn1", "btn2", "btn3", "btn4",
                                             "btn5", "btn6", "btn7", "btn8", "btn9"};
    for (int d = 1; d <= 9; ++d)
        addKey(QString::number(d), digitNames[d], (9 - d) / 3, (d - 1) % 3, [this, d] { PressDigit(d); });
    addKey(QStringLiteral("&CLEAR"), "btnClear", 3, 0, [this] { Clear(); });
    addKey(QStringLiteral("0"), digitNames[0], 3, 1, [this] { PressDigit(0); });
    auto *done = addKey(QStringLiteral("DONE"), "btnDone", 3, 2, [this] { Done(); });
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

void TfrmNumericKeypad::PressDigit(int digit)
{
    QString text = FValue->text();
    if (text == QLatin1String("0"))
        text.clear();
    text += QString::number(digit);
    bool ok = false;
    const qlonglong n = text.toLongLong(&ok);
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

bool TfrmNumericKeypad::HandleKey(int key)
{
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        PressDigit(key - Qt::Key_0);
        return true;
    }
    if (key == Qt::Key_Escape) {
        Clear();
        return true;
    }
    return key != Qt::Key_Return && key != Qt::Key_Enter;
}

bool TfrmNumericKeypad::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && HandleKey(static_cast<QKeyEvent *>(event)->key()))
        return true;
    return QDialog::eventFilter(watched, event);
}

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
    FOK = new QPushButton(QStringLiteral("OK"), this);
    FOK->setObjectName(QStringLiteral("btnOK"));
    FOK->setDefault(true);
    FOK->setEnabled(false);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(FOK);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FPrompt);
    layout->addWidget(FList, 1);
    layout->addLayout(buttons);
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
    if (!Message.isEmpty())
        FPrompt->setText(Message);
    FList->clear();
    FList->setColumnCount(int(Columns.size()));
    FList->setHeaderLabels(Columns);
    for (const QString &row : Rows) {
        QStringList values;
        for (int c = 0; c < Columns.size(); ++c)
            values << GetDelimitedField(row, c + 1, u',');
        FList->addTopLevelItem(new QTreeWidgetItem(values));
    }
    for (int c = 0; c < Columns.size(); ++c)
        FList->resizeColumnToContents(c);
    FOK->setEnabled(false);
    SetFormLoading(false);
}

void TfrmTouchSelection::btnOKClick()
{
    const QList<QTreeWidgetItem *> chosen = FList->selectedItems();
    if (chosen.isEmpty())
        return;
    Result = chosen.front()->text(ResultColumn < 0 ? 0 : ResultColumn);
    CloseWith(mrOk);
}

// --- Delivery chooser -------------------------------------------------------------------

QString TfrmSelectDelivery::DeliveriesSQL()
{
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
    if (!Opened())
        return;
    FQuery = new TPgQuery(&dmMain->dbMain(), this);
    FQuery->setObjectName(QStringLiteral("qryDeliveries"));
    FSource = new TDataSource(this);
    FSource->SetDataSet(FQuery);
    auto *group = new QGroupBox(QStringLiteral("Select WIP Delivery"), this);
    FGrid = new TDBGrid(group);
    FGrid->setObjectName(QStringLiteral("grdDeliveryHeaders"));
    FGrid->SetRowSelect(true);
    FGrid->SetAlternateRows(true);
    const struct {
        const char *field, *title;
        int width;
    } columns[] = {{"DELIVERYID", "Del", 50},       {"PONO", "PO", 100},
                   {"LOCATIONNAME1", "Supplier", 140}, {"BINNO", "Bin", 80},
                   {"REF1", "Reference 1", 100},    {"TOTADVISED", "Tot Advised", 70},
                   {"TOTSTAGED", "Tot Staged", 70}, {"RECEIVEDQTY", "Received", 70},
                   {"STACKEDQTY", "Stacked", 70},   {"STAGEDQTY", "Staged", 70},
                   {"STATUSDESC", "Status", 80},    {"CREATEDATE", "Created", 120},
                   {"ARRIVALDATE", "Arrival date", 120}, {"STARTDATE", "Started", 120}};
    for (const auto &c : columns)
        FGrid->AddColumn(QLatin1String(c.field), QLatin1String(c.title), c.width);
    FGrid->SetDataSource(FSource);
    auto *groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(FGrid);
    auto *select = new QPushButton(QStringLiteral("Select"), this);
    select->setObjectName(QStringLiteral("btnSelect"));
    select->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(select);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group, 1);
    layout->addLayout(buttons);
    connect(select, &QPushButton::clicked, this, [this] { btnSelectClick(); });
    connect(FGrid, &QAbstractItemView::doubleClicked, this, [this] { btnSelectClick(); });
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
    const QVariant current = FQuery->Active() && !FQuery->IsEmpty() ? FQuery->FieldByName("DELIVERYID").AsVariant()
                                                                     : QVariant();
    RunSQL(*FQuery, DeliveriesSQL() + OrderByClause(FGrid->SortFields(), QStringLiteral("DELIVERYID")),
           {{QStringLiteral("CLIENTIDS"), IdArrayText(gCore->ClientIDList())}});
    if (current.isValid())
        FQuery->Locate(QStringLiteral("DELIVERYID"), current);
}

void TfrmSelectDelivery::btnSelectClick()
{
    // No started delivery gives 0, which the caller reports as an unknown delivery.
    DeliveryID = FQuery && FQuery->Active() && !FQuery->IsEmpty() ? FQuery->FieldByName("DELIVERYID").AsInteger() : 0;
    CloseWith(mrOk);
}
