// The request routine and the JSON fetches of PlaylistClient.
#include "core/sources/PlaylistClient.h"

#include "core/sources/ListCache.h"
#include "core/sources/json/CategoryListReader.h"
#include "core/sources/json/JsonItemStream.h"
#include "core/sources/json/StreamListReader.h"
#include "core/sources/text/ResponseText.h"
#include "platform/BoundedJson.h"
#include "platform/Clock.h"
#include "platform/OffLoop.h"
#include "platform/Spawn.h"
#include "platform/http/HttpClient.h"

#include <QUrl>

#include <utility>

namespace {

using std::chrono::milliseconds;

// Bodies larger than this are checked against their charset on the thread pool: checking that a list of tens of
// megabytes is valid UTF-8 takes longer than a frame.
constexpr qsizetype textCheckedOnLoopBytes = 256 * 1024;

bool isRetriedStatus(int status)
{
    return status == 403 || status == 429 || status == 456 || status == 502 || status == 503;
}

QString failureMessage(int lastStatus, const QString& lastBody)
{
    if (lastStatus == 403 || lastStatus == 456)
        return QStringLiteral("Provider blocked the request (HTTP %1). Your IP may be rate-limited by the IPTV "
                              "provider. Wait 15–60 min and retry.")
            .arg(lastStatus);
    if (lastStatus == 0)
        return QStringLiteral("Network unreachable — could not contact provider.");
    QString message = QStringLiteral("HTTP %1 from provider").arg(lastStatus);
    if (!lastBody.isEmpty() && lastBody.size() < 200)
        message += QStringLiteral(": ") + lastBody.trimmed();
    return message;
}

QByteArray utf8Of(const EncodedText& text)
{
    return text.encoding == TextEncoding::utf8 ? text.bytes : text.decoded().toUtf8();
}

// The text's own bytes when they are UTF-8, taken over: the stream-list reader works in its buffer, and a buffer
// still shared with the answer would first be copied whole.
QByteArray takeUtf8(EncodedText& text)
{
    return text.encoding == TextEncoding::utf8 ? std::exchange(text.bytes, QByteArray()) : text.decoded().toUtf8();
}

Json parseJson(const EncodedText& text)
{
    const QByteArray utf8 = utf8Of(text);
    try {
        return BoundedJson::parse(utf8);
    } catch (const Json::exception& error) {
        throw AppException(QString::fromUtf8(error.what()));
    }
}

// A provider says "no items" with "[]", and often with "{}" or null (PHP's empty map, a list it does not have).
// Any other answer that is not a list is no list at all: panels answer every action of a refused or expired
// account with its "user_info" object, and reading that as an empty list would empty the catalog.
bool meansNoItems(QByteArrayView utf8)
{
    const QByteArrayView text = utf8.trimmed();
    if (text == "null")
        return true;
    return text.size() >= 2 && text.front() == '{' && text.back() == '}'
        && text.sliced(1, text.size() - 2).trimmed().isEmpty();
}

void checkListAnswer(bool isArray, QByteArrayView utf8)
{
    if (!isArray && !meansNoItems(utf8))
        throw AppException(QStringLiteral("Invalid provider answer: expected a list"));
}

// A list whose items were all malformed fails like a failed request, so that the lists the app has stay.
template <typename Record> void checkSomeReadable(const JsonItems<Record>& items)
{
    if (items.noneReadable())
        throw AppException(
            QStringLiteral("Unreadable provider list: none of its %1 items could be read").arg(items.total));
}

} // namespace

QByteArray PlaylistClient::userAgent(int attempt)
{
    switch (attempt) {
    case 1:
        return "TiviMate/5.0.0 (Linux;Android 13) ExoPlayerLib/2.18.1";
    case 2:
        return "VLC/3.0.20 LibVLC/3.0.20";
    case 3:
        return "IPTVSmartersPlayer";
    case 4:
        return "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
               "Chrome/120.0.0.0 Safari/537.36";
    default:
        return HttpClient::defaultUserAgent();
    }
}

// Five attempts, each with the next user agent: providers that rate-limit or block one client string often let
// another through. An HTML page with status 200 is a provider's error page, never data. 403, 429, 456, 502
// and 503 are retried after (attempt × 600 ms); pages, time-outs and connection errors after (attempt × 400 ms);
// any other status ends at once. The last status and body seen decide the failure text. A body over
// maxResponseBytes ends the routine at once with "Response too large".
QCoro::Task<QString> PlaylistClient::httpGetText(QString url)
{
    const auto self = keepAlive();
    auto fetching = httpGetEncodedText(std::move(url));
    const EncodedText text = co_await std::move(fetching);
    co_return text.decoded();
}

