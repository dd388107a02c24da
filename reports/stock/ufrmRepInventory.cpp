/*
 * Implements the inventory reconciliation and stock age forms on a base that supplies the client
 * and customer lists. The base constructor fills grid rows 0 and 1, and each subclass adds its own
 * controls from row 2 down. At run time the controls are read into a TInventorySelection,
 * ReadClients supplying the shared part, and helper functions turn that into the conditions passed
 * to the report. The small functions in the detail namespace build labelled rows, look up site
 * wording and treat "[all]" as no restriction.
 */
#include "reports/stock/ufrmRepInventory.h"

#include "core/business/uCore.h"
#include "core/business/uDictionary.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/grid/uEnquiryParts.h"
#include "core/widgets/uJHComboBox.h"
#include "platform/db/pgquery.h"
#include "reports/stock/uInventoryReports.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include <limits>

namespace inventoryscreens_detail {

// Compared with the text shown in the boxes, so the "[all]" entry of a list must be spelled
// exactly like this to be recognised.
const QString kAll = QStringLiteral("[all]");

// The site's word for key, or key itself.
QString Word(const QString &key)
{
    // No dictionary and an empty entry are treated alike, so a caption falls back to its key
    // instead of going blank.
    const QString word = gDictionary ? gDictionary->GetValue(key) : QString();
    return word.isEmpty() ? key : word;
}

// Puts the caption in column 0 and the box in column 1 of the given row. The label gets no object
// name, so a caller that needs to find it later has to name it.
TJHComboBox *AddCombo(QGridLayout *grid, QWidget *owner, const char *name, const QString &caption, int row)
{
    auto *box = new TJHComboBox(owner);
    box->setObjectName(QLatin1String(name));
    auto *label = new QLabel(caption, owner);
    grid->addWidget(label, row, 0);
    grid->addWidget(box, row, 1);
    return box;
}

// Same row layout as AddCombo. Pass labelName when the caption is to be replaced later through
// findChild, as the reconciliation form does for its two attribute labels.
QLineEdit *AddEdit(QGridLayout *grid, QWidget *owner, const char *name, const QString &caption, int row,
                   const char *labelName = nullptr)
{
    auto *edit = new QLineEdit(owner);
    edit->setObjectName(QLatin1String(name));
    auto *label = new QLabel(caption, owner);
    if (labelName)
        label->setObjectName(QLatin1String(labelName));
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
    return edit;
}

// Gives 0 both for "[all]" and for a box with nothing selected, so the caller can't tell these
// apart. Any other choice is resolved to its key by gCore.
int KeyOrAll(TJHComboBox *box)
{
    return box->currentIndex() < 0 || box->currentText() == kAll ? 0 : gCore->GetSelectedClientID(box);
}

} // namespace inventoryscreens_detail

namespace isd = inventoryscreens_detail;

TfrmRepInventoryBase::TfrmRepInventoryBase(QWidget *owner, TPgConnection *connection)
    : TfrmReportBase(owner, connection)
{
    // Has no parent until addLayout passes it to the selection area's layout, which then owns it.
    FCriteria = new QGridLayout;
    Selection()->addLayout(FCriteria);
    FClients = isd::AddCombo(FCriteria, this, "cmbClients", QStringLiteral("Client"), 0);
    FCustomers = isd::AddCombo(FCriteria, this, "cmbCustomers", QStringLiteral("Customer"), 1);
    // Position (1, 0) holds the customer caption that AddCombo has just placed without a name.
    // FormShow finds it by the name set here, so moving the customer row means changing this
    // position too.
    if (auto *label = qobject_cast<QLabel *>(FCriteria->itemAtPosition(1, 0)->widget()))
        label->setObjectName(QStringLiteral("lblCustomer"));
    CustomersFollowClient(this, FClients, FCustomers);
}

void TfrmRepInventoryBase::FormShow()
{
    gCore->FillUserClients(FClients, true);
    // Customers are loaded here only while their list is still empty, so one that is already
    // filled is left as it is.
    if (FCustomers->count() == 0)
        gCore->FillCustomersOfClient(FCustomers, FClients->currentText(), true);
    if (auto *label = findChild<QLabel *>(QStringLiteral("lblCustomer")))
        label->setText(isd::Word(QStringLiteral("Customer")));
    TfrmReportBase::FormShow();
}

