#pragma once

#include <QString>
#include <stdexcept>

// An error of the server link (codec, HTTP call, server answer). The message is the
// Portuguese text shown to the user; what() gives it as UTF-8.
class ServerError : public std::runtime_error
{
public:
    explicit ServerError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }

    const QString& message() const { return m_message; }

private:
    QString m_message;
};
