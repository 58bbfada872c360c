#include "RequestHead.h"

namespace enrichd {

namespace {

bool isTokenChar(char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    switch (c) {
    case '!':
    case '#':
    case '$':
    case '%':
    case '&':
    case '\'':
    case '*':
    case '+':
    case '-':
    case '.':
    case '^':
    case '_':
    case '`':
    case '|':
    case '~':
        return true;
    default:
        return false;
    }
}

bool isToken(const QByteArray& text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isTokenChar);
}

// Visible bytes only; raw UTF-8 is tolerated, as some clients send names unescaped.
bool isTarget(const QByteArray& text)
{
    return text.startsWith('/')
        && std::all_of(text.begin(), text.end(), [](char c) { return uchar(c) > 0x20 && uchar(c) != 0x7f; });
}

// A field value may hold tabs but no other control byte: a stray CR or NUL is how a request is smuggled past a
// proxy that reads it differently.
bool isFieldValue(const QByteArray& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c == '\t' || (uchar(c) >= 0x20 && c != 0x7f); });
}

bool hasToken(const QByteArray& list, const char* token)
{
    for (const QByteArray& item : list.split(',')) {
        if (item.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

QByteArray RequestHead::value(const char* name) const
{
    for (const auto& [key, fieldValue] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return fieldValue;
    }
    return {};
}

std::optional<qsizetype> RequestHead::headEnd(const QByteArray& bytes, qsizetype from)
{
    // The blank line's first line feed may be up to two bytes before where the last look ended.
    for (qsizetype at = bytes.indexOf('\n', qMax(0, from - 2)); at >= 0; at = bytes.indexOf('\n', at + 1)) {
        if (at + 1 < bytes.size() && bytes.at(at + 1) == '\n')
            return at + 2;
        if (at + 2 < bytes.size() && bytes.at(at + 1) == '\r' && bytes.at(at + 2) == '\n')
            return at + 3;
    }
    return std::nullopt;
}

RequestHead RequestHead::parse(const QByteArray& head)
{
    RequestHead result;
    result.problem = Problem::malformed;
    QList<QByteArray> lines = head.split('\n');
    for (QByteArray& line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    // The head ends with its blank line; what split leaves after it is empty too.
    while (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    if (lines.isEmpty())
        return result;

    const QList<QByteArray> requestLine = lines.constFirst().split(' ');
    if (requestLine.size() != 3 || !isToken(requestLine.at(0)) || !isTarget(requestLine.at(1)))
        return result;
    const QByteArray& version = requestLine.at(2);
    if (version != "HTTP/1.1" && version != "HTTP/1.0")
        return result;
    result.method = requestLine.at(0);
    result.target = requestLine.at(1);
    result.http10 = version == "HTTP/1.0";

    std::optional<qint64> contentLength;
    bool transferEncoding = false;
    QByteArray connection;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines.at(i);
        const qsizetype colon = line.indexOf(':');
        // No folded lines and no blank before the colon: both let two readers of one request disagree.
        if (colon <= 0)
            return result;
        const QByteArray name = line.left(colon);
        const QByteArray fieldValue = line.mid(colon + 1).trimmed();
        if (!isToken(name) || !isFieldValue(fieldValue))
            return result;
        if (name.compare("content-length", Qt::CaseInsensitive) == 0) {
            bool ok = false;
            const qint64 length = fieldValue.toLongLong(&ok);
            const bool digitsOnly
                = std::all_of(fieldValue.begin(), fieldValue.end(), [](char c) { return c >= '0' && c <= '9'; });
            if (!ok || !digitsOnly || (contentLength && *contentLength != length))
                return result;
            contentLength = length;
        } else if (name.compare("transfer-encoding", Qt::CaseInsensitive) == 0) {
            transferEncoding = true;
        } else if (name.compare("connection", Qt::CaseInsensitive) == 0) {
            connection += ',' + fieldValue;
        }
        result.headers.append({ name, fieldValue });
    }

    result.keepAlive = result.http10 ? hasToken(connection, "keep-alive") : !hasToken(connection, "close");
    result.problem = transferEncoding || contentLength.value_or(0) > 0 ? Problem::bodyAnnounced : Problem::none;
    return result;
}

} // namespace enrichd
