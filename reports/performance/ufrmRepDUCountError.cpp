/*
 * Builds the dialog that turns the user's filter, date, sort and CSV choices into a written file.
 * The constructor creates the controls and wires the signals. A click on the generate button then
 * asks ChooseFile for a path, collects the state of the controls through Options, and hands both
 * to TCDUCountErrors, which works on the dialog's one query. The result goes to OpenFile if the
 * box for it is ticked. The ids of the radio buttons double as enum values, so the order of the
 * captions is part of the logic and not just of the layout.
 */
#include "reports/performance/ufrmRepDUCountError.h"

#include "core/business/uCore.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>

namespace ducounterrorform_detail {

QCheckBox *Check(QWidget *owner, const char *name, const QString &caption, bool checked)
{
    auto *box = new QCheckBox(caption, owner);
    box->setObjectName(QLatin1String(name));
    box->setChecked(checked);
    return box;
}

// A radio group of two columns; the first item is chosen.
QButtonGroup *Radios(QGroupBox *group, const char *name, const QStringList &items)
{
    // The button group is a child of the group box, so Qt deletes both together. Each button's id
    // is its index in items, which is what checkedId() later returns.
    auto *buttons = new QButtonGroup(group);
    buttons->setObjectName(QLatin1String(name));
    auto *grid = new QGridLayout(group);
    for (int i = 0; i < items.size(); ++i) {
        auto *radio = new QRadioButton(items.at(i), group);
        radio->setObjectName(QLatin1String(name) + QString::number(i));
        buttons->addButton(radio, i);
        // Fills row by row: item 3 goes to row 3 / 2 = 1, column 3 % 2 = 1, the lower right of
        // four.
        grid->addWidget(radio, i / 2, i % 2);
    }
    // Needs at least one item, because button(0) is null for an empty list.
    buttons->button(0)->setChecked(true);
    return buttons;
}

QDateEdit *DatePicker(QWidget *owner, const char *name)
{
    auto *picker = new QDateEdit(QDate(2015, 5, 28), owner);
    picker->setObjectName(QLatin1String(name));
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    // Starts disabled to agree with the first date choice, "All Dates", which uses neither date.
    // rgpDateSelectionClick enables the pickers later.
    picker->setEnabled(false);
    return picker;
}

} // namespace ducounterrorform_detail

namespace dcf = ducounterrorform_detail;

TfrmRepDUCountError::TfrmRepDUCountError(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmRepDUCountError"));
    setWindowTitle(QStringLiteral("Report -> DU Count Error"));
    setModal(true);

    auto *selection = new QGroupBox(QStringLiteral(" Selection "), this);
    selection->setObjectName(QStringLiteral("GroupBox1"));
    auto *filters = new QGridLayout(selection);
    FFilterDU = dcf::Check(selection, "chkDUNo", QStringLiteral("Filter by DUNo"), false);
    FDUNo = new QLineEdit(selection);
    FDUNo->setObjectName(QStringLiteral("edtDUNo"));
    // Matches the unticked filter box beside it. The toggled connection below only reports
    // changes, so the starting state has to be set by hand here and for the order number.
    FDUNo->setEnabled(false);
    FFilterOrder = dcf::Check(selection, "chkOrderNo", QStringLiteral("Filter by OrderNo"), false);
    FOrderNo = new QLineEdit(selection);
    FOrderNo->setObjectName(QStringLiteral("edtOrderNo"));
    FOrderNo->setEnabled(false);
    filters->addWidget(FFilterDU, 0, 0);
    filters->addWidget(FDUNo, 0, 1);
    filters->addWidget(FFilterOrder, 1, 0);
    filters->addWidget(FOrderNo, 1, 1);
    auto *dates = new QGroupBox(QStringLiteral(" Date Selection "), selection);
    dates->setObjectName(QStringLiteral("rgpDateSelection"));
    // Options casts the checked id straight to TDates, so these captions must stay in the order of
    // that enum. Inserting or moving one without the other would silently select a different date
    // rule.
    FDates = dcf::Radios(dates, "rgpDateSelection",
                         {QStringLiteral("All Dates"), QStringLiteral("Before (or on)"), QStringLiteral("After (or on)"),
                          QStringLiteral("Between (Inclusive)")});
    filters->addWidget(dates, 2, 0, 1, 2);
    FFirstDate = dcf::DatePicker(selection, "dtFirstDate");
    FSecondDate = dcf::DatePicker(selection, "dtSecondDate");
    auto *pickers = new QHBoxLayout;
    pickers->addWidget(FFirstDate);
    pickers->addWidget(FSecondDate);
    filters->addLayout(pickers, 3, 0, 1, 2);

    auto *format = new QGroupBox(QStringLiteral(" CSV Formatting "), this);
    format->setObjectName(QStringLiteral("GroupBox2"));
    auto *formatLayout = new QVBoxLayout(format);
    FRepeat = dcf::Check(format, "chkRepeat", QStringLiteral("&Repeat Header Data for each Detail Line"), true);
    FColumnNames = dcf::Check(format, "chkColumnNames", QStringLiteral("Include &Column Names in First Row"), true);
    FParameters = dcf::Check(format, "chkParameters", QStringLiteral("Include &Parameters before First Row"), false);
    formatLayout->addWidget(FRepeat);
    formatLayout->addWidget(FColumnNames);
    formatLayout->addWidget(FParameters);

    auto *sort = new QGroupBox(QStringLiteral(" Sort By "), this);
    sort->setObjectName(QStringLiteral("rgpSortBy"));
    // The same bond holds here between caption order and TSort.
    FSort = dcf::Radios(sort, "rgpSortBy",
                        {QStringLiteral("DU"), QStringLiteral("Order"), QStringLiteral("User"), QStringLiteral("Date")});
    FOpen = dcf::Check(this, "chkOpen", QStringLiteral("&Open After Creation"), true);
    FGenerate = new QPushButton(QStringLiteral("&Generate CSV"), this);
    FGenerate->setObjectName(QStringLiteral("btnGenerate"));
    FGenerate->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(selection);
    layout->addWidget(format);
    layout->addWidget(sort);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(FOpen);
    buttons->addStretch();
    buttons->addWidget(FGenerate);
    layout->addLayout(buttons);

    FSaveDialog = new QFileDialog(this, QStringLiteral("Location for generated CSV file"));
    FSaveDialog->setObjectName(QStringLiteral("dlgSaveCSV"));
    FSaveDialog->setAcceptMode(QFileDialog::AcceptSave);
    FSaveDialog->setNameFilter(QStringLiteral("Text Spreadsheet (*.CSV *.csv)"));
    // Completes a name typed without an extension: "counts" is returned as "counts.csv".
    FSaveDialog->setDefaultSuffix(QStringLiteral("csv"));
    FSaveDialog->selectFile(QStringLiteral("*.csv"));

    // Runs on the main data module's connection, so dmMain must exist before this dialog is
    // constructed. The dialog owns the query and uses it again for each file it generates.
    FQuery = new TPgQuery(&dmMain->dbMain(), this);
    FQuery->setObjectName(QStringLiteral("dtDUCountError"));

    // Both steps that reach outside the dialog are replaceable function members, and these are
    // their defaults. An empty string stands for a cancelled dialog as well as for an empty
    // selection, so callers need to test only one thing.
    ChooseFile = [this]() -> QString {
        return FSaveDialog->exec() == QDialog::Accepted && !FSaveDialog->selectedFiles().isEmpty()
                   ? FSaveDialog->selectedFiles().first()
                   : QString();
    };
    OpenFile = [](const QString &path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };

    // toggled also fires when code calls setChecked, so the edits follow the boxes in either case.
    connect(FFilterDU, &QCheckBox::toggled, FDUNo, &QLineEdit::setEnabled);
    connect(FFilterOrder, &QCheckBox::toggled, FOrderNo, &QLineEdit::setEnabled);
    // idClicked fires for clicks but not for setChecked. Code that selects a date choice that way
    // must call rgpDateSelectionClick itself, or the pickers keep their old state.
    connect(FDates, &QButtonGroup::idClicked, this, [this] { rgpDateSelectionClick(); });
    connect(FGenerate, &QPushButton::clicked, this, [this] { btnGenerateClick(); });
}

