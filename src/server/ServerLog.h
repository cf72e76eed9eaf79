#pragma once

#include <QLoggingCategory>

// Log category of the server link.
Q_DECLARE_LOGGING_CATEGORY(lcServer)
