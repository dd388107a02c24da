// The stocktake screen as it opens in a main window of 1600 x 1000: on every tab no
// control overlaps another or is cut, the date columns show their values whole and the
// look-up's captions are the screen's own; the comparison report names its date range.
#include "gridfit.h"
#include "stocktakefixture.h"

#include "core/business/uDictionary.h"
#include "core/widgets/uJHComboBox.h"
#include "inventory/stocktake/ufrmStocktake.h"
#include "inventory/stocktake/ufrmStocktakeBinTab.h"
#include "inventory/stocktake/ufrmStocktakeProgressTab.h"
#include "inventory/stocktake/ufrmStocktakeLookupTab.h"
#include "platform/grid/dbgrid.h"
#include "reports/stock/ufrmRepStocktake.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>

namespace {

using namespace stocktakefixture;

// The room a maximised screen has in a main window of 1600 x 1000 (menu, tool and
// status bars and the window frames taken off).
constexpr int kOpeningWidth = 1580, kOpeningHeight = 880;

QString NameOf(const QWidget *w)
{
    QString text = w->objectName();
    if (text.isEmpty()) {
        if (auto *button = qobject_cast<const QAbstractButton *>(w))
            text = button->text();
        else if (auto *label = qobject_cast<const QLabel *>(w))
            text = label->text();
        else if (auto *group = qobject_cast<const QGroupBox *>(w))
            text = group->title();
    }
    return QString::fromLatin1(w->metaObject()->className()) + u'(' + text + u')';
}

// The controls a screen places itself: children of the screen, of its plain panels and
// of its group boxes (not the parts inside a combo box, a spin box or a grid).
bool Placed(const QWidget *w, const QWidget *root)
{
    const QWidget *parent = w->parentWidget();
    if (!parent || w->isWindow())
        return false;
    return parent == root || qobject_cast<const QGroupBox *>(parent)
           || QByteArray(parent->metaObject()->className()) == "QWidget";
}

// What is wrong with the layout of the controls now shown under root.
QStringList LayoutFaults(QWidget *root)
{
    root->layout()->activate();
    QApplication::processEvents();
    QStringList faults;
    QList<QWidget *> shown;
    for (QWidget *w : root->findChildren<QWidget *>())
        if (Placed(w, root) && w->isVisibleTo(root) && !qobject_cast<QStackedWidget *>(w))
            shown << w;
    const QRect window = root->rect();
    for (QWidget *w : shown) {
        const QRect inRoot(w->mapTo(root, QPoint(0, 0)), w->size());
        if (!w->parentWidget()->rect().contains(w->geometry()) || !window.contains(inRoot))
            faults << NameOf(w) + QStringLiteral(" cut by ") + NameOf(w->parentWidget());
        QSize need;
        if (qobject_cast<QAbstractButton *>(w) || qobject_cast<QLabel *>(w))
            need = w->sizeHint();
        else if (qobject_cast<QComboBox *>(w) || qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractSpinBox *>(w))
            need = w->minimumSizeHint();
        else if (auto *group = qobject_cast<QGroupBox *>(w))
            need = QSize(group->fontMetrics().horizontalAdvance(group->title()) + 16, 0);
        if (w->width() < need.width() || w->height() < need.height())
            faults << NameOf(w) + QStringLiteral(" smaller than its contents");
        for (QWidget *other : shown)
            if (other != w && other->parentWidget() == w->parentWidget() && NameOf(w) < NameOf(other)
                && w->geometry().intersects(other->geometry()))
                faults << NameOf(w) + QStringLiteral(" overlaps ") + NameOf(other);
    }
    return faults;
}

class StocktakeScreen : public StocktakeFixture
{
};

TEST_F(StocktakeScreen, EveryTabFitsItsOpeningSize)
{
    TfrmStocktake screen;
    screen.resize(kOpeningWidth, kOpeningHeight);
    screen.show();
    // A site's long building, client or customer names do not widen the screen.
    for (QComboBox *box : screen.findChildren<QComboBox *>())
        if (box->objectName().startsWith(QStringLiteral("cmb")) && box->objectName() != QStringLiteral("cmbTranFilter"))
            box->addItem(QStringLiteral("Northgate Apparel Distribution Customer Number Forty-Two"));
    QTabWidget *tabs = screen.pgcMain();
    for (int tab = 0; tab < tabs->count(); ++tab) {
        tabs->setCurrentIndex(tab);
        SCOPED_TRACE(tabs->tabText(tab).toStdString());
        EXPECT_EQ(LayoutFaults(&screen), QStringList());
        if (tab == 2) {
            // With the method group open beside the statistics.
            screen.findChild<QGroupBox *>(QStringLiteral("grpMethod"))->setVisible(true);
            EXPECT_EQ(LayoutFaults(&screen), QStringList());
            screen.findChild<QGroupBox *>(QStringLiteral("grpMethod"))->setVisible(false);
        }
        if (tab == 3)
            for (int page = 0; page < screen.LookupTab()->pgcLookup()->count(); ++page) {
                screen.LookupTab()->pgcLookup()->setCurrentIndex(page);
                EXPECT_EQ(LayoutFaults(&screen), QStringList()) << page;
            }
    }
    EXPECT_EQ(screen.size(), QSize(kOpeningWidth, kOpeningHeight));
    EXPECT_LE(screen.minimumSizeHint().width(), kOpeningWidth);
    EXPECT_LE(screen.minimumSizeHint().height(), kOpeningHeight);
}

// A building's and an area's usual names: every box asks for the width that shows its
// name whole, and gets it where its row has room ("Bins in Progress", one pair a row).
TEST_F(StocktakeScreen, TheListBoxesShowTheirNamesWhole)
{
    TfrmStocktake screen;
    screen.resize(kOpeningWidth, kOpeningHeight);
    screen.show();
    QList<QComboBox *> boxes;
    for (QComboBox *box : screen.findChildren<TJHComboBox *>())
        if (box->objectName().endsWith(QStringLiteral("Building")) || box->objectName().endsWith(QStringLiteral("Area"))) {
            // The shown entry takes the name; the screen's handlers, which look entries up
            // by their keys, are not woken.
            const QSignalBlocker quiet(box);
            if (box->count() == 0)
                box->addItem(QString());
            if (box->currentIndex() < 0)
                box->setCurrentIndex(0);
            box->setItemText(box->currentIndex(), box->objectName().endsWith(QStringLiteral("Area"))
                                                      ? QStringLiteral("2200 - Riverside bulk storage")
                                                      : QStringLiteral("RVS - Riverside Warehouse"));
            boxes << box;
        }
    ASSERT_GE(boxes.size(), 4);
    auto field = [](QComboBox *box, int width) {
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.rect.setWidth(width);
        return box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box).width();
    };
    for (QComboBox *box : std::as_const(boxes))
        EXPECT_GE(field(box, box->sizeHint().width()), box->fontMetrics().horizontalAdvance(box->currentText()))
            << box->objectName().toStdString() << " asks too little for " << box->currentText().toStdString();
    screen.pgcMain()->setCurrentIndex(2);
    screen.layout()->activate();
    QApplication::processEvents();
    for (const char *name : {"cmbProcessBuilding", "cmbProcessArea"}) {
        auto *box = screen.findChild<QComboBox *>(QLatin1String(name));
        ASSERT_NE(box, nullptr) << name;
        EXPECT_GE(field(box, box->width()), box->fontMetrics().horizontalAdvance(box->currentText()))
            << name << " cuts " << box->currentText().toStdString();
    }
}

