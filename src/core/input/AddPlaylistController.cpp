/*
 * Turns the input of the selected tab into a PlaylistConfig, asks the injected account check for
 * its status and passes an active one to the added handler. connectPlaylist drives this path: it
 * raises busy, lets the tab's builder make the configuration, awaits the check and ends in show(),
 * which stores a message and lowers busy, or in the handler with busy still up. A pasted pairing
 * link leaves the path early and opens the remote screen instead. The object may be destroyed
 * during an await, so a QPointer is tested before members are touched again.
 */
#include "core/input/AddPlaylistController.h"

#include "core/input/PlaylistInput.h"
#include "core/stores/PlaylistStore.h"
#include "platform/AppException.h"

#include <QFile>
#include <QPointer>
#include <QStringDecoder>

namespace {

// Takes the username's place in a configuration for a plain M3U list; the server field then holds
// the list's address or file path and the password stays empty.
const QString& m3uMarker = PlaylistConfig::m3uMarker;

// The first reader that yields a configuration wins, so parsePlaylistCredentials sees just the
// links that parseXtreamLink turned down.
std::optional<PlaylistConfig> credentialsFromLink(const QString& text)
{
    if (auto config = parseXtreamLink(text))
        return config;
    return parsePlaylistCredentials(text);
}

bool isWebLink(const QString& text)
{
    return text.startsWith(QLatin1String("http://")) || text.startsWith(QLatin1String("https://"));
}

// The file's own name: pickers answer with either separator, whatever the platform.
QString fileNameOf(const QString& path)
{
    // The later separator wins, so "C:\lists/tv.m3u" gives "tv.m3u". With neither present both
    // searches return -1, and mid(0) keeps the whole text.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return path.mid(cut + 1);
}

QString firstLine(const QString& text)
{
    return text.section(QLatin1Char('\n'), 0, 0);
}

} // namespace

QString AddPlaylistController::Messages::pasteUrl()
{
    return QStringLiteral("Paste a URL or M3U link");
}
QString AddPlaylistController::Messages::couldNotParse()
{
    return QStringLiteral("Could not parse URL.\nPaste an M3U playlist link or an Xtream URL:\n"
                          "http://host:port/get.php?username=X&password=Y&type=m3u_plus");
}
QString AddPlaylistController::Messages::xtreamRequired()
{
    return QStringLiteral("Server, username and password are required");
}
QString AddPlaylistController::Messages::selectFile()
{
    return QStringLiteral("Select an M3U file first");
}
QString AddPlaylistController::Messages::fileNotFound()
{
    return QStringLiteral("File not found");
}
QString AddPlaylistController::Messages::invalidM3uFile()
{
    return QStringLiteral("Not a valid M3U playlist file.");
}
QString AddPlaylistController::Messages::notActive()
{
    return QStringLiteral("Account is not active or expired.");
}
QString AddPlaylistController::Messages::restricted()
{
    return QStringLiteral(
        "Connection restricted from your location.\n\nCheck your connection or contact your provider.");
}
QString AddPlaylistController::Messages::cannotConnect()
{
    return QStringLiteral("Cannot connect to server.\n\nCheck your internet and server URL.");
}
QString AddPlaylistController::Messages::timedOut()
{
    return QStringLiteral("Connection timed out.\n\nServer may be slow or unreachable.");
}
QString AddPlaylistController::Messages::newerPairingVersion()
{
    return QStringLiteral("That screen is running a newer Kelvora. Update this phone first.");
}
QString AddPlaylistController::Messages::damagedPairingCode()
{
    return QStringLiteral("That pairing code is damaged. Show a new one on the screen.");
}

AddPlaylistController::AddPlaylistController(AccountCheck accountCheck, AddedHandler onAdded, QObject* parent)
    : QObject(parent)
    , m_accountCheck(std::move(accountCheck))
    , m_onAdded(std::move(onAdded))
{
}

// Choosing the current tab again emits nothing, so a view that writes the tab back from changed()
// does not loop.
void AddPlaylistController::setTab(Tab tab)
{
    if (m_tab == tab)
        return;
    m_tab = tab;
    Q_EMIT changed();
}

// The common end of a failed attempt. Message and busy are both set before the signal, so a
// listener never sees the new text with the old busy state.
void AddPlaylistController::show(const QString& message)
{
    m_errorText = message;
    m_busy = false;
    Q_EMIT changed();
}

