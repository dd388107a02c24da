#pragma once
// A logged-in core on the test database with a small layout, items and units built per
// test from the sequences; everything the test adds is removed afterwards. Shared by the
// folders whose tests need stock (core, receiving, inventory, orders, despatch).
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/stock/uSlotting.h"
#include "core/shell/udmMain.h"
#include "platform/exception.h"
#include "platform/db/pgquery.h"
#include "pgtest.h"
#include "testdb.h"
#include "testvalues.h"

#include <QThread>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace stockfixture {

using testvalues::str;

using testvalues::num;

inline int scalarInt(const std::string &sql)
{
    const std::string v = testdb::scalar(sql);
    return v.empty() ? 0 : std::stoi(v);
}

inline std::string join(const std::vector<int> &ids)
{
    std::string s;
    for (int id : ids)
        s += (s.empty() ? "" : ",") + num(id);
    return s.empty() ? "-1" : s;
}

using testvalues::failureOf;

class StockFixture : public ::testing::Test
{
protected:
    static constexpr int kUser = 7;

    void SetUp() override;

    void TearDown() override;

    // --- settings

    void setKey(const std::string &name, const std::optional<std::string> &value);

    // --- layout

    int building();

    // extra: further "column = value" pairs, e.g. "putawayarea = 1".
    int area(int buildingId, const std::string &extra = "", const std::string &areaNo = "");

    // Takes the flag column (PUTAWAYAREA, FLOWTHROUGHAREA) off every area the test did not
    // make, until the test ends, so that the test's own areas are the only ones flagged.
    void onlyOwnAreasFlagged(const std::string &column);

    int bin(int areaId, std::optional<double> priority = std::nullopt, int rplItemId = 0, const std::string &binNo = "");

    std::string binNo(int binId) { return testdb::scalar("select binno from bins where binid = " + num(binId)); }
    std::string areaNo(int areaId) { return testdb::scalar("select areano from areas where areaid = " + num(areaId)); }

    // An item of a product with the style number, of a customer of a client of its own.
    int item(const std::string &styleNo = "S");

    int rule(int targetType, int targetId, const std::string &formula, int enabled = 1);

    // --- units

    struct HUSpec
    {
        // Positional, with defaults for the fields a test leaves out.
        HUSpec(int binId = 0, int typeId = 1, int itemId = 0, std::string palletNo = {},
               std::optional<double> weight = std::nullopt, int deliveryId = 0, int statusId = 1053,
               std::string huNo = {})
            : binId(binId), typeId(typeId), itemId(itemId), palletNo(std::move(palletNo)), weight(weight),
              deliveryId(deliveryId), statusId(statusId), huNo(std::move(huNo))
        {
        }
        int binId;
        int typeId;
        int itemId; // a pick unit's item
        std::string palletNo;
        std::optional<double> weight;
        int deliveryId;
        int statusId;
        std::string huNo;
    };

    int hu(const HUSpec &s);

    int hu(int binId, int typeId = 1) { return hu(HUSpec{binId, typeId}); }

    void track(int huId) { m_hus.push_back(huId); }

    std::string huNo(int huId) { return testdb::scalar("select huno from huheader where huid = " + num(huId)); }

    int line(int huId, int itemId, int qty, int statusId = 1070, int orderLineId = 0);

    // An order with one line; returns the line's id.
    int orderLine();

    // A second workstation: its own connection and business object on a worker thread.
    // Runs work there while the test's connection holds its locks, waits until the
    // worker is blocked by them (or has ended), then runs release (the commit) and waits
    // for the worker. Returns whether the worker had to wait, and its failure text.
    struct TSecondOutcome
    {
        bool waited = false;
        QString failure;
    };
    TSecondOutcome runOnSecondWorkstation(const std::function<void(TCore &, TPgQuery &)> &work,
                                          const std::function<void()> &release)
    {
        std::atomic<int> pid{0};
        std::atomic<bool> done{false};
        TSecondOutcome outcome;
        std::thread worker([&] {
            TPgConnection connection;
            ConfigureTestConnection(connection);
            outcome.failure = failureOf([&] {
                connection.Open();
                TCore other(&connection);
                other.User().FUID = kUser + 1;
                TPgQuery q(&connection, nullptr);
                RunSQL(q, "select pg_backend_pid()");
                pid = q.Fields(0).AsInteger();
                q.Close();
                work(other, q);
            });
            done = true;
        });
        while (!outcome.waited && !done) {
            const int p = pid;
            if (p > 0)
                outcome.waited = scalarInt("select cardinality(pg_blocking_pids(" + num(p) + "))") > 0;
            if (!outcome.waited)
                QThread::yieldCurrentThread();
        }
        release();
        worker.join();
        return outcome;
    }

    int routeCount(int huId) { return scalarInt("select count(*) from huroute where huid = " + num(huId)); }
    int linkedRoute(int huId);

    std::unique_ptr<TdmMain> dm;
    TCore *core = nullptr;
    std::unique_ptr<TPgQuery> query;
    std::unique_ptr<TPgQuery> query2;

    std::vector<int> m_hus, m_rules, m_bins, m_areas, m_buildings, m_items, m_products, m_customers, m_clients,
        m_orders, m_deliveries, m_pos, m_asns;
    std::map<std::string, std::optional<std::string>> m_keys;
    std::map<std::string, std::vector<int>> m_unflagged;
};

} // namespace stockfixture