TEST_F(StocktakeScreen, DatesShowWholeAndTheLookupKeepsItsCaptions)
{
    const std::vector<int> both = bins(2);
    const int b = both[0], uncounted = both[1];
    const int h = hu(b);
    const int it = item();
    line(h, it, 3);
    line(hu(uncounted), it, 1);
    grantClientsOf({it});
    const int stk = addBin(b);
    const int ss = snapshot(b, stk, 1820, 0, "timestamp '2026-12-18 23:59:58'");
    copyBinInto(ss, b);
    // The site's dictionary names STYLEDESC "Style desc"; these grids keep the screen's words.
    gDictionary->LoadDictionaryList();
    ASSERT_EQ(gDictionary->GetValue(QStringLiteral("STYLEDESC")), QStringLiteral("Style desc"));
    TfrmStocktake screen;
    screen.resize(kOpeningWidth, kOpeningHeight);
    screen.show();
    screen.pgcMain()->setCurrentIndex(2);
    screen.ProgressTab()->ShowProcessBins();
    ASSERT_TRUE(screen.ProgressTab()->qryProcessBins()->Locate(QStringLiteral("BINID"), b));
    EXPECT_TRUE(ShowsWhole(*screen.ProgressTab()->grdProcessBins(), QStringLiteral("CREATEDATE")));
    ASSERT_TRUE(screen.ProgressTab()->qrySS()->Active() && !screen.ProgressTab()->qrySS()->IsEmpty());
    EXPECT_TRUE(ShowsWhole(*screen.ProgressTab()->grdSS(), QStringLiteral("CLOSEDATE")));
    EXPECT_EQ(screen.ProgressTab()->grdSSLines()->FindColumn(QStringLiteral("STYLEDESC"))->Title(), QStringLiteral("Style Description"));

    screen.pgcMain()->setCurrentIndex(3);
    child<QLineEdit>(&screen, QStringLiteral("edtLookupBin"))->setText(QString::fromStdString(binNo(b)));
    screen.LookupTab()->ShowLookup();
    ASSERT_FALSE(screen.LookupTab()->qryLookup()->IsEmpty());
    EXPECT_TRUE(ShowsWhole(*screen.LookupTab()->grdLookup(), QStringLiteral("CREATEDATE")));
    screen.LookupTab()->pgcLookup()->setCurrentIndex(1);
    auto *lines = child<TDBGrid>(&screen, QStringLiteral("grdLookupSSLines"));
    EXPECT_EQ(lines->FindColumn(QStringLiteral("HUID"))->Title(), QStringLiteral("HU ID"));
    EXPECT_EQ(lines->FindColumn(QStringLiteral("STYLEDESC"))->Title(), QStringLiteral("Style Description"));
    EXPECT_EQ(CutGridTitles(&screen), QStringList());

    // A closed count shows its date on the bin tab.
    TQueryTransaction t = StartQueryTransaction(*query, false);
    TCStocktake(*core, *query).CloseStocktakeSession(b, false, stk);
    t.Commit();
    // Listed first without a count, the column keeps room for a later list's dates.
    screen.pgcMain()->setCurrentIndex(0);
    auto *binNos = child<QPlainTextEdit>(&screen, QStringLiteral("memBins"));
    binNos->setPlainText(QString::fromStdString(binNo(uncounted)));
    screen.BinTab()->ShowStocktakeBins();
    ASSERT_TRUE(screen.BinTab()->qryBins()->Locate(QStringLiteral("BINID"), uncounted));
    ASSERT_TRUE(screen.BinTab()->qryBins()->FieldByName("LASTCOUNT").IsNull());
    binNos->setPlainText(QString::fromStdString(binNo(b)));
    screen.BinTab()->ShowStocktakeBins();
    ASSERT_TRUE(screen.BinTab()->qryBins()->Locate(QStringLiteral("BINID"), b));
    EXPECT_TRUE(ShowsWhole(*screen.BinTab()->grdBins(), QStringLiteral("LASTCOUNT")));
}

TEST_F(StocktakeScreen, TheComparisonReportNamesItsDateRange)
{
    TfrmRepStocktakeComparison report;
    report.show();
    QLabel *caption = nullptr;
    for (QLabel *label : report.findChildren<QLabel *>())
        if (label->text() == QStringLiteral("Create date"))
            caption = label;
    ASSERT_NE(caption, nullptr);
    auto *dates = report.findChild<QComboBox *>(QStringLiteral("cmbDateSelection"));
    EXPECT_TRUE(caption->isVisibleTo(&report));
    const QRect label(caption->mapTo(&report, QPoint(0, 0)), caption->size());
    const QRect combo(dates->mapTo(&report, QPoint(0, 0)), dates->size());
    EXPECT_TRUE(combo.top() <= label.center().y() && label.center().y() <= combo.bottom());
    EXPECT_LT(label.right(), combo.left());
}

} // namespace
