/*
 * Builds a dialog that prints one test label and lets the user change only the template, the ship
 * from date and the error text. The opener sets TemplateID before showing; FormShow then fills the
 * template list and selects that entry. Print stores the chosen template back in TemplateID and
 * hands the date and text to TCTestLabel, which queues the label. The error text is cut to its
 * maximum as it changes, so printing reads it without a check of its own.
 */
#include "labels/ufrmTestLabelPrinting.h"

#include "core/business/uCore.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "labels/uTestLabel.h"
#include "platform/db/pgquery.h"

#include <QDate>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmTestLabelPrinting::TfrmTestLabelPrinting(QWidget *owner) : TModalForm(owner)
{
    setObjectName(QStringLiteral("frmTestLabelPrinting"));
    setWindowTitle(QStringLiteral("Print a label template with dummy data"));
    // Closing must not delete the form: TemplateID can then still be read afterwards, and whoever
    // created the form remains in charge of its lifetime.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // When this returns early, the query and the controls are never created and their pointers
    // stay null.
    if (!Opened())
        return;
    FQuery = new TPgQuery(&dmMain->dbMain(), this);

    FTemplates = new TJHComboBox(this);
    FTemplates->setObjectName(QStringLiteral("cmbTemplates"));
    auto *print = new QPushButton(QStringLiteral("Print"), this);
    print->setObjectName(QStringLiteral("btnPrint"));
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Template"), this));
    top->addWidget(FTemplates, 1);
    top->addWidget(print);

    // The fixed samples, read-only, in their groups.
    QMap<QString, QFormLayout *> groups;
    auto *grid = new QGridLayout;
    // These names are also the keys for the sample fields below. Each field's Group must be listed
    // here, because QMap's operator[] yields a null layout for an unknown name.
    const QStringList order = {QStringLiteral("HU"), QStringLiteral("Product"), QStringLiteral("Destination"),
                               QStringLiteral("DU")};
    for (int i = 0; i < order.size(); ++i) {
        auto *box = new QGroupBox(QStringLiteral(" %1 ").arg(order[i]), this);
        box->setObjectName(QStringLiteral("grp%1").arg(order[i]));
        groups[order[i]] = new QFormLayout(box);
        // HU over Product on the left, Destination in the middle, DU on the right.
        const int row[] = {0, 1, 0, 0}, column[] = {0, 0, 1, 2}, rows[] = {1, 1, 2, 1};
        // The three arrays run in step with the order list: i = 2, Destination, gets row 0, column
        // 1 and spans 2 rows. A further group needs an entry in each array.
        grid->addWidget(box, row[i], column[i], rows[i], 1, Qt::AlignTop);
    }
    for (const TTestLabelField &f : TCTestLabel::SampleFields()) {
        auto *edit = new QLineEdit(f.Value, this);
        edit->setReadOnly(true);
        groups[f.Group]->addRow(f.Caption, edit);
    }
    FShipFrom = new QDateEdit(QDate::currentDate(), this);
    FShipFrom->setObjectName(QStringLiteral("dtpShipFromDate"));
    FShipFrom->setCalendarPopup(true);
    FShipFrom->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    groups[QStringLiteral("Destination")]->addRow(QStringLiteral("Ship from date"), FShipFrom);

    auto *errorBox = new QGroupBox(QStringLiteral(" Error message  "), this);
    errorBox->setObjectName(QStringLiteral("grpError"));
    FError = new QPlainTextEdit(QStringLiteral("This is the error message that will be displayed..."), errorBox);
    FError->setObjectName(QStringLiteral("mmError"));
    FError->setMaximumHeight(80);
    FCount = new QLabel(errorBox);
    FCount->setObjectName(QStringLiteral("lblErrorCount"));
    auto *errorLayout = new QVBoxLayout(errorBox);
    errorLayout->addWidget(FError);
    errorLayout->addWidget(FCount, 0, Qt::AlignRight);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(grid);
    layout->addWidget(errorBox);

    connect(print, &QPushButton::clicked, this, [this] { btnPrintClick(); });
    connect(FError, &QPlainTextEdit::textChanged, this, [this] { mmErrorChange(); });
}

TfrmTestLabelPrinting::~TfrmTestLabelPrinting() = default;

void TfrmTestLabelPrinting::FormShow()
{
    TModalForm::FormShow();
    gCore->FillLabelTemplates(FTemplates, QString(), false);
    // A TemplateID that is not in the list, such as -1 for none, makes indexOf return -1. That
    // clears the selection, and Print then does nothing until the user picks a template.
    FTemplates->setCurrentIndex(int(FTemplates->ValueList().indexOf(QString::number(TemplateID))));
    // The initial text was set before textChanged was connected, so the counter needs this first
    // call.
    mmErrorChange();
    SetFormLoading(false);
}

void TfrmTestLabelPrinting::mmErrorChange()
{
    // The text is kept to its maximum, which the counter shows.
    const QString text = FError->toPlainText();
    if (text.size() > MaxErrorLength) {
        // Setting the text emits textChanged and enters this method again, and that inner call
        // updates the counter. With 365 characters the text is cut to 360 and the inner call shows
        // (360/360), so the outer one just returns.
        FError->setPlainText(text.left(MaxErrorLength));
        return;
    }
    FCount->setText(QStringLiteral("(%1/%2)").arg(text.size()).arg(MaxErrorLength));
}

void TfrmTestLabelPrinting::btnPrintClick()
{
    if (FTemplates->currentIndex() < 0 || FTemplates->currentText().isEmpty())
        return;
    ShowErrorsOf([this] {
        // Stored before printing, so the choice is kept even if no label is queued.
        TemplateID = gCore->GetSelectedTemplateID(FTemplates);
        TCTestLabel test(*gCore, *FQuery);
        const int queued = test.Print(
            TemplateID, TCTestLabel::BuildData(FShipFrom->date(), QDate::currentDate(), FError->toPlainText()));
        if (queued > 0)
            ShowInformation(QStringLiteral("Test label printed!"));
        else
            ShowInformation(QStringLiteral("The template is disabled - no label was queued."));
    });
}

void TfrmTestLabelPrinting::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    TModalForm::keyPressEvent(event);
}