// The tests are case-sensitive and run in order, so a text that fits several gets the first
// message. What fits none is shown itself: "Exception: HTTP 500" becomes "Connection failed: HTTP
// 500".
QString AddPlaylistController::connectFailureMessage(const QString& failureText)
{
    QString text = failureText;
    text.remove(QStringLiteral("Exception: "));
    if (text.contains(QLatin1String("HTML")) || text.contains(QLatin1String("geo")))
        return Messages::restricted();
    if (text.contains(QLatin1String("SocketException")) || text.contains(QLatin1String("Connection refused")))
        return Messages::cannotConnect();
    if (text.contains(QLatin1String("Timeout")))
        return Messages::timedOut();
    return QStringLiteral("Connection failed: ") + text;
}

std::optional<PlaylistConfig> AddPlaylistController::configFromLink(const QString& trimmedText)
{
    std::optional<PlaylistConfig> config;
    const PlaylistType type = detectPlaylistInput(trimmedText);
    if (type == PlaylistType::xtreamUrl || type == PlaylistType::m3uUrl)
        config = credentialsFromLink(trimmedText);
    // A web link without credentials is kept whole as the server value and named after its host,
    // or "M3U Playlist" when it has none.
    if (!config && isWebLink(trimmedText)) {
        const QString host = QUrl(trimmedText).host();
        config = PlaylistConfig { host.isEmpty() ? QStringLiteral("M3U Playlist") : host, trimmedText, m3uMarker, {} };
    }
    return config;
}

// Goes from the most telling sign to the weakest: an account link near the top, then credentials
// in a stream address, then the bare #EXTM3U header. Checking the header first would turn Xtream
// accounts into plain lists.
std::optional<PlaylistConfig> AddPlaylistController::configFromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppException(QStringLiteral("Cannot read the file: ") + file.errorString());
    const QByteArray bytes = file.readAll();
    // Stateless makes a character cut off at the end of the file an error; otherwise the decoder
    // would hold it back for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder works lazily: the conversion to QString is what runs it. Keep the explicit type,
    // as hasError() below has nothing to report before that.
    const QString text = decoder(bytes);
    if (decoder.hasError())
        throw AppException(QStringLiteral("The file is not UTF-8 text."));

    const QStringList lines = text.split(QLatin1Char('\n'));
    // Shorter files end the loop early. The explicit qsizetype gives std::min two arguments of one
    // type.
    for (qsizetype i = 0; i < std::min<qsizetype>(5, lines.size()); ++i) {
        const QString& line = lines[i];
        if (!line.contains(QLatin1String("get.php")) && !line.contains(QLatin1String("player_api.php")))
            continue;
        // Lines are split at "\n" alone, so trimming also drops the "\r" of Windows line ends.
        if (auto config = credentialsFromLink(line.trimmed()))
            return config;
    }
    // A playlist whose stream addresses carry /live/, /movie/ or /series/ credentials is an Xtream account.
    for (const QString& line : lines) {
        const QString trimmed = line.trimmed();
        if (!trimmed.startsWith(QLatin1String("http")))
            continue;
        // The first address with credentials decides for the whole file; later lines are not
        // compared with it.
        if (auto config = parsePlaylistCredentials(trimmed))
            return config;
    }
    qsizetype start = 0;
    while (start < text.size() && text.at(start).isSpace())
        ++start;
    // Blank lines before the header are tolerated. The view compares in place instead of copying
    // the rest of a possibly large text.
    if (QStringView(text).mid(start).startsWith(QLatin1String("#EXTM3U")))
        return PlaylistConfig { fileNameOf(path), path, m3uMarker, {} };
    return std::nullopt;
}

// Shows its own message when a field is empty, so the caller just stops on an empty result.
std::optional<PlaylistConfig> AddPlaylistController::xtreamTabConfig()
{
    // Tested as typed: a password of blanks passes and is sent trimmed to nothing.
    if (m_serverText.isEmpty() || m_usernameText.isEmpty() || m_passwordText.isEmpty()) {
        show(Messages::xtreamRequired());
        return std::nullopt;
    }
    QString server = m_serverText.trimmed();
    if (!server.startsWith(QLatin1String("http")))
        server.prepend(QStringLiteral("http://"));
    const QString name = m_nameText.trimmed();
    return PlaylistConfig { name.isEmpty() ? QStringLiteral("My IPTV") : name, server, m_usernameText.trimmed(),
        m_passwordText.trimmed() };
}

