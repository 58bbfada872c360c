#include "core/sources/json/StreamListReader.h"

#include "core/records/fields/CountryPrefix.h"
#include "core/records/fields/ProviderItemId.h"
#include "core/sources/json/JsonItemStream.h"
#include "platform/process/HugePages.h"

#include <QFile>
#include <QScopeGuard>
#include <QThread>
#include <QThreadPool>

#include <simdjson.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// The document is not simply a list, or is broken: the tree reader gives the answer and the message.
struct NotSimpleList
{
};

void check(simdjson::error_code error)
{
    if (error)
        throw NotSimpleList {};
}

QString textOf(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Item fields and the pass over the list. The scanner is the one built for this program's target processor:
// the packaged simdjson offers its On-Demand reader only for that one.
namespace od = simdjson::ondemand;

// Item fields sit at level 3: the list is level 1, the item level 2.
constexpr int itemLevel = 2;
constexpr int fieldLevel = itemLevel + 1;

// The scanner checks a value only as far as it is read: one left unread is stepped over unseen, so a broken
// literal ("nul", "1a") or a missing comma after it would let a broken document pass for a list. Every value is
// therefore read, the ones no record field takes included.
void checkNull(od::value& value)
{
    bool isNull = false;
    check(value.is_null().get(isNull));
    if (!isNull)
        throw NotSimpleList {};
}

// Whether a string's token (from its opening quote) closes before any escape or control character: such a
// string is valid as it stands, its bytes having been checked as UTF-8 with the rest of the document.
bool plainString(std::string_view token)
{
    for (size_t i = 1; i < token.size(); ++i) {
        const auto c = static_cast<unsigned char>(token[i]);
        if (c == '"')
            return true;
        if (c == '\\' || c < 0x20)
            return false;
    }
    return false;
}

void checkScalar(od::value& value, od::json_type type)
{
    switch (type) {
    case od::json_type::string: {
        // A plain string is stepped over without the copy that reading it makes; one with escapes is read, so
        // that they are checked.
        if (plainString(value.raw_json_token())) {
            od::raw_json_string raw;
            check(value.get_raw_json_string().get(raw));
            return;
        }
        std::string_view text;
        check(value.get_string().get(text));
        return;
    }
    case od::json_type::number: {
        double number = 0;
        check(value.get_double().get(number));
        return;
    }
    case od::json_type::boolean: {
        bool flag = false;
        check(value.get_bool().get(flag));
        return;
    }
    case od::json_type::null:
        checkNull(value);
        return;
    default:
        return;
    }
}

// Whether a value placed at level stays within maxJsonItemDepth; its scalars are checked on the way. The walk goes
// at most that deep, so a hostile nesting costs neither stack nor time beyond the bound; the scanner skips what is
// left of it.
bool withinDepth(od::value value, int level)
{
    od::json_type type;
    check(value.type().get(type));
    if (type == od::json_type::object) {
        if (level > maxJsonItemDepth)
            return false;
        od::object object;
        check(value.get_object().get(object));
        for (auto field : object) {
            // The key is read too: an escape in it is checked only then.
            std::string_view key;
            check(field.unescaped_key().get(key));
            od::value child;
            check(field.value().get(child));
            if (!withinDepth(child, level + 1))
                return false;
        }
    } else if (type == od::json_type::array) {
        if (level > maxJsonItemDepth)
            return false;
        od::array array;
        check(value.get_array().get(array));
        for (auto element : array) {
            od::value child;
            check(element.get(child));
            if (!withinDepth(child, level + 1))
                return false;
        }
    } else {
        checkScalar(value, type);
    }
    return true;
}

// nlohmann's text of a real number (or of an integer too large for 64 bits), which the text-form fields keep.
QString numberTextOf(od::value& value)
{
    const std::string_view token = value.raw_json_token();
    try {
        return JsonRead::fromUtf8(Json::parse(token.begin(), token.end()).dump());
    } catch (const Json::exception&) {
        // Not a JSON number ("01"): the document is broken, and the tree reader says where.
        throw NotSimpleList {};
    }
}

// One copy of each short text that many items of a list repeat (category ids, ratings, file extensions, genres):
// a list of 150,000 movies names a few hundred categories, and a string each is 150,000 allocations and some
// megabytes. Texts are shared as Qt shares them, so the records are the same values as without the pool. Bounded:
// longer texts, and every text once the pool is full, get a copy of their own.
class ShortTexts
{
public:
    QString of(std::string_view utf8)
    {
        if (utf8.size() > maxLength)
            return textOf(utf8);
        if (const auto found = m_texts.find(utf8); found != m_texts.end())
            return found->second;
        QString text = textOf(utf8);
        if (m_texts.size() < maxCount)
            m_texts.emplace(std::string(utf8), text);
        return text;
    }

private:
    static constexpr size_t maxLength = 32;
    static constexpr size_t maxCount = 4096;
    struct Hash
    {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };
    std::unordered_map<std::string, QString, Hash, std::equal_to<>> m_texts;
};

// What one item's fields came to. A later member of the same name replaces an earlier one, as in the tree
// reader, so a wrong type is remembered per field and cleared when the field is read again.
class ItemState
{
public:
    // The id is the one field an item cannot do without: until a member gives one, the item is malformed.
    static constexpr int idBit = 1 << 0;

    explicit ItemState(ShortTexts& shortTexts)
        : m_shortTexts(shortTexts)
    {
    }

    bool tooDeep = false;
    // A form this pass does not reproduce (a nested value in a text-form field): the item is read by the tree
    // reader instead.
    bool unusual = false;

    bool malformed() const { return m_wrong != 0; }
    bool malformedIgnoring(int bits) const { return (m_wrong & ~bits) != 0; }

    void unused(od::value& value)
    {
        if (!withinDepth(value, fieldLevel))
            tooDeep = true;
    }

    // A JSON string or a number in its JSON form (a channel named 24 comes as the number), or missing/null for
    // the fallback. A repeated text (one of few values across the list) is shared.
    void text(od::value& value, QString& field, const QString& fallback, int bit, bool repeated = false)
    {
        od::json_type type;
        check(value.type().get(type));
        switch (type) {
        case od::json_type::string: {
            std::string_view utf8;
            check(value.get_string().get(utf8));
            field = repeated ? m_shortTexts.of(utf8) : textOf(utf8);
            settled(bit);
            return;
        }
        case od::json_type::number:
            field = numberText(value);
            settled(bit);
            return;
        case od::json_type::null:
            checkNull(value);
            field = fallback;
            settled(bit);
            return;
        default:
            wrong(value, bit);
        }
    }

    // Any value as text; missing or null gives none.
    void optionalTextForm(od::value& value, std::optional<QString>& field, int bit, bool repeated = false)
    {
        od::json_type type;
        check(value.type().get(type));
        switch (type) {
        case od::json_type::string: {
            std::string_view utf8;
            check(value.get_string().get(utf8));
            field = repeated ? m_shortTexts.of(utf8) : textOf(utf8);
            break;
        }
        case od::json_type::null:
            checkNull(value);
            field.reset();
            break;
        case od::json_type::boolean: {
            bool flag = false;
            check(value.get_bool().get(flag));
            field = flag ? QStringLiteral("true") : QStringLiteral("false");
            break;
        }
        case od::json_type::number:
            field = numberText(value);
            break;
        default:
            if (withinDepth(value, fieldLevel))
                unusual = true;
            else
                tooDeep = true;
            return;
        }
        settled(bit);
    }

    void textForm(od::value& value, QString& field, int bit, bool repeated = false)
    {
        std::optional<QString> form;
        optionalTextForm(value, form, bit, repeated);
        field = form.value_or(QString());
    }

    // An id under the providers' id rule (ProviderItemId): a JSON integer above 0, or a string of ASCII digits
    // naming one. Anything else, null and a missing id included, makes the item malformed.
    void id(od::value& value, qint64& field, int bit)
    {
        od::json_type type;
        check(value.type().get(type));
        std::optional<qint64> id;
        switch (type) {
        case od::json_type::number: {
            od::number_type kind;
            int64_t number = 0;
            if (!value.get_number_type().get(kind) && kind == od::number_type::signed_integer
                && !value.get_int64().get(number))
                id = ProviderItemId::fromInteger(number);
            else
                checkScalar(value, type);
            break;
        }
        case od::json_type::string: {
            std::string_view utf8;
            check(value.get_string().get(utf8));
            id = ProviderItemId::fromDigits(utf8);
            break;
        }
        case od::json_type::null:
            checkNull(value);
            break;
        default:
            wrong(value, bit);
            return;
        }
        if (id) {
            field = *id;
            settled(bit);
        } else {
            m_wrong |= bit;
        }
    }

    // The text form parsed as a decimal integer; anything else gives the fallback. Never wrong.
    void parsedInteger(od::value& value, qint64& field, qint64 fallback)
    {
        od::json_type type;
        check(value.type().get(type));
        field = fallback;
        switch (type) {
        case od::json_type::number: {
            od::number_type kind;
            int64_t number = 0;
            if (!value.get_number_type().get(kind) && kind == od::number_type::signed_integer
                && !value.get_int64().get(number))
                field = number;
            else
                checkScalar(value, type);
            return;
        }
        case od::json_type::string: {
            std::string_view utf8;
            check(value.get_string().get(utf8));
            field = JsonRead::parseDecimal(textOf(utf8)).value_or(fallback);
            return;
        }
        default:
            unused(value);
        }
    }

    // True only for the number 1.
    void flag(od::value& value, bool& field)
    {
        od::json_type type;
        check(value.type().get(type));
        field = false;
        if (type == od::json_type::number) {
            double number = 0;
            check(value.get_double().get(number));
            field = number == 1.0;
            return;
        }
        unused(value);
    }

    // A JSON array of strings; missing or null gives an empty list, and so does an empty text (PHP providers send
    // "" for no values).
    void stringList(od::value& value, QStringList& field, int bit)
    {
        od::json_type type;
        check(value.type().get(type));
        if (type == od::json_type::null) {
            checkNull(value);
            field.clear();
            settled(bit);
            return;
        }
        if (type == od::json_type::string) {
            std::string_view utf8;
            check(value.get_string().get(utf8));
            if (utf8.empty()) {
                field.clear();
                settled(bit);
            } else {
                m_wrong |= bit;
            }
            return;
        }
        if (type != od::json_type::array) {
            wrong(value, bit);
            return;
        }
        od::array array;
        check(value.get_array().get(array));
        field.clear();
        bool allStrings = true;
        for (auto element : array) {
            od::value item;
            check(element.get(item));
            od::json_type itemType;
            check(item.type().get(itemType));
            if (itemType == od::json_type::string) {
                std::string_view utf8;
                check(item.get_string().get(utf8));
                field.append(textOf(utf8));
                continue;
            }
            allStrings = false;
            if (!withinDepth(item, fieldLevel + 1)) {
                tooDeep = true;
                return;
            }
        }
        if (allStrings)
            settled(bit);
        else
            m_wrong |= bit;
    }

private:
    void settled(int bit) { m_wrong &= ~bit; }

    // A number's text as the tree reader's JSON type writes it: integers as written, other numbers in their
    // shortest exact form.
    static QString numberText(od::value& value)
    {
        od::number_type kind;
        int64_t number = 0;
        QString text;
        if (!value.get_number_type().get(kind) && kind == od::number_type::signed_integer
            && !value.get_int64().get(number))
            text = QString::number(number);
        else
            text = numberTextOf(value);
        checkScalar(value, od::json_type::number);
        return text;
    }

    void wrong(od::value& value, int bit)
    {
        m_wrong |= bit;
        unused(value);
    }

    ShortTexts& m_shortTexts;
    int m_wrong = idBit;
};

template <typename Visit> void forEachField(od::object& object, ItemState& state, Visit visit)
{
    for (auto field : object) {
        std::string_view key;
        check(field.unescaped_key().get(key));
        od::value value;
        check(field.value().get(value));
        visit(key, value);
        if (state.tooDeep)
            return;
    }
}

void readFields(od::object& object, LiveChannel& channel, ItemState& state)
{
    forEachField(object, state, [&](std::string_view key, od::value& value) {
        if (key == "stream_id")
            state.id(value, channel.streamId, ItemState::idBit);
        else if (key == "name")
            state.text(value, channel.name, {}, 1 << 1);
        else if (key == "stream_icon")
            state.text(value, channel.icon, {}, 1 << 2);
        else if (key == "epg_channel_id")
            state.text(value, channel.epgChannelId, {}, 1 << 3);
        else if (key == "category_id")
            state.textForm(value, channel.categoryId, 1 << 4, true);
        else if (key == "is_adult")
            state.flag(value, channel.isAdult);
        else if (key == "tv_archive")
            state.flag(value, channel.hasArchive);
        else if (key == "tv_archive_duration")
            state.parsedInteger(value, channel.archiveDays, 0);
        else
            state.unused(value);
    });
}

void finish(LiveChannel& channel)
{
    CountryPrefix prefix = CountryPrefix::ofChannelName(channel.name);
    channel.country = std::move(prefix.country);
    channel.displayName = std::move(prefix.displayName);
}

void readFields(od::object& object, Movie& movie, ItemState& state)
{
    static const QString defaultExtension = QStringLiteral("mp4");
    forEachField(object, state, [&](std::string_view key, od::value& value) {
        if (key == "stream_id")
            state.id(value, movie.streamId, ItemState::idBit);
        else if (key == "name")
            state.text(value, movie.name, {}, 1 << 1);
        else if (key == "stream_icon")
            state.text(value, movie.icon, {}, 1 << 2);
        else if (key == "rating")
            state.textForm(value, movie.rating, 1 << 3, true);
        else if (key == "category_id")
            state.textForm(value, movie.categoryId, 1 << 4, true);
        else if (key == "container_extension")
            state.text(value, movie.containerExtension, defaultExtension, 1 << 5, true);
        else if (key == "tmdb")
            state.optionalTextForm(value, movie.tmdbId, 1 << 6);
        else if (key == "trailer")
            state.optionalTextForm(value, movie.trailer, 1 << 7);
        else if (key == "is_adult")
            state.flag(value, movie.isAdult);
        else
            state.unused(value);
    });
}

void finish(Movie& movie)
{
    movie.readTrackHintsFromName();
}

// "release_date" wins over "releaseDate" whenever it is present and not null, whatever the order of the two.
struct SeriesDates
{
    QString releaseDate;
    QString releaseDateCamel;
    bool hasReleaseDate = false;
};

void readFields(od::object& object, Series& series, ItemState& state, SeriesDates& dates)
{
    forEachField(object, state, [&](std::string_view key, od::value& value) {
        if (key == "series_id") {
            state.id(value, series.seriesId, ItemState::idBit);
        } else if (key == "name") {
            state.text(value, series.name, {}, 1 << 1);
        } else if (key == "cover") {
            state.text(value, series.cover, {}, 1 << 2);
        } else if (key == "plot") {
            state.text(value, series.plot, {}, 1 << 3);
        } else if (key == "cast") {
            state.text(value, series.cast, {}, 1 << 4);
        } else if (key == "director") {
            state.text(value, series.director, {}, 1 << 5);
        } else if (key == "genre") {
            state.text(value, series.genre, {}, 1 << 6, true);
        } else if (key == "release_date") {
            od::json_type type;
            check(value.type().get(type));
            dates.hasReleaseDate = type != od::json_type::null;
            state.text(value, dates.releaseDate, {}, 1 << 7);
        } else if (key == "releaseDate") {
            state.text(value, dates.releaseDateCamel, {}, 1 << 8);
        } else if (key == "rating") {
            state.textForm(value, series.rating, 1 << 9, true);
        } else if (key == "category_id") {
            state.textForm(value, series.categoryId, 1 << 10, true);
        } else if (key == "backdrop_path") {
            state.stringList(value, series.backdropPaths, 1 << 11);
        } else if (key == "tmdb") {
            state.optionalTextForm(value, series.tmdbId, 1 << 12);
        } else if (key == "youtube_trailer") {
            state.optionalTextForm(value, series.youtubeTrailer, 1 << 13);
        } else {
            state.unused(value);
        }
    });
}

template <typename Record> bool readItem(od::object& object, Record& record, ItemState& state)
{
    readFields(object, record, state);
    if (state.tooDeep || state.unusual || state.malformed())
        return false;
    finish(record);
    return true;
}

template <> bool readItem<Series>(od::object& object, Series& series, ItemState& state)
{
    SeriesDates dates;
    readFields(object, series, state, dates);
    if (state.tooDeep || state.unusual)
        return false;
    // The date that is not taken does not count, whatever its type.
    constexpr int releaseDate = 1 << 7, releaseDateCamel = 1 << 8;
    if (dates.hasReleaseDate) {
        series.releaseDate = std::move(dates.releaseDate);
        return !state.malformedIgnoring(releaseDateCamel);
    }
    series.releaseDate = std::move(dates.releaseDateCamel);
    return !state.malformedIgnoring(releaseDate);
}

// What serves every piece of one list: the scanner and its memory, and the shared short texts.
struct ListScanner
{
    od::parser parser;
    ShortTexts shortTexts;
};

// Reads the list in text (with capacity bytes readable from its start) into result, after what it holds already;
// throws NotSimpleList when the document is not simply a list or is broken. share is the part of the whole list
// that this text is, for reserving room for all of its records at the first piece.
template <typename Record>
void readPass(ListScanner& scanner, QByteArrayView text, qsizetype capacity, double share, JsonItems<Record>& result,
    qsizetype& skipped)
{
    od::document document;
    check(scanner.parser.iterate(text.data(), size_t(text.size()), size_t(capacity)).get(document));
    od::array list;
    check(document.get_array().get(list));
    result.isArray = true;
    size_t count = 0;
    check(list.count_elements().get(count));
    if (result.records.capacity() == 0) {
        result.records.reserve(qsizetype(double(count) / share * 1.02) + 16);
        // Filled in order right away: whole huge pages save a page fault per 4 KiB of tens of megabytes.
        adviseHugePages(result.records.data(), size_t(result.records.capacity()) * sizeof(Record));
    }
    for (auto element : list) {
        od::value item;
        check(element.get(item));
        ++result.total;
        od::json_type type;
        check(item.type().get(type));
        if (type != od::json_type::object) {
            withinDepth(item, itemLevel);
            ++skipped;
            continue;
        }
        od::object object;
        check(item.get_object().get(object));
        Record record;
        ItemState state(scanner.shortTexts);
        if (readItem(object, record, state)) {
            result.records.append(std::move(record));
            continue;
        }
        if (!state.unusual || state.tooDeep) {
            ++skipped;
            continue;
        }
        // Rare forms go through the tree reader, item by item; the depth was checked above.
        std::string_view raw;
        check(object.reset().error());
        check(object.raw_json().get(raw));
        try {
            result.records.append(Record::fromJson(Json::parse(raw.begin(), raw.end())));
            continue;
        } catch (const JsonReadError&) {
        } catch (const Json::parse_error&) {
            throw NotSimpleList {};
        }
        ++skipped;
    }
    // Anything after the list makes the document invalid JSON.
    if (document.current_location().error() != simdjson::OUT_OF_BOUNDS)
        throw NotSimpleList {};
}

using JsonItemStreamDetail::JsonListScan;

// Where the run that starts at from may end: the first comma at or after from + pieceBytes between a "}" and a
// "{" (blanks aside), or last (the list's closing bracket) when there is none. Nothing is scanned but the few
// bytes around the commas met: a provider's items are objects, so such a comma is almost always one between
// items. Not always (a text may hold "},{", an item may hold a list of objects): the reading of the run, which
// must then fail, tells (see RunReader::read).
qsizetype likelyRunEnd(const char* data, qsizetype from, qsizetype last, qsizetype pieceBytes)
{
    if (last - from <= pieceBytes)
        return last;
    for (qsizetype i = from + pieceBytes; i < last; ++i) {
        const auto* comma = static_cast<const char*>(std::memchr(data + i, ',', size_t(last - i)));
        if (!comma)
            return last;
        i = comma - data;
        qsizetype before = i - 1;
        while (before > from && isBlank(data[before]))
            --before;
        qsizetype after = i + 1;
        while (after < last && isBlank(data[after]))
            ++after;
        if (data[before] == '}' && data[after] == '{')
            return i;
    }
    return last;
}

// Where the run that starts at from ends, found by a scan of every byte from there: the first comma between items
// at or after from + pieceBytes, or last. Throws NotSimpleList when the list ends elsewhere, or is not a list.
qsizetype exactRunEnd(const char* data, qsizetype from, qsizetype last, qsizetype pieceBytes)
{
    JsonListScan scan;
    qsizetype i = from;
    while (true) {
        const JsonListScan::Stop stop = scan.next(data, i, last + 1);
        if (stop == JsonListScan::Stop::listEnd && i == last)
            return last;
        if (stop != JsonListScan::Stop::comma)
            throw NotSimpleList {};
        if (i - from >= pieceBytes)
            return i;
        ++i;
    }
}

// What one thread reads runs of items with: the scanner and its memory, the shared short texts, and a buffer that
// takes a copy of each run between brackets of its own, with the scanner's spare room after it. Runs read side by
// side share the commas at their edges, and a scanner reads past a run's end, so none is read in place.
class RunReader
{
public:
    // Reads the items in data[from, to) as a list of its own into result; throws NotSimpleList when they are not
    // one. A run that ends at a comma inside a text is not, since its text then holds a quote that is never closed;
    // nor is one that ends at a comma inside an item, since its brackets do not match and the byte after that
    // comma, which the scanner then reaches, is a blank or a "{" where a bracket or comma is due.
    template <typename Record> void read(const char* data, qsizetype from, qsizetype to, JsonItems<Record>& result)
    {
        const qsizetype length = to - from;
        const size_t needed = size_t(length + 2) + simdjson::SIMDJSON_PADDING;
        if (m_buffer.size() < needed)
            m_buffer.resize(needed + needed / 8); // value-initialised: the spare room is never uninitialised
        m_buffer[0] = '[';
        std::memcpy(m_buffer.data() + 1, data + from, size_t(length));
        m_buffer[size_t(length) + 1] = ']';
        qsizetype skipped = 0;
        readPass(
            m_scanner, QByteArrayView(m_buffer.data(), length + 2), qsizetype(m_buffer.size()), 1.0, result, skipped);
        result.skipped = skipped;
    }

private:
    ListScanner m_scanner;
    std::vector<char> m_buffer;
};

// One run of items of a list read side by side with others.
template <typename Record> struct Run
{
    qsizetype from = 0;
    qsizetype to = 0;
    JsonItems<Record> items;
    bool read = false;
    // Its items are not a list of their own: its end, or the list, is broken.
    bool broken = false;
    std::exception_ptr error;
};

template <typename Record> void readOneRun(RunReader& reader, const char* data, Run<Record>& run)
{
    try {
        reader.read(data, run.from, run.to, run.items);
    } catch (const NotSimpleList&) {
        run.broken = true;
    } catch (...) {
        run.error = std::current_exception();
    }
}

// Threads that help the reading thread with a large list (a list of tens of megabytes takes a few hundred
// milliseconds on one core), taken from the pool that reads the pieces of lists. Each helper reads with a scanner
// whose memory is several times a run's size, so there are few.
int listReadingHelperCount()
{
    return std::clamp(QThread::idealThreadCount(), 1, 4) - 1;
}

// The runs of a list being read, shared by the reading thread and its helpers: a helper may start only after the
// list is read, and then finds nothing left to do.
template <typename Record> struct RunsInReading
{
    const char* data = nullptr;
    std::vector<Run<Record>> runs;
    std::mutex mutex;
    std::condition_variable changed;
    // The first run nobody has taken up, and the number of runs handed on: readers stay at most ahead runs in
    // front of the hand-over, so that records read but not yet handed on stay few.
    size_t next = 0;
    size_t handed = 0;
    size_t ahead = 0;
    // Runs being read by helpers: the text must outlive them.
    int busy = 0;
    bool stop = false;

    // Called with mutex held.
    bool canTakeUp() const { return !stop && next < runs.size() && next < handed + ahead; }
    bool nothingLeft() const { return stop || next >= runs.size(); }
};

template <typename Record> void helpReading(const std::shared_ptr<RunsInReading<Record>>& state)
{
    RunReader reader;
    std::unique_lock lock(state->mutex);
    while (true) {
        state->changed.wait(lock, [&] { return state->nothingLeft() || state->canTakeUp(); });
        if (state->nothingLeft())
            return;
        const size_t index = state->next++;
        ++state->busy;
        lock.unlock();
        readOneRun(reader, state->data, state->runs[index]);
        lock.lock();
        state->runs[index].read = true;
        --state->busy;
        state->changed.notify_all();
    }
}

// Where a run starts and ends.
struct RunEdges
{
    qsizetype from = 0;
    qsizetype to = 0;
};

// Reads the runs, this thread and up to helpers helpers side by side (this thread alone when there is one run), and
// hands each, in order and on this thread, to accept. Stops at the first run that is broken and gives its edges
// (nothing when none is); the runs after it count for nothing, as their edges may be wrong. Rethrows what a
// run's reading threw. No helper touches the text or the runs once it has returned or thrown.
template <typename Record, typename Accept>
std::optional<RunEdges> readSideBySide(
    const char* data, std::vector<Run<Record>> runs, int helpers, RunReader& reader, Accept accept)
{
    if (runs.size() < 2)
        helpers = 0;
    const auto state = std::make_shared<RunsInReading<Record>>();
    state->data = data;
    state->runs = std::move(runs);
    state->ahead = 2 * size_t(helpers + 1);
    const size_t count = state->runs.size();
    // On every way out, an accept that throws included: no run is taken up any more, and the ones being read are
    // waited for.
    struct Finish
    {
        RunsInReading<Record>& state;
        ~Finish()
        {
            std::unique_lock lock(state.mutex);
            state.stop = true;
            state.changed.notify_all();
            state.changed.wait(lock, [this] { return state.busy == 0; });
        }
    } finish { *state };
    for (int i = 0; i < helpers; ++i)
        JsonItemStreamDetail::pieceReaderPool().start([state] { helpReading(state); });
    for (size_t i = 0; i < count; ++i) {
        Run<Record>& run = state->runs[i];
        {
            std::unique_lock lock(state->mutex);
            while (!run.read) {
                if (!state->canTakeUp()) {
                    state->changed.wait(lock);
                    continue;
                }
                // While a helper reads this run, this thread reads on instead of waiting.
                const size_t index = state->next++;
                lock.unlock();
                readOneRun(reader, data, state->runs[index]);
                lock.lock();
                state->runs[index].read = true;
            }
            state->handed = i + 1;
            state->changed.notify_all();
        }
        if (run.error)
            std::rethrow_exception(run.error);
        if (run.broken)
            return RunEdges { run.from, run.to };
        accept(run);
        // What accept left of the run goes now, not with the list's last run.
        run.items = JsonItems<Record>();
    }
    return std::nullopt;
}

// The list read run by run, each run (whole items) as a list of its own, in one pass over the text: the
// scanner's index of a document takes several times the document's size, which for a list of tens of megabytes
// would cost more memory than its records; for a run it is small, and the same memory serves every run of a
// thread. Where the runs end is guessed from the bytes around a few commas (likelyRunEnd). A run that does not
// read as a list of its own while the runs before it did starts where it should (those runs ended between items),
// so its end was guessed wrong: it is read again up to where a scan of its bytes finds an end, and the runs after
// it are guessed and read anew from there.
// A list returned whole is read side by side with helpers, in runs of an eighth of pieceBytes, so that the
// scanners of all the readers together take about what one scanner of a whole piece would. A list handed out
// piece by piece (the sync's, whose records are freed soon after) is read on this thread alone: glibc keeps a
// thread's freed heap at the top of that thread's arena, out of reach of malloc_trim, so records made by helpers
// would leave their memory resident after the sync.
template <typename Record>
void readRuns(const char* data, qsizetype size, qsizetype pieceBytes, JsonItems<Record>& result, qsizetype& skipped,
    const RecordPieces<Record>* handOut, const std::function<void(qsizetype)>& passed)
{
    qsizetype first = 0;
    while (first < size && isBlank(data[first]))
        ++first;
    qsizetype last = size - 1;
    while (last > first && isBlank(data[last]))
        --last;
    if (last <= first || data[first] != '[' || data[last] != ']')
        throw NotSimpleList {};
    pieceBytes = std::max<qsizetype>(pieceBytes, 1);
    const int helpers = handOut ? 0 : listReadingHelperCount();
    const qsizetype runBytes = helpers > 0 ? std::max<qsizetype>(pieceBytes / 8, 1) : pieceBytes;
    RunReader reader;
    const auto accept = [&](qsizetype from, qsizetype to, JsonItems<Record>& items) {
        // Blanks alone between two commas, or between a bracket and a comma, are not an empty list but a broken
        // one: the whole text says how.
        if (std::all_of(data + from, data + to, isBlank) && !(from == first + 1 && to == last))
            throw NotSimpleList {};
        result.isArray = true;
        result.total += items.total;
        skipped += items.skipped;
        if (handOut) {
            handOut->add(std::move(items.records));
            items.records = QList<Record>();
            return;
        }
        if (result.records.capacity() == 0) {
            // Room for the whole list at its first run, from the share of the text that run is.
            const double share = double(to + 1 - from) / double(last + 1 - first);
            result.records.reserve(qsizetype(double(items.total) / share * 1.02) + 16);
            // Filled in order right away: whole huge pages save a page fault per 4 KiB of tens of megabytes.
            adviseHugePages(result.records.data(), size_t(result.records.capacity()) * sizeof(Record));
        }
        result.records.append(std::move(items.records));
        if (passed)
            passed(to);
    };
    for (qsizetype from = first + 1;;) {
        std::vector<Run<Record>> runs;
        for (qsizetype start = from;;) {
            Run<Record>& run = runs.emplace_back();
            run.from = start;
            run.to = likelyRunEnd(data, start, last, runBytes);
            if (run.to == last)
                break;
            start = run.to + 1;
        }
        const std::optional<RunEdges> broken = readSideBySide(
            data, std::move(runs), helpers, reader, [&](Run<Record>& run) { accept(run.from, run.to, run.items); });
        if (!broken)
            return;
        if (broken->to == last)
            throw NotSimpleList {}; // the list's own end: the run is broken
        // Its start is right, as the runs before it ended between items; its end was guessed wrong, and a scan of
        // its bytes finds it.
        const qsizetype brokenFrom = broken->from;
        const qsizetype to = exactRunEnd(data, brokenFrom, last, runBytes);
        JsonItems<Record> items;
        reader.read(data, brokenFrom, to, items);
        accept(brokenFrom, to, items);
        if (to == last)
            return;
        from = to + 1;
    }
}

// passed, when given, learns after each run that nothing reads the text before the run's end any more, unless the
// tree reader has to take the whole list over.
template <typename Record>
JsonItems<Record> readList(QByteArrayView utf8, qsizetype pieceBytes, const RecordPieces<Record>* handOut = nullptr,
    const std::function<void(qsizetype)>& passed = {})
{
    const qsizetype size = utf8.size();
    try {
        JsonItems<Record> result;
        qsizetype skipped = 0;
        readRuns(utf8.constData(), size, pieceBytes, result, skipped, handOut, passed);
        result.skipped = skipped;
        if (skipped > 0)
            reportSkippedJsonItems(skipped, result.total);
        return result;
    } catch (const NotSimpleList&) {
        // What was read of a broken list is gone with the stack; its error comes from a pass that builds nothing.
        checkJsonSyntax(utf8);
        JsonItems<Record> whole = readJsonItems(
            QByteArrayView(utf8.constData(), size), [](const Json& item) { return Record::fromJson(item); });
        if (handOut) {
            handOut->restart();
            handOut->add(std::move(whole.records));
            whole.records = QList<Record>();
        }
        return whole;
    }
}

// The list in a file, mapped read-only for as long as it is read: its pages are the system's file cache's, shared
// and dropped without a write, so the text costs neither a copy nor fresh heap, and its runs are read side by side
// as a text in memory is. A run is copied out to a reader's own buffer before the scanner reads it, so nothing
// reads past the mapping's end. The pages behind the runs handed on leave the process's memory every few
// megabytes, so that it holds about the runs in reading rather than the whole file (should the tree reader have to
// take the list over, they are mapped again from the file cache). The cache's files are replaced by renaming a new
// file over the old, so a mapped file keeps its length while it is read. Where the system cannot map the file (an
// empty one), it is read whole.
template <typename Record> std::optional<JsonItems<Record>> readListFile(const QString& path, qsizetype pieceBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    const qint64 size = file.size();
    uchar* mapped = size > 0 ? file.map(0, size) : nullptr;
    if (!mapped) {
        QByteArray whole = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return std::nullopt;
        return readList<Record>(whole, pieceBytes);
    }
    const auto unmap = qScopeGuard([&] { file.unmap(mapped); });
    constexpr qsizetype releaseStep = 4 * 1024 * 1024;
    qsizetype released = 0;
    const auto passed = [&](qsizetype upTo) {
        if (upTo - released < releaseStep)
            return;
        releasePages(mapped + released, size_t(upTo - released));
        // Only whole pages went: the next range starts on a boundary of any page size, before the part page left.
        released = upTo & ~qsizetype(64 * 1024 - 1);
    };
    return readList<Record>(
        QByteArrayView(reinterpret_cast<const char*>(mapped), qsizetype(size)), pieceBytes, nullptr, passed);
}

} // namespace

