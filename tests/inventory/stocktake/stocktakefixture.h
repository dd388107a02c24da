/*
 * Puts stocktake rows on top of the stock fixture, so that a test can build a session, its
 * snapshots and their effect on a bin in a few calls. Sessions go through TCStocktake inside a
 * committed transaction, while snapshots and their HUs and lines are plain inserts tied to a
 * session by stkid and to each other by ssid. Tests then read columns back with the small getters.
 * The clean-up finds its rows through m_bins, so a row hung on another bin stays behind.
 */
#pragma once
// Stock fixture with the stocktake rows: sessions made through the service and
// snapshots written as the counting application writes them; all removed afterwards.
#include "stockfixture.h"
#include "scriptedmessages.h"
#include "testhelpers.h"

#include "inventory/stocktake/uStocktake.h"

#include <optional>
#include <string>

namespace stocktakefixture {

using stockfixture::num;
using stockfixture::scalarInt;

class StocktakeFixture : public stockfixture::StockFixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, as the inserts below need its database. The two users may
        // be left from an earlier test, hence the conflict clause.
        StockFixture::SetUp();
        testdb::exec("insert into sysusers (uid, userno, username, usersurname, statusid) values "
                     "(7, 'ST07', 'Stella', 'Take', 1001), (8, 'ST08', 'Otto', 'Count', 1001) on conflict do nothing");
    }

    void TearDown() override
    {
        // Snapshot HUs and lines carry no bin condition of their own here: they are found through
        // bins_ss, so they have to go before the bins_ss rows do.
        const std::string bins = stockfixture::join(m_bins);
        testdb::exec("delete from huline_ss where ssid in (select ssid from bins_ss where binid in (" + bins + "));"
                     "delete from huheader_ss where ssid in (select ssid from bins_ss where binid in (" + bins + "));"
                     "delete from bins_ss where binid in (" + bins + ");"
                     "delete from binstksession where binid in (" + bins + ");"
                     "delete from stockadjustments where binid in (" + bins + ");"
                     "delete from movements where tobinid in (" + bins + ");"
                     "delete from sysusers_clients where uid = 7;");
        {
            // The user is left without clients, which the core warns about.
            ScopedScriptedMessages quiet;
            core->LoadUserClients();
        }
        // Last, because the deletes above still need m_bins and the bins themselves.
        StockFixture::TearDown();
    }

    // The user gets the clients of these items.
    void grantClientsOf(std::initializer_list<int> items)
    {
        for (int i : items)
            testdb::exec("insert into sysusers_clients (uid, clientid) select 7, cu.clientid from items i join "
                         "customers cu on cu.customerid = i.customerid where i.itemid = " + num(i)
                         + " on conflict do nothing");
        // The core keeps its own client list, which the searches are given, so new rows count
        // after this reload.
        core->LoadUserClients();
    }

    // A layout of one building and area with the given number of bins.
    std::vector<int> bins(int count)
    {
        const int a = area(building());
        std::vector<int> ids;
        for (int n = 0; n < count; ++n)
            ids.push_back(bin(a));
        return ids;
    }

    int addBin(int binId, int method = 2)
    {
        // Committed at once, so that the screen and a second workstation see the session. Callers
        // must not hold a transaction of their own on this query.
        TQueryTransaction t = StartQueryTransaction(*query, false);
        const int stk = TCStocktake(*core, *query).AddBin(binId, method);
        t.Commit();
        return stk;
    }

    int addHU(int huId, int binId, int method = 2)
    {
        TQueryTransaction t = StartQueryTransaction(*query, false);
        const int stk = TCStocktake(*core, *query).AddHU(huId, QString::fromStdString(huNo(huId)), binId, method);
        t.Commit();
        return stk;
    }

    // A snapshot of the bin's session as the counting application writes it.
    int snapshot(int binId, int stkId, int ssStatus = 1820, std::optional<int> absDrift = 0,
                 const std::string &closeDate = "now()")
    {
        // The row is selected from bins, so binno is always the real one and an unknown bin
        // inserts nothing. closeDate is pasted in as an SQL expression, not as a quoted value. An
        // empty absDrift is stored as null, which differs from a drift of 0.
        return scalarInt("insert into bins_ss (binid, binno, stkid, stkmethodid, ssstatusid, hucount, totalunitqty, "
                         "absdrift, createuid, closedate) select binid, binno, " + num(stkId) + ", 2, "
                         + num(ssStatus) + ", 0, 0, " + (absDrift ? num(*absDrift) : std::string("null")) + ", 8, "
                         + closeDate + " from bins where binid = " + num(binId) + " returning ssid");
    }

    void ssHU(int ssId, int huId, const std::string &huNo, int binId, std::optional<int> status = std::nullopt)
    {
        testdb::exec("insert into huheader_ss (ssid, huid, huno, binid, enddate, statusid) values (" + num(ssId) + ", "
                     + num(huId) + ", '" + huNo + "', " + num(binId) + ", now(), "
                     + (status ? num(*status) : std::string("null")) + ")");
    }

    void ssLine(int ssId, int huLineId, int huId, int itemId, int qty)
    {
        testdb::exec("insert into huline_ss (ssid, hulineid, huid, itemid, unitqty, statusid) values (" + num(ssId)
                     + ", " + num(huLineId) + ", " + num(huId) + ", " + num(itemId) + ", " + num(qty) + ", 1070)");
    }

    // The counted copy of every HU and line now in the bin.
    void copyBinInto(int ssId, int binId)
    {
        // Lines have no bin of their own in this query, so they are reached through their HU.
        // Neither insert sets a statusid.
        testdb::exec("insert into huheader_ss (ssid, huid, huno, binid, palletno, enddate) select " + num(ssId)
                     + ", huid, huno, binid, palletno, now() from huheader where binid = " + num(binId)
                     + "; insert into huline_ss (ssid, hulineid, huid, itemid, unitqty) select " + num(ssId)
                     + ", l.hulineid, l.huid, l.itemid, l.unitqty from huline l join huheader h on h.huid = l.huid "
                       "where h.binid = " + num(binId));
    }

    void setActive(int stkId, int ssId)
    {
        // The active snapshot is no flag on the snapshot but the closessid of its session.
        testdb::exec("update binstksession set closessid = " + num(ssId) + " where stkid = " + num(stkId));
    }

    int binInt(int binId, const std::string &column)
    {
        // Null reads as -1, which lets a test tell a cleared column from a stored 0. The column
        // name becomes part of the SQL text.
        return scalarInt("select coalesce(" + column + ", -1) from bins where binid = " + num(binId));
    }
    int sessionInt(int stkId, const std::string &column)
    {
        return scalarInt("select coalesce(" + column + ", -1) from binstksession where stkid = " + num(stkId));
    }
    int huStatus(int huId) { return scalarInt("select statusid from huheader where huid = " + num(huId)); }
    // These two have no coalesce, unlike the getters above: HUs and lines are expected to have a
    // status.
    int lineStatus(int lineId) { return scalarInt("select statusid from huline where hulineid = " + num(lineId)); }
};

} // namespace stocktakefixture