QCoro::Task<EncodedText> PlaylistClient::httpGetEncodedText(QString url)
{
    const auto self = keepAlive();
    int lastStatus = 0;
    QString lastBody;
    const QUrl address(url);
    for (int j = 0; j < attempts; ++j) {
        milliseconds wait { 0 };
        bool stop = false;
        try {
            if (!address.isValid() || address.scheme().isEmpty() || address.host().isEmpty())
                throw HttpError(HttpError::Kind::other, QStringLiteral("Invalid address"));
            if (!m_services.http)
                throw HttpError(HttpError::Kind::connection, QStringLiteral("No HTTP client"));
            HttpRequest request;
            request.url = address;
            request.headers
                = { { "User-Agent", userAgent(j + 1) }, { "Accept", "*/*" }, { "Connection", "keep-alive" } };
            request.timeout = m_timeout;
            request.maxBodyBytes = maxResponseBytes;
            request.bodyBudget = m_services.bodyBudget;
            auto sending = m_services.http->send(std::move(request));
            HttpResponse response = co_await std::move(sending);
            lastStatus = response.status;
            const QByteArray contentType = response.header("Content-Type");
            std::optional<EncodedText> text;
            if (response.body.size() <= textCheckedOnLoopBytes) {
                text = encodedResponseText(std::move(response.body), contentType);
            } else {
                auto check = [body = std::move(response.body), contentType]() mutable {
                    return encodedResponseText(std::move(body), contentType);
                };
                auto checking = runOffLoop(std::move(check));
                std::optional<EncodedText> checked = co_await std::move(checking);
                text = std::move(checked);
            }
            if (!text) {
                wait = milliseconds(400 * (j + 1));
            } else if (response.status == 200 && !looksLikeHtml(*text)) {
                co_return std::move(*text);
            } else {
                lastBody = text->decoded();
                if (response.status == 200) {
                    wait = milliseconds(400 * (j + 1));
                } else if (isRetriedStatus(response.status)) {
                    wait = milliseconds(600 * (j + 1));
                } else {
                    stop = true;
                }
            }
        } catch (const HttpError& error) {
            // A body past the limit would only come again as large: no further attempt.
            if (error.kind() == HttpError::Kind::tooLarge)
                throw AppException(error.message());
            // An answer that broke off after its status line still counts as that answer.
            if (error.status() > 0)
                lastStatus = error.status();
            wait = milliseconds(400 * (j + 1));
        }
        if (stop)
            break;
        auto sleeping = clock().sleep(wait);
        co_await std::move(sleeping);
    }
    throw AppException(failureMessage(lastStatus, lastBody));
}

QCoro::Task<Json> PlaylistClient::fetchJsonObject(QString url)
{
    const auto self = keepAlive();
    auto fetching = httpGetEncodedText(std::move(url));
    const EncodedText text = co_await std::move(fetching);
    Json value = parseJson(text);
    if (!value.is_object())
        throw AppException(QStringLiteral("Invalid provider answer: expected a JSON object, got %1")
                               .arg(QString::fromLatin1(value.type_name())));
    co_return value;
}

QCoro::Task<CategoryList> PlaylistClient::fetchCategoriesCached(QString url, QString cacheKey, bool force)
{
    const auto self = keepAlive();
    const QString entryKey = sourceKey() + u'_' + cacheKey;
    if (!force && m_services.listCache) {
        auto reading = m_services.listCache->readListCacheText(entryKey);
        std::optional<QByteArray> cached = co_await std::move(reading);
        if (cached) {
            auto read = [utf8 = std::move(*cached)]() -> std::optional<CategoryList> {
                try {
                    JsonItems<Category> items = readCategoryList(utf8);
                    if (items.isArray && !items.noneReadable())
                        return std::move(items.records);
                } catch (const Json::exception&) {
                    // Not JSON: a cache miss.
                } catch (const AppException&) {
                    // Too long to hold: a cache miss.
                }
                return std::nullopt;
            };
            auto decoding = runOffLoop(std::move(read));
            std::optional<CategoryList> categories = co_await std::move(decoding);
            if (categories)
                co_return std::move(*categories);
        }
    }
    auto fetching = httpGetEncodedText(std::move(url));
    EncodedText text = co_await std::move(fetching);
    using Fetched = std::pair<CategoryList, QByteArray>;
    const bool cacheText = m_services.listCache != nullptr;
    auto read = [text = std::move(text), cacheText]() mutable -> Fetched {
        QByteArray utf8 = takeUtf8(text);
        JsonItems<Category> items;
        try {
            items = readCategoryList(utf8);
        } catch (const Json::exception& error) {
            throw AppException(QString::fromUtf8(error.what()));
        }
        checkListAnswer(items.isArray, utf8);
        checkSomeReadable(items);
        if (!cacheText || !items.isArray || items.total == 0)
            utf8 = QByteArray();
        return Fetched(std::move(items.records), std::move(utf8));
    };
    auto decoding = runOffLoop(std::move(read));
    Fetched fetched = co_await std::move(decoding);
    if (m_services.listCache && !fetched.second.isEmpty())
        spawn(m_services.listCache->writeListCacheText(entryKey, std::move(fetched.second)),
            QStringLiteral("list-cache"));
    co_return std::move(fetched.first);
}

