/*
 * Turns JSON text into a message with a type and a payload, turns messages back into text, and
 * builds the pairing link. Incoming text passes through RemoteFrames::read, which checks the size,
 * then the nesting, then parses; an object goes on to fromJson. Outgoing messages take the way
 * back through toJson and RemoteFrames::write. Input of the wrong shape gives an empty result or a
 * frame kind rather than an exception, and nothing is kept between calls.
 */
#include "remote/protocol/RemoteMessage.h"

#include "remote/protocol/RemoteCrypto.h"

#include <QUrl>

using nlohmann::ordered_json;

std::optional<RemoteMessage> RemoteMessage::parse(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    RemoteFrames::Frame frame = RemoteFrames::read(utf8);
    // A frame that is too deep and one that is no object both end as nothing here; a caller that
    // must tell them apart uses RemoteFrames::read itself.
    if (frame.kind != RemoteFrames::FrameKind::object)
        return std::nullopt;
    return fromJson(frame.object);
}

std::optional<RemoteMessage> RemoteMessage::fromJson(const ordered_json& object)
{
    if (!object.is_object())
        return std::nullopt;
    const auto type = object.find("t");
    // The order matters: get_ref throws on a value that is not a string, so is_string has to come
    // first.
    if (type == object.end() || !type->is_string() || type->get_ref<const std::string&>().empty())
        return std::nullopt;
    RemoteMessage message;
    message.type = QString::fromStdString(type->get<std::string>());
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.key() != "t")
            message.payload[it.key()] = it.value();
    }
    return message;
}

ordered_json RemoteMessage::toJson() const
{
    ordered_json object = ordered_json::object();
    object["t"] = type.toStdString();
    // The payload is a public field and may have been set to something other than an object; the
    // result then holds the type alone.
    if (payload.is_object()) {
        for (auto it = payload.begin(); it != payload.end(); ++it)
            object[it.key()] = it.value();
    }
    return object;
}

QString RemoteMessage::encode() const
{
    return QString::fromUtf8(RemoteFrames::write(toJson()));
}

std::optional<QString> RemoteMessage::text(const char* key) const
{
    if (!payload.is_object())
        return std::nullopt;
    const auto it = payload.find(key);
    if (it == payload.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

namespace RemoteFrames {

// For {"a":[1,{"b":2}]} the depth goes 1, 2, 3 and the result is 3; with a limit of 1 the scan
// stops at the "[" and returns 2. A bracket inside a string does not count, and a backslash hides
// the character after it, so \" does not end the string.
int nestingDepth(QByteArrayView utf8, int limit)
{
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : utf8) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            if (deepest > limit)
                return deepest;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

Frame read(QByteArrayView utf8)
{
    Frame frame;
    if (utf8.size() > maxFrameBytes)
        return frame;
    // Checked before parsing, so a value nested too deep is never built.
    if (nestingDepth(utf8, maxJsonDepth) > maxJsonDepth) {
        frame.kind = FrameKind::tooDeep;
        return frame;
    }
    // The last argument turns exceptions off: malformed text gives a discarded value, which the
    // next test catches.
    ordered_json value = ordered_json::parse(utf8.begin(), utf8.end(), nullptr, false);
    if (value.is_discarded() || !value.is_object())
        return frame;
    frame.kind = FrameKind::object;
    frame.object = std::move(value);
    return frame;
}

QByteArray write(const ordered_json& object)
{
    // Strings built from peers' text are valid UTF-8 already; replacing keeps a bad byte from throwing here.
    return QByteArray::fromStdString(object.dump(-1, ' ', false, ordered_json::error_handler_t::replace));
}

} // namespace RemoteFrames

QString pairingLinkText(const QString& host, int port, const QByteArray& secret, const QString& name, int version)
{
    // A "+" in the value is already "%2B" when the blanks become "+", so the two stay distinct:
    // "Room 1+2" gives "Room+1%2B2".
    const auto component = [](const QString& value) {
        QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(value));
        encoded.replace(QLatin1String("%20"), QLatin1String("+"));
        return encoded;
    };
    // Concatenated, not arg()-substituted: an encoded value holds "%" followed by digits.
    return QStringLiteral("kelvora://pair?v=") + QString::number(version) + QStringLiteral("&h=") + component(host)
        + QStringLiteral("&p=") + QString::number(port) + QStringLiteral("&s=")
        + component(RemoteCrypto::encodeBase64Url(secret)) + QStringLiteral("&n=") + component(name);
}
