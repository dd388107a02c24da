/*
 * Prepares the stock, clients and signed-in user that the tests built on it start from. SetUp
 * inserts rows with fixed ids, opens a TdmMain on the test database, and makes user 96701 the
 * current one before loading that user's clients. TearDown restores the previous user and drops
 * the data module but leaves the rows; since each insert ignores conflicts, the next SetUp can run
 * over them. A derived fixture calls this SetUp first and this TearDown last, and clears its own
 * units with RemoveHUs.
 */
#pragma once
// The small site both enquiry test files share: clients 96701 and 96702 belong to the
// session user 96701, client 96703 does not; area 96701 lies in two zones.
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/shell/udmMain.h"
#include "pgtest.h"
#include "testdb.h"

#include <memory>
#include <string>

class EnquiryFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Rows that others refer to go in first: building, area, bin; client, customer, item;
        // unit, line. Status 96001 sorts before 96002 by sortindex but after it by name, so the
        // two orders can be told apart. Unit IVHU2 mixes owners: of its 40 + 1000 + 5 = 1045
        // pieces, the 1000 belong to client 96703, which leaves 45 for the session user.
        testdb::exec(
            "insert into sysusers (uid, userno, username, usersurname, statusid) values "
            "(96701, 'IV01', 'Ina', 'Ventory', 1001), (96702, 'IV02', 'Otto', 'Other', 1001) on conflict do nothing;"
            "insert into buildings (buildingid, buildingno, buildingdesc) values (96701, 'IVB1', 'Enquiry building') "
            "on conflict do nothing;"
            "insert into areas (areaid, areano, areadesc, buildingid) values (96701, 'IVA1', 'Two zones', 96701), "
            "(96702, 'IVA2', 'No zone', 96701) on conflict do nothing;"
            "insert into bins (binid, binno, areaid, statusid) values (96701, 'IVBIN1', 96701, 1700), "
            "(96702, 'IVBIN2', 96702, 1700) on conflict do nothing;"
            "insert into zones (zoneid, zonename) values (96701, 'IV zone one'), (96702, 'IV zone two') "
            "on conflict do nothing;"
            "insert into zone_areas (zoneid, areaid) values (96701, 96701), (96702, 96701) on conflict do nothing;"
            "insert into clients (clientid, clientno, clientname, clientdesc) values "
            "(96701, 'IVC1', 'IV One', 'IV client one'), (96702, 'IVC2', 'IV Two', 'IV client two'), "
            "(96703, 'IVC3', 'IV Three', 'IV foreign client') on conflict do nothing;"
            "insert into sysusers_clients (uid, clientid) values (96701, 96701), (96701, 96702) "
            "on conflict do nothing;"
            "insert into customers (customerid, clientid, customerno, customerdesc) values "
            "(96701, 96701, 'IVCU1', 'IV customer one'), (96702, 96701, 'IVCU2', 'IV customer two'), "
            "(96703, 96702, 'IVCU3', 'IV customer three'), (96704, 96703, 'IVCU4', 'IV foreign customer') "
            "on conflict do nothing;"
            "insert into departments (departmentno, departmentdesc) values ('IVD', 'IV department') "
            "on conflict do nothing;"
            "insert into productmaster (productid, departmentno, typeno, styleno, styledesc, colourdesc, sizedesc, "
            "skuno, canexpire) values (96701, 'IVD', 'IVT', 'IVS1', 'IV style', 'Red', 'Small', 'IVSKU1', 1), "
            "(96702, 'IVD', 'IVT', 'IVS2', 'IV other style', 'Blue', 'Large', 'IVSKU2', 0) on conflict do nothing;"
            "insert into items (itemid, productid, customerid, itematt1) values (96701, 96701, 96701, 'IVX'), "
            "(96702, 96702, 96702, 'IVY'), (96703, 96701, 96703, 'IVX'), (96704, 96701, 96704, 'IVX') "
            "on conflict do nothing;"
            "insert into status (statusid, statusdesc, sortindex, statusgroup, statussubgroup) values "
            "(96001, 'ZZ First', -20, 'Inventory', 'IVSG'), (96002, 'AA Second', -10, 'Inventory', 'IVSG') "
            "on conflict do nothing;"
            "insert into huheader (huid, huno, hutypeid, binid, note1) values (96701, 'IVHU1', 1, 96701, 'IVN'), "
            "(96702, 'IVHU2', 1, 96702, null) on conflict do nothing;"
            // 96705 holds a status the catalogue does not know; 96704 is another client's.
            "insert into huline (hulineid, huid, itemid, unitqty, statusid) values "
            "(96701, 96701, 96701, 10, 96001), (96702, 96701, 96702, 20, 96002), (96703, 96702, 96703, 40, 96001), "
            "(96704, 96702, 96704, 1000, 96001), (96705, 96702, 96701, 5, 99999) on conflict do nothing;");
        // The connection must point at the test database before it is opened.
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        // A copy taken before the fields change; taken later it would hold the test's user.
        saved = gCore->User();
        gCore->User().FUID = 96701;
        gCore->User().FUserNo = QStringLiteral("IV01");
        // The clients depend on who the user is, so FUID has to be set before this call.
        gCore->LoadUserClients();
    }

    void TearDown() override
    {
        gCore->User() = saved;
        dm.reset();
    }

    // Removes a test's units (ids as a comma-separated list) with their lines, routes,
    // archive and journal rows, so the other files of the binary count only their own.
    static void RemoveHUs(const std::string &ids)
    {
        // This is query text and not a list of ids: each statement that uses it looks the lines up
        // anew, so those statements must run before huline is emptied. The ids are pasted in as
        // they come, and an empty string would give "in ()", which PostgreSQL rejects.
        const std::string lines = "(select hulineid from huline where huid in (" + ids + "))";
        // Whatever points at a unit or its lines goes first. The header also points at its route,
        // so routeid is set to null before the routes are deleted, and the headers themselves go
        // last.
        testdb::exec("delete from movements where fromhuid in (" + ids + ") or tohuid in (" + ids +
                     ") or hulineid in " + lines + ";"
                     "delete from stockadjustments where huid in (" + ids + ") or hulineid in " + lines + ";"
                     "update huheader set routeid = null where huid in (" + ids + ");"
                     "delete from huroute where huid in (" + ids + ");"
                     "delete from huarchive where huid in (" + ids + ");"
                     "delete from huline where huid in (" + ids + ");"
                     "delete from huheader where huid in (" + ids + ")");
    }

    // Lives from SetUp to TearDown, so that each test has its own connection.
    std::unique_ptr<TdmMain> dm;
    // The user found at SetUp, written back by TearDown so that a later test does not inherit
    // 96701.
    TUser saved;
};
