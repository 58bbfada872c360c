#include "core/records/AccountInfo.h"

AccountInfo AccountInfo::fromJson(const Json& answer)
{
    if (!answer.is_object())
        throw JsonReadError(QStringLiteral("Invalid provider data: account answer is not an object"));
    const Json* userInfo = JsonRead::member(answer, "user_info");
    if (userInfo && !userInfo->is_object())
        throw JsonReadError(QStringLiteral("Invalid provider data: \"user_info\" is %1, expected object")
                                .arg(QString::fromLatin1(userInfo->type_name())));
    const Json& object = userInfo ? *userInfo : answer;

    AccountInfo info;
    info.status = JsonRead::text(object, "status");
    const qint64 expiry = JsonRead::parsedInteger(object, "exp_date", 0);
    if (expiry >= 1)
        info.expiresAt = QDateTime::fromSecsSinceEpoch(expiry);
    info.maxConnections = JsonRead::parsedInteger(object, "max_connections", 1);
    info.activeConnections = JsonRead::parsedInteger(object, "active_cons", 0);
    // "username" and "allowed_output_formats" are not kept: a provider that writes them in another shape (a numeric
    // user name, the formats as one text) still has a working account.
    return info;
}
