/*
 * Prepares and runs a modal dialog that queues product labels from one of two sources: the rows of
 * a caller's dataset, or the lines of a handling number typed by the user. ShowSKULabels picks the
 * tab, checks the dataset and fills the template list before the dialog appears. btnPrintClick
 * then reads the chosen tab and options and passes them to TCSKULabels, which reports how many
 * labels were queued. FGridDataSet links the two steps: it is set once the dataset has passed its
 * checks, and while it is null printing takes the second source.
 */
#include "labels/ufrmPrintSKULabels.h"

#include "core/business/uCore.h"
#include "core/grid/uGridTools.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "labels/uSKULabels.h"
#include "platform/db/pgquery.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

TfrmPrintSKULabels::TfrmPrintSKULabels(QWidget *owner) : TModalForm(owner)
{
    setObjectName(QStringLiteral("frmPrintSKULabels"));
    setWindowTitle(QStringLiteral("Print SKU Labels"));
    setWindowFlag(Qt::Dialog);
    // Closing must just hide the dialog, since close() is called from its own handlers and the
    // creator may still read its members afterwards.
    setAttribute(Qt::WA_DeleteOnClose, false);
    if (!Opened())
        return;
    FQuery = new TPgQuery(&dmMain->dbMain(), this);
    FHULines = new TPgQuery(&dmMain->dbMain(), this);

    FTemplates = new TJHComboBox(this);
    FTemplates->setObjectName(QStringLiteral("cmbTemplates"));
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Label template"), this));
    top->addWidget(FTemplates, 1);

    FTabs = new QTabWidget(this);
    FTabs->setObjectName(QStringLiteral("pgcSKUs"));

    auto *grid = new QWidget(FTabs);
    grid->setObjectName(QStringLiteral("tsGridSKUs"));
    FGridCaption = new QLabel(QStringLiteral("Print standard SKU labels for:"), grid);
    FGridCaption->setObjectName(QStringLiteral("lblGridCaption"));
    FCurrentRecord = new QRadioButton(QStringLiteral("the current record only"), grid);
    FCurrentRecord->setObjectName(QStringLiteral("rbCurrentRecord"));
    // Checked from the start so that the pair has an answer without any click.
    FCurrentRecord->setChecked(true);
    FAllRecords = new QRadioButton(QStringLiteral("all the records in the grid"), grid);
    FAllRecords->setObjectName(QStringLiteral("rbAllRecords"));
    FCopies = new QSpinBox(grid);
    FCopies->setObjectName(QStringLiteral("seCopies"));
    // The lower bound of 1 means that the copies passed on for grid records cannot be zero or
    // negative.
    FCopies->setRange(1, 1000);
    FCopies->setValue(1);
    auto *copies = new QHBoxLayout;
    copies->addWidget(new QLabel(QStringLiteral("Copies:"), grid));
    copies->addWidget(FCopies);
    copies->addWidget(new QLabel(QStringLiteral("copies of each label"), grid));
    copies->addStretch(1);
    auto *gridLayout = new QVBoxLayout(grid);
    gridLayout->addWidget(FGridCaption);
    gridLayout->addWidget(FCurrentRecord);
    gridLayout->addWidget(FAllRecords);
    gridLayout->addLayout(copies);
    gridLayout->addStretch(1);
    // Tabs are numbered in the order they are added, so this one must come first to match GridTab,
    // which is 0, and the next one second to match HUTab, which is 1.
    FTabs->addTab(grid, QStringLiteral("Grid SKUs"));

    auto *hu = new QWidget(FTabs);
    hu->setObjectName(QStringLiteral("tsHUSKUs"));
    FHUNo = new QLineEdit(hu);
    FHUNo->setObjectName(QStringLiteral("edHUNo"));
    FPerSKU = new QRadioButton(QStringLiteral("Print per SKU (One label per SKU)"), hu);
    FPerSKU->setObjectName(QStringLiteral("rbPerSKU"));
    FPerSKU->setChecked(true);
    FPerSKUUnit = new QRadioButton(QStringLiteral("Print per SKU/Unit (Label per SKU x Units)"), hu);
    FPerSKUUnit->setObjectName(QStringLiteral("rbPerSKUUnit"));
    auto *huNo = new QHBoxLayout;
    huNo->addWidget(new QLabel(QStringLiteral("HU/DU number"), hu));
    huNo->addWidget(FHUNo, 1);
    auto *huLayout = new QVBoxLayout(hu);
    huLayout->addLayout(huNo);
    huLayout->addWidget(FPerSKU);
    huLayout->addWidget(FPerSKUUnit);
    huLayout->addStretch(1);
    FTabs->addTab(hu, QStringLiteral("HU/DU SKUs"));

    // Each tab's choices are a group of their own.
    auto *records = new QButtonGroup(this);
    records->addButton(FCurrentRecord);
    records->addButton(FAllRecords);
    auto *perUnit = new QButtonGroup(this);
    perUnit->addButton(FPerSKU);
    perUnit->addButton(FPerSKUUnit);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(FTabs, 1);
    // The buttons come back in the order they are listed, so index 0 is Print and index 1 is
    // Cancel.
    const QList<QPushButton *> okCancel = AddButtonRow(
        layout, this, {{"btnPrint", QStringLiteral("Print"), true}, {"btnCancel", QStringLiteral("Cancel")}});
    FPrint = okCancel[0];
    QPushButton *cancel = okCancel[1];

    connect(FPrint, &QPushButton::clicked, this, [this] { btnPrintClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { close(); });
}

TfrmPrintSKULabels::~TfrmPrintSKULabels() = default;

void TfrmPrintSKULabels::ShowSKULabels(TPgQuery *dataSet, const TCDataStringList *extra)
{
    if (!Opened())
        return;
    // Cleared first, so that a call that fails a check below does not leave an earlier caller's
    // dataset in use.
    FGridDataSet = nullptr;
    if (dataSet) {
        const TCSKULabelSource source(*dataSet);
        FTabs->setTabEnabled(GridTab, true);
        FTabs->setCurrentIndex(GridTab);
        const bool open = dataSet->Active() && !dataSet->IsEmpty();
        // With exactly one record, "current" and "all" would print the same label, so the second
        // choice is disabled; with two or more it is enabled.
        FAllRecords->setEnabled(!(open && dataSet->RecordCount() == 1));
        if (!open)
            return;
        // One absent field is enough to stop: the user is told once and the dialog is not shown.
        for (const QString &field : TCSKULabels::RequiredFields())
            if (!source.HasField(field)) {
                ShowInformation(TCSKULabels::MissingFieldsMessage());
                return;
            }
        // Set after the checks have passed. The dataset stays the caller's and has to live until
        // the modal dialog returns.
        FGridDataSet = dataSet;
        SourceDataSet = dataSet;
        FAllRecords->setText(QStringLiteral("all ") + FormatThousands(qint64(source.RecordCount())) +
                             QStringLiteral(" record(s) in the grid"));
    } else {
        // The other tab is selected before the grid tab is disabled and hidden, so the current
        // page is not the one being taken away.
        FTabs->setCurrentIndex(HUTab);
        FTabs->setTabEnabled(GridTab, false);
        FTabs->setTabVisible(GridTab, false);
    }
    // A null argument leaves ExtraLabelData as it was, so pairs set on the member beforehand still
    // apply.
    if (extra)
        ExtraLabelData = extra;
    gCore->FillLabelTemplates(FTemplates, LabelType, false);
    const int defaultID = gCore->GetDefaultTemplateID(LabelType);
    // The list must be filled before this search. With values "3", "7", "9" and default 7 the
    // index is 1; a default that is not listed gives -1, which leaves nothing selected and makes
    // btnPrintClick ask for a template.
    FTemplates->setCurrentIndex(int(FTemplates->ValueList().indexOf(QString::number(defaultID))));
    ShowModal();
}

void TfrmPrintSKULabels::btnPrintClick()
{
    ShowErrorsOf([this] {
        if (FTemplates->currentIndex() < 0 || FTemplates->currentText().isEmpty()) {
            ShowInformation(QStringLiteral("Please select a SKU template first."));
            return;
        }
        const int templateID = gCore->GetSelectedTemplateID(FTemplates);
        const bool perUnit = FPerSKUUnit->isChecked();
        TCSKULabels labels(*gCore, *FQuery);
        std::optional<int> queued;
        // The grid path needs both the grid tab and an accepted dataset; anything else prints by
        // number.
        if (FTabs->currentIndex() == HUTab || !FGridDataSet) {
            SourceDataSet = FHULines;
            queued = labels.PrintHULabels(templateID, *FHULines, FHUNo->text(), perUnit, ExtraLabelData);
        } else {
            queued = labels.PrintGridLabels(templateID, TCSKULabelSource(*FGridDataSet), FAllRecords->isChecked(),
                                            FCopies->value(), perUnit, ExtraLabelData);
        }
        // This tests for a missing result, not for zero: without one the dialog stays open for
        // another try, whereas a returned count, even 0, is reported and closes it.
        if (!queued)
            return;
        ShowInformation(FormatThousands(qint64(*queued)) + QStringLiteral(" label(s) sent to the printer."));
        close();
    });
}

void TfrmPrintSKULabels::keyPressEvent(QKeyEvent *event)
{
    // Escape goes through close() like the Cancel button; other keys keep the base form's
    // handling.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    TModalForm::keyPressEvent(event);
}

void TfrmPrintSKULabels::FormShow()
{
    TModalForm::FormShow();
    SetFormLoading(false);
}
