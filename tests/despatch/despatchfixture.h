/*
 * Gives despatch tests a common set of site rows and a session that acts as a fixed user. SetUp
 * inserts the rows, opens a main data module on the test database, then swaps the global core's
 * user and loads that user's clients; TearDown puts the earlier user back before the module goes.
 * The rows themselves are not deleted, so their keys stay taken between tests. Column() reads one
 * field of a query's rows into a list for comparison.
 */
#pragma once
// The small site the despatch tests share: clients 97501 and 97502 belong to the session
// user 97501, client 97503 does not.
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/shell/udmMain.h"
#include "pgtest.h"
#include "platform/db/pgquery.h"
#include "testdb.h"

#include <QStringList>

#include <memory>

// The field's values over the query's rows, as texts; none when the query is closed.
inline QStringList Column(TPgQuery &rows, const char *field)
{
    QStringList values;
    // A closed query has no rows to walk through, so this returns early and the caller gets an
    // empty list, the same as for an open query without rows.
    if (!rows.Active())
        return values;
    // Starts from the first row wherever the cursor stood, and leaves it at the end; a caller that
    // needs its position must move it again.
    for (rows.First(); !rows.Eof(); rows.Next())
        values.append(rows.FieldByName(field).AsString());
    return values;
}

class DespatchFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Parents come before the rows that refer to them. The rows outlive the test, so "on
        // conflict do nothing" lets the next SetUp run the same script again; a row changed by a
        // test is therefore not reset here.
        testdb::exec(
            "insert into sysusers (uid, userno, username, usersurname, statusid) values "
            "(97501, 'ZB01', 'Zed', 'Session', 1001), (97502, 'ZB02', 'abigail', 'Picker', 1001), "
            "(97503, 'ZB03', 'Abe', 'Second', 1001), (97504, 'ZB04', 'Gone', 'Away', 1002) on conflict do nothing;"
            "insert into buildings (buildingid, buildingno, buildingdesc) values (97501, 'DBB1', 'Despatch building') "
            "on conflict do nothing;"
            "insert into areas (areaid, areano, areadesc, buildingid) values (97501, 'DBA1', 'Two zones', 97501), "
            "(97502, 'DBA2', 'Dock', 97501) on conflict do nothing;"
            "insert into bins (binid, binno, areaid, statusid) values (97501, 'DBBIN1', 97501, 1700), "
            "(97502, 'DBBIN2', 97502, 1700) on conflict do nothing;"
            "insert into zones (zoneid, zonename) values (97501, 'DB zone one'), (97502, 'DB zone two') "
            "on conflict do nothing;"
            "insert into zone_areas (zoneid, areaid) values (97501, 97501), (97502, 97501) on conflict do nothing;"
            "insert into clients (clientid, clientno, clientname, clientdesc) values "
            "(97501, 'DBC1', 'DB One', 'DB client one'), (97502, 'DBC2', 'DB Two', 'DB client two'), "
            "(97503, 'DBC3', 'DB Three', 'DB foreign client') on conflict do nothing;"
            "insert into sysusers_clients (uid, clientid) values (97501, 97501), (97501, 97502) "
            "on conflict do nothing;"
            "insert into customers (customerid, clientid, customerno, customerdesc) values "
            "(97501, 97501, 'DBCU1', 'DB customer one'), (97502, 97502, 'DBCU2', 'DB customer two'), "
            "(97503, 97503, 'DBCU3', 'DB foreign customer') on conflict do nothing;"
            "insert into departments (departmentno, departmentdesc) values ('DBD', 'DB department') "
            "on conflict do nothing;"
            "insert into productmaster (productid, departmentno, typeno, styleno, styledesc, colourdesc, sizedesc, "
            "skuno, costprice) values (97501, 'DBD', 'DBT', 'DBS1', 'DB style', 'Red', 'Small', 'DBSKU1', 2.5) "
            "on conflict do nothing;"
            "insert into items (itemid, productid, customerid, itematt1) values (97501, 97501, 97501, 'DBX'), "
            "(97502, 97501, 97502, 'DBY'), (97503, 97501, 97503, 'DBX') on conflict do nothing;");
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        // Keeps the whole user object, not just the two fields changed below, so TearDown can
        // restore whatever loading the clients changes in it.
        saved = gCore->User();
        gCore->User().FUID = 97501;
        gCore->User().FUserNo = QStringLiteral("ZB01");
        // Comes after the new FUID is set and the connection is open, since the clients wanted are
        // those of user 97501 and not of the user before.
        gCore->LoadUserClients();
    }

    void TearDown() override
    {
        // The global user is restored while the module still exists, undoing SetUp in reverse
        // order.
        gCore->User() = saved;
        dm.reset();
    }

    std::unique_ptr<TdmMain> dm;
    TUser saved;
};