// Reports a missing choice, a vanished file and a file that is no playlist itself; what
// configFromFile throws passes on to the catch in connectPlaylist.
std::optional<PlaylistConfig> AddPlaylistController::fileTabConfig()
{
    if (!m_pickedFile) {
        show(Messages::selectFile());
        return std::nullopt;
    }
    if (!QFile::exists(*m_pickedFile)) {
        show(Messages::fileNotFound());
        return std::nullopt;
    }
    auto config = configFromFile(*m_pickedFile);
    if (!config)
        show(Messages::invalidM3uFile());
    return config;
}

QCoro::Task<> AddPlaylistController::connectPlaylist()
{
    if (m_busy)
        co_return;
    // Turns null when this object is destroyed during an await; the coroutine frame lives on and
    // must not touch members then.
    QPointer self(this);
    // Raised before the first await, so a second call made meanwhile returns at the test above.
    m_busy = true;
    m_errorText.reset();
    Q_EMIT changed();

    std::optional<PlaylistConfig> config;
    try {
        switch (m_tab) {
        case Tab::url: {
            const QString text = m_urlText.trimmed();
            if (text.isEmpty()) {
                show(Messages::pasteUrl());
                co_return;
            }
            // Pairing links come first, because configFromLink would reject their scheme. When
            // handled, busy has already been lowered.
            const bool handled = co_await handlePairingLink(text);
            if (handled || !self)
                co_return;
            config = configFromLink(text);
            if (!config) {
                // Pasted M3U text lands here too: this tab takes links only.
                show(Messages::couldNotParse());
                co_return;
            }
            break;
        }
        case Tab::xtream:
            config = xtreamTabConfig();
            break;
        case Tab::file:
            config = fileTabConfig();
            break;
        }
    } catch (...) {
        // An exception of the remote opener ends here too, not just one from reading the file.
        if (self)
            show(QStringLiteral("Error: ") + firstLine(AppException::messageOf(std::current_exception())));
        co_return;
    }
    // The Xtream or file builder has already shown its message and lowered busy.
    if (!config)
        co_return;

    QString status;
    try {
        // Has its own try block, so a provider failure is worded by connectFailureMessage and not
        // as a plain "Error: ".
        status = co_await m_accountCheck(*config);
    } catch (...) {
        if (self)
            show(connectFailureMessage(AppException::messageOf(std::current_exception())));
        co_return;
    }
    if (!self)
        co_return;
    // An exact comparison: "active" or an empty status is refused.
    if (status != QLatin1String("Active")) {
        show(Messages::notActive());
        co_return;
    }
    // Busy stays on: the owner replaces or closes the screen, possibly from inside the handler, so nothing of
    // this object is touched after it and the handler runs from a copy.
    if (const AddedHandler onAdded = m_onAdded)
        onAdded(*config);
}

// Takes the text by value, since a reference parameter could dangle once the coroutine is
// suspended.
QCoro::Task<bool> AddPlaylistController::handlePairingLink(QString text)
{
    const auto offer = parsePairingLink(text);
    if (!offer) {
        // Text that starts like a pairing link is claimed even when unusable, so the user reads
        // about the pairing code and not about an unparsable URL. With v=2 it is the newer-version
        // message.
        if (!text.startsWith(QLatin1String("kelvora://pair")))
            co_return false;
        show(classifyPairingLink(text) == PairingScanResult::unsupportedVersion ? Messages::newerPairingVersion()
                                                                                : Messages::damagedPairingCode());
        co_return true;
    }
    // Reset before the opener is awaited: that lasts until the remote screen closes, and the form
    // is usable meanwhile. No member is touched after the await.
    m_busy = false;
    m_errorText.reset();
    m_urlText.clear();
    Q_EMIT changed();
    if (m_remoteOpener)
        co_await m_remoteOpener(offer);
    co_return true;
}

// The picker is held by value, so its captures stay alive while its task is suspended. A cancelled
// dialog leaves the earlier file and message as they were.
QCoro::Task<> AddPlaylistController::pickM3uFile(FilePicker picker)
{
    QPointer self(this);
    try {
        const auto path = co_await picker();
        if (!self || !path)
            co_return;
        m_pickedFile = *path;
        m_errorText.reset();
        Q_EMIT changed();
    } catch (...) {
        if (self) {
            // Set directly and not through show(), which would also lower the busy state of a
            // running connect.
            m_errorText = QStringLiteral("Failed to pick file: ") + AppException::messageOf(std::current_exception());
            Q_EMIT changed();
        }
    }
}
