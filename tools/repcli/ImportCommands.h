#pragma once

#include <QStringList>

namespace store {
class Database;
}

namespace repcli {

// "repcli order import ID FILE [--reference] [--keep-punctuation]": reads an item file as the
// import window does, prints the accepted and refused lines, adds the accepted ones to the order.
// args are the order group's positional arguments after "import".
extern const char* const kOrderImportUsage;
int RunOrderImport(const QStringList& positional, const QStringList& allArgs, const QString& appDir,
                   store::Database& db);

} // namespace repcli
