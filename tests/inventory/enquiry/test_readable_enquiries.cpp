/*
 * Checks that the enquiry screens label the configurable item attributes with the words kept in
 * systemkeys, and that a movement's time can be read in full in its grid. The fixture replaces the
 * ITEMATT rows before each test, reloads gDictionary from them, and puts the saved rows back
 * afterwards. Each test builds its screens after that reload, shows them, and compares what their
 * child widgets present. The static helpers walk the widget tree by type, by object name or by
 * grid cell.
 */
#include <gtest/gtest.h>

#include "core/business/uDictionary.h"
#include "core/widgets/uJHComboBox.h"
#include "enquiryfixture.h"
#include "gridfit.h"
#include "inventory/enquiry/ufrmHUEnquiries.h"
#include "inventory/enquiry/ufrmInventoryEnquiries.h"
#include "inventory/enquiry/ufrmMovements.h"
#include "inventory/pickunits/ufrmPUMaintenance.h"
#include "inventory/enquiry/ufrmStockAdjustments.h"
#include "inventory/transfers/ufrmProcessStockTransferInstructions.h"
#include "inventory/transfers/ufrmStockTransfer.h"
#include "scriptedmessages.h"
#include "testhelpers.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QSet>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>
#include <memory>

namespace {

// The site's standard words for the attributes: two renamed, three not used.
class ReadableEnquiries : public EnquiryFixture
{
protected:
    void SetUp() override
    {
        EnquiryFixture::SetUp();
        // The old rows are parked in a table of their own so that TearDown can bring them back.
        // The leading drop lets the create succeed when a table of that name is still there. In
        // the like pattern the underscore stands for exactly one character, so saving and deleting
        // cover the same keys.
        testdb::exec("drop table if exists ui_saved_words;"
                     "create table ui_saved_words as select * from systemkeys where key_name like 'ITEMATT_';"
                     "delete from systemkeys where key_name like 'ITEMATT_';"
                     "insert into systemkeys (key_name, key_type, key_value) values "
                     "('ITEMATT1', 'Dictionary', 'Grade'), ('ITEMATT2', 'Dictionary', 'SO'), "
                     "('ITEMATT3', 'Dictionary', '[none]'), ('ITEMATT4', 'Dictionary', '[none]'), "
                     "('ITEMATT5', 'Dictionary', '[none]')");
        // The rows were changed directly in the database, so the dictionary has to be read again
        // before a screen asks it for a word.
        gDictionary->LoadDictionaryList();
    }

    void TearDown() override
    {
        // The test's words go before the saved ones return, so no key is there twice. Movement
        // 96809 belongs to the second test; after the first one this delete matches nothing.
        testdb::exec("delete from systemkeys where key_name like 'ITEMATT_';"
                     "insert into systemkeys select * from ui_saved_words; drop table ui_saved_words;"
                     "delete from movements where tranid = 96809");
        gDictionary->LoadDictionaryList();
        // The base class ends the data module, so the dictionary reload above goes first.
        EnquiryFixture::TearDown();
    }

    // Gathers the text of labels and of buttons, which include check boxes and radio buttons.
    // isVisibleTo also takes hidden parents below the screen into account, so a label in a hidden
    // group box is left out.
    static QStringList shownLabels(const QWidget &screen)
    {
        QStringList texts;
        for (const QLabel *label : screen.findChildren<QLabel *>())
            if (label->isVisibleTo(&screen))
                texts << label->text();
        for (const QAbstractButton *button : screen.findChildren<QAbstractButton *>())
            if (button->isVisibleTo(&screen))
                texts << button->text();
        return texts;
    }

    // A field the site does not use offers no control: none shown, none enabled.
    static void expectRetired(QWidget &screen, const QString &name)
    {
        // A screen without a widget of this name passes, which lets one list of names serve seven
        // different screens.
        for (QWidget *w : screen.findChildren<QWidget *>(name)) {
            EXPECT_FALSE(w->isVisibleTo(&screen)) << name.toStdString();
            EXPECT_FALSE(w->isEnabled()) << name.toStdString();
        }
    }

    // The cells of the grid layout that visible controls take, in reading order, leave no
    // empty cell before the last one taken.
    static QString gapIn(QWidget &screen, const QString &box)
    {
        auto *group = child<QGroupBox>(&screen, box);
        auto *grid = qobject_cast<QGridLayout *>(group->layout());
        if (!grid)
            return QStringLiteral("no grid");
        // Cells are numbered row by row: in a grid of 4 columns, row 1, column 2 is cell 1 * 4 + 2
        // = 6.
        QSet<int> taken;
        int last = -1;
        for (int i = 0; i < grid->count(); ++i) {
            QWidget *w = grid->itemAt(i)->widget();
            // Spacers and nested layouts have no widget and, like hidden controls, count as an
            // empty cell.
            if (!w || !w->isVisibleTo(&screen))
                continue;
            int row = 0, column = 0, rows = 0, columns = 0;
            grid->getItemPosition(i, &row, &column, &rows, &columns);
            // A control that spans columns takes each cell it covers in its first row, so a wide
            // edit is not reported as a gap.
            for (int c = column; c < column + columns; ++c) {
                taken.insert(row * grid->columnCount() + c);
                last = std::max(last, row * grid->columnCount() + c);
            }
        }
        // With cells 0, 1 and 3 taken in 4 columns, last is 3 and cell 2 is reported as row 0,
        // column 2. With nothing visible last stays -1, the loop does not run and the result is
        // empty.
        for (int cell = 0; cell < last; ++cell)
            if (!taken.contains(cell))
                return QStringLiteral("gap at row %1, column %2").arg(cell / grid->columnCount()).arg(cell % grid->columnCount());
        return {};
    }

