/*
 * Checks how TScale reads weights and dimensions over TCP, how it reports failures and where its
 * port comes from. The read tests walk a table: a pass starts its own StandinProcess with the
 * row's arguments, points a fresh TScale at its port, makes one read and compares the returned
 * flag, LastError and the fields. Numbers are sent in the system locale's notation. The last two
 * tests need no server process: one aims at a port that was just closed, the other installs a
 * settings store for the moment a TScale is built.
 */
#include <gtest/gtest.h>

#include "core/util/uScale.h"
#include "platform/os/settingsstore.h"
#include "tools/standin/standinprocess.h"

#include <QFile>
#include <QLocale>
#include <QTcpServer>
#include <QTemporaryDir>

using standin::StandinProcess;

namespace {

// Numbers as this workstation writes them.
QString numText(double v)
{
    // Ten significant digits without trailing zeros: 12.5 gives "12.5", or "12,5" where the system
    // locale has a decimal comma.
    return QLocale::system().toString(v, 'g', 10);
}

// The order is height, width, length. The comma also separates the three values, so the tables
// pass whole numbers here; a fraction would add a comma of its own under a decimal-comma locale.
QString dims(double h, double w, double l)
{
    return numText(h) + "," + numText(w) + "," + numText(l);
}

const QString kTimeoutText = QStringLiteral("Timeout occured while waiting for response from the scale server");

} // namespace

TEST(Scale, StartsWithoutAWeight)
{
    TScale scale;
    EXPECT_EQ(scale.Weight, -1);
    EXPECT_TRUE(scale.LastError.isEmpty());
    EXPECT_EQ(scale.Host, "127.0.0.1");
    EXPECT_EQ(scale.Port, 4444);
    EXPECT_EQ(scale.TimeoutSeconds, 1);
}

TEST(Scale, ReadsWeightsAndDimensionsFromTheServer)
{
    struct Case
    {
        const char *what;
        QStringList args;
        bool dimensions;
        // Expected lengths are in millimetres and the cube in cubic metres: 30 cm becomes 300, and
        // 300 x 400 x 500 / 1e9 = 0.06. Without a unit the numbers are taken as they come, so 30 x
        // 40 x 50 / 1e9 = 0.00006.
        double weight, height, width, length, cube;
    } cases[] = {
        {"weight", {"--weight", numText(12.5)}, false, 12.5, 0, 0, 0, 0},
        {"centimetres", {"--weight", numText(2.25), "--dimensions", dims(30, 40, 50), "--unit", "cm"}, true, 2.25, 300,
         400, 500, 0.06},
        {"millimetres", {"--weight", numText(1), "--dimensions", dims(300, 400, 500), "--unit", "mm"}, true, 1, 300, 400,
         500, 0.06},
        {"no unit", {"--weight", numText(1), "--dimensions", dims(30, 40, 50)}, true, 1, 30, 40, 50, 0.00006},
        {"split over two packets", {"--weight", numText(7.75), "--dimensions", dims(10, 20, 30), "--unit", "cm", "--split"},
         true, 7.75, 100, 200, 300, 0.006},
        {"a slow server", {"--weight", numText(3), "--delay-ms", "300"}, false, 3, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        StandinProcess server("zarn5-scale-standin", c.args);
        TScale scale;
        scale.Port = server.port();
        const bool ok = c.dimensions ? scale.GetWeightAndDimensions() : scale.GetWeight();
        // A failed read ends the whole test here, since the fields below would mean nothing; the
        // trace names the row.
        ASSERT_TRUE(ok) << scale.LastError.toStdString();
        EXPECT_TRUE(scale.LastError.isEmpty());
        EXPECT_DOUBLE_EQ(scale.Weight, c.weight);
        if (c.dimensions) {
            EXPECT_DOUBLE_EQ(scale.Height, c.height);
            EXPECT_DOUBLE_EQ(scale.Width, c.width);
            EXPECT_DOUBLE_EQ(scale.Length, c.length);
            // The cube is a computed product, so rounding is allowed for; 1e-12 is far below the
            // smallest expected value, 0.00006.
            EXPECT_NEAR(scale.Cube, c.cube, 1e-12);
        }
    }
}

TEST(Scale, ReportsEveryFailureInLastError)
{
    struct Case
    {
        const char *what;
        QStringList args;
        bool dimensions;
        QString error;
    } cases[] = {
        {"a silent server", {"--silent"}, false, kTimeoutText},
        {"a text for a weight", {"--weight", "heavy"}, false, "Invalid Weight (heavy) received from the scale server"},
        {"a weight of -1", {"--weight", "-1"}, false, "Invalid Weight (-1) received from the scale server"},
        {"a width that is no number", {"--dimensions", numText(1) + ",wide," + numText(3), "--weight", numText(1)}, true,
         "Invalid Width (wide) received from the scale server"},
        {"no height", {"--dimensions", "," + numText(2) + "," + numText(3), "--weight", numText(1)}, true,
         "Invalid Height () received from the scale server"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        StandinProcess server("zarn5-scale-standin", c.args);
        TScale scale;
        scale.Port = server.port();
        const bool ok = c.dimensions ? scale.GetWeightAndDimensions() : scale.GetWeight();
        EXPECT_FALSE(ok);
        EXPECT_EQ(scale.LastError, c.error);
        // The two dimension rows also send a good weight of 1, yet Weight must still be -1: a
        // reading counts as a whole or not at all. As -1 means "no weight", a server that sends -1
        // is refused too.
        EXPECT_EQ(scale.Weight, -1);
    }
}

TEST(Scale, NamesTheErrorCodeWhenNoServerListens)
{
    quint16 closedPort;
    {
        // Listening on port 0 lets the system choose a free port. The probe closes at the end of
        // this block, so nothing of this test listens there when the scale connects.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    TScale scale;
    scale.Port = closedPort;
    EXPECT_FALSE(scale.GetWeight());
    EXPECT_EQ(scale.LastError,
              "Could not connect to the weight server. Please make sure that the Zarn5 Scale Server program is "
              "running.\r\nIf this problem persists, please contact your system or network administrator.\r\n"
              "Error code (10061)");
}

// The workstation's scale port as the local site's start script writes it into the
// settings file; a missing or unusable value keeps the scale's usual port.
TEST(Scale, TakesItsPortFromTheWorkstationSetting)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Zarn5.json"));
    struct Case
    {
        const char *json;
        int port;
    };
    // The port has to be a JSON number in range: the same digits in quotes are refused, and 70000
    // lies above 65535, the highest TCP port. Both fall back to 4444, as does a missing key.
    for (const Case &c : {Case{"{\n    \"Software/Zarnex/Zarn5/Scale/Port\": 45141\n}\n", 45141},
                          Case{"{\n    \"Software/Zarnex/Zarn5/Scale/Port\": \"45141\"\n}\n", 4444},
                          Case{"{\n    \"Software/Zarnex/Zarn5/Scale/Port\": 70000\n}\n", 4444}, Case{"{}\n", 4444}}) {
        SCOPED_TRACE(c.json);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.json);
        // Closing writes the buffered text out before the store opens the same path.
        file.close();
        platform::QSettingsStore store(path);
        platform::setCurrentUserStore(&store);
        // The port is taken while the store is installed. The store is then uninstalled before it
        // goes out of scope, so the global pointer does not outlive it, and only then is the value
        // compared.
        const int port = TScale().Port;
        platform::setCurrentUserStore(nullptr);
        EXPECT_EQ(port, c.port);
    }
}
