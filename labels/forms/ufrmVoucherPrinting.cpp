/*
 * Builds the voucher dialog and turns its three texts into a printed or previewed card. The
 * constructor registers the card layout and creates the widgets; FormShow copies the opener's
 * values into the edits, and from there ShowPanel and Run both read the edits, not the fields. The
 * panel is made of plain labels and does not go through the report engine, so a change to the card
 * layout does not show up in it. The Print and Preview buttons lead to Run, which shows the
 * exceptions it catches itself.
 */
#include "labels/forms/ufrmVoucherPrinting.h"

#include "core/util/uStrings.h"
#include "labels/forms/uDocumentForm.h"
#include "platform/exception.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The bracketed names are the variables that Run's OnGetValue answers, so renaming one here needs
// the same change there.
void RegisterVoucherLayouts(TReportLayoutRegistry &registry)
{
    registry.Register(QStringLiteral("frxVoucher"), [](TReportLayout &layout) {
        // Upright 105 x 148, turned: the card lies 148 wide and 105 high.
        auto page = AddPage(layout, 105, 148, true).Margins(0, 0, 0, 0);
        auto e = page.Elements();
        // All three texts are right-aligned to one edge: 44 + 97 and 85 + 56 both give 141, which
        // leaves 7 of the page's 148 mm free on the right.
        e.Text(44, 64, 97, 16, QStringLiteral("R [Value]")).Name(QStringLiteral("mmValue")).Font(40, true).Right().AutoWidth().Stretch();
        e.Text(44, 79, 97, 9, QStringLiteral("[Code]")).Name(QStringLiteral("mmCode")).Font(20).Right().Stretch();
        e.Text(85, 87, 56, 7, QStringLiteral("[Expiry]")).Name(QStringLiteral("mmExpiry")).Font(15).Right().Stretch();
    });
}

namespace {

QLabel *panelLabel(QWidget *parent, const char *name, int pointSize, bool bold)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont f = l->font();
    f.setPointSize(pointSize);
    f.setBold(bold);
    l->setFont(f);
    return l;
}

} // namespace

TfrmVoucherPrinting::TfrmVoucherPrinting(QWidget *owner) : TModalForm(owner)
{
    setObjectName(QStringLiteral("frmVoucherPrinting"));
    setWindowTitle(QStringLiteral("Print Voucher"));
    // Run creates "frxVoucher" from this registry, so the layout has to be registered before the
    // first print or preview.
    RegisterVoucherLayouts(FLayouts);

    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral(" Voucher details "), this);
    group->setObjectName(QStringLiteral("gbVoucherDetails"));
    auto *form = new QFormLayout(group);
    FValue = new QLineEdit(group);
    FValue->setObjectName(QStringLiteral("edtValue"));
    FCode = new QLineEdit(group);
    FCode->setObjectName(QStringLiteral("edtCode"));
    FExpiry = new QLineEdit(group);
    FExpiry->setObjectName(QStringLiteral("edtExpiry"));
    form->addRow(QStringLiteral("Value"), FValue);
    form->addRow(QStringLiteral("Code"), FCode);
    form->addRow(QStringLiteral("Expiry date"), FExpiry);
    layout->addWidget(group);

    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnlPreview"));
    // Without this a plain child widget does not paint its own background, and the white set below
    // would not show.
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, Qt::white);
    panel->setPalette(pal);
    panel->setMinimumSize(370, 160);
    auto *pl = new QVBoxLayout(panel);
    pl->addStretch();
    FLblValue = panelLabel(panel, "lblValue", 20, true);
    FLblCode = panelLabel(panel, "lblCode", 11, false);
    FLblExpiry = panelLabel(panel, "lblExpiry", 9, false);
    pl->addWidget(FLblValue);
    pl->addWidget(FLblCode);
    pl->addWidget(FLblExpiry);
    layout->addWidget(panel);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    FPrint = new QPushButton(QStringLiteral("Print"), this);
    FPrint->setObjectName(QStringLiteral("btnPrint"));
    FPrint->setDefault(true);
    FPreview = new QPushButton(QStringLiteral("Preview"), this);
    FPreview->setObjectName(QStringLiteral("btnPreview"));
    FCancel = new QPushButton(QStringLiteral("Cancel"), this);
    FCancel->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton *b : {FPrint, FPreview, FCancel})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(FPrint, &QPushButton::clicked, this, [this] { PrintVoucher(); });
    connect(FPreview, &QPushButton::clicked, this, [this] { PreviewVoucher(); });
    connect(FCancel, &QPushButton::clicked, this, [this] {
        CloseWith(mrCancel);
    });
}

