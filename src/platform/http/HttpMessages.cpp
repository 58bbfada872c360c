/*
 * Looks up headers by name regardless of case and hands a response's body, with its Content-Type,
 * to the shared decoder.
 */
#include "platform/http/HttpMessages.h"

#include "platform/http/HttpBodyText.h"

QByteArray findHttpHeader(const HttpHeaders& headers, const QByteArray& name)
{
    // The first match wins when a name repeats. An empty result can also mean an empty value;
    // hasHttpHeader tells the two apart.
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

bool hasHttpHeader(const HttpHeaders& headers, const QByteArray& name)
{
    for (const auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

QByteArray HttpResponse::header(const QByteArray& name) const
{
    return findHttpHeader(headers, name);
}

QString HttpResponse::text() const
{
    return decodeHttpBody(body, header("Content-Type"));
}