TfrmRepDUCountError::~TfrmRepDUCountError() = default;

QRadioButton *TfrmRepDUCountError::rgpDateSelection(int index) const
{
    // Gives null for an index without a button, here anything outside 0 to 3.
    return qobject_cast<QRadioButton *>(FDates->button(index));
}

QRadioButton *TfrmRepDUCountError::rgpSortBy(int index) const
{
    return qobject_cast<QRadioButton *>(FSort->button(index));
}

void TfrmRepDUCountError::rgpDateSelectionClick()
{
    const int chosen = FDates->checkedId();
    // Relies on the enum order: every choice from BeforeOrOn upwards needs a first date, and
    // Between alone needs the second as well. "After (or on)" has id 2, so it enables the first
    // picker and leaves the second disabled.
    FFirstDate->setEnabled(chosen >= TDUCountErrorOptions::BeforeOrOn);
    FSecondDate->setEnabled(chosen == TDUCountErrorOptions::Between);
}

TDUCountErrorOptions TfrmRepDUCountError::Options() const
{
    TDUCountErrorOptions o;
    o.FilterDU = FFilterDU->isChecked();
    // The text is copied even when its filter is off, since disabling an edit does not clear it.
    // The reader of the options must therefore look at FilterDU before using DUNo; the order
    // number and the two dates likewise depend on their own choices.
    o.DUNo = FDUNo->text();
    o.FilterOrder = FFilterOrder->isChecked();
    o.OrderNo = FOrderNo->text();
    // checkedId() is -1 when no button is checked. Raising that to 0 falls back to the first
    // choice instead of casting a value outside the enum; the sort order below is treated the same
    // way.
    o.Dates = TDUCountErrorOptions::TDates(std::max(0, FDates->checkedId()));
    o.FirstDate = FFirstDate->date();
    o.SecondDate = FSecondDate->date();
    o.Sort = TDUCountErrorOptions::TSort(std::max(0, FSort->checkedId()));
    o.Repeat = FRepeat->isChecked();
    o.ColumnNames = FColumnNames->isChecked();
    o.Parameters = FParameters->isChecked();
    return o;
}

void TfrmRepDUCountError::btnGenerateClick()
{
    // A ChooseFile that has been cleared counts as a cancelled choice, because calling an empty
    // std::function would throw. This happens before the try block, so an exception from
    // ChooseFile itself is not caught here.
    const QString path = ChooseFile ? ChooseFile() : QString();
    if (path.isEmpty())
        return;
    // Covers both writing and opening. If WriteFile throws, OpenFile is skipped and the message is
    // shown, while the dialog stays open with its settings for another attempt.
    try {
        TCDUCountErrors(*gCore, *FQuery).WriteFile(path, Options());
        if (FOpen->isChecked() && OpenFile)
            OpenFile(path);
    } catch (const std::exception &e) {
        ShowError(ExceptionText(e));
    }
}
