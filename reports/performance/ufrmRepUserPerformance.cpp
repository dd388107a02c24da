/*
 * Two report screens that turn the user's choices into arguments for TFlexCelReports. On the user
 * performance screen a preset writes the four date and time edits, their change signals refresh
 * the duration label, and FromMoment and ToMoment read the same edits back for the check and the
 * run. The edits are therefore the single source of the period; the preset is not consulted again.
 * The second screen combines a date range, a building and area choice and five check boxes, which
 * become a list of transaction type ids.
 */
#include "reports/performance/ufrmRepUserPerformance.h"

#include "core/business/uCore.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/grid/uGridTools.h"
#include "core/widgets/uJHComboBox.h"
#include "platform/db/pgquery.h"
#include "reports/workbook/uFlexCelReports.h"
#include "reports/workbook/uReportScreenParts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// SetDateTime goes by position in this list: 0 to 4 are day presets, 5 to 7 hour presets, and the
// blank last entry stands for a period set by hand. A new entry or another order needs the same
// change there.
const QStringList kUserPresets{QStringLiteral("Today only"),   QStringLiteral("Last 3 days"),
                               QStringLiteral("Last 7 days"),  QStringLiteral("Last 14 days"),
                               QStringLiteral("Last 31 days"), QStringLiteral("Last hour"),
                               QStringLiteral("Last 4 hours"), QStringLiteral("Last 8 hours"),
                               QString()};

QDateEdit *UserPerfDate(QWidget *owner, const char *name)
{
    auto *edit = new QDateEdit(owner);
    edit->setObjectName(QLatin1String(name));
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    return edit;
}

QTimeEdit *UserPerfTime(QWidget *owner, const char *name)
{
    auto *edit = new QTimeEdit(owner);
    edit->setObjectName(QLatin1String(name));
    edit->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    return edit;
}

} // namespace

TfrmRepUserPerformance::TfrmRepUserPerformance(QWidget *owner, TPgConnection *connection)
    : TfrmReportBase(owner, connection)
{
    setObjectName(QStringLiteral("frmRepUserPerformance"));
    setWindowTitle(QStringLiteral("Report -> User performance"));
    auto *grid = new QGridLayout;
    FPresets = new QComboBox(this);
    FPresets->setObjectName(QStringLiteral("cmbDateSelection"));
    FPresets->addItems(kUserPresets);
    FFromDate = UserPerfDate(this, "dtpFrom");
    FFromTime = UserPerfTime(this, "dtpFromTime");
    FToDate = UserPerfDate(this, "dtpTo");
    FToTime = UserPerfTime(this, "dtpToTime");
    FDurationText = new QLabel(QStringLiteral("---"), this);
    FDurationText->setObjectName(QStringLiteral("lblDuration"));
    FUsers = new TJHComboBox(this);
    FUsers->setObjectName(QStringLiteral("cmbUsers"));
    FUsers->setEnabled(false);
    grid->addWidget(new QLabel(QStringLiteral("Date range"), this), 0, 0);
    grid->addWidget(FPresets, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("From"), this), 1, 0);
    grid->addWidget(FFromDate, 1, 1);
    grid->addWidget(FFromTime, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("to"), this), 2, 0);
    grid->addWidget(FToDate, 2, 1);
    grid->addWidget(FToTime, 2, 2);
    grid->addWidget(new QLabel(QStringLiteral("Duration"), this), 3, 0);
    grid->addWidget(FDurationText, 3, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("User"), this), 4, 0);
    grid->addWidget(FUsers, 4, 1, 1, 2);
    Selection()->addLayout(grid);
    // Connected after the presets are added, so filling the list does not run SetDateTime during
    // construction; FormShow sets the first period.
    connect(FPresets, &QComboBox::currentIndexChanged, this, [this] { SetDateTime(); });
    // The list is typed with the common base class because date edits and time edits share the
    // dateTimeChanged signal only through QDateTimeEdit.
    for (QDateTimeEdit *edit : std::initializer_list<QDateTimeEdit *>{FFromDate, FFromTime, FToDate, FToTime})
        connect(edit, &QDateTimeEdit::dateTimeChanged, this, [this] { ShowDuration(); });
}

QDateTime TfrmRepUserPerformance::FromMoment() const
{
    return QDateTime(FFromDate->date(), FFromTime->time());
}

QDateTime TfrmRepUserPerformance::ToMoment() const
{
    return QDateTime(FToDate->date(), FToTime->time());
}

void TfrmRepUserPerformance::SetDateTime()
{
    const int preset = FPresets->currentIndex();
    const QDateTime now = Now();
    const QDate today = now.date();
    // Writes both moments into the edits. Each edit that changes triggers ShowDuration, so the
    // label may pass through intermediate values until the last one is set.
    auto set = [this](const QDateTime &from, const QDateTime &to) {
        FFromDate->setDate(from.date());
        FFromTime->setTime(from.time());
        FToDate->setDate(to.date());
        FToTime->setTime(to.time());
    };
    // Days to go back, with today counted as one of them. "Last 3 days" is index 1 and goes back
    // 2: on 10 March it runs from 8 March 00:00 to 11 March 00:00. The hour table starts at preset
    // 5, so preset 6 reads hours[1], which is 4. The blank preset and index -1 match neither
    // branch and leave the edits alone.
    static const int days[] = {0, 2, 6, 13, 30};
    static const int hours[] = {1, 4, 8};
    if (preset >= 0 && preset < 5)
        set(QDateTime(today.addDays(-days[preset]), QTime(0, 0)), QDateTime(today.addDays(1), QTime(0, 0)));
    else if (preset >= 5 && preset < 8)
        // From the current moment, so near midnight From lies on the day before.
        set(now.addSecs(-3600 * hours[preset - 5]), now);
    // Needed for the cases where no edit changed its value and so no signal refreshed the label.
    ShowDuration();
}

