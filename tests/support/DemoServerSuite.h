#pragma once

// A suite of tests against one demo server: the reference server seeded with the demo data runs once
// for the whole suite, and each test gets a fresh program database where the DEMO representative
// (seller 1, password 1234) is logged in, with its TB_USUARIO row, and a client of that server.
// App() is restored after each test.
//
//   class MyWindows : public testsupport::DemoServerSuite
//   {
//   protected:
//       void SetUp() override
//       {
//           DemoServerSuite::SetUp();
//           ... the suite's own rows ...
//       }
//   };

#include "common/AppContext.h"
#include "server/TClientModule.h"
#include "store/Database.h"
#include "support/FreshDatabase.h"
#include "support/SalesServerProcess.h"

#include <gtest/gtest.h>

namespace testsupport {

class DemoServerSuite : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        server = new SalesServerProcess;
        ASSERT_TRUE(server->start({"--seed", "demo", "--scale", "1"})) << server->output().toStdString();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    void SetUp() override
    {
        saved = App();
        App().Login = "DEMO";
        App().Password = "1234";
        App().SellerCode = 1;
        App().PreferredServer = 1;
        App().ServerVersion.clear();
        db.run("INSERT INTO TB_USUARIO (CODIGO, NOME, LOGIN, SUPERVISOR) VALUES (1, 'DEMO', 'DEMO', 'S')");
    }
    void TearDown() override { App() = saved; }

    // Rows of the server's own database.
    static store::Rows serverSelect(const QString& sql, const store::Params& params = {})
    {
        store::Database serverDb =
            store::Database::open(server->databasePath(), store::Database::OpenMode::ReadOnly);
        return serverDb.select(sql, params);
    }

    inline static SalesServerProcess* server = nullptr;
    AppContext saved;
    FreshDatabase dir;
    store::Database& db = dir.db;
    TClientModule module{server->endpoints(), ConnectionLimits{3000, 5}};
};

} // namespace testsupport
