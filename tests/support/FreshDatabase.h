#pragma once

// The fresh program database of the tests: DADOS.FRM of the current schema as a new installation
// has it, in a temporary folder of its own that goes with the object.
//
//   class MyTest : public ::testing::Test
//   {
//   protected:
//       testsupport::FreshDatabase dir; // dir.path() is the program folder
//       store::Database& db = dir.db;
//   };
//
// The schema is built once per test program (every upgrade step runs then) and each fresh
// database is a copy of that file. Header-only: a test that uses it links the store already.

#include "common/AppContext.h"
#include "store/Database.h"
#include "store/Schema.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <stdexcept>

namespace testsupport {

// The file every fresh database is copied from.
inline QString FreshDatabaseTemplate()
{
    static QTemporaryDir folder;
    static const QString path = [] {
        const QString file = QDir(folder.path()).filePath(QStringLiteral("MODELO.FRM"));
        store::CreateDatabase(file, store::kCurrentSchemaVersion);
        return file;
    }();
    return path;
}

class FreshDatabase
{
public:
    FreshDatabase()
    {
        if (!m_dir.isValid())
            throw std::runtime_error("no temporary folder for the database");
        if (!QFile::copy(FreshDatabaseTemplate(), databasePath()))
            throw std::runtime_error("the fresh database could not be copied");
        QFile(databasePath()).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        db = store::Database::open(databasePath());
    }

    // The folder holding DADOS.FRM (an AppDir for the code that wants one), as QTemporaryDir names it.
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return QDir(m_dir.path()).filePath(name); }
    QString databasePath() const { return filePath(QString::fromLatin1(kDatabaseFileName)); }
    // Another connection to the same file.
    store::Database open() const { return store::Database::open(databasePath()); }

private:
    QTemporaryDir m_dir; // before db: the connection closes before the folder goes

public:
    store::Database db;
};

} // namespace testsupport
