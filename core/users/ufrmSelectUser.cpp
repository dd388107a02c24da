/*
 * Queries the users under the chosen filters into a read-only table and turns the current row into
 * SelectedUID and SelectedUserName, which the caller reads after the dialog closes. Changing the
 * access level or the check box runs the query again, while typing a user number only moves the
 * current row among those already loaded. The first fill comes before the signals are connected,
 * so setting up the filters does not start queries of its own.
 */
#include "core/users/ufrmSelectUser.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "platform/db/pgquery.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Indexes of the grid's columns. The header labels in the constructor and the cell list in
// RefreshList follow the same order, so a new column goes into all three at the same place.
// ColumnCount stays last, since its value is the number of columns.
enum TSelectUserColumn { colID, colStatus, colUserNo, colName, colSurname, colCompany, colAccessLevel, ColumnCount };

} // namespace

TfrmUserSelect::TfrmUserSelect(QWidget *owner)
    : TModalForm(owner), FQuery(std::make_unique<TPgQuery>(dmMain ? &dmMain->dbMain() : nullptr, nullptr))
{
    // Shown modally by its maker, which frees it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setObjectName(QStringLiteral("frmUserSelect"));
    setWindowTitle(QStringLiteral("User Select"));

    auto *title = new QLabel(QStringLiteral("User selection"), this);
    title->setObjectName(QStringLiteral("lblTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto *subTitle = new QLabel(QStringLiteral("View or select active and inactive users."), this);
    subTitle->setObjectName(QStringLiteral("lblSubTitle"));

    FAccessLevel = new TJHComboBox(this);
    FAccessLevel->setObjectName(QStringLiteral("cmbAccessLevel"));
    FHideInactive = new QCheckBox(QStringLiteral("Hide inactive users"), this);
    FHideInactive->setObjectName(QStringLiteral("chkHideInactive"));
    // Set before the first RefreshList, which reads it, so the dialog opens without the inactive
    // users.
    FHideInactive->setChecked(true);
    FUserNo = new QLineEdit(this);
    FUserNo->setObjectName(QStringLiteral("edtUserNo"));

    FGrid = new QTableWidget(0, ColumnCount, this);
    FGrid->setObjectName(QStringLiteral("grdUsers"));
    FGrid->setHorizontalHeaderLabels({QStringLiteral("ID"), QStringLiteral("Status"), QStringLiteral("User #"),
                                      QStringLiteral("Name"), QStringLiteral("Surname"), QStringLiteral("Company"),
                                      QStringLiteral("Program access level")});
    FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGrid->verticalHeader()->hide();
    // Every column, the last one too, is as wide as its title and values; the dialog
    // widens to show them.
    FGrid->horizontalHeader()->setStretchLastSection(false);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));

    auto *filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("Access level"), this));
    filters->addWidget(FAccessLevel);
    filters->addWidget(FHideInactive);
    filters->addStretch();
    filters->addWidget(new QLabel(QStringLiteral("User no"), this));
    filters->addWidget(FUserNo);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(subTitle);
    layout->addLayout(filters);
    layout->addWidget(FGrid);
    layout->addWidget(buttons);
    resize(760, 480);

    // On this early return the widgets are built and the accessors work, but no query has run, no
    // signal is connected and SelectedUID is still -1.
    if (!Opened())
        return;
    // Filled before RefreshList, which takes its level filter from this box's current text.
    gCore->FillAccessLevels(FAccessLevel, true);
    RefreshList();

    connect(FAccessLevel, &TJHComboBox::changed, this, &TfrmUserSelect::RefreshList);
    connect(FHideInactive, &QCheckBox::toggled, this, &TfrmUserSelect::RefreshList);
    connect(FUserNo, &QLineEdit::textEdited, this, &TfrmUserSelect::FindUserNo);
    connect(FGrid, &QTableWidget::currentCellChanged, this, &TfrmUserSelect::currentRowChanged);
    connect(FGrid, &QTableWidget::cellDoubleClicked, this, [this] { CloseWith(mrOk); });
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { CloseWith(mrOk); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { CloseWith(mrCancel); });
}

// Defined here because the header only declares TPgQuery, and unique_ptr needs the full type to
// delete it.
TfrmUserSelect::~TfrmUserSelect() = default;

int TfrmUserSelect::RowCount() const
{
    return FGrid->rowCount();
}

