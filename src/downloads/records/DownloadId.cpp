/*
 * Works on the URL as plain text, without parsing or network access, so equal strings give equal
 * answers.
 */
#include "downloads/records/DownloadId.h"

#include <QCryptographicHash>
#include <QRegularExpression>

QString downloadIdForUrl(const QString& url)
{
    const QByteArray digest = QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Md5).toHex();
    // Sixteen hex characters keep 64 of the digest's 128 bits.
    return QString::fromLatin1(digest.left(16));
}

QString downloadExtensionForUrl(const QString& url)
{
    static const QRegularExpression safeExtension(QStringLiteral("^[a-z0-9]{1,5}$"));
    const qsizetype dot = url.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
        return QStringLiteral("mp4");
    }
    // For "film.MKV?t=5" this takes "MKV?t=5", which is cut to "MKV" and lower-cased to "mkv".
    QString extension = url.mid(dot + 1);
    const qsizetype query = extension.indexOf(QLatin1Char('?'));
    if (query >= 0) {
        extension.truncate(query);
    }
    extension = extension.toLower();
    return safeExtension.match(extension).hasMatch() ? extension : QStringLiteral("mp4");
}

bool isLivePlaylistUrl(const QString& url)
{
    return downloadExtensionForUrl(url) == QLatin1String("m3u8") || url.contains(QLatin1String("/live/"));
}
