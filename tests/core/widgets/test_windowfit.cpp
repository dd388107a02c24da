#include "core/widgets/uWindowFit.h"

#include <QApplication>
#include <QDialog>

#include <gtest/gtest.h>

namespace {

TEST(WindowFit, ADialogOpensWideEnoughForItsTitleAndAWideOneStaysAsItIs)
{
    FitWindowsToTheirTitles(*qApp);
    FitWindowsToTheirTitles(*qApp); // once is enough: a second call adds nothing
    QDialog narrow;
    narrow.setWindowTitle(QStringLiteral("Report -> Delivery Batch GRN"));
    narrow.resize(120, 90);
    narrow.show();
    EXPECT_GE(narrow.width(), TitleFitWidth(&narrow));
    EXPECT_GT(TitleFitWidth(&narrow), 120);
    EXPECT_EQ(narrow.height(), 90);

    QDialog wide;
    wide.setWindowTitle(QStringLiteral("Select"));
    wide.resize(900, 90);
    wide.show();
    EXPECT_EQ(wide.width(), 900);

    QWidget plain; // a screen of its own, not modal: left alone
    plain.setWindowTitle(QStringLiteral("Report -> Delivery Batch GRN"));
    plain.resize(120, 90);
    plain.show();
    EXPECT_EQ(plain.width(), 120);
}

} // namespace