void TfrmUserSelect::RefreshList()
{
    // Taken before the rows are cleared, as the current row is lost with them. On the first call
    // there is no current row, so no user is looked for.
    const int keepUID = FGrid->currentRow() >= 0 ? SelectedUID : -1;
    // The left joins keep a user whose status or access level has no matching row; those cells are
    // then blank.
    QString sql = QStringLiteral(
        "Select a.UID, a.StatusID, s.StatusDesc, a.UserNo, a.UserName, a.UserSurname, a.Company, "
        "l.AccessLevelName From SysUsers a left join Status s on a.StatusID = s.StatusID "
        "left join AccessLevels l on a.AccessLevelID = l.AccessLevelID Where a.UID <> 0");
    // No choice and "[all]" both mean no level filter.
    const bool byLevel = FAccessLevel->currentIndex() >= 0 && FAccessLevel->currentText() != QLatin1String("[all]");
    if (byLevel)
        sql += QStringLiteral(" and l.AccessLevelName = :LEVELNAME");
    // In SQL a null StatusID is not "<> 1002" either, so a user without a status is hidden too
    // while the box is checked.
    if (FHideInactive->isChecked())
        sql += QStringLiteral(" and a.StatusID <> ") + QString::number(InactiveStatusID);
    sql += QStringLiteral(" Order by a.UID");
    FQuery->Close();
    FQuery->SetSQL(sql);
    // Bound under the same condition that put :LEVELNAME into the text. As a parameter, a level
    // name with a quote in it cannot break the statement.
    if (byLevel)
        SetParamString(*FQuery, "LEVELNAME", FAccessLevel->currentText());
    FQuery->Open();

    // Keeps currentCellChanged quiet while the rows are replaced, because its handler reads the
    // items of the current row and those may not be there yet.
    const QSignalBlocker quiet(FGrid);
    FGrid->setRowCount(0);
    int keepRow = -1;
    for (; !FQuery->Eof(); FQuery->Next()) {
        const int row = FGrid->rowCount();
        FGrid->insertRow(row);
        const int uid = FQuery->FieldByName("UID").AsInteger();
        if (uid == keepUID)
            keepRow = row;
        const QStringList cells = {QString::number(uid),
                                   FQuery->FieldByName("STATUSDESC").AsString(),
                                   FQuery->FieldByName("USERNO").AsString(),
                                   FQuery->FieldByName("USERNAME").AsString(),
                                   FQuery->FieldByName("USERSURNAME").AsString(),
                                   FQuery->FieldByName("COMPANY").AsString(),
                                   FQuery->FieldByName("ACCESSLEVELNAME").AsString()};
        for (int c = 0; c < ColumnCount; ++c)
            FGrid->setItem(row, c, new QTableWidgetItem(cells[c]));
        if (FQuery->FieldByName("STATUSID").AsInteger() == InactiveStatusID)
            FGrid->item(row, colStatus)->setBackground(Qt::red);
    }
    FQuery->Close();
    // The kept user's row, else the first. With five rows, keepRow 3 gives 3 and keepRow -1 gives
    // 0; an empty grid gets -1, which means no current cell.
    FGrid->setCurrentCell(FGrid->rowCount() == 0 ? -1 : qMax(keepRow, 0), 0);
    // Called by hand, since the grid's signals are still blocked and the results would otherwise
    // keep their old values.
    currentRowChanged();
    FitColumnsToValues(FGrid);
    // The dialog's width outside the viewport, plus all columns, plus room for a vertical scroll
    // bar. With a dialog of 760, a viewport of 720, columns of 800 and a bar of 15, need is 855
    // and the dialog widens to that. It never shrinks here, so a width the user has given it stays
    // if it is enough.
    const int need = width() - FGrid->viewport()->width() + FGrid->horizontalHeader()->length()
                     + FGrid->verticalScrollBar()->sizeHint().width();
    if (width() < need)
        resize(need, height());
}

void TfrmUserSelect::FindUserNo(const QString &text)
{
    // Rows are tried from the top, in UID order. Empty text matches the first row, and text that
    // matches nothing leaves the current row alone. Moving the current cell updates the results
    // through currentRowChanged.
    for (int row = 0; row < FGrid->rowCount(); ++row) {
        if (FGrid->item(row, colUserNo)->text().startsWith(text, Qt::CaseInsensitive)) {
            FGrid->setCurrentCell(row, colUserNo);
            return;
        }
    }
}

void TfrmUserSelect::currentRowChanged()
{
    const int row = FGrid->currentRow();
    // Tested before the row number, because an empty grid also has current row -1 and must clear
    // the results. Rows without a current one leave the last results standing.
    if (FGrid->rowCount() == 0) {
        SelectedUID = 0;
        SelectedUserName.clear();
        return;
    }
    if (row < 0)
        return;
    SelectedUID = FGrid->item(row, colID)->text().toInt();
    // Each part is trimmed before joining, so " Ann " and "Lee " give "Ann Lee".
    SelectedUserName = FGrid->item(row, colName)->text().trimmed() + u' '
                       + FGrid->item(row, colSurname)->text().trimmed();
}
