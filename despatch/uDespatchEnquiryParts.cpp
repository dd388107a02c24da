/*
 * Supplies the date-range controls and the unit total to the despatch enquiry screens. Create
 * builds the controls and picks a range but does not fill in the dates; that takes a call to
 * Apply. The total is computed only when CountTotalUnits is called, by walking the query's own
 * rows.
 */
#include "despatch/uDespatchEnquiryParts.h"

#include "core/grid/uGridTools.h"
#include "core/widgets/uJHComboBox.h"
#include "inventory/uFilterPanel.h"
#include "inventory/uMovementEnquiry.h"
#include "platform/db/pgquery.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

void TDespatchEnquiryDates::Create(TFilterPanelLayout &layout)
{
    Range = layout.Combo("cmbDateRange", QStringLiteral("Date range"));
    for (const QString &range : MovementDateRanges())
        Range->AddItem(range, range);
    Start = layout.Date("dtpStartDate", QStringLiteral("Start date"));
    End = layout.Date("dtpEndDate", QStringLiteral("End date"));
    Start->setMinimumDate(QDate(2000, 1, 1));
    End->setMinimumDate(QDate(2000, 1, 1));
    // The range is found by its text, so it must stay spelled as in MovementDateRanges; otherwise
    // indexOf gives -1 and no range is selected.
    Range->setCurrentIndex(int(MovementDateRanges().indexOf(QStringLiteral("Today only"))));
}

void TDespatchEnquiryDates::Apply()
{
    const QDate today = QDate::currentDate();
    End->setDate(today);
    Start->setDate(MovementRangeStart(Range->currentText(), today));
}

QLabel *AddTotalUnits(QWidget *form, QVBoxLayout *layout)
{
    auto *totals = new QHBoxLayout;
    totals->addWidget(new QLabel(QStringLiteral("Total units"), form));
    auto *label = new QLabel(QStringLiteral("---"), form);
    label->setObjectName(QStringLiteral("lblTotalUnits"));
    label->setToolTip(QStringLiteral("Click here to count the total units displayed above"));
    label->setCursor(Qt::PointingHandCursor);
    totals->addWidget(label);
    totals->addStretch();
    layout->addLayout(totals);
    return label;
}

void CountTotalUnits(TPgQuery &query, QLabel *label, const char *field)
{
    // A closed or empty query skips the walk and shows a total of zero.
    qint64 total = 0;
    if (query.Active() && !query.IsEmpty()) {
        TGridWalk walk(query, [label](const QString &text) { label->setText(text); },
                       QStringLiteral("Counting, please wait..."));
        for (query.First(); !query.Eof(); query.Next())
            total += query.FieldByName(field).AsLargeInt();
        // The loop has moved the query's cursor to the end, so the walk puts it back.
        walk.ReturnToRecord();
    }
    label->setText(FormatThousands(total));
}