// Appends to UserClientIDs without clearing it, so pass a freshly made selection, as both callers
// do. The texts are stored beside the ids, and an id of 0 means that no single client or customer
// is chosen.
void TfrmRepInventoryBase::ReadClients(TInventorySelection &s) const
{
    s.ClientID = isd::KeyOrAll(FClients);
    s.ClientText = FClients->currentText().trimmed();
    // Reads the user's comma-separated client ids and drops whatever isn't a whole number: "12,
    // ,x,7" gives 12 and 7.
    for (const QString &id : gCore->User().FClientIDs.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int v = id.trimmed().toInt(&ok);
        if (ok)
            s.UserClientIDs.append(v);
    }
    s.CustomerID = isd::KeyOrAll(FCustomers);
    s.CustomerText = FCustomers->currentText().trimmed();
    s.CustomerWord = isd::Word(QStringLiteral("Customer"));
}

// --- inventory reconciliation ---------------------------------------------------------------

TfrmRepInventoryRecon::TfrmRepInventoryRecon(QWidget *owner, TPgConnection *connection)
    : TfrmRepInventoryBase(owner, connection)
{
    setObjectName(QStringLiteral("frmRepInventoryRecon"));
    setWindowTitle(QStringLiteral("Report -> Inventory Reconciliation"));
    AddDateRange();
    QGridLayout *grid = Criteria();
    FItemAtt1 = isd::AddEdit(grid, this, "edtItemAtt1", QStringLiteral("ItemAtt1"), 2, "lblItemAtt1");
    FItemAtt2 = isd::AddEdit(grid, this, "edtItemAtt2", QStringLiteral("ItemAtt2"), 3, "lblItemAtt2");
    FDepartments = isd::AddCombo(grid, this, "cmbDepartments", QStringLiteral("Dep"), 4);
    FStyle = isd::AddEdit(grid, this, "edtStyleNo", QStringLiteral("Style"), 5);
    FColour = isd::AddEdit(grid, this, "edtColourDesc", QStringLiteral("Colour"), 6);
    FSize = isd::AddEdit(grid, this, "edtSizeDesc", QStringLiteral("Size"), 7);
    FSKU = isd::AddEdit(grid, this, "edtSKUNo", QStringLiteral("SKU"), 8);
    FShowDetail = new QCheckBox(QStringLiteral("Show transaction detail"), this);
    FShowDetail->setObjectName(QStringLiteral("chkShowTransactionDetail"));
    grid->addWidget(FShowDetail, 9, 1);
    // Typing in any of the three product texts sets their fonts back to normal.
    for (QLineEdit *e : {FStyle, FColour, FSize})
        connect(e, &QLineEdit::textChanged, this, [this] {
            // All three fonts are reset, whichever field changed. textChanged also fires for
            // setText(), so code that wants bold or italic must set the font after the text.
            for (QLineEdit *x : {FStyle, FColour, FSize}) {
                QFont f = x->font();
                f.setBold(false);
                f.setItalic(false);
                x->setFont(f);
            }
        });
}

void TfrmRepInventoryRecon::FormShow()
{
    gCore->FillDepartments(FDepartments, true, false);
    // mid(3) cuts off the "lbl" prefix to get the dictionary key, so "lblItemAtt1" looks up
    // "ItemAtt1". Renaming these labels changes the key as well.
    for (const char *name : {"lblItemAtt1", "lblItemAtt2"})
        if (auto *label = findChild<QLabel *>(QLatin1String(name)))
            label->setText(isd::Word(QString::fromLatin1(name).mid(3)));
    TfrmRepInventoryBase::FormShow();
    // Set after the base class has run, so that this preset is the one left standing when the form
    // opens.
    cmbDateSelection()->setCurrentIndex(Last31Days);
}

