#pragma once
// A database of the test's own, made from the template, with the session's data module on
// it: for the maintenance actions that work over whole tables.
#include <gtest/gtest.h>

#include "core/db/uDatabasePG.h"
#include "core/shell/udmMain.h"
#include "pgtest.h"
#include "platform/db/pgquery.h"
#include "testdb.h"

#include <QString>

#include <memory>
#include <string>

class RepairDbTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        name = testdb::createTemplateDatabase(tag());
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().SetDatabase(QString::fromStdString(name));
        dm->dbMain().Open();
        query = std::make_unique<TPgQuery>(&dm->dbMain(), nullptr);
    }
    void TearDown() override
    {
        query.reset();
        dm.reset();
    }
    virtual std::string tag() const { return "repair"; }

    void sql(const QString &text, const TSqlParams &params = {}) { RunSQL(*query, text, params); }
    int count(const QString &text, const TSqlParams &params = {}) { return SelectInt(*query, text, params); }
    // An item of its own product, customer and client, all of that id; the product's SKU is "SKU<id>".
    void item(int id)
    {
        sql("Insert Into CLIENTS (CLIENTID, CLIENTNO, CLIENTNAME, CLIENTDESC) Values (:ID, :NO, 'C', 'C')",
            {{"ID", id}, {"NO", QStringLiteral("CL%1").arg(id)}});
        sql("Insert Into CUSTOMERS (CUSTOMERID, CLIENTID, CUSTOMERNO, CUSTOMERDESC) Values (:ID, :ID, :NO, 'C')",
            {{"ID", id}, {"NO", QStringLiteral("CU%1").arg(id)}});
        sql("Insert Into PRODUCTMASTER (PRODUCTID, SKUNO, STYLENO) Values (:ID, :NO, 'S')",
            {{"ID", id}, {"NO", QStringLiteral("SKU%1").arg(id)}});
        sql("Insert Into ITEMS (ITEMID, PRODUCTID, CUSTOMERID) Values (:ID, :ID, :ID)", {{"ID", id}});
    }

    std::string name;
    std::unique_ptr<TdmMain> dm;
    std::unique_ptr<TPgQuery> query;
};
