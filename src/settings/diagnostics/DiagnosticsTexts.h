#pragma once

#include <QString>

// The connection diagnosis's fixed English texts: the checks' titles and their outcomes, each spelt once here.
// They are the lines of the report a user copies to support; the screen's own texts are in the interface language.
namespace DiagnosticsTexts {

// The User-Agent of the web server and playlist or account probes: the one providers let through most often.
inline QByteArray userAgent()
{
    return QByteArrayLiteral("TiviMate/5.0.0 (Linux;Android 13) ExoPlayerLib/2.18.1");
}

inline QString elapsed(qint64 ms)
{
    return QStringLiteral("%1ms").arg(ms);
}

// 1. The internet.
inline QString internetName()
{
    return QStringLiteral("Internet connection");
}
inline QString internetPass(qint64 ms)
{
    return QStringLiteral("Online (") + elapsed(ms) + QLatin1Char(')');
}
inline QString internetFail()
{
    return QStringLiteral("No internet — check Wi-Fi/Ethernet. ");
}

// 2. The provider's host name.
inline QString addressName(const QString& host)
{
    return QStringLiteral("Provider address (") + host + QLatin1Char(')');
}
inline QString addressPass(const QString& address, qint64 ms)
{
    return address + QStringLiteral(" (") + elapsed(ms) + QLatin1Char(')');
}
inline QString addressNone()
{
    return QStringLiteral("Host did not resolve — check the URL spelling.");
}
inline QString addressFail(const QString& host)
{
    return QStringLiteral("Cannot resolve \"") + host
        + QStringLiteral("\". Provider down, wrong URL, or DNS blocked by ISP. ");
}
// A server text that does not read as a web address with a host name: nothing further can be probed.
inline QString addressInvalid()
{
    return QStringLiteral("The server address is not a web address — check the URL spelling.");
}

// 3. The provider's port.
inline QString portName(int port)
{
    return QStringLiteral("Port %1 reachable").arg(port);
}
inline QString portPass(qint64 ms)
{
    return QStringLiteral("Open (") + elapsed(ms) + QLatin1Char(')');
}
inline QString portFail(int port)
{
    return QStringLiteral("Port %1 blocked. Likely a firewall (Windows Defender / antivirus), the ISP blocking IPTV, "
                          "or the provider is offline. Try a VPN. ")
        .arg(port);
}

// 4. The provider's web server.
inline QString serverName()
{
    return QStringLiteral("Provider server responds");
}
inline QString serverAnswer(int status, qint64 ms)
{
    return QStringLiteral("HTTP %1 (").arg(status) + elapsed(ms) + QLatin1Char(')');
}
inline QString serverFail()
{
    return QStringLiteral("Server not answering on HTTP. Firewall or provider issue. ");
}

// 5. An M3U playlist.
inline QString playlistName()
{
    return QStringLiteral("Playlist download");
}
inline QString playlistPass(qint64 ms)
{
    return QStringLiteral("Playlist loads (") + elapsed(ms) + QLatin1Char(')');
}
inline QString playlistNotM3u()
{
    return QStringLiteral("Playlist did not return M3U data.");
}
inline QString playlistFail()
{
    return QStringLiteral("Playlist download failed. ");
}

// 5. An Xtream Codes account.
inline QString accountName()
{
    return QStringLiteral("Account / login");
}
inline QString accountActive(const QString& activeConnections, const QString& maxConnections)
{
    return QStringLiteral("Active — ") + activeConnections + QLatin1Char('/') + maxConnections
        + QStringLiteral(" connections in use");
}
inline QString accountExpires(const QString& date)
{
    return QStringLiteral(", expires ") + date;
}
inline QString accountStatus(const QString& status)
{
    return QStringLiteral("Account status: \"") + status + QStringLiteral("\" (expired or suspended).");
}
inline QString accountNoStatus()
{
    return QStringLiteral("Server answered but no account status. Credentials may be wrong.");
}
inline QString accountBlocked()
{
    return QStringLiteral("Provider blocked the request (they filter unknown players / too many connections). ");
}
inline QString accountFail()
{
    return QStringLiteral("Login failed — wrong URL or credentials, or provider down. ");
}
inline QString notJsonObject()
{
    return QStringLiteral("The answer is not a JSON object");
}

// 6. The local catalog.
inline QString databaseName()
{
    return QStringLiteral("Local database");
}
inline QString databasePass(qint64 ms)
{
    return QStringLiteral("OK (") + elapsed(ms) + QLatin1Char(')');
}
inline QString databaseFail()
{
    return QStringLiteral("Database failed to open — the app cannot store the catalog. ");
}

// The report.
inline QString reportTitle()
{
    return QStringLiteral("Kelvora diagnostics");
}

} // namespace DiagnosticsTexts
