/*
 * Takes the product master screen's extract from the click to the finished workbook, first with an
 * empty product table and then with two products. Registering the report screens installs the
 * extractor that the click reaches, a scripted Yes answers its question, and a replaced opener
 * catches the path so the workbook can be read back. The opener, the extractor and TMPDIR outlive
 * the test, so their old values are kept and put back at the end.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/shell/udmMain.h"
#include "core/shell/uScreenRegistry.h"
#include "pgtest.h"
#include "reports/workbook/uFlexCel.h"
#include "reports/uReportsRegistration.h"
#include "scriptedmessages.h"
#include "setup/products/ufrmProductMaster.h"
#include "setup/products/uProductMasterExtract.h"
#include "testdb.h"
#include "xlsxread.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace {

// The product master screen's extract, written by this library once registered. The
// workbook goes to a private folder and nothing opens.
TEST(ProductMasterExtractScreen, YesWritesEveryProductWithItsBarcodes)
{
    QTemporaryDir dir;
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", dir.path().toUtf8());
    QStringList opened;
    const TWorkbookOpener oldOpener = SetWorkbookOpener([&](const QString &path) { opened.append(path); });
    ScopedScriptedMessages messages;
    messages->setStrict(true);
    auto dm = std::make_unique<TdmMain>();
    ConfigureTestConnection(dm->dbMain());
    dm->dbMain().Open();
    TScreenRegistry screens;
    // Clearing the extractor first makes the check below prove that RegisterReportsScreens
    // installed one.
    const TProductMasterExtractor before = SetProductMasterExtractor({});
    RegisterReportsScreens(screens);
    ASSERT_TRUE(HasProductMasterExtractor());
    {
        TfrmProductMaster screen;
        screen.show();
        // The "No data found." branch and the fixed row numbers further down both need an empty
        // table.
        ASSERT_EQ(testdb::scalar("select count(*) from productmaster"), "0");
        messages->answer(mrYes);
        screen.ExtractClick();
        // The question and the notice make two; after the clear below, a successful run shows the
        // question alone.
        ASSERT_EQ(messages->count(), 2);
        EXPECT_EQ(messages->last(), "No data found.");
        EXPECT_TRUE(opened.isEmpty());

        testdb::exec("insert into productmaster (productid, departmentno, styleno, styledesc, skuno) values "
                     "(98801, 'PXD', 'PX1', 'Extract one', 'PX-1'), (98802, 'PXD', 'PX2', 'Extract two', 'PX-2');"
                     "insert into productbarcodes (productbarcodeid, productid, barcodevalue, createuid) values "
                     "(98801, 98801, 'PXB-1', 0), (98802, 98801, 'PXB-2', 0)");
        messages->clear();
        messages->answer(mrYes);
        screen.ExtractClick();
        EXPECT_EQ(messages->count(), 1) << messages->last().toStdString();
        ASSERT_EQ(opened.size(), 1);
        const XlsxFile book(opened.first());
        const XlsxSheet &sheet = book.sheet(1);
        EXPECT_EQ(sheet.row(1).value(0), "Department");
        EXPECT_EQ(sheet.row(2), QStringList({"PXD", "", "", "PX1", "Extract one", "PX-1", "PXB-1"}));
        // Product 98801 has two barcodes and so fills rows 2 and 3, which puts 98802 in row 4.
        EXPECT_EQ(sheet.row(3).value(6), "PXB-2");
        EXPECT_EQ(sheet.row(4), QStringList({"PXD", "", "", "PX2", "Extract two", "PX-2"}));
        EXPECT_EQ(sheet.lastRow(), 4);
    }
    testdb::exec("delete from productbarcodes where productid = 98801; delete from productmaster where productid in "
                 "(98801, 98802)");
    SetProductMasterExtractor(before);
    SetWorkbookOpener(oldOpener);
    // qgetenv gives an empty value for an unset variable, so that case is restored by unsetting
    // it.
    if (oldTemp.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTemp);
}

} // namespace
