/*
 * Runs a grouped quantity enquiry: the toggles that are down choose the grouping columns, three
 * edits filter the rows, and ShowData turns both into one statement and loads it into the grid.
 * The toggles are created from TCPOEnquiries::GroupButtons and kept in the same order, so a
 * position in FButtons stands for the same entry in that list. Column visibility follows the
 * toggles when the form is shown and again at every ShowData. The grand total is not part of the
 * query; a click on the total label walks the loaded rows and adds them up.
 */
#include "reports/enquiries/ufrmPOEnquiries.h"

#include "core/dialogs/uMessageDlg.h"
#include "core/grid/uGridRoutines.h"
#include "core/grid/uGridTools.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uScreenParts.h"
#include "core/widgets/uEditHooks.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "platform/grid/dbgrid.h"
#include "reports/enquiries/uPOEnquiries.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTime>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

namespace {

// Each name here must also occur in TCPOEnquiries::GroupButtons: the constructor uses the result
// of GroupButton without a null check, so an unknown name would crash the form while it is being
// built.
const char *const kPODictionaryButtons[] = {"btnCustomerDesc", "btnItemAtt1", "btnItemAtt2", "btnItemAttValue1",
                                            "btnItemAttValue2", "btnItemAttValue3"};

QLineEdit *POFilterEdit(QWidget *owner, const char *name)
{
    auto *edit = new QLineEdit(owner);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

} // namespace

TfrmPOEnquiries::TfrmPOEnquiries(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmPOEnquiries"));
    setWindowTitle(QStringLiteral("PO Enquiries"));
    // When the base form did not open, nothing below is created and the widget and query pointers
    // keep their null defaults.
    if (!Opened())
        return;

    auto *filter = new QGroupBox(QStringLiteral("Filter"), this);
    filter->setObjectName(QStringLiteral("gbFilter"));
    auto *filterGrid = new QGridLayout(filter);
    FPONo = POFilterEdit(filter, "edtPONo");
    FDeliveryID = POFilterEdit(filter, "edtDeliveryID");
    FStyleNo = POFilterEdit(filter, "edtStyleNo");
    // The style edit holds upper case only, as the style numbers are kept.
    MakeUpperCaseEdit(FStyleNo);
    auto *deliveryLabel = new QLabel(QStringLiteral("Delivery"), filter);
    deliveryLabel->setObjectName(QStringLiteral("lblDeliveryID"));
    deliveryLabel->setBuddy(FDeliveryID);
    deliveryLabel->setProperty("HelpContext", 1);
    filterGrid->addWidget(new QLabel(QStringLiteral("PO"), filter), 0, 0);
    filterGrid->addWidget(FPONo, 0, 1);
    filterGrid->addWidget(deliveryLabel, 1, 0);
    filterGrid->addWidget(FDeliveryID, 1, 1);
    filterGrid->addWidget(new QLabel(QStringLiteral("Style"), filter), 2, 0);
    filterGrid->addWidget(FStyleNo, 2, 1);
    // The custom-criteria controls are part of the form but stay out of sight: no
    // condition of theirs reaches the query.
    auto *customLabel = new QLabel(QStringLiteral("Custom"), filter);
    auto *custom = POFilterEdit(filter, "edtCustom");
    custom->setReadOnly(true);
    auto *criteria = new QPushButton(QStringLiteral("..."), filter);
    criteria->setObjectName(QStringLiteral("btnSelectionCriteria"));
    for (QWidget *hidden : {static_cast<QWidget *>(customLabel), static_cast<QWidget *>(custom),
                            static_cast<QWidget *>(criteria)})
        hidden->setVisible(false);
    filterGrid->addWidget(customLabel, 3, 0);
    filterGrid->addWidget(custom, 3, 1);
    filterGrid->addWidget(criteria, 3, 2);
    FShow = new QPushButton(QStringLiteral("Show"), filter);
    FShow->setObjectName(QStringLiteral("btnShow"));
    filterGrid->addWidget(FShow, 4, 1);
    ClickOnEnter(filter, FShow);

    auto *group = new QGroupBox(QStringLiteral("Group"), this);
    group->setObjectName(QStringLiteral("gbGroup"));
    auto *groupGrid = new QGridLayout(group);
    const QList<TCPOEnquiries::TGroupButton> &buttons = TCPOEnquiries::GroupButtons();
    // Buttons are appended in list order, which DownButtons and CollectGroupFields rely on when
    // they match by index. The layout wraps after six: button 8, counted from zero, lands in row 8
    // / 6 = 1, column 8 % 6 = 2.
    for (int n = 0; n < buttons.size(); ++n) {
        auto *button = new QToolButton(group);
        button->setObjectName(buttons[n].Name);
        button->setText(buttons[n].Caption);
        // Framed like the other enquiries' group toggles, so they read as buttons.
        button->setCheckable(true);
        groupGrid->addWidget(button, n / 6, n % 6);
        FButtons.append(button);
    }
    for (const char *name : kPODictionaryButtons)
        GroupButton(QLatin1String(name))->setProperty("HelpContext", 1);

    const TDataGrid data = MakeDataGrid(this, &dmMain->dbMain(), "dtResults", "grdResults", {});
    FQuery = data.Query;
    FSource = data.Source;
    FGrid = data.Grid;
    // Every grouping column is added once, up front; later only its visibility changes, so
    // toggling a group never rebuilds the grid.
    for (const TCPOEnquiries::TGroupButton &button : buttons)
        for (const TCPOEnquiries::TColumn &column : button.Columns)
            FGrid->AddColumn(column.Field, column.Title, 100);
    FGrid->AddColumn(QStringLiteral("PRODUCTID"), QStringLiteral("Product ID"));
    for (const TCPOEnquiries::TColumn &column : TCPOEnquiries::QuantityColumns())
        FGrid->AddColumn(column.Field, column.Title, 80);

    auto *results = new QGroupBox(QStringLiteral("Results"), this);
    results->setObjectName(QStringLiteral("gbResults"));
    auto *resultsLayout = new QVBoxLayout(results);
    FMessage = new QLabel(QStringLiteral("---"), results);
    FMessage->setObjectName(QStringLiteral("lblMessage"));
    FTotal = new QLabel(QStringLiteral("---"), results);
    FTotal->setObjectName(QStringLiteral("lblTotal"));
    FTotal->setToolTip(QStringLiteral("Click here for a grand total"));
    FTotal->setCursor(Qt::PointingHandCursor);
    // QLabel has no clicked signal, so the click on the total is caught in eventFilter.
    FTotal->installEventFilter(this);
    resultsLayout->addWidget(FMessage);
    resultsLayout->addWidget(FGrid, 1);
    resultsLayout->addWidget(FTotal);

    auto *top = new QHBoxLayout;
    top->addWidget(filter);
    top->addWidget(group, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(results, 1);

    connect(FShow, &QPushButton::clicked, this, [this] { ShowData(); });
    // Sorting is done by the statement, which takes the grid's sort columns, so a title click has
    // to read the data again.
    connect(FGrid, &TDBGrid::TitleClick, this, [this] { ShowData(); });
}

TfrmPOEnquiries::~TfrmPOEnquiries() = default;

void TfrmPOEnquiries::FormShow()
{
    TfrmBase::FormShow();
    CollectGroupFields();
}

// Acts on the release of any mouse button over the total label and consumes that event; everything
// else goes on to the base class.
bool TfrmPOEnquiries::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FTotal && event->type() == QEvent::MouseButtonRelease) {
        lblTotalClick();
        return true;
    }
    return TfrmBase::eventFilter(watched, event);
}

