/*
 * Builds two dialogs that run a report for one order number. The shared base creates the order
 * box, then each derived constructor sets its title, reserves width for it and finishes the
 * layout. RunReport gathers the control values on the spot and hands them, with query objects
 * obtained from the report, to a TFlexCelReports method whose bool result it returns unchanged.
 */
#include "reports/outbound/ufrmRepOrderTrace.h"

#include "core/widgets/uEditHooks.h"
#include "core/widgets/uWindowFit.h"
#include "platform/db/pgquery.h"
#include "reports/workbook/uFlexCelReports.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QVBoxLayout>

TfrmRepOrderBase::TfrmRepOrderBase(QWidget *owner, TPgConnection *connection) : TfrmReportBase(owner, connection)
{
    UseExportButton();
    btnGenerate()->setText(QStringLiteral("Generate"));
    auto *form = new QFormLayout;
    FOrderNo = new QLineEdit(this);
    FOrderNo->setObjectName(QStringLiteral("edtOrderNo"));
    MakeUpperCaseEdit(FOrderNo);
    form->addRow(QStringLiteral("Order"), FOrderNo);
    Selection()->addLayout(form);
}

// Adds an item of zero height whose fixed width comes from TitleFitWidth. The width is taken once,
// so call this after setWindowTitle, as both derived constructors do; a later title change would
// not alter it.
void TfrmRepOrderBase::KeepRoomForTitle()
{
    layout()->addItem(new QSpacerItem(TitleFitWidth(this), 0, QSizePolicy::Fixed, QSizePolicy::Minimum));
}

// Gives the text as it stands in the box: no trimming here, and an empty box yields an empty
// string that goes on to the report.
QString TfrmRepOrderBase::OrderNo() const
{
    return FOrderNo->text();
}

TfrmRepOrderTrace::TfrmRepOrderTrace(QWidget *owner, TPgConnection *connection) : TfrmRepOrderBase(owner, connection)
{
    setObjectName(QStringLiteral("frmRepOrderTrace"));
    setWindowTitle(QStringLiteral("Report -> Order trace"));
    KeepRoomForTitle();
    FExcludeHUMove = new QCheckBox(QStringLiteral("Exclude HU Move"), this);
    FExcludeHUMove->setObjectName(QStringLiteral("chkExcludeHUMove"));
    FShowTracking = new QCheckBox(QStringLiteral("Show SUN tracking numbers"), this);
    FShowTracking->setObjectName(QStringLiteral("chkShowSUNTracking"));
    FSortGroup = new QGroupBox(QStringLiteral("Sort Order"), this);
    FSortGroup->setObjectName(QStringLiteral("SortGroup"));
    FSort = new QButtonGroup(FSortGroup);
    auto *sortLayout = new QVBoxLayout(FSortGroup);
    const QStringList items{QStringLiteral("TranDate"), QStringLiteral("OrderLine, TranDate"),
                            QStringLiteral("User, TranType, TranDate"), QStringLiteral("OrderLine, TranType, TranDate")};
    // The position in items becomes the button id, and SortIndex hands that id to the report.
    // "User, TranType, TranDate" is therefore sort 2; reordering the captions changes the number
    // sent for each of them.
    for (int i = 0; i < items.size(); ++i) {
        auto *button = new QRadioButton(items.at(i), FSortGroup);
        FSort->addButton(button, i);
        sortLayout->addWidget(button);
    }
    // A button group is exclusive by default, so with one button checked here the user can change
    // the choice but not clear it.
    FSort->button(0)->setChecked(true);
    Selection()->addWidget(FExcludeHUMove);
    Selection()->addWidget(FShowTracking);
    Selection()->addWidget(FSortGroup);
    // Sized by its layout, never below what the controls need, and the user may widen it.
    layout()->setSizeConstraint(QLayout::SetMinimumSize);
}

// checkedId gives -1 when no button is checked; that case is reported as 0, the first sort.
int TfrmRepOrderTrace::SortIndex() const
{
    return FSort->checkedId() < 0 ? 0 : FSort->checkedId();
}

// An index without a button, such as 4 with the four captions above, finds null and leaves the
// current choice as it was.
void TfrmRepOrderTrace::SetSortIndex(int index)
{
    if (QAbstractButton *button = FSort->button(index))
        button->setChecked(true);
}

QString TfrmRepOrderTrace::ActivityText() const
{
    return QStringLiteral("Report order trace");
}

// Needs two separate query objects at once. Both are locals, so they remain in scope until the
// report call has returned.
bool TfrmRepOrderTrace::RunReport(TFlexCelReports &report)
{
    auto qry1 = report.SetupQuery();
    auto qry2 = report.SetupQuery();
    return report.ReportOrderTrace(*qry1, *qry2, OrderNo(), FExcludeHUMove->isChecked(), FShowTracking->isChecked(),
                                   SortIndex());
}

TfrmRepOrderVAS::TfrmRepOrderVAS(QWidget *owner, TPgConnection *connection) : TfrmRepOrderBase(owner, connection)
{
    setObjectName(QStringLiteral("frmRepOrderVAS"));
    setWindowTitle(QStringLiteral("Report -> Order VAS"));
    KeepRoomForTitle();
    // This report shows its progress as text only.
    pgbMain()->setVisible(false);
    // A fixed dialog, at the size its controls need.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

QString TfrmRepOrderVAS::ActivityText() const
{
    return QStringLiteral("Report Order VAS");
}

bool TfrmRepOrderVAS::RunReport(TFlexCelReports &report)
{
    auto qry1 = report.SetupQuery();
    return report.ReportValueAddedServices(*qry1, OrderNo());
}