    ScopedScriptedMessages messages;
};

TEST_F(ReadableEnquiries, AttributeFiltersAndGroupsShowTheSitesWordsAndNoUnusedAttribute)
{
    TestSession session(10, {}, QStringLiteral("96701,96702"), 96701);
    std::vector<std::unique_ptr<QWidget>> screens;
    screens.emplace_back(new TfrmInventoryEnquiries);
    screens.emplace_back(new TfrmHUEnquiries);
    screens.emplace_back(new TfrmMovements);
    screens.emplace_back(new TfrmStockAdjustments);
    screens.emplace_back(new TfrmPUMaintenance);
    screens.emplace_back(new TfrmStockTransfer);
    screens.emplace_back(new TfrmProcessStockTransferInstructions);
    for (const auto &screen : screens) {
        SCOPED_TRACE(screen->objectName().toStdString());
        // The unique_ptr owns the screen, so closing must not delete it as well.
        screen->setAttribute(Qt::WA_DeleteOnClose, false);
        screen->show();
        const QStringList shown = shownLabels(*screen);
        EXPECT_TRUE(shown.contains(QStringLiteral("Grade"))) << shown.join(u'|').toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("SO"))) << shown.join(u'|').toStdString();
        EXPECT_FALSE(shown.contains(QStringLiteral("[none]")));
        // The names ItemAtt1 to ItemAtt5 must have given way to the site's words, or been hidden
        // along with their control.
        for (int n = 1; n <= 5; ++n)
            EXPECT_FALSE(shown.contains(QStringLiteral("ItemAtt%1").arg(n))) << n;
        // Attributes 3 to 5 are the ones SetUp stored as "[none]".
        for (int n = 3; n <= 5; ++n) {
            expectRetired(*screen, QStringLiteral("edtItemAtt%1").arg(n));
            expectRetired(*screen, QStringLiteral("btnGroupItemAtt%1").arg(n));
            expectRetired(*screen, QStringLiteral("chkItemAtt%1").arg(n));
            expectRetired(*screen, QStringLiteral("edtNewItemAtt%1").arg(n));
        }
        for (const char *used : {"edtItemAtt1", "edtItemAtt2"})
            for (QWidget *w : screen->findChildren<QWidget *>(QLatin1String(used)))
                EXPECT_TRUE(w->isEnabled()) << used;
    }
    // The shown words name what the filter searches and the group buttons still group.
    auto *inventory = static_cast<TfrmInventoryEnquiries *>(screens[0].get());
    EXPECT_EQ(child<QToolButton>(inventory, QStringLiteral("btnGroupItemAtt1"))->text(), QStringLiteral("Grade"));
    // Index 5 is the TfrmStockTransfer, the sixth screen put in the list; changing the order above
    // changes what this cast-free lookup finds.
    auto *transfer = screens[5].get();
    EXPECT_EQ(child<QCheckBox>(transfer, QStringLiteral("chkItemAtt2"))->text(), QStringLiteral("SO"));
    EXPECT_TRUE(child<QLineEdit>(transfer, QStringLiteral("edtNewItemAtt2"))->isVisibleTo(transfer));
    // The unused attributes leave no holes in the filter or among the group buttons.
    for (const char *box : {"gbFilter", "gbGroup"})
        EXPECT_EQ(gapIn(*inventory, QLatin1String(box)), QString()) << box;
}

TEST_F(ReadableEnquiries, AMovementsTimeShowsWholeInTheDayFirstForm)
{
    // Day 17 cannot be a month, so the text shows the day-first order, and 22.5 seconds would show
    // if the format did not drop them.
    testdb::exec("insert into movements (tranid, trandate, tranuid, trantypeid, tranqty, itemid) values "
                 "(96809, '2026-12-17 08:31:22.5', 96701, 110, 3, 96701)");
    TestSession session(10, {}, QStringLiteral("96701,96702"), 96701);
    TfrmMovements screen;
    screen.setAttribute(Qt::WA_DeleteOnClose, false);
    screen.show();
    auto *range = child<TJHComboBox>(&screen, QStringLiteral("cmbDateRange"));
    range->setCurrentIndex(0); // "[all]"
    range->Change();
    child<QLineEdit>(&screen, QStringLiteral("edtUser"))->setText(QStringLiteral("IV01"));
    // Queued before the click, because a question asked during the search must find its answer
    // ready.
    messages->answer(mrYes);
    screen.btnSearch()->click();
    ASSERT_TRUE(screen.Results()->Locate(QStringLiteral("TRANID"), 96809));
    TDBGrid &grid = *screen.grdResults();
    const int column = grid.FindColumn(QStringLiteral("TRANDATE"))->Index();
    // RecNo counts from 1 and model rows from 0, hence the subtraction.
    EXPECT_EQ(grid.model()->index(screen.Results()->RecNo() - 1, column).data().toString(),
              QStringLiteral("17/12/2026 08:31"));
    // The model gives the full text even when the column is too narrow for it, so the drawn width
    // needs a check of its own.
    EXPECT_TRUE(ShowsWhole(grid, QStringLiteral("TRANDATE")));
    EXPECT_EQ(CutGridTitles(&screen), QStringList());
}

} // namespace