void TfrmRepUserPerformance::ShowDuration()
{
    // A reversed range shows "---" instead of a negative duration. Otherwise whole days are split
    // off and the rest is formatted as a time of day: 90061 seconds give 1 day and a rest of 3661
    // seconds, shown as "1 day(s), 01h 01m 01s".
    const qint64 seconds = FromMoment().secsTo(ToMoment());
    if (seconds < 0) {
        FDurationText->setText(QStringLiteral("---"));
        return;
    }
    const QTime rest = QTime(0, 0).addSecs(int(seconds % 86400));
    FDurationText->setText(FormatThousands(seconds / 86400) + QStringLiteral(" day(s), ")
                           + rest.toString(QStringLiteral("HH'h' mm'm' ss's'")));
}

void TfrmRepUserPerformance::FormShow()
{
    // Setting the index to the value it already has emits no signal, so for preset 0 the period is
    // computed directly. Any other preset is switched to 0 and the signal does the work. Either
    // way a reopened screen starts from the current day.
    if (FPresets->currentIndex() == 0)
        SetDateTime();
    else
        FPresets->setCurrentIndex(0);
    gCore->FillUsers(FUsers, true);
    FUsers->setCurrentIndex(0);
}

bool TfrmRepUserPerformance::ValidateSelection()
{
    lblMessage()->clear();
    // Equal moments pass; only an end before the start stops the run.
    if (ToMoment() < FromMoment()) {
        ShowInformation(ReversedRangeText());
        return false;
    }
    return true;
}

QString TfrmRepUserPerformance::ActivityText() const
{
    return QString();
}

bool TfrmRepUserPerformance::RunReport(TFlexCelReports &report)
{
    // The "[all]" entry becomes an empty user id; any other entry is sent as the id of the
    // selected user in text form.
    const QString userID =
        FUsers->currentText() == QLatin1String("[all]") ? QString() : QString::number(gCore->GetSelectedUserID(FUsers));
    auto query1 = report.SetupQuery();
    auto query2 = report.SetupQuery();
    return report.ReportUserPerformance(*query1, *query2, userID, FromMoment(), ToMoment());
}

void TfrmRepUserPerformance::AfterRun(bool, const QString &error)
{
    // The message follows the error text alone and ignores the success flag, so an empty error
    // also removes an older message.
    if (error.isEmpty())
        lblMessage()->clear();
    else
        lblMessage()->setText(error);
}

// ---- HUs not processed

TfrmRepHUsNotProcessed::TfrmRepHUsNotProcessed(QWidget *owner, TPgConnection *connection)
    : TfrmReportBase(owner, connection)
{
    setObjectName(QStringLiteral("frmRepHUsNotProcessed"));
    setWindowTitle(QStringLiteral("Report ->HU's not processed"));
    AddDateRange();
    FLocation = AddBuildingAreaCombos(this, Selection());
    auto *types = new QGroupBox(QStringLiteral(" Transaction types "), this);
    types->setObjectName(QStringLiteral("grpTransactionTypes"));
    auto *typeLayout = new QHBoxLayout(types);
    // The order here is shared with the ids in TransactionTypes and with the chk accessors, which
    // use fixed indexes into FChecks.
    const std::pair<const char *, QString> checks[] = {{"chkHUCount", QStringLiteral("HU Count")},
                                                       {"chkHUMove", QStringLiteral("HU Move")},
                                                       {"chkPicking", QStringLiteral("Picking")},
                                                       {"chkPacking", QStringLiteral("Packing")},
                                                       {"chkDUCount", QStringLiteral("DU Count")}};
    for (int i = 0; i < 5; ++i) {
        FChecks[i] = new QCheckBox(checks[i].second, types);
        FChecks[i]->setObjectName(QLatin1String(checks[i].first));
        typeLayout->addWidget(FChecks[i]);
        // The clicked signal comes from the user and not from setChecked, so ticking the first box
        // below does not run this handler. Unticking the last ticked box disables the Generate
        // button, and ticking one enables it again.
        connect(FChecks[i], &QCheckBox::clicked, this, [this] {
            btnGenerate()->setEnabled(
                std::any_of(std::begin(FChecks), std::end(FChecks), [](const QCheckBox *c) { return c->isChecked(); }));
        });
    }
    FChecks[0]->setChecked(true);
    Selection()->addWidget(types);
}

QList<int> TfrmRepHUsNotProcessed::TransactionTypes() const
{
    // Ids in check-box order. With only HU Count and Packing ticked the result is 112, 0, 0, 121,
    // 0: the list keeps five entries so that a position keeps its meaning.
    static const int ids[] = {112, 110, 120, 121, 125};
    QList<int> types;
    for (int i = 0; i < 5; ++i)
        types << (FChecks[i]->isChecked() ? ids[i] : 0);
    return types;
}

void TfrmRepHUsNotProcessed::FormShow()
{
    FLocation.Fill();
    TfrmReportBase::FormShow();
}

QString TfrmRepHUsNotProcessed::ActivityText() const
{
    return QStringLiteral("Report HU's not processed");
}

bool TfrmRepHUsNotProcessed::RunReport(TFlexCelReports &report)
{
    auto query = report.SetupQuery();
    return report.ReportHUsNotProcessed(*query, FLocation.BuildingID(), DateFrom(), DateTo(), FLocation.AreaID(),
                                        TransactionTypes());
}
