#pragma once

#include "core/sources/text/TextEncoding.h"

#include <QByteArray>
#include <QStringView>

#include <optional>

// How a provider's answer is read as text: by the charset of its Content-Type when one is named (Latin-1 when
// the name is unknown); without one, as UTF-8 when the bytes are valid UTF-8 (a leading byte-order mark
// removed), else as Latin-1. A UTF-8 byte-order mark followed by valid UTF-8 wins over a named charset. Nothing
// when the bytes are not valid in a charset that was named.
std::optional<EncodedText> encodedResponseText(QByteArray body, const QByteArray& contentType);
std::optional<QString> decodeResponseText(const QByteArray& body, const QByteArray& contentType);

// After leading white space and byte-order marks, the text begins with "<": an HTML page, not data.
bool looksLikeHtml(QStringView text);
bool looksLikeHtml(const EncodedText& text);
