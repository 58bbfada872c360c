// Writes a realistic large M3U playlist and a large get_vod_streams answer for the parsing benchmarks.
//   bench_generate_catalog <folder> [m3u entries = 200000] [vod items = 150000]
// Output: <folder>/playlist.m3u and <folder>/vod_streams.json. The content is deterministic and has what real
// files have: lines ending in CRLF in part, titles with commas, non-ASCII names, player-option lines, quoted and
// unquoted ids.
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

// Builds two large catalog texts completely in memory, holds both at once, then writes each to
// disk in one call. The entry index drives nearly every choice through remainders, so an entry
// with a given feature can be found by its number. The one random draw per entry picks a position
// shared by names and countries, which must therefore keep ten elements each. Apart from the
// generator and the output string, nothing carries over between entries, so a smaller count yields
// the same leading entries as a larger one.
const char* const names[] = {
    "Chaîne Généraliste",
    "Sportkanal Übertragung",
    "قناة الأخبار",
    "新闻频道",
    "Канал Новостей",
    "Çocuk Kanalı ılık",
    "Cinéma Étoile",
    "Música Clásica",
    "Ελληνικό Κανάλι",
    "News Network",
};
const char* const countries[] = { "FR", "DE", "AR", "CN", "RU", "TR", "BE", "ES", "GR", "UK" };
// Indexed with a remainder of 6 for films and series alike, so removing an element without
// changing those remainders would read past the end.
const char* const genres[] = { "Action", "Comédie", "Drame", "Thriller", "Animation", "Documentaire" };

// Gives 16 hex digits that depend only on value, which fills the 17-byte buffer exactly with its
// terminator. The unsigned product wraps modulo 2^32, so each half stays at eight digits: 1 gives
// "9e3779b15bd1e994".
std::string hexOf(unsigned value)
{
    char buffer[17];
    std::snprintf(buffer, sizeof buffer, "%08x%08x", value * 2654435761u, value ^ 0x5bd1e995u);
    return buffer;
}

// Only slashes are escaped. Quotes, backslashes and control characters pass through unchanged, so
// the text must not contain them if the result is to stand inside a JSON string.
std::string jsonEscapeSlashes(const std::string& text)
{
    // PHP's json_encode writes "\/" for every slash; providers answer like that.
    std::string out;
    out.reserve(text.size() + 16);
    for (const char c : text) {
        if (c == '/')
            out += "\\/";
        else
            out += c;
    }
    return out;
}

// WriteOnly without Append empties an existing file. The Text flag is left out so that the
// playlist's mix of LF and CRLF is not translated on any platform.
bool writeFile(const QString& path, const std::string& content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    return file.write(content.data(), qint64(content.size())) == qint64(content.size());
}

std::string makePlaylist(int entries)
{
    // A fixed seed with raw mt19937 output repeats on every platform, because the standard fixes
    // that sequence. The standard distributions carry no such guarantee, hence the plain remainder
    // below.
    std::mt19937 random(42);
    std::string out;
    // A rough size per entry that saves repeated regrowth, not a limit. The cast comes first so
    // that the product is not computed in int.
    out.reserve(size_t(entries) * 330);
    out += "#EXTM3U x-tvg-url=\"http://epg.provider.example/xmltv.php?username=demo&password=demo\"\n";
    for (int i = 0; i < entries; ++i) {
        // Each run of 20 entries holds 12 live channels (slots 0 to 11), 5 films (12 to 16) and 3
        // episodes (17 to 19).
        const int slot = i % 20;
        const int lang = int(random() % 10);
        const std::string country = countries[lang];
        const std::string logo = "https://img.cdn-provider.example/images/" + hexOf(unsigned(i)) + "/"
            + hexOf(unsigned(i) * 7u) + "/poster_w600_h900_" + std::to_string(i) + ".png";
        std::string info;
        std::string url;
        if (slot < 12) {
            const std::string title = "|" + country + "| " + names[lang] + " " + std::to_string(i) + " HD ★";
            // Some lists leave the id unquoted; neither reader takes it as an attribute then.
            const std::string id = "chan" + std::to_string(i) + "." + country;
            // An unquoted id needs both a live slot and a multiple of 13: entry 26 (slot 6) has
            // one, while entry 13 falls in the film slots and never gets here.
            info = "#EXTINF:-1 tvg-id=" + (i % 13 == 0 ? id : "\"" + id + "\"") + " tvg-name=\"" + title
                + "\" tvg-logo=\"" + logo + "\" tvg-country=\"" + country + "\" group-title=\"|" + country + "| "
                + names[lang] + " " + std::to_string(i % 40) + "\"";
            // Added before the comma that starts the title, so these stay attributes. The braces
            // are written literally as placeholders for a reader to fill in.
            if (i % 9 == 0)
                info += " catchup=\"default\" catchup-days=\"7\" catchup-source=\"http://provider.example:8080/"
                        "timeshift/demo/demo/{duration}/{Y}-{m}-{d}:{H}-{M}/"
                    + std::to_string(i) + ".ts?token=" + hexOf(unsigned(i)) + hexOf(unsigned(i) + 1u) + "\"";
            info += "," + title;
            url = "http://provider.example:8080/live/demo/demo/" + std::to_string(i) + ".ts";
        } else if (slot < 17) {
            // The comma sits in the quoted tvg-name and again in the display title, so splitting
            // the line at its first or last comma gives a wrong title. Entry 12 ends in ", Le Film
            // 12 (2022) MULTI".
            const std::string title = std::string(names[lang]) + ", Le Film " + std::to_string(i) + " (20"
                + std::to_string(10 + i % 15) + ") MULTI";
            info = "#EXTINF:-1 tvg-id=\"\" tvg-name=\"" + title + "\" tvg-logo=\"" + logo
                + "\" group-title=\"VOD | Films " + genres[i % 6] + "\"," + title;
            url = "http://provider.example:8080/movie/demo/demo/" + std::to_string(i) + (i % 2 ? ".mkv" : ".mp4");
        } else {
            // A show spans 60 entries and a season 20, but only slots 17 to 19 arrive here, so the
            // episodes are always 18 to 20. Entry 97 is show 1, season 2, episode 18: "S02E18".
            const int show = i / 60;
            const int season = 1 + (i / 20) % 3;
            const int episode = 1 + i % 20;
            char mark[16];
            std::snprintf(mark, sizeof mark, "S%02dE%02d", season, episode);
            const std::string title = std::string(names[lang]) + " Show " + std::to_string(show) + " - " + mark;
            info = "#EXTINF:-1 tvg-id=\"\" tvg-name=\"" + title + "\" tvg-logo=\"" + logo + "\" group-title=\"Séries | "
                + genres[show % 6] + "\"," + title;
            url = "http://provider.example:8080/series/demo/demo/" + std::to_string(i) + ".mp4";
        }
        // A list joined from several sources ends its lines in CRLF in part.
        const char* const end = (i / 1000) % 3 == 0 ? "\r\n" : "\n";
        // Line ends change per block of 1000 entries: 0 to 999 use CRLF, 1000 to 2999 use LF, 3000
        // to 3999 use CRLF again. The header above always ends in LF, so even a short list is
        // mixed.
        out += info;
        out += end;
        // Option lines fall between #EXTINF and its address, so a reader has to keep the pending
        // entry across them. Entries 0 and 350 get both kinds.
        if (i % 7 == 0)
            out += std::string("#EXTVLCOPT:http-user-agent=Mozilla/5.0 (SMART-TV; Linux; Tizen 6.0)") + end;
        if (i % 50 == 0)
            out += std::string("#KODIPROP:inputstream.adaptive.manifest_type=hls") + end;
        out += url;
        out += end;
    }
    return out;
}

