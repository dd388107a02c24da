/*
 * Plants master data and three file types, then lets a test build records with H and D, store them
 * with logFile and send them through ProcessFile with run. The outcome is read back from logfiles
 * and logdetail by column. As the imports commit, no rollback can clear up at the end; SetUp and
 * TearDown therefore share one cleanup that deletes by fixed ids and name prefixes.
 */
#pragma once
// Standard-format files run through the dispatcher, which commits: client 7401 'SC' with
// customer 'SK', order type 'ST', products 'STD1' and 'STD2'; file types 9401 (product
// lines), 9402 (order file), 9403 (purchase orders). Everything is removed afterwards.
// Product keys stay far above what the product sequence hands out to the imports.
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/shell/udmMain.h"
#include "imports/engine/uImport.h"
#include "pgtest.h"
#include "testdb.h"
#include "testvalues.h"

#include <QStringList>

#include <memory>
#include <string>
#include <vector>

class STDImportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Rows of an aborted run would collide with the fixed ids and keys inserted below. Both
        // pointers are still null at this point.
        TearDown();
        testdb::exec(
            "insert into clients (clientid, clientno, clientname, clientdesc) values (7401, 'SC', 'S', 'S');"
            "insert into customers (customerid, clientid, customerno, customerdesc) values (7401, 7401, 'SK', 'K');"
            "insert into ordertypes (ordertypeid, ordertypeno, ordertypedesc) values (7401, 'ST', 'Standard');"
            "insert into productmaster (productid, skuno, styleno, styledesc, departmentno) values "
            "(987401, 'STD1', 'SS', 'Stored', 'SD'), (987402, 'STD2', 'SS', 'Stored', 'SD');"
            "insert into systemkeys (key_name, key_type, key_value) values ('DEFAULT_SERVICELEVEL', 'General', '3'), "
            "('CHECKMETHODID', 'General', '0');"
            "insert into filetypeheader (filetypeid, filetypedesc, processtype, methodname) values "
            "(9401, 'STD products', 'Line', 'ProcessLineSTD_BaseData'), "
            "(9402, 'STD orders', 'File', 'ProcessFileSTD_Order'), (9403, 'STD POs', 'File', 'ProcessFileSTD_PO')");
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        import = std::make_unique<TImport>(*gCore, dm->dbMain());
    }

    void TearDown() override
    {
        import.reset();
        dm.reset();
        // Children go first: order line details are found through lines and headers, so those must
        // still exist. Departments, types and products go by prefix, because an import may create
        // them under ids not known here.
        testdb::exec(
            "delete from orderlinedetail where orderlineid in (select l.orderlineid from orderline l join orderheader h "
            "on h.orderid = l.orderid where h.clientid = 7401);"
            "delete from orderline where orderid in (select orderid from orderheader where clientid = 7401);"
            "delete from orderheader where clientid = 7401;"
            "delete from productmaster where skuno like 'STD%';"
            "delete from departments where departmentno like 'SD%';"
            "delete from producttypes where typeno like 'ST%';"
            "delete from storagetypes where storagetypecode like 'ST%';"
            "delete from logdetail where logfileid between 9401 and 9499;"
            "delete from logfiles where logfileid between 9401 and 9499;"
            "delete from filetypeheader where filetypeid between 9401 and 9403;"
            "delete from systemkeys where key_name in ('DEFAULT_SERVICELEVEL', 'CHECKMETHODID');"
            "delete from ordertypes where ordertypeid = 7401;"
            "delete from customers where customerid = 7401;"
            "delete from clients where clientid = 7401");
    }

    // Logs a file of the type with its lines numbered from 1, as the interface-file service does.
    static void logFile(int logFileID, int fileTypeID, const std::string &fileName, const QStringList &lines)
    {
        testdb::exec("insert into logfiles (logfileid, filetypeid, filename, linecount) values (" + num(logFileID) + ", "
                     + num(fileTypeID) + ", '" + fileName + "', " + num(lines.size()) + ")");
        std::string values;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QString text = lines[i];
            text.replace(u'\'', QStringLiteral("''"));
            values += (values.empty() ? "(" : ", (") + num(logFileID) + ", " + num(i + 1) + ", '" + text.toStdString() + "')";
            // Sends 2000 rows per insert and the remainder with the last line: 4500 lines make
            // inserts of 2000, 2000 and 500, and 4000 lines make two with no empty third. An empty
            // list writes no line at all.
            if ((i + 1) % 2000 == 0 || i + 1 == lines.size()) {
                testdb::exec("insert into logdetail (logfileid, lineno, inputline) values " + values);
                values.clear();
            }
        }
    }

    // A header record: the fields given by number over a valid new order of client SC.
    static QString H(const QString &orderNo, const std::vector<std::pair<int, QString>> &fields = {})
    {
        // 38 empty fields, so unset ones keep their place between the commas.
        QStringList f(38);
        f[0] = QStringLiteral("H");
        f[1] = QStringLiteral("SC");
        f[2] = QStringLiteral("SK");
        f[3] = orderNo;
        f[4] = QStringLiteral("5");
        f[5] = QStringLiteral("01/03/2024");
        f[6] = QStringLiteral("st");
        // Lower case, while SetUp stores the order type as 'ST'.
        f[17] = QStringLiteral("DEST1");
        f[18] = QStringLiteral("Dest name");
        f[37] = QStringLiteral("TEST");
        // Numbers count from 1, so {5, "0"} replaces f[4]; they must lie within 1 to 38, and the
        // last entry for a number wins. Nothing is quoted, so a comma in a value would shift the
        // fields after it.
        for (const auto &[n, value] : fields)
            f[n - 1] = value;
        return f.join(u',');
    }
    static QString D(const QString &sku, const QString &qty) { return QStringLiteral("D,") + sku + u',' + qty; }

    // The cast to text lets col be a number or a date, and a null is told apart from an empty
    // text.
    std::string fileField(int logFileID, const std::string &col)
    {
        return testdb::scalar("select coalesce(" + col + "::text, '<null>') from logfiles where logfileid = "
                              + num(logFileID));
    }
    std::string lineField(int logFileID, int lineNo, const std::string &col)
    {
        return testdb::scalar("select coalesce(" + col + "::text, '<null>') from logdetail where logfileid = "
                              + num(logFileID) + " and lineno = " + num(lineNo));
    }
    bool run(int logFileID)
    {
        const bool ran = import->ProcessFile(logFileID, true);
        // EXPECT and not ASSERT, which cannot be used in a function that returns a value. The
        // result lets the test decide whether to go on.
        EXPECT_TRUE(ran) << import->ErrorMessage().toStdString();
        return ran;
    }

    // Declared before import, so the import that uses its connection is destroyed first.
    std::unique_ptr<TdmMain> dm;
    std::unique_ptr<TImport> import;
};