// Reads the controls anew on each call. ConfirmSelection and RunReport each take their own copy,
// so nothing is cached between them.
TInventorySelection TfrmRepInventoryRecon::ReadSelection() const
{
    TInventorySelection s;
    ReadClients(s);
    // "[all]" or no selection gives a null string here, where the client and customer keys use 0.
    s.DepartmentNo = FDepartments->currentIndex() < 0 || FDepartments->currentText() == isd::kAll
                         ? QString()
                         : gCore->GetSelectedDepartmentNo(FDepartments);
    s.DepartmentText = FDepartments->currentText().trimmed();
    s.ItemAtt1 = FItemAtt1->text().trimmed();
    s.ItemAtt2 = FItemAtt2->text().trimmed();
    s.StyleNo = FStyle->text().trimmed();
    s.ColourDesc = FColour->text().trimmed();
    s.SizeDesc = FSize->text().trimmed();
    s.SKUNo = FSKU->text().trimmed();
    return s;
}

// Asks only when the selection covers all customers; narrower ones pass straight through. Any
// answer other than Yes returns false.
bool TfrmRepInventoryRecon::ConfirmSelection()
{
    if (!ReadSelection().AllCustomers())
        return true;
    return MessageDlg(QStringLiteral("You have chosen to run this report for ALL ")
                          + isd::Word(QStringLiteral("customer"))
                          + QStringLiteral("s?  This might take a while.\n\nAre you sure you want to continue?"),
                      TMsgDlgType::mtInformation, TMsgDlgButtons::mbYesNo)
           == mrYes;
}

QString TfrmRepInventoryRecon::ReversedRangeText() const
{
    return QStringLiteral("Time travel not invented yet! The \"TO\" date must be later than the \"FROM\" date");
}

QString TfrmRepInventoryRecon::ActivityText() const
{
    return QStringLiteral("Report, Inventory Recon");
}

bool TfrmRepInventoryRecon::RunReport(TFlexCelReports &report)
{
    const TInventorySelection s = ReadSelection();
    auto query = report.SetupQuery();
    // Criteria and conditions both come from the same s, so they describe one state of the
    // controls.
    return report.ReportInventoryReconciliation(*query, DateFrom(), DateTo(), InventoryReconCriteria(s),
                                                InventoryConditions(s), FShowDetail->isChecked());
}

// --- stock age ------------------------------------------------------------------------------

TfrmRepStockAge::TfrmRepStockAge(QWidget *owner, TPgConnection *connection) : TfrmRepInventoryBase(owner, connection)
{
    setObjectName(QStringLiteral("frmRepStockAge"));
    setWindowTitle(QStringLiteral("Report -> Stock Age"));
    const int defaults[4] = {5, 10, 15, 30};
    // Builds "Range 1" to "Range 4" in grid rows 2 to 5, below the base's two rows. For i = 2 that
    // is spnRange3, captioned "Range 3", in row 4 with the value 15.
    for (int i = 0; i < 4; ++i) {
        auto *spin = new QSpinBox(this);
        spin->setObjectName(QStringLiteral("spnRange%1").arg(i + 1));
        // QSpinBox allows 0 to 99 by default; the full int range lifts that limit and must be set
        // before the value.
        spin->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        spin->setValue(defaults[i]);
        Criteria()->addWidget(new QLabel(QStringLiteral("Range %1").arg(i + 1), this), 2 + i, 0);
        Criteria()->addWidget(spin, 2 + i, 1);
        FRanges[i] = spin;
    }
}

bool TfrmRepStockAge::ValidateSelection()
{
    // Compares each range with the one before it and stops at the first drop. 5, 10, 8, 30 fails
    // at i = 2 because 8 is below 10, while equal neighbours such as 5, 10, 10, 30 pass.
    for (int i = 1; i < 4; ++i)
        if (FRanges[i]->value() < FRanges[i - 1]->value()) {
            ShowError(QStringLiteral("Range values from 1 to 4 needs to be in ascending order"));
            return false;
        }
    return true;
}

QString TfrmRepStockAge::ActivityText() const
{
    return QStringLiteral("Report, Stock Age");
}

bool TfrmRepStockAge::RunReport(TFlexCelReports &report)
{
    TInventorySelection s;
    // Fills only the client and customer part of s; the other fields keep their initial values
    // because this form has no controls for them.
    ReadClients(s);
    auto query = report.SetupQuery();
    return report.ReportStockAge(*query, InventoryConditions(s, false), s.ClientText, s.CustomerText,
                                 FRanges[0]->value(), FRanges[1]->value(), FRanges[2]->value(), FRanges[3]->value());
}
