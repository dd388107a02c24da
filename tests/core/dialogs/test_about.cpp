/*
 * Builds the about box against a temporary core and reads its labels by object name, once without
 * a settings file and once with one, since only the settings warning should differ. The mail and
 * web links are then checked on their own, with no box involved.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/util/uVersion.h"
#include "core/dialogs/ufrmAbout.h"
#include "zarn5_buildinfo.h"

#include <QDate>
#include <QLabel>
#include <QUrlQuery>

#include <memory>

TEST(AboutBox, VersionVendorLinksAndTheSettingsWarning)
{
    TCore *saved = gCore;
    // The local core dies with this function, so the global pointer has to be put back before the
    // end or later tests would hold a dangling one.
    TCore core(nullptr);
    gCore = &core;
    const struct {
        const char *settingsFile;
        bool warned;
    } cases[] = {{"", true}, {"/home/ann/.config/Zarn5/zarn5.ini", false}};
    for (const auto &c : cases) {
        core.SetSettingsFile(QString::fromUtf8(c.settingsFile));
        // The year is read before the box is, so a test run across New Year still passes.
        const int year = QDate::currentDate().year();
        auto about = std::make_unique<TfrmAbout>();
        EXPECT_EQ(about->windowTitle(), "About us");
        EXPECT_TRUE(about->testAttribute(Qt::WA_DeleteOnClose));
        EXPECT_EQ(about->findChild<QLabel *>("lblVersion")->text(), "Version " + GetVersionText(0));
        const QString copyright = about->findChild<QLabel *>("lblCopyright")->text();
        EXPECT_TRUE(copyright.contains(QString::number(year)) || copyright.contains(QString::number(year + 1)))
            << copyright.toStdString();
        EXPECT_EQ(about->findChild<QLabel *>("lblRights")->text(), "All rights reserved.");
        auto *warning = about->findChild<QLabel *>("lblSettings");
        EXPECT_EQ(warning->text(), "Unable to save grid settings due to insufficient permissions.");
        // The box is never shown, so isVisible() would be false in both cases; isHidden() tells
        // whether the label itself was hidden.
        EXPECT_EQ(!warning->isHidden(), c.warned) << c.settingsFile;
        EXPECT_TRUE(about->findChild<QLabel *>("lblEmail")->text().contains(SupportMailUrl().toString(QUrl::FullyEncoded)));
        EXPECT_TRUE(about->findChild<QLabel *>("lblWeb")->openExternalLinks());
    }
    gCore = saved;

    const QUrl mail = SupportMailUrl();
    EXPECT_EQ(mail.scheme(), "mailto");
    EXPECT_EQ(mail.path(), ZARN5_SUPPORT_EMAIL);
    EXPECT_EQ(QUrlQuery(mail).queryItemValue("subject"), "Zarn5 support query");
    EXPECT_EQ(VendorWebUrl().toString(), ZARN5_VENDOR_URL);
}
