/*
 * Drives the voucher dialog from its three text inputs to the panel labels, the rendered card and
 * the print jobs. open() builds a form with the values set before it is shown, a click previews or
 * prints it, and printed() reads the captured card. Print jobs go to a temporary folder as PDF and
 * are counted, so no real printer is involved. The last test reaches the same dialog through the
 * screen registry, by class, property and method name only.
 */
#include <gtest/gtest.h>

#include "answermodal.h"
#include "core/shell/uScreenRegistry.h"
#include "core/shell/udmMain.h"
#include "labels/forms/ufrmVoucherPrinting.h"
#include "labels/uLabelsRegistration.h"
#include "platform/report/reportoutput.h"
#include "platform/report/reportpreview.h"
#include "pgtest.h"
#include "scriptedmessages.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace {

class VoucherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        // Both calls come before any form exists, so each test counts its own jobs from zero.
        SendReportJobsToPdfFolder(dir.path());
        ResetReportPrintJobCount();
        SetReportPreviewHandler([this](const TRenderedReport &r, const TReportPreviewOptions &o) {
            shown = r;
            caption = o.caption;
        });
    }
    void TearDown() override
    {
        // The form is deleted while the data module is still alive. The QPointer is null if the
        // form has already gone, and deleting null does nothing.
        delete form.data();
        SetReportPreviewHandler({});
        SetReportPrinterResolver({});
        dm.reset();
    }

    // Replaces any earlier form, so a pointer returned by a previous call is dangling afterwards.
    // The fixture keeps ownership of the new one.
    TfrmVoucherPrinting *open(const QString &value, const QString &code, const QString &expiry)
    {
        delete form.data();
        form = new TfrmVoucherPrinting(nullptr);
        form->SetVoucherValue(value);
        form->SetVoucherCode(code);
        form->SetVoucherExpiry(expiry);
        form->show();
        return form;
    }

    QString printed(const char *element) const
    {
        const TRenderedItem *i = shown ? shown->pages.front().Find(QLatin1String(element)) : nullptr;
        return i ? i->text : QStringLiteral("<none>");
    }

    ScopedScriptedMessages messages;
    std::unique_ptr<TdmMain> dm;
    QTemporaryDir dir;
    QPointer<TfrmVoucherPrinting> form;
    std::optional<TRenderedReport> shown;
    QString caption;
};

} // namespace

TEST_F(VoucherTest, ThePanelShowsWhatPrintsAndSaysWhatIsMissing)
{
    // The panel interprets the value but the card prints it raw after "R ". So "abc" shows
    // "Incorrect value" yet prints "R abc", an empty value shows "R 0.00" yet prints "R ", and "
    // 99.50 " keeps its spaces in both. The expiry is not checked as a date, since "soon" passes
    // through.
    struct Case
    {
        const char *value, *code, *expiry;
        const char *panelValue, *panelCode, *panelExpiry;
        const char *printedValue, *printedCode;
    } cases[] = {
        {"150", "GV-001", "31/12/2025", "R 150", "GV-001", "31/12/2025", "R 150", "GV-001"},
        {"abc", "GV-002", "", "Incorrect value", "GV-002", "No expiry date", "R abc", "GV-002"},
        {"", "", "", "R 0.00", "No code", "No expiry date", "R ", ""},
        {" 99.50 ", "X", "soon", "R  99.50 ", "X", "soon", "R  99.50 ", "X"},
    };
    for (const auto &c : cases) {
        TfrmVoucherPrinting *f = open(QString::fromUtf8(c.value), QString::fromUtf8(c.code), QString::fromUtf8(c.expiry));
        EXPECT_EQ(f->windowTitle(), "Print Voucher");
        EXPECT_TRUE(f->edtValue()->isReadOnly() && f->edtCode()->isReadOnly() && f->edtExpiry()->isReadOnly());
        EXPECT_EQ(f->lblValue()->text(), QString::fromUtf8(c.panelValue)) << c.value;
        EXPECT_EQ(f->lblCode()->text(), QString::fromUtf8(c.panelCode));
        EXPECT_EQ(f->lblExpiry()->text(), QString::fromUtf8(c.panelExpiry));
        // Clears the previous case's card, so a click that previews nothing fails the next
        // assertion instead of passing on old output.
        shown.reset();
        f->btnPreview()->click();
        ASSERT_TRUE(shown) << c.value;
        EXPECT_EQ(printed("mmValue"), QString::fromUtf8(c.printedValue));
        EXPECT_EQ(printed("mmCode"), QString::fromUtf8(c.printedCode));
        EXPECT_EQ(printed("mmExpiry"), QString::fromUtf8(c.expiry));
    }
    EXPECT_EQ(messages->count(), 0);
}

