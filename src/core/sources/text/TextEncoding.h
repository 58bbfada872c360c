#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// How the bytes of a provider's answer or a playlist file are read as text.
enum class TextEncoding { utf8, latin1 };

// Bytes together with the encoding they were found valid in, so that a large body is decoded only in the
// pieces that are kept (a playlist's titles and addresses), never whole.
struct EncodedText
{
    QByteArray bytes; // without a byte-order mark
    TextEncoding encoding = TextEncoding::utf8;

    QString decoded() const;
};

// Strict UTF-8: no overlong forms, surrogates or code points above U+10FFFF.
bool isValidUtf8(QByteArrayView bytes);

QString decodeText(QByteArrayView bytes, TextEncoding encoding);