TfrmVoucherPrinting::~TfrmVoucherPrinting() = default;

void TfrmVoucherPrinting::FormShow()
{
    TModalForm::FormShow();
    // The fields are copied only here, so a value set while the dialog is already showing reaches
    // neither the panel nor the print.
    FValue->setText(FVoucherValue);
    FCode->setText(FVoucherCode);
    FExpiry->setText(FVoucherExpiry);
    // Has to follow the three setText calls, since it reads the edits.
    ShowPanel();
    for (QLineEdit *e : {FValue, FCode, FExpiry})
        e->setReadOnly(true);
    FPrint->setFocus();
}

void TfrmVoucherPrinting::ShowPanel()
{
    const QString value = FValue->text().trimmed();
    if (value.isEmpty())
        FLblValue->setText(QStringLiteral("R 0.00"));
    else if (IsFloat(value))
        FLblValue->setText(QStringLiteral("R ") + FValue->text());
    else
        FLblValue->setText(QStringLiteral("Incorrect value"));
    FLblCode->setText(FCode->text().isEmpty() ? QStringLiteral("No code") : FCode->text());
    FLblExpiry->setText(FExpiry->text().isEmpty() ? QStringLiteral("No expiry date") : FExpiry->text());
}

bool TfrmVoucherPrinting::Run(bool preview)
{
    try {
        std::unique_ptr<TReportLayout> layout = FLayouts.Create(QStringLiteral("frxVoucher"));
        // The engine is built on the layout object, so the layout is declared first and outlives
        // it.
        TReportEngine engine(*layout);
        // The variables are the edits' texts at the moment the engine asks.
        engine.OnGetValue = [this](const QString &name, QVariant &v) {
            // Upper-casing lets "[Value]" in the layout match "VALUE"; for an unknown name the
            // handler returns false and leaves v untouched.
            const QString n = name.toUpper();
            if (n == QLatin1String("VALUE"))
                v = FValue->text();
            else if (n == QLatin1String("CODE"))
                v = FCode->text();
            else if (n == QLatin1String("EXPIRY"))
                v = FExpiry->text();
            else
                return false;
            return true;
        };
        const TDocumentInfo &info = DocumentInfo(TDocument::Voucher);
        // Prepare comes after OnGetValue is set, because the handler supplies the card's texts.
        const TRenderedReport report = engine.Prepare();
        if (preview) {
            TReportPreviewOptions o;
            o.caption = QStringLiteral("Print Voucher");
            o.pdfFileName = ProposedPdfFileName(info, QString());
            o.pdfProperties = DocumentPdfProperties(info);
            ShowReportPreview(report, o, this);
        } else {
            PrintReport(report, QStringLiteral("Default"), info.name);
        }
        // True means that no exception came up, not that the user printed from the preview.
        return true;
    } catch (const std::exception &e) {
        ShowException(e);
        return false;
    }
}

bool TfrmVoucherPrinting::PrintVoucher() { return Run(false); }
bool TfrmVoucherPrinting::PreviewVoucher() { return Run(true); }

void TfrmVoucherPrinting::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        CloseWith(mrCancel);
        return;
    }
    // Key_Enter is the keypad's key. With Print disabled, both keys fall through to the base
    // class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && FPrint->isEnabled()) {
        FPrint->click(); // the default button
        return;
    }
    TModalForm::keyPressEvent(event);
}
