#pragma once

#include <nlohmann/json.hpp>

#include <QByteArrayView>
#include <QString>

#include <optional>

// A message between the phone and the screen: its type (JSON key "t") and the other keys in their order. Before
// pairing the messages travel as plain JSON text frames (hello, challenge, prove, paired, denied); after it, as
// the plaintext of sealed envelopes (the commands and the player's state).
struct RemoteMessage
{
    QString type;
    nlohmann::ordered_json payload = nlohmann::ordered_json::object();

    // Nothing unless text is a JSON object (within the frame bounds below) with a non-empty text under "t".
    static std::optional<RemoteMessage> parse(const QString& text);
    static std::optional<RemoteMessage> fromJson(const nlohmann::ordered_json& object);
    // {"t": type} followed by the payload's entries (a payload key "t" replaces the type).
    nlohmann::ordered_json toJson() const;
    QString encode() const;

    // The payload's text under key, or nothing when it is absent or not a text.
    std::optional<QString> text(const char* key) const;
};

// The bounds on what a peer may send in one frame: larger frames, and JSON nested deeper, end the connection.
namespace RemoteFrames {

inline constexpr qsizetype maxFrameBytes = 64 * 1024;
inline constexpr int maxJsonDepth = 64;

// What one frame holds.
enum class FrameKind { object, ignored, tooDeep };
struct Frame
{
    FrameKind kind = FrameKind::ignored;
    nlohmann::ordered_json object;
};
// An object for a JSON object within the depth bound; ignored for anything else that is not too deep (not JSON,
// not an object, malformed UTF-8).
Frame read(QByteArrayView utf8);
// The deepest nesting of arrays and objects in a JSON text (strings skipped), counted without parsing and stopping
// once past limit.
int nestingDepth(QByteArrayView utf8, int limit);

// The JSON text of an object as a frame's UTF-8.
QByteArray write(const nlohmann::ordered_json& object);

} // namespace RemoteFrames

// The answer to "/health".
inline constexpr char remoteHealthBody[] = R"({"app":"kelvora","v":1})";

// The pairing link a QR code or a pasted text carries: kelvora://pair?v=..&h=..&p=..&s=..&n=.., each value encoded
// as a form query component (a blank as "+", the secret's "=" as "%3D").
QString pairingLinkText(const QString& host, int port, const QByteArray& secret, const QString& name, int version = 1);
