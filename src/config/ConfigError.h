#pragma once

#include <QString>
#include <stdexcept>

// An error the user must see, with the text the settings code gives it
// ("'abc' is not a valid integer value", "Unable to write to ..."). It ends the
// operation that was reading or writing; whoever started that operation shows it.
class ConfigError : public std::runtime_error {
public:
    explicit ConfigError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};
