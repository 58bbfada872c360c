#pragma once

#include "core/records/fields/JsonRead.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The state of a provider account.
struct AccountInfo
{
    QString status;
    std::optional<QDateTime> expiresAt; // local time; none for accounts that do not expire
    qint64 maxConnections = 1;
    qint64 activeConnections = 0;

    // Reads the object under "user_info" when the answer has one, else the answer itself. Throws JsonReadError
    // on a value of the wrong type in the fields it keeps.
    static AccountInfo fromJson(const Json& object);

    friend bool operator==(const AccountInfo&, const AccountInfo&) = default;
};
