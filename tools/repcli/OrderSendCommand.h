#pragma once

#include <QStringList>

// repcli order send ID --app-dir PASTA: sends the order and prints the server's number.
int RunOrderSend(const QStringList& args);
