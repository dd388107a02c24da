/*
 * Follows an allocation type from its database rows to the global AllocateType record. The first
 * tests check the two conversions on their own: parameter rows into an ORDER BY text, and a type
 * row into a record. The fixture then inserts types into the test database and drives the
 * selection dialog, which fills AllocateType on Continue. That global also tells the dialog which
 * type to open on, so it is reset before and after each dialog test. A type that cannot be read
 * must leave the record untouched.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/shell/udmMain.h"
#include "orders/allocation/uAllocateType.h"
#include "orders/allocation/ufrmSelectAllocateType.h"
#include "pgtest.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "platform/grid/dbgrid.h"
#include "scriptedmessages.h"
#include "testdb.h"
#include "testhelpers.h"
#include "testvalues.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSpinBox>

#include <memory>
#include <string>

namespace allocate_type_test {

using testvalues::failureOf;
using testvalues::Int;
using testvalues::num;

TEST(StockOrder, TheActiveParametersGiveTheirFragmentsInOrder)
{
    // Row order decides the sort priority. "Partial HU" yields a sort fragment and also sets a
    // flag, while the other two yield only a fragment.
    const QList<TStockOrderParameter> rows{{QStringLiteral("Partial HU"), QStringLiteral("Enabled")},
                                           {QStringLiteral("HU types"), QStringLiteral("Pick -> Storage")},
                                           {QStringLiteral("Bin number"), QStringLiteral("Sorted ascending")}};
    TStockOrder plain = BuildStockOrder(rows, false);
    EXPECT_EQ(plain.OrderBy, QStringLiteral("hl.TaskID NULLS last, hh.HUTypeID DESC, bn.BinNo"));
    EXPECT_TRUE(plain.PartialHUFirst);

    // The second argument puts flow-through areas ahead of all the configured fragments.
    TStockOrder unpack = BuildStockOrder(rows, true);
    EXPECT_EQ(unpack.OrderBy,
              QStringLiteral("ar.flowthrougharea DESC, hl.TaskID NULLS last, hh.HUTypeID DESC, bn.BinNo"));

    // A disabled "Partial HU" adds no fragment, so the text starts directly with the bin number
    // and has no stray comma.
    TStockOrder disabled = BuildStockOrder({{QStringLiteral("Partial HU"), QStringLiteral("Disabled")},
                                            {QStringLiteral("Bin number"), QStringLiteral("Sorted ascending")}},
                                           false);
    EXPECT_EQ(disabled.OrderBy, QStringLiteral("bn.BinNo"));
    EXPECT_FALSE(disabled.PartialHUFirst);

    // With no parameters the text stays empty even for unpacking: the flow-through fragment is not
    // added on its own. Code that uses OrderBy has to cope with an empty text.
    TStockOrder none = BuildStockOrder({}, true);
    EXPECT_EQ(none.OrderBy, QString());
    EXPECT_FALSE(none.PartialHUFirst);
}

TEST(StockOrder, EachNameHasItsTwoFragments)
{
    const struct {
        // "first" is the fragment for exactly this value, and "otherwise" is the one for any other
        // value. The null handling is part of the fragment: PostgreSQL sorts nulls first under a
        // plain DESC, so where the first fragment says NULLS LAST, the other one reverses the
        // place of the nulls too.
        const char *name, *value, *first, *otherwise;
    } cases[] = {
        {"HU types", "Storage -> Pick", "hh.HUTypeID", "hh.HUTypeID DESC"},
        {"Areas", "Sorted ascending", "ar.AreaNo", "ar.AreaNo DESC"},
        {"HU Expiry", "Sorted ascending", "hh.HUEXPIRYDATE NULLS LAST", "hh.HUEXPIRYDATE DESC NULLS FIRST"},
        {"Bin number", "Sorted ascending", "bn.BinNo", "bn.BinNo DESC"},
        {"HU Stack date", "FIFO", "hh.StackDate NULLS LAST", "hh.StackDate DESC"},
        {"HU Create date", "FIFO", "hh.CreateDate", "hh.CreateDate DESC"},
        {"HU number", "Sorted ascending", "hh.HUNO", "hh.HUNO DESC"},
        {"Stock age", "FIFO", "hl.CreateDate", "hl.CreateDate DESC"},
        {"Stock quantity", "Smallest first", "hl.UnitQty", "hl.UnitQty DESC"},
        {"Item Att 1", "Sorted ascending", "it.ItemAtt1", "it.ItemAtt1 DESC"},
        {"Item Att 2", "Sorted ascending", "it.ItemAtt2", "it.ItemAtt2 DESC"},
        {"Item Att Value 1", "Sorted ascending", "it.ItemAttValue1 NULLS LAST", "it.ItemAttValue1 DESC"},
        {"Item Att Value 2", "Sorted ascending", "it.ItemAttValue2 NULLS LAST", "it.ItemAttValue2 DESC"},
        {"Item Att Value 3", "Sorted ascending", "it.ItemAttValue3 NULLS LAST", "it.ItemAttValue3 DESC"},
    };
    // For example, "FIFO" for "Stock age" gives hl.CreateDate, while the altered value "fifo "
    // gives hl.CreateDate DESC. A misspelt value therefore reverses the sort without raising an
    // error.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QLatin1String(c.name);
        EXPECT_EQ(BuildStockOrder({{name, QLatin1String(c.value)}}, false).OrderBy, QLatin1String(c.first));
        // Values are compared exactly: anything else selects the other fragment.
        EXPECT_EQ(BuildStockOrder({{name, QString::fromLatin1(c.value).toLower() + u' '}}, false).OrderBy,
                  QLatin1String(c.otherwise));
    }
    // An unknown name, unlike an unknown value, is an error and stops the build.
    EXPECT_EQ(failureOf([] {
                  BuildStockOrder({{QStringLiteral("Pallet number"), QStringLiteral("x")}}, false);
              }),
              InvalidAllocateTypeText);
    // The other checks in these tests compare against the constant, so this is the one that
    // notices a change of wording, including the two spaces between the sentences.
    EXPECT_EQ(InvalidAllocateTypeText,
              QStringLiteral("Invalid parameter set up in the allocation type.  Please contact your systems "
                             "administrator."));
}

TEST(AllocateTypeRecord, ARowFillsTheRecord)
{
    // The values mix numbers, padded text, a null and a quoted column name, so each kind of
    // clean-up has a case. The keys are upper case.
    TAllocateTypeRow row{{QStringLiteral("ALLOCATETYPEID"), 42},
                         {QStringLiteral("ALLOCATETYPEDESC"), QStringLiteral("  Plain units ")},
                         {QStringLiteral("FULLHUFIRST"), 1},
                         {QStringLiteral("PACKFULLHUS"), 2},
                         {QStringLiteral("USEMIXEDHUS"), 0},
                         {QStringLiteral("SOURCEAREAIDLIST"), QStringLiteral(" 2,3 ")},
                         {QStringLiteral("TARGETAREAIDLIST"), QStringLiteral("3, 4,")},
                         {QStringLiteral("TARGETAREANOLIST"), QStringLiteral(" 1300,1400 ")},
                         {QStringLiteral("EXPEDITEAREAID"), QVariant()},
                         {QStringLiteral("STAGINGAREAID"), 5},
                         {QStringLiteral("EXPIRYFIELD"), QStringLiteral("itematt3")},
                         {QStringLiteral("USEITEMATTVALUE"), 1},
                         {QStringLiteral("USEITEMATTVALUEX"), QStringLiteral("'ItemAttValue2'")},
                         {QStringLiteral("PTLORDERSPERSEQUENCE"), 6}};
    // The last two arguments are the rollback choice. They come from the caller and not from the
    // row, and are copied into the record unchanged.
    const TAllocateType t = AllocateTypeFromRow(row, true, 80);
    EXPECT_EQ(t.AllocateTypeID, 42);
    EXPECT_EQ(t.AllocateTypeDesc, QStringLiteral("Plain units"));
    EXPECT_TRUE(t.FullHUFirst);
    EXPECT_FALSE(t.PackFullHUs); // only 1 is on
    EXPECT_FALSE(t.UseMixedHUs);
    // The source areas stay one trimmed text, whereas the target areas below are split into a
    // list.
    EXPECT_EQ(t.SourceAreaIDList, QStringLiteral("2,3"));
    // "3, 4," gives two entries: the space is trimmed, and the trailing comma does not add an
    // empty third one.
    EXPECT_EQ(t.TargetAreaIDList, QStringList({QStringLiteral("3"), QStringLiteral("4")}));
    EXPECT_EQ(t.TargetAreaNoList, QStringLiteral("1300,1400"));
    // A null becomes an empty text, which stands for "no area".
    EXPECT_EQ(t.ExpediteAreaID, QString());
    EXPECT_EQ(t.StagingAreaID, QStringLiteral("5"));
    // The lower-case name in the row comes back in its standard spelling, so later code can rely
    // on one form.
    EXPECT_EQ(t.ExpiryField, QStringLiteral("ItemAtt3"));
    // The single quotes stored around the name are removed.
    EXPECT_EQ(t.UseItemAttValueX, QStringLiteral("ItemAttValue2"));
    EXPECT_EQ(t.PTLOrdersPerSequence, 6);
    EXPECT_TRUE(t.RollbackShortOrders);
    EXPECT_EQ(t.RollbackThreshold, 80);
    // The row does not supply the stock order. These two fields keep their defaults until the
    // parameter rows have been turned into an order.
    EXPECT_FALSE(t.PartialHUFirst);
    EXPECT_EQ(t.StockOrderBy, QString());
}

// The whole text must be one of the known column names. A valid name followed by anything else is
// refused, and so is a plain item column where a value column is expected.
TEST(AllocateTypeRecord, AColumnOutsideTheItemColumnsIsRefused)
{
    const struct {
        const char *column;
        QVariant value;
    } cases[] = {{"EXPIRYFIELD", QStringLiteral("ItemAtt9")},
                 {"EXPIRYFIELD", QStringLiteral("ItemAtt1; drop table x")},
                 {"USEITEMATTVALUEX", QStringLiteral("ItemAtt1")},
                 {"USEITEMATTVALUEX", QVariant()}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.column);
        // This row is valid as it stands, so the single column changed below is the cause of the
        // failure.
        TAllocateTypeRow row{{QStringLiteral("ALLOCATETYPEID"), 1},
                             {QStringLiteral("USEITEMATTVALUE"), 1},
                             {QStringLiteral("USEITEMATTVALUEX"), QStringLiteral("ItemAttValue1")}};
        // Has to replace the value when the column is already there, as it is for
        // USEITEMATTVALUEX.
        row.insert(QLatin1String(c.column), c.value);
        EXPECT_EQ(failureOf([&] { AllocateTypeFromRow(row, false, 0); }), InvalidAllocateTypeText);
    }
    // Without value allocation no value column is needed; an empty expiry field is no rule.
    const TAllocateType t = AllocateTypeFromRow({{QStringLiteral("EXPIRYFIELD"), QStringLiteral(" ")}}, false, 0);
    // A text of only blanks counts as empty and passes, unlike an unknown name. The row also lacks
    // most columns, and a missing column does not raise an error.
    EXPECT_EQ(t.ExpiryField, QString());
    EXPECT_EQ(t.UseItemAttValueX, QString());
}

// Two types of its own (one automatic, with an expedite area) and their stock order.
class SelectAllocateType : public ::testing::Test
{
protected:
    // The connection has to be configured before it is opened, and it has to be open before a test
    // creates the dialog.
    void SetUp() override
    {
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        gCore->User().FUID = 7;
        // The dialog opens on the type named in this global, so a value left by another test would
        // change the starting row.
        AllocateType = TAllocateType{};
        testdb::exec("insert into buildings (buildingid, buildingno) values (96201, 'SATB');"
                     "insert into areas (areaid, areano, areadesc, buildingid) values (96201, 'SATX', 'Expedite', 96201)");
        // Has target areas but no expedite area and no automatic flag, the reverse of the next
        // type, so a field copied from the wrong row shows up.
        plain = Int("insert into allocatetypes (allocatetypedesc, activeind, useautoalloc, targetareaidlist, "
                    "expediteareaid) values ('SAT plain', 1, 0, '3,4', null) returning allocatetypeid");
        // isunpack is set, so the stock order of this type starts with the flow-through fragment
        // although its parameter rows equal those of the plain type.
        automatic = Int("insert into allocatetypes (allocatetypedesc, activeind, useautoalloc, isunpack, "
                        "allowoverallocate, expediteareaid) values ('SAT auto', 1, 1, 1, 1, "
                        "96201) returning allocatetypeid");
        // The automatic flag is on, so only the inactive state can keep this type out of both the
        // full and the automatic list.
        inactive = Int("insert into allocatetypes (allocatetypedesc, activeind, useautoalloc) values "
                       "('SAT off', 0, 1) returning allocatetypeid");
        // Both types get the same four rows. "Areas" is inactive, so ar.AreaNo must not appear in
        // any expected order.
        for (int id : {plain, automatic})
            testdb::exec("insert into allocatetypes_invorder (allocatetypeid, sortindex, parametername, "
                         "parametervalue, activeind) values "
                         "(" +
                         num(id) + ", 1, 'Partial HU', 'Enabled', 1), (" + num(id) +
                         ", 2, 'HU types', 'Pick -> Storage', 1), (" + num(id) +
                         ", 3, 'Areas', 'Sorted ascending', 0), (" + num(id) +
                         ", 4, 'Bin number', 'Sorted ascending', 1)");
    }

    // The dialog goes before the data module whose connection was opened for it. The deletes run
    // after both are gone, and they remove parameter rows before types and areas before buildings,
    // so no row is left pointing at a deleted one.
    void TearDown() override
    {
        dialog.reset();
        dm.reset();
        AllocateType = TAllocateType{};
        testdb::exec("delete from allocatetypes_invorder where allocatetypeid in (" + ids() + ");"
                     "delete from allocatetypes where allocatetypeid in (" + ids() + ");"
                     "delete from areas where areaid = 96201; delete from buildings where buildingid = 96201");
    }

    // If SetUp stops before the inserts, the IDs are still 0 and the list is "0,0,0", so the
    // deletes remain valid SQL.
    std::string ids() { return num(plain) + "," + num(automatic) + "," + num(inactive); }

    // Replaces the previous dialog, so a pointer returned by an earlier call is no longer valid.
    // The flag is set before show so that it is in place when the dialog appears. Using show
    // rather than a modal loop lets the test go on and read ModalResult itself.
    TfrmSelectAllocateType *open(bool automaticOnly = false)
    {
        dialog = std::make_unique<TfrmSelectAllocateType>();
        dialog->AutomaticOnly = automaticOnly;
        dialog->show();
        return dialog.get();
    }

    int current() { return dialog->qryAllocateTypes()->FieldByName("ALLOCATETYPEID").AsInteger(); }

    // Walks the dialog's own query and leaves it at the end. A test that goes on to use the
    // current type must position the query again, as the first one does with Locate.
    QList<int> listed()
    {
        QList<int> ids;
        TPgQuery *q = dialog->qryAllocateTypes();
        for (q->First(); !q->Eof(); q->Next())
            ids << q->FieldByName("ALLOCATETYPEID").AsInteger();
        return ids;
    }

    ScopedScriptedMessages messages;
    std::unique_ptr<TdmMain> dm;
    // Declared after dm, so it is also destroyed first if TearDown does not reset it.
    std::unique_ptr<TfrmSelectAllocateType> dialog;
    int plain = 0, automatic = 0, inactive = 0;
};

TEST_F(SelectAllocateType, ContinueFillsTheRecordFromTheCurrentType)
{
    // The listed right is what makes the rollback box available to the user.
    TestSession session(1, {QStringLiteral("AllocateShortOrders")});
    TfrmSelectAllocateType *d = open();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Select an allocation type"));
    EXPECT_TRUE(listed().contains(plain));
    EXPECT_TRUE(listed().contains(automatic));
    EXPECT_FALSE(listed().contains(inactive));
    // Needed because the listed() calls above have moved the query past its last row, and Continue
    // takes the current one.
    ASSERT_TRUE(d->qryAllocateTypes()->Locate(QStringLiteral("ALLOCATETYPEID"), automatic));
    EXPECT_EQ(d->qryAllocateTypes()->FieldByName("EXPEDITEAREA").AsString(), QStringLiteral("SATX - Expedite"));
    d->chkRollbackShortOrders()->setChecked(true);
    // Differs from the dialog's starting value of 100, so a 60 in the record must have come from
    // this control.
    d->edtRollbackThreshold()->setValue(60);
    d->btnContinueClick();
    EXPECT_EQ(d->ModalResult(), mrOk);
    EXPECT_EQ(AllocateType.AllocateTypeID, automatic);
    // Joins both sources: the unpack flag of the type gives the first fragment, and its three
    // active parameter rows give the rest in sortindex order.
    EXPECT_EQ(AllocateType.StockOrderBy,
              QStringLiteral("ar.flowthrougharea DESC, hl.TaskID NULLS last, hh.HUTypeID DESC, bn.BinNo"));
    EXPECT_TRUE(AllocateType.PartialHUFirst);
    EXPECT_TRUE(AllocateType.IsUnpack);
    EXPECT_TRUE(AllocateType.AllowOverAllocate);
    EXPECT_EQ(AllocateType.ExpediteAreaID, QStringLiteral("96201"));
    EXPECT_TRUE(AllocateType.RollbackShortOrders);
    EXPECT_EQ(AllocateType.RollbackThreshold, 60);
    EXPECT_EQ(messages->count(), 0);
}

TEST_F(SelectAllocateType, TheDialogOpensOnTheTypeChosenLast)
{
    TestSession session(1, {QStringLiteral("AllocateShortOrders")});
    // Stands in for an earlier choice. Only the ID matters for the starting row.
    AllocateType.AllocateTypeID = automatic;
    open();
    EXPECT_EQ(current(), automatic);
    dialog->btnContinueClick();
    EXPECT_EQ(AllocateType.AllocateTypeID, automatic);
    EXPECT_EQ(AllocateType.ExpediteAreaID, QStringLiteral("96201"));

    AllocateType.AllocateTypeID = plain;
    open();
    EXPECT_EQ(current(), plain);
    // The index is empty, so the choice has to come from the current row of the query and not from
    // the clicked cell. The double click ends the dialog just as Continue does.
    dialog->grdAllocateTypes()->doubleClicked(QModelIndex());
    EXPECT_EQ(dialog->ModalResult(), mrOk);
    // The record still held area 96201 from the first round. An empty text shows that the whole
    // record is replaced, not just the fields that have a value.
    EXPECT_EQ(AllocateType.ExpediteAreaID, QString());
    EXPECT_EQ(AllocateType.TargetAreaIDList, QStringList({QStringLiteral("3"), QStringLiteral("4")}));
    EXPECT_EQ(AllocateType.StockOrderBy, QStringLiteral("hl.TaskID NULLS last, hh.HUTypeID DESC, bn.BinNo"));
}

TEST_F(SelectAllocateType, WithoutTheRightEveryShortOrderIsRolledBack)
{
    // An empty list of rights: the box is ticked and locked, and the threshold is fixed at 100.
    TestSession session(1, {});
    TfrmSelectAllocateType *d = open();
    EXPECT_TRUE(d->chkRollbackShortOrders()->isChecked());
    EXPECT_FALSE(d->chkRollbackShortOrders()->isEnabled());
    EXPECT_FALSE(d->edtRollbackThreshold()->isEnabled());
    EXPECT_EQ(d->edtRollbackThreshold()->value(), 100);
    // Continue reads the controls even though they are disabled, so the forced values reach the
    // record.
    d->btnContinueClick();
    EXPECT_TRUE(AllocateType.RollbackShortOrders);
    EXPECT_EQ(AllocateType.RollbackThreshold, 100);
}

TEST_F(SelectAllocateType, WithTheRightTheThresholdFollowsTheBox)
{
    TestSession session(1, {QStringLiteral("AllocateShortOrders")});
    TfrmSelectAllocateType *d = open();
    EXPECT_FALSE(d->chkRollbackShortOrders()->isChecked());
    EXPECT_TRUE(d->chkRollbackShortOrders()->isEnabled());
    // The threshold can be edited only while the box is ticked. It shows 100 even when disabled.
    EXPECT_FALSE(d->edtRollbackThreshold()->isEnabled());
    EXPECT_EQ(d->edtRollbackThreshold()->value(), 100);
    d->chkRollbackShortOrders()->setChecked(true);
    EXPECT_TRUE(d->edtRollbackThreshold()->isEnabled());
    // Unticking must lock the threshold again, so the link between the two controls is checked in
    // both directions.
    d->chkRollbackShortOrders()->setChecked(false);
    EXPECT_FALSE(d->edtRollbackThreshold()->isEnabled());
    d->btnContinueClick();
    EXPECT_FALSE(AllocateType.RollbackShortOrders);
}

TEST_F(SelectAllocateType, TheAutomaticFlagListsOnlyAutomaticTypes)
{
    TestSession session(1, {QStringLiteral("AllocateShortOrders")});
    open(true);
    EXPECT_TRUE(listed().contains(automatic));
    EXPECT_FALSE(listed().contains(plain));
    EXPECT_FALSE(listed().contains(inactive));
    EXPECT_TRUE(dialog->btnContinue()->isEnabled());

    // With no automatic type only Cancel ends the dialog, and the record stays as it was.
    testdb::exec("update allocatetypes set useautoalloc = 0 where allocatetypeid = " + num(automatic));
    // A marker: SetUp left this field empty, and any write by the dialog would replace the text.
    AllocateType.AllocateTypeDesc = QStringLiteral("before");
    // A new dialog is needed to see the changed flag in its list. With no row to choose, Continue
    // is disabled.
    open(true);
    // This database holds no other active type.
    EXPECT_EQ(listed(), QList<int>());
    EXPECT_FALSE(dialog->btnContinue()->isEnabled());
    // Uses the real button, so its connection to the dialog is tested along with the result.
    dialog->btnCancel()->click();
    EXPECT_EQ(dialog->ModalResult(), mrCancel);
    EXPECT_EQ(AllocateType.AllocateTypeDesc, QStringLiteral("before"));
}

TEST_F(SelectAllocateType, ATypeThatCannotBeReadLeavesTheRecordAlone)
{
    TestSession session(1, {QStringLiteral("AllocateShortOrders")});
    const struct {
        // A statement that damages the plain type, with %1 standing for its ID. The first adds an
        // unknown sort parameter and the second an unknown expiry column, so one fault lies in the
        // stock order and the other in the type row.
        const char *fault;
    } cases[] = {{"insert into allocatetypes_invorder (allocatetypeid, sortindex, parametername, parametervalue, "
                  "activeind) values (%1, 9, 'Pallet number', 'x', 1)"},
                 {"update allocatetypes set expiryfield = 'ItemAtt9' where allocatetypeid = %1"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fault);
        testdb::exec(QString::fromLatin1(c.fault).arg(plain).toStdString());
        AllocateType = TAllocateType{};
        // Makes the dialog open on the damaged type, so Continue can be called without moving the
        // query.
        AllocateType.AllocateTypeID = plain;
        // A marker again: the order built for this type would be longer, so an unchanged text
        // proves that nothing was written.
        AllocateType.StockOrderBy = QStringLiteral("bn.BinNo");
        // Both rounds expect the same text, so without this a message from the first could satisfy
        // the second.
        messages->clear();
        open();
        dialog->btnContinueClick();
        EXPECT_EQ(messages->last(), InvalidAllocateTypeText);
        // A failed read keeps the dialog open, and the user can pick another type.
        EXPECT_NE(dialog->ModalResult(), mrOk);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(AllocateType.StockOrderBy, QStringLiteral("bn.BinNo"));
        // In the first round the type row itself is readable and only its sort parameters are
        // wrong. The description must stay empty even then, so the record is filled only after
        // everything has been read.
        EXPECT_EQ(AllocateType.AllocateTypeDesc, QString());
        // Both repairs run after each round, so the second round meets only its own fault. Sort
        // index 9 lies outside the fixture's 1 to 4, so its own rows survive.
        testdb::exec("delete from allocatetypes_invorder where sortindex = 9 and allocatetypeid = " + num(plain));
        testdb::exec("update allocatetypes set expiryfield = null where allocatetypeid = " + num(plain));
    }
}

} // namespace allocate_type_test
