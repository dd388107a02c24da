/*
 * Checks the tracking numbers made for couriers, from the bare check digit up to the choice of
 * rule by courier description. The check digit test needs no database, while the others run on a
 * TdmMain connected to the test database. Results come back through a QString reference, so the
 * tests also look at what that string holds after an empty result or a failure.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/business/uTrackingNumbers.h"
#include "core/shell/udmMain.h"
#include "pgtest.h"
#include "testdb.h"
#include "testhelpers.h"
#include "testvalues.h"

#include <functional>
#include <memory>

namespace {

class TrackingTest : public ::testing::Test
{
protected:
    // The connection must be configured before it is opened.
    void SetUp() override
    {
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
    }
    void TearDown() override
    {
        // The module goes first, then the rows, children before the parents they refer to. This
        // runs after every test of the fixture and deletes nothing where the rows were never
        // written.
        dm.reset();
        // The rows one test writes past the foreign keys, which nothing else would remove.
        testdb::exec("delete from huline where hulineid in (98111, 98112, 98121);"
                     "delete from huheader where huid in (9811, 9812);"
                     "delete from orderline where orderlineid in (98011, 98012);"
                     "delete from orderheader where orderid = 9801");
    }

    // Dereferences gCore, so gCore must be set before the call. Each call builds a new service
    // object.
    TCTrackingNumbers service() { return TCTrackingNumbers(*gCore, gCore->Query()); }

    std::unique_ptr<TdmMain> dm;
};

} // namespace

TEST(TrackingCheckDigit, WeightedModulusElevenOverTheTextWithoutBlanks)
{
    struct Case {
        const char *text;
        const char *digit;
    } cases[] = {
        {"ABCT0000042", "4"},
        {"ABC T0000042", "4"}, // blanks do not count
        {"ABCT0000009", "2"},  // remainder 1: ten less the sum's last digit (1398)
        {"S0000005", "0"},     // remainder 0
    };
    for (const auto &c : cases)
        EXPECT_EQ(TrackingCheckDigit(QString::fromLatin1(c.text)), QString::fromLatin1(c.digit)) << c.text;
    // Past the twelve weights there is no digit to give.
    EXPECT_FALSE(failureOf([] { TrackingCheckDigit(QStringLiteral("ABCDET00000001")); }).isEmpty());

    // The reference is the prefix, the letter S, the number padded to seven digits and the check
    // digit over all of that: ABC, S and 42 give ABCS0000042 plus its digit.
    QString reference;
    MakeOrderTrackingNumber(QStringLiteral("ABC"), 42, reference);
    EXPECT_EQ(reference, QStringLiteral("ABCS0000042") + TrackingCheckDigit(QStringLiteral("ABCS0000042")));
}

TEST_F(TrackingTest, SpeedNumbersAreS10IdentifiersOfTheNextUnitNumber)
{
    // The unit number plus one is the serial. For 12345678 that is 12345679; with the S10 weights
    // 8, 6, 4, 2, 3, 5, 9, 7 the sum is 211, the remainder by 11 is 2, and 11 - 2 gives the check
    // digit 9.
    struct Case {
        const char *du;
        const char *tracking;
    } cases[] = {
        {"12345678", "TL123456799ZA"},
        {"10000001", "TL100000025ZA"},  // remainder 0 gives 5
        {"10000013", "TL100000140ZA"},  // remainder 1 gives 0
        {"DU-1234 5678", "TL123456799ZA"}, // only the digits count
    };
    for (const auto &c : cases) {
        QString t;
        service().CalculateSpeedTrackingNumber(QString::fromLatin1(c.du), t);
        EXPECT_EQ(t, QString::fromLatin1(c.tracking)) << c.du;
    }
    QString t;
    // Only the digits count towards the length, so A123456 is reported as the six characters
    // 123456. The second failure has eight digits, but the next number, 100000000, needs nine.
    EXPECT_EQ(failureOf([&] { service().CalculateSpeedTrackingNumber(QStringLiteral("A123456"), t); }),
              QStringLiteral("Speed DU number must be 8 characters - '123456'."));
    EXPECT_FALSE(failureOf([&] { service().CalculateSpeedTrackingNumber(QStringLiteral("99999999"), t); }).isEmpty());
    EXPECT_TRUE(t.isEmpty());
}

TEST_F(TrackingTest, TheCourierDescriptionChoosesTheRule)
{
    // The replica role keeps the foreign key triggers from firing, so these few rows can stand
    // without everything they refer to. It belongs to the session, so it is set back to origin
    // before the remaining statements. Setting the sequence to 41 makes 42 the next value.
    testdb::exec("set session_replication_role = replica;"
                 "insert into orderheader (orderid, orderno) values (9801, 'ORD-9801');"
                 "insert into orderline (orderlineid, orderid) values (98011, 9801), (98012, 9801);"
                 "insert into huheader (huid, huno, hutypeid) values (9811, 'DU9811', 1), (9812, 'DU9812', 1);"
                 "insert into huline (hulineid, huid, itemid, unitqty, orderlineid) values "
                 "(98111, 9811, 1, 1, 98012), (98112, 9811, 1, 1, 98011), (98121, 9812, 1, 1, null);"
                 "set session_replication_role = origin;"
                 "delete from systemkeys where key_name = 'SUN_PREFIX';"
                 "insert into systemkeys (key_name, key_type, key_value) values ('SUN_PREFIX', 'General', 'ABC');"
                 "select setval('gen_trackingid', 41)");

    QString t;
    service().CalculateTrackingNumber(QStringLiteral("Vorla Express"), QStringLiteral("DU9811"), 3, t);
    EXPECT_EQ(t, QStringLiteral("ORD-9801-3"));
    // The lower-case name still selects the Vorla rule. DU9812 has a single line with no order
    // line, so there is no order number to build from, and t must lose the value left by the call
    // above.
    service().CalculateTrackingNumber(QStringLiteral("vorla"), QStringLiteral("DU9812"), 1, t);
    EXPECT_EQ(t, QString()) << "a unit without order lines gets no number and no error";

    // Goes through gCore instead of the service. The number is prefix ABC, the letter T, sequence
    // value 42 as 0000042, and check digit 4.
    gCore->CalculateTrackingNumber(QStringLiteral("Sun Couriers"), QStringLiteral("DU9811"), 1, t);
    EXPECT_EQ(t, QStringLiteral("ABCT00000424"));

    service().CalculateTrackingNumber(QStringLiteral("SPEED"), QStringLiteral("12345678"), 1, t);
    EXPECT_EQ(t, QStringLiteral("TL123456799ZA"));

    // A one-word description is SUN or SPEED only in capitals.
    EXPECT_EQ(failureOf([&] { service().CalculateTrackingNumber(QStringLiteral("sun"), QStringLiteral("DU9811"), 1, t); }),
              QStringLiteral("Unable to calculate tracking number for courier 'sun'."));
    // t still held the speed number from the call before, so finding it empty shows that a failed
    // call clears it.
    EXPECT_TRUE(t.isEmpty());
}