// Builds a single-line JSON array by hand; zero items give "[]". Names go in as raw non-ASCII
// bytes without escaping, which holds only while they contain no quote or backslash.
std::string makeVodAnswer(int items)
{
    std::mt19937 random(7);
    std::string out;
    out.reserve(size_t(items) * 520);
    out += '[';
    for (int i = 0; i < items; ++i) {
        const int lang = int(random() % 10);
        const std::string name = std::string(names[lang]) + " - Le Film " + std::to_string(i)
            + (i % 6 == 0 ? ", Partie 2" : "") + " (20" + std::to_string(10 + i % 15) + ")"
            + (i % 5 == 0 ? " VOSTFR" : "");
        // Many providers quote their numbers.
        const std::string id = std::to_string(100000 + i);
        const std::string icon = jsonEscapeSlashes("https://image.tmdb.example/t/p/w600_and_h900_bestv2/"
            + hexOf(unsigned(i)) + hexOf(unsigned(i) * 3u) + ".jpg");
        if (i > 0)
            out += ',';
        out += "{\"num\":" + std::to_string(i + 1) + ",\"name\":\"" + name
            + "\",\"stream_type\":\"movie\",\"stream_id\":" + (i % 4 == 1 ? "\"" + id + "\"" : id)
            + ",\"stream_icon\":\"" + icon + "\",\"rating\":\"" + std::to_string(i % 10) + "." + std::to_string(i % 7)
            + "\",\"rating_5based\":" + std::to_string((i % 10) / 2) + "." + std::to_string(i % 5) + ",\"added\":\""
            + std::to_string(1600000000 + i * 37) + "\",\"is_adult\":" + (i % 97 == 0 ? "1" : "0")
            + ",\"category_id\":\"" + std::to_string(i % 60) + "\",\"category_ids\":[" + std::to_string(i % 60)
            + "],\"container_extension\":\"" + (i % 3 ? "mkv" : "mp4") + "\",\"custom_sid\":null"
            + ",\"direct_source\":\"\",\"tmdb\":" + (i % 4 ? "\"" + std::to_string(500000 + i) + "\"" : "null")
            + ",\"trailer\":\"\",\"plot\":\"Un film \\u00e9tonnant, sur \\\"la vie\\\" \\/ " + std::to_string(i)
            + "\"}";
    }
    out += "]";
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder> [m3u entries] [vod items]\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // atoi turns text that is not a number into 0, which yields a playlist of just its header
    // line.
    const int entries = argc > 2 ? std::atoi(argv[2]) : 200000;
    const int items = argc > 3 ? std::atoi(argv[3]) : 150000;
    // The result is not checked here; a folder that cannot be created shows up as a failed open in
    // writeFile.
    QDir().mkpath(folder);
    const std::string playlist = makePlaylist(entries);
    const std::string vod = makeVodAnswer(items);
    // Stops at the first failure, so the JSON file is not attempted when the playlist cannot be
    // written.
    if (!writeFile(QDir(folder).filePath(QStringLiteral("playlist.m3u")), playlist)
        || !writeFile(QDir(folder).filePath(QStringLiteral("vod_streams.json")), vod)) {
        std::fprintf(stderr, "cannot write to %s\n", argv[1]);
        return 1;
    }
    std::printf("playlist.m3u: %d entries, %.1f MB\nvod_streams.json: %d items, %.1f MB\n", entries,
        double(playlist.size()) / 1e6, items, double(vod.size()) / 1e6);
    return 0;
}