TEST_F(VoucherTest, TheCardIsA148By105LandscapePageWithItsThreeFields)
{
    open(QStringLiteral("150"), QStringLiteral("GV-001"), QStringLiteral("31/12/2025"))->btnPreview()->click();
    ASSERT_TRUE(shown);
    ASSERT_EQ(shown->PageCount(), 1);
    const TRenderedPage &p = shown->pages.front();
    EXPECT_DOUBLE_EQ(p.widthMm, 148);
    EXPECT_DOUBLE_EQ(p.heightMm, 105);
    EXPECT_TRUE(p.landscape);
    const TRenderedItem *value = p.Find(QStringLiteral("mmValue"));
    const TRenderedItem *code = p.Find(QStringLiteral("mmCode"));
    const TRenderedItem *expiry = p.Find(QStringLiteral("mmExpiry"));
    ASSERT_TRUE(value && code && expiry);
    // Right-aligned at the card's places; the value's width follows its text.
    EXPECT_DOUBLE_EQ(value->rect.right(), 44 + 97);
    EXPECT_DOUBLE_EQ(value->rect.top(), 64);
    EXPECT_LT(value->rect.width(), 97);
    EXPECT_EQ(code->rect, QRectF(44, 79, 97, 9));
    EXPECT_EQ(expiry->rect, QRectF(85, 87, 56, 7));
    EXPECT_TRUE(value->alignment & Qt::AlignRight);
    EXPECT_EQ(value->font.pointSize, 40);
    EXPECT_TRUE(value->font.bold);
    EXPECT_EQ(code->font.pointSize, 20);
    EXPECT_EQ(expiry->font.pointSize, 15);
    EXPECT_EQ(value->font.family, "Arial");
}

TEST_F(VoucherTest, PrintingKeepsTheDialogOpenAndEachPrintIsAJob)
{
    TfrmVoucherPrinting *f = open(QStringLiteral("150"), QString(), QString());
    EXPECT_TRUE(f->btnPrint()->isDefault());
    // Two clicks must give two jobs, which also shows that the first print did not close or
    // disable the dialog.
    f->btnPrint()->click();
    f->btnPrint()->click();
    EXPECT_EQ(ReportPrintJobCount(), 2);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(messages->count(), 0);

    // No printer: the reason is shown and the dialog stays.
    SendReportJobsToPdfFolder(dir.path(), {}, false);
    EXPECT_FALSE(f->PrintVoucher());
    EXPECT_EQ(messages->last(), "No default printer is set up on this workstation");
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(ReportPrintJobCount(), 2);
}

TEST_F(VoucherTest, TheOrderScreenOpensItThroughTheRegistry)
{
    TScreenRegistry registry;
    RegisterLabelsScreens(registry);
    ASSERT_TRUE(registry.isRegistered(QStringLiteral("TfrmVoucherPrinting")));
    QPointer<QWidget> w = registry.create(QStringLiteral("TfrmVoucherPrinting"), nullptr);
    ASSERT_TRUE(w);
    // The values are set by property name, as a caller without the form's header would do. Qt
    // accepts a misspelt name silently as a dynamic property, so the panel text is what proves
    // that they arrived.
    w->setProperty("VoucherValue", QStringLiteral("250"));
    w->setProperty("VoucherCode", QStringLiteral("GV-9"));
    w->setProperty("VoucherExpiry", QStringLiteral("01/01/2026"));
    QString panel;
    // The answer has to be arranged before ShowModal, which does not return until the dialog is
    // closed. It reads the panel while the dialog is open and then cancels.
    auto done = answerModalOf<TfrmVoucherPrinting>([&](TfrmVoucherPrinting *f) {
        panel = f->lblValue()->text() + u'|' + f->lblCode()->text();
        f->btnCancel()->click();
    });
    int result = -1;
    ASSERT_TRUE(QMetaObject::invokeMethod(w, "ShowModal", Q_RETURN_ARG(int, result)));
    // Waits for the answer to finish before panel, which it fills by reference, is compared.
    waitForAnswer(done);
    EXPECT_EQ(result, int(mrCancel));
    EXPECT_EQ(panel, "R 250|GV-9");
    // Created without a parent, so the test must delete it; the QPointer makes this harmless if
    // the widget has already been destroyed.
    delete w.data();
}