JsonItems<LiveChannel> readLiveChannelList(QByteArray& utf8, qsizetype pieceBytes)
{
    return readList<LiveChannel>(utf8, pieceBytes);
}

JsonItems<Movie> readMovieList(QByteArray& utf8, qsizetype pieceBytes)
{
    return readList<Movie>(utf8, pieceBytes);
}

JsonItems<Series> readSeriesList(QByteArray& utf8, qsizetype pieceBytes)
{
    return readList<Series>(utf8, pieceBytes);
}

template <typename Record>
JsonItems<Record> readStreamListInPieces(QByteArray& utf8, const RecordPieces<Record>& pieces, qsizetype pieceBytes)
{
    return readList<Record>(utf8, pieceBytes, &pieces);
}

template JsonItems<LiveChannel> readStreamListInPieces<LiveChannel>(
    QByteArray&, const RecordPieces<LiveChannel>&, qsizetype);
template JsonItems<Movie> readStreamListInPieces<Movie>(QByteArray&, const RecordPieces<Movie>&, qsizetype);
template JsonItems<Series> readStreamListInPieces<Series>(QByteArray&, const RecordPieces<Series>&, qsizetype);

template <typename Record>
std::optional<JsonItems<Record>> readStreamListFile(const QString& path, qsizetype pieceBytes)
{
    return readListFile<Record>(path, pieceBytes);
}

template std::optional<JsonItems<LiveChannel>> readStreamListFile<LiveChannel>(const QString&, qsizetype);
template std::optional<JsonItems<Movie>> readStreamListFile<Movie>(const QString&, qsizetype);
template std::optional<JsonItems<Series>> readStreamListFile<Series>(const QString&, qsizetype);
