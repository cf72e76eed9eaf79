#pragma once

class QWidget;
namespace store {
class Database;
}

namespace reports {

// " Títulos em Atraso" of the main window: previews the overdue titles with a customer and a value,
// only the representative's own unless the user is a supervisor.
void ShowOverdueTitlesReport(store::Database& db, QWidget* parent);

} // namespace reports
