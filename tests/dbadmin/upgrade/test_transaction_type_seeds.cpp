#include <gtest/gtest.h>

#include "testhelpers.h"
#include "upgradedb.h"

namespace {

// The transaction types a site's journals carry, as an upgrade leaves them.
const char *const kNamedTypes =
    "101|Delivery transfer,102|Import receipt,103|Stack,104|Receipt,105|Stage,106|QC Count,"
    "109|Delivery correction,110|HU Move,111|Pallet Move,112|HU Count,113|Our combine,114|HU Split,"
    "115|DU Combine,116|DU Consolidate,117|HU Consolidate,118|PU Flush,119|Picking convert,120|Picking,"
    "121|Packing,125|DU Count,126|DU Split,127|DU Seal,130|DU Confirm,140|DU Ship,170|Decant,"
    "180|Back to stock,190|Withdrawal,191|Status Change,200|Start Trip,210|Pallet Load,220|Warehouse Depart,"
    "230|Unload Pallet,240|Unload HU,250|Consume HU,260|Flush HU,270|Line Depart";

TEST(TransactionTypeSeeds, AnUpgradeAddsTheMissingTypesAndNamesTheUnnamedOnes)
{
    TUpgradeDb db(TUpgradeDb::FromInstall, "trantypes");
    // A site installed before these types were seeded: most are missing, one has no
    // name, 121 carries its old name and 113 a name of the site's own.
    db.Exec("delete from TRANSACTIONTYPES where TRANSACTIONTYPEID in (103, 105, 111, 112, 115, 116, 117, 125, 126, "
            "130, 140);"
            "update TRANSACTIONTYPES set TRANSACTIONTYPEDESC = null where TRANSACTIONTYPEID = 110;"
            "update TRANSACTIONTYPES set TRANSACTIONTYPEDESC = ' ' where TRANSACTIONTYPEID = 120;"
            "update TRANSACTIONTYPES set TRANSACTIONTYPEDESC = 'Cross-dock allocation' where TRANSACTIONTYPEID = 121;"
            "update TRANSACTIONTYPES set TRANSACTIONTYPEDESC = 'Our combine' where TRANSACTIONTYPEID = 113");
    const QString failure = ExceptionMessage([&] { db.Upgrade()->Run(); });
    ASSERT_EQ(failure, "") << db.Memo.join('\n').toStdString();
    EXPECT_EQ(db.Rows("select TRANSACTIONTYPEID, TRANSACTIONTYPEDESC from TRANSACTIONTYPES order by 1").join(','),
              QLatin1String(kNamedTypes));
}

} // namespace
