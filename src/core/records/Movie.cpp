#include "core/records/Movie.h"

#include <QVarLengthArray>

#include <optional>
#include <string_view>

namespace {

// Characters outside ASCII whose upper case holds ASCII letters: ß (SS), ı (I), ŉ (ʼN), ſ (S), ǰ (J̌), ẖ ẗ ẘ ẙ ẚ
// (a letter and a mark) and the Latin ligatures ﬀ to ﬆ. Every other character upper-cases to text without ASCII,
// so in a search for ASCII words it can only stand between matches.
bool upperCaseHoldsAscii(char16_t unit)
{
    return unit == 0x00DF || unit == 0x0131 || unit == 0x0149 || unit == 0x017F || unit == 0x01F0
        || (unit >= 0x1E96 && unit <= 0x1E9A) || (unit >= 0xFB00 && unit <= 0xFB06);
}

// The name upper-cased for the tag searches. It is upper-cased into a small buffer of bytes, ASCII letters by
// arithmetic and any other character as a byte no tag holds, instead of into a new string: a list of 150,000
// films otherwise makes upper-cased copies of every name only to look into them. A name holding one of the
// characters above that upper-case to more than one character takes the full upper-casing.
class UpperCasedName
{
public:
    explicit UpperCasedName(const QString& name)
        : m_bytes(name.size())
    {
        const auto* units = reinterpret_cast<const char16_t*>(name.utf16());
        for (qsizetype i = 0; i < name.size(); ++i) {
            const char16_t unit = units[i];
            if (unit < 0x80) {
                m_bytes[i] = unit >= u'a' && unit <= u'z' ? char(unit - (u'a' - u'A')) : char(unit);
            } else if (unit == 0x0131 || unit == 0x017F) {
                m_bytes[i] = unit == 0x0131 ? 'I' : 'S'; // ı and ſ, one letter each (Turkish names are full of ı)
            } else if (upperCaseHoldsAscii(unit)) {
                m_full = name.toUpper();
                return;
            } else {
                m_bytes[i] = '\x80';
            }
        }
    }

    // Whether it contains one of words (upper-case ASCII).
    bool containsAny(std::initializer_list<std::string_view> words) const
    {
        for (const std::string_view word : words) {
            if (m_full ? m_full->contains(QLatin1StringView(word.data(), qsizetype(word.size())))
                       : std::string_view(m_bytes.constData(), size_t(m_bytes.size())).find(word)
                        != std::string_view::npos)
                return true;
        }
        return false;
    }

private:
    QVarLengthArray<char, 256> m_bytes;
    std::optional<QString> m_full;
};

bool suggestsMultiAudio(const UpperCasedName& name)
{
    return name.containsAny({ "MULTI", "DUAL", "TRUEFRENCH" });
}

bool suggestsSubtitles(const UpperCasedName& name)
{
    // "MSUB" contains "SUB"; it is listed for what it means, not because it changes the outcome.
    return name.containsAny({ "VOST", "SUB" });
}

} // namespace

bool Movie::nameSuggestsMultiAudio(const QString& name)
{
    return suggestsMultiAudio(UpperCasedName(name));
}

bool Movie::nameSuggestsSubtitles(const QString& name)
{
    return suggestsSubtitles(UpperCasedName(name));
}

void Movie::readTrackHintsFromName()
{
    const UpperCasedName upper(name);
    multiAudio = suggestsMultiAudio(upper);
    hasSubtitles = suggestsSubtitles(upper);
}

Movie Movie::fromJson(const Json& object)
{
    if (!object.is_object())
        throw JsonReadError(QStringLiteral("Invalid provider data: movie is not an object"));
    Movie movie;
    movie.streamId = JsonRead::itemId(object, "stream_id");
    movie.name = JsonRead::textOrNumber(object, "name");
    movie.icon = JsonRead::textOrNumber(object, "stream_icon");
    movie.rating = JsonRead::textForm(object, "rating");
    movie.categoryId = JsonRead::textForm(object, "category_id");
    movie.containerExtension = JsonRead::textOrNumber(object, "container_extension", QStringLiteral("mp4"));
    movie.tmdbId = JsonRead::optionalTextForm(object, "tmdb");
    movie.trailer = JsonRead::optionalTextForm(object, "trailer");
    movie.isAdult = JsonRead::flag(object, "is_adult");
    movie.readTrackHintsFromName();
    return movie;
}