QToolButton *TfrmPOEnquiries::GroupButton(const QString &name) const
{
    for (QToolButton *button : FButtons)
        if (button->objectName() == name)
            return button;
    return nullptr;
}

// One flag per toggle, in the order of TCPOEnquiries::GroupButtons. BuildPOQuery gets this list
// without names, so the position alone says which group is meant.
QList<bool> TfrmPOEnquiries::DownButtons() const
{
    QList<bool> down;
    for (const QToolButton *button : FButtons)
        down.append(button->isChecked());
    return down;
}

void TfrmPOEnquiries::CollectGroupFields()
{
    // A grouping column shows exactly while its toggle is down; the product id never.
    const QList<TCPOEnquiries::TGroupButton> &buttons = TCPOEnquiries::GroupButtons();
    const QList<bool> down = DownButtons();
    for (int n = 0; n < buttons.size(); ++n)
        for (const TCPOEnquiries::TColumn &column : buttons[n].Columns)
            GridColumnSetVisible(FGrid, column.Field, down[n]);
    GridColumnSetVisible(FGrid, QStringLiteral("PRODUCTID"), false);
}

// Reads the toggles, the filter and the sort columns afresh on each call, so nothing typed or
// toggled takes effect in the result until this runs. Column visibility is set first, from the
// same toggles the statement is built with, to keep grid and result in step.
void TfrmPOEnquiries::ShowData()
{
    dmMain->UpdateActivity(QStringLiteral("PO enquiry"));
    QElapsedTimer taken;
    taken.start();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FShow->setEnabled(false);
    // Runs on every way out, including the early return for a bad delivery ID and a caught
    // database error, so the cursor and the Show button come back in each case. The time is shown
    // as minutes, seconds and milliseconds: 61500 ms reads "01:01.500".
    const auto done = qScopeGuard([this, &taken] {
        QApplication::restoreOverrideCursor();
        FShow->setEnabled(true);
        FMessage->setText(QStringLiteral("Done (") + QTime(0, 0).addMSecs(int(taken.elapsed())).toString(
                                                         QStringLiteral("mm:ss.zzz"))
                          + u')');
    });
    FMessage->setText(QStringLiteral("Executing..."));
    // Lets the "Executing..." text paint before the query blocks the thread. The Show button is
    // disabled before this point, as a click handled here would otherwise start a second ShowData
    // inside the first.
    QCoreApplication::processEvents();

    CollectGroupFields();
    TCPOEnquiries::TFilter filter;
    filter.PONo = FPONo->text();
    filter.StyleNo = FStyleNo->text();
    // A text that is no whole number stops the enquiry before any SQL is built. The query is
    // closed so that rows of the previous filter do not stay on screen beside the rejected one.
    if (!TCPOEnquiries::ParseDeliveryID(FDeliveryID->text(), filter.DeliveryID)) {
        FQuery->Close();
        ShowError(QStringLiteral("Delivery ID must be a whole number."));
        return;
    }
    const TCPOEnquiries::TQuery q = TCPOEnquiries::BuildPOQuery(DownButtons(), filter, FGrid->SortColumns());
    // Stored before the statement runs, so LastSQL also returns one that failed.
    FLastSQL = q.SQL;
    try {
        RefreshQuery(*FQuery, q.SQL, q.Params, 0);
    } catch (const Exception &e) {
        FQuery->Close();
        ShowError(e.message());
    }
}

