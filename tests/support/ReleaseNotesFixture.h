#pragma once

// A fresh database whose release notes (TB_VERSOES) the test writes itself: the notes the schema
// brings are removed first.

#include "support/FreshDatabase.h"

#include <QString>
#include <gtest/gtest.h>

namespace testsupport {

class ReleaseNotesFixture : public ::testing::Test
{
protected:
    ReleaseNotesFixture() { db.exec("DELETE FROM TB_VERSOES"); }

    // count notes of version 1.01.030, "Nota 1" to "Nota count" in that order; read is 'S' or 'N'.
    void addNotes(int count, const char* read)
    {
        for (int i = 1; i <= count; ++i)
            db.run("INSERT INTO TB_VERSOES (VERSAO, DATA, TITULO, HISTORICO, LIDA) VALUES ('1.01.030', "
                   "'10/03/2026', 'Correção', :H, :L)",
                   {{":H", QStringLiteral("Nota %1").arg(i)}, {":L", read}});
    }

    int unread() { return db.scalar("SELECT COUNT(*) FROM TB_VERSOES WHERE LIDA = 'N'").toInt(); }

    FreshDatabase dir;
    store::Database& db = dir.db;
};

} // namespace testsupport