template <typename Record>
QCoro::Task<QList<Record>> PlaylistClient::fetchRecordsCached(QString url, QString cacheKey, bool force)
{
    const auto self = keepAlive();
    const QString entryKey = sourceKey() + u'_' + cacheKey;
    // Reading 100,000 items takes long enough to stall the screen, so it runs on the pool; it touches nothing of
    // the client.
    if (!force && m_services.listCache) {
        auto finding = m_services.listCache->freshListCacheFile(entryKey);
        std::optional<QString> cached = co_await std::move(finding);
        if (cached) {
            auto read = [path = std::move(*cached)]() -> std::optional<QList<Record>> {
                try {
                    // Nothing when it cannot be read (removed meanwhile): a cache miss.
                    std::optional<JsonItems<Record>> items = readStreamListFile<Record>(path);
                    if (items && items->isArray && !items->noneReadable())
                        return std::move(items->records);
                } catch (const Json::exception&) {
                    // Not JSON: a cache miss.
                }
                return std::nullopt;
            };
            auto decoding = runOffLoop(std::move(read));
            std::optional<QList<Record>> records = co_await std::move(decoding);
            if (records)
                co_return std::move(*records);
        }
    }
    auto fetching = httpGetEncodedText(std::move(url));
    EncodedText text = co_await std::move(fetching);
    using Fetched = std::pair<QList<Record>, QByteArray>;
    // The text comes back only for the list cache; otherwise it is released here, off the loop, since returning
    // tens of megabytes to the loop just to free them there stalls it.
    const bool cacheText = m_services.listCache != nullptr;
    auto read = [text = std::move(text), cacheText]() mutable -> Fetched {
        QByteArray utf8 = takeUtf8(text);
        JsonItems<Record> items;
        try {
            items = readStreamList<Record>(utf8);
        } catch (const Json::exception& error) {
            throw AppException(QString::fromUtf8(error.what()));
        }
        checkListAnswer(items.isArray, utf8);
        checkSomeReadable(items);
        // An answer that means no items is an empty list, and an empty list is not cached.
        if (!cacheText || !items.isArray || items.total == 0)
            utf8 = QByteArray();
        return Fetched(std::move(items.records), std::move(utf8));
    };
    auto decoding = runOffLoop(std::move(read));
    Fetched fetched = co_await std::move(decoding);
    if (m_services.listCache && !fetched.second.isEmpty())
        spawn(m_services.listCache->writeListCacheText(entryKey, std::move(fetched.second)),
            QStringLiteral("list-cache"));
    co_return std::move(fetched.first);
}

template <typename Record>
QCoro::Task<> PlaylistClient::fetchRecordsInPieces(QString url, QString cacheKey, RecordPieces<Record> pieces)
{
    const auto self = keepAlive();
    const QString entryKey = sourceKey() + u'_' + cacheKey;
    auto fetching = httpGetEncodedText(std::move(url));
    EncodedText text = co_await std::move(fetching);
    const bool cacheText = m_services.listCache != nullptr;
    // A copy, not the parameter itself: GCC 12 destroys a coroutine parameter twice when an init-capture moves it.
    RecordPieces<Record> handOut = pieces;
    // As in fetchRecordsCached, but the records leave run by run while the rest is read.
    auto read = [text = std::move(text), cacheText, handOut = std::move(handOut)]() mutable -> QByteArray {
        QByteArray utf8 = takeUtf8(text);
        JsonItems<Record> items;
        try {
            items = readStreamListInPieces<Record>(utf8, handOut);
        } catch (const Json::exception& error) {
            throw AppException(QString::fromUtf8(error.what()));
        }
        checkListAnswer(items.isArray, utf8);
        checkSomeReadable(items);
        if (!cacheText || !items.isArray || items.total == 0)
            return QByteArray();
        return utf8;
    };
    auto decoding = runOffLoop(std::move(read));
    QByteArray cached = co_await std::move(decoding);
    if (m_services.listCache && !cached.isEmpty())
        spawn(m_services.listCache->writeListCacheText(entryKey, std::move(cached)), QStringLiteral("list-cache"));
}

template QCoro::Task<> PlaylistClient::fetchRecordsInPieces<LiveChannel>(QString, QString, RecordPieces<LiveChannel>);
template QCoro::Task<> PlaylistClient::fetchRecordsInPieces<Movie>(QString, QString, RecordPieces<Movie>);
template QCoro::Task<> PlaylistClient::fetchRecordsInPieces<Series>(QString, QString, RecordPieces<Series>);
template QCoro::Task<LiveChannelList> PlaylistClient::fetchRecordsCached<LiveChannel>(QString, QString, bool);
template QCoro::Task<MovieList> PlaylistClient::fetchRecordsCached<Movie>(QString, QString, bool);
template QCoro::Task<SeriesList> PlaylistClient::fetchRecordsCached<Series>(QString, QString, bool);