// Sums the rows already loaded rather than asking the database, so the totals belong to the last
// Show and ignore later changes to the filter. With the query closed the four totals are shown as
// zero.
void TfrmPOEnquiries::lblTotalClick()
{
    FTotal->setText(QStringLiteral("Counting records, please wait..."));
    QCoreApplication::processEvents();
    // The first four entries of QuantityColumns are summed by index and the caption below names
    // them by position, so that list must start with ordered, received, stacked and staged, in
    // this order.
    qint64 totals[4] = {0, 0, 0, 0};
    const QList<TCPOEnquiries::TColumn> &quantities = TCPOEnquiries::QuantityColumns();
    if (FQuery->Active()) {
        // Frozen, so that thousands of rows are summed without repainting.
        FQuery->DisableControls();
        // The position is saved only after the controls are frozen and restored before they are
        // released, which keeps the walk through the rows out of sight.
        SaveRecordPosition(*FQuery, 1);
        for (FQuery->First(); !FQuery->Eof(); FQuery->Next())
            for (int n = 0; n < 4; ++n)
                totals[n] += FQuery->FieldByName(quantities[n].Field).AsLargeInt();
        // Back to the row the user was on: the walk forward starts from the first.
        FQuery->First();
        RestoreRecordPosition(*FQuery, 1);
        FQuery->EnableControls();
    }
    FTotal->setText(QStringLiteral("Ordered: ") + FormatThousands(totals[0]) + QStringLiteral(" Received: ")
                    + FormatThousands(totals[1]) + QStringLiteral(" Stacked: ") + FormatThousands(totals[2])
                    + QStringLiteral(" Staged: ") + FormatThousands(totals[3]));
}
