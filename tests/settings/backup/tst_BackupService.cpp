#include "core/stores/PlaylistStore.h"
#include "platform/PreferenceKeys.h"
#include "platform/PreferenceStore.h"
#include "settings/ProfileStore.h"
#include "settings/StoredRecordsCheck.h"
#include "settings/backup/BackupService.h"
#include "support/FakeClock.h"
#include "support/TempAppFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <csignal>
#include <ctime>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Json = nlohmann::ordered_json;

// 2026-03-07T21:05:09.123 in UTC, the zone the tests run in.
constexpr qint64 backupTimeMs = 1'772'917'509'123;
constexpr qint64 dayMs = 86'400'000;

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

int unixMode(const QString& path)
{
    struct stat info
    {
    };
    return stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

QByteArray backupWithData(const QByteArray& data, const QByteArray& app = "kelvora")
{
    return "{\"version\":1,\"app\":\"" + app + "\",\"created\":\"2026-01-01T00:00:00.000\",\"data\":" + data + "}";
}

// The value of "playlists_list" in a backup file: a JSON string holding a list of count playlists.
QByteArray playlistsText(int count)
{
    QByteArray list = "\"[";
    for (int i = 0; i < count; ++i)
        list += QByteArray(i ? "," : "") + "{\\\"id\\\":\\\"pl_" + QByteArray::number(i) + "\\\",\\\"name\\\":\\\"P"
            + QByteArray::number(i) + "\\\"}";
    return list + "]\"";
}

// The value of "profiles_list" in a backup file: a list of count profiles' texts.
QByteArray profilesText(int count)
{
    QByteArray list = "[";
    for (int i = 0; i < count; ++i)
        list += QByteArray(i ? "," : "") + "\"{\\\"id\\\":\\\"profile_" + QByteArray::number(i) + "\\\"}\"";
    return list + "]";
}

// Preferences over temporary folders, with the backups of one fake clock.
struct BackupFixture
{
    TempAppFolders temp;
    FakeClock clock { backupTimeMs };
    std::unique_ptr<PreferenceStore> preferences = temp.openPreferences();
    BackupService backup { *preferences, clock, temp.folders().documents };
    StoredRecordsCheck readers;

    bool restore(const QString& path) { return backup.restoreBackup(path, readers); }

    // Every fixed backup key with a value of its type, three profiles' lists, and the keys a backup leaves out.
    void fillEverything()
    {
        PreferenceStore& p = *preferences;
        p.setString(QStringLiteral("playlists_list"),
            QStringLiteral("[{\"id\":\"p1\",\"name\":\"Salon\",\"config\":{\"password\":\"s3cret\"}}]"));
        p.setString(QStringLiteral("xtream_config"), QStringLiteral("{\"server\":\"http://tv.example.test\"}"));
        p.setStringList(QStringLiteral("profiles_list"),
            { QStringLiteral("{\"id\":\"default\",\"name\":\"Main\"}"),
                QStringLiteral("{\"id\":\"kid-2\",\"name\":\"Mia\"}") });
        p.setString(QStringLiteral("active_profile_id"), QStringLiteral("kid-2"));
        p.setInt(QStringLiteral("setting_buffer_size"), 64);
        p.setInt(QStringLiteral("setting_skip_duration"), 30);
        p.setBool(QStringLiteral("setting_autoplay_next"), false);
        p.setBool(QStringLiteral("setting_resume_last_channel"), false);
        p.setInt(QStringLiteral("setting_epg_update_interval"), 24);
        p.setInt(QStringLiteral("setting_epg_past_days"), 7);
        p.setBool(QStringLiteral("setting_confirm_exit"), false);
        p.setString(QStringLiteral("last_live_channel_url"), QStringLiteral("http://tv.example.test/live/a/b/1.ts"));
        p.setString(QStringLiteral("last_live_channel_name"), QStringLiteral("قناة ١"));
        p.setBool(QStringLiteral("autoplay_next_episode"), false);
        p.setString(QStringLiteral("metadata_language"), QStringLiteral("fr-FR"));
        p.setDouble(QStringLiteral("player_volume"), 100.0);
        p.setBool(QStringLiteral("content_warning_show"), false);
        p.setInt(QStringLiteral("content_warning_mode"), 3);
        p.setStringList(QStringLiteral("content_warning_custom"), { QStringLiteral("gore"), QStringLiteral("drugs") });
        for (const QString& profile : { QStringLiteral("default"), QStringLiteral("kid-2"), QStringLiteral("gone") }) {
            p.setStringList(profile + QStringLiteral("_watch_history"),
                { QStringLiteral("{\"url\":\"http://tv.example.test/movie/a/b/%1.mp4\",\"positionMs\":1200}")
                        .arg(profile) });
            p.setStringList(
                profile + QStringLiteral("_favorites"), { QStringLiteral("{\"name\":\"Fav of %1\"}").arg(profile) });
        }
        fillSecrets();
    }

    void fillSecrets()
    {
        PreferenceStore& p = *preferences;
        p.setString(QStringLiteral("parental_pin"), QStringLiteral("pbkdf2$salt$hash"));
        p.setBool(QStringLiteral("parental_enabled"), true);
        p.setStringList(QStringLiteral("parental_locked_categories"), { QStringLiteral("12") });
        p.setStringList(QStringLiteral("remote_paired_devices"), { QStringLiteral("{\"token\":\"pairing-token-1\"}") });
        p.setStringList(QStringLiteral("remote_saved_screens"), { QStringLiteral("{\"token\":\"screen-token-1\"}") });
        p.setString(QStringLiteral("kelvora_device_id"), QStringLiteral("device-id-0123456789"));
        p.setString(QStringLiteral("metadata_worker_url"), QStringLiteral("https://worker.example.test"));
        p.setString(QStringLiteral("app_ui_locale"), QStringLiteral("ar"));
        p.setInt(QStringLiteral("last_sync_timestamp"), 5);
        p.setStringList(QStringLiteral("downloads_metadata"), { QStringLiteral("{}") });
    }

    QString autoFolder() const { return temp.folders().documents + QStringLiteral("/backups"); }
    QStringList autoFiles() const
    {
        return QDir(autoFolder()).entryList({ QStringLiteral("auto_*") }, QDir::Files, QDir::Name);
    }
};

// The values of every key, as the store holds them.
QMap<QString, Json> snapshot(const PreferenceStore& store)
{
    QMap<QString, Json> values;
    const QByteArray bytes = readAll(store.filePath());
    const Json all = Json::parse(bytes.toStdString());
    for (auto it = all.begin(); it != all.end(); ++it)
        values.insert(QString::fromStdString(it.key()), it.value());
    return values;
}

} // namespace

class TestBackupService : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        qputenv("TZ", "UTC");
        tzset();
    }

    void aBackupIsCompactOrderedAndTyped()
    {
        BackupFixture f;
        PreferenceStore& p = *f.preferences;
        // Stored out of the backup's order, with keys a backup leaves out in between.
        p.setDouble(QStringLiteral("player_volume"), 100.0);
        p.setString(QStringLiteral("kid_favorites_x"), QStringLiteral("not a list key"));
        p.setStringList(QStringLiteral("kid_watch_history"), { QStringLiteral("{\"name\":\"Été\"}") });
        p.setString(QStringLiteral("parental_pin"), QStringLiteral("pbkdf2$salt$hash"));
        p.setInt(QStringLiteral("setting_buffer_size"), 64);
        p.setString(QStringLiteral("playlists_list"), QStringLiteral("[{}]"));
        p.setStringList(QStringLiteral("default_favorites"), {});
        // A list key holding something else is left out: a restore would refuse the whole file for it.
        p.setString(QStringLiteral("old_watch_history"), QStringLiteral("[]"));

        const QString path = f.backup.createBackup();
        QCOMPARE(path, f.temp.folders().documents + QStringLiteral("/kelvora_backup_1772917509123.json"));
        QCOMPARE(QString::fromUtf8(readAll(path)),
            QStringLiteral("{\"version\":1,\"app\":\"kelvora\",\"created\":\"2026-03-07T21:05:09.123\",\"data\":{"
                           "\"playlists_list\":\"[{}]\",\"setting_buffer_size\":64,\"player_volume\":100.0,"
                           "\"kid_watch_history\":[\"{\\\"name\\\":\\\"Été\\\"}\"],\"default_favorites\":[]}}"));
        QCOMPARE(unixMode(path), 0600);
    }

    void backupWipeRestoreGivesEveryKeyBack()
    {
        BackupFixture f;
        f.fillEverything();
        const QMap<QString, Json> before = snapshot(*f.preferences);
        const QString path = f.backup.createBackup();
        const QByteArray text = readAll(path);
        for (const char* secret : { "pairing-token-1", "screen-token-1", "pbkdf2$salt$hash", "device-id-0123456789",
                 "worker.example.test", "parental", "downloads_metadata", "app_ui_locale" })
            QVERIFY2(!text.contains(secret), secret);

        // A new machine: nothing but the backup file.
        const QString kept = f.temp.root() + QStringLiteral("/kept.json");
        QVERIFY(QFile::copy(path, kept));
        QVERIFY(QDir(f.temp.folders().support).removeRecursively());
        TempAppFolders fresh;
        auto preferences = fresh.openPreferences();
        BackupService backup(*preferences, f.clock, fresh.folders().documents);
        QVERIFY(backup.restoreBackup(kept, f.readers));

        const QMap<QString, Json> after = snapshot(*preferences);
        QStringList restored;
        for (auto it = before.begin(); it != before.end(); ++it) {
            if (!BackupService::isBackupKey(it.key()))
                continue;
            restored << it.key();
            QVERIFY2(after.contains(it.key()), qPrintable(it.key()));
            QCOMPARE(after.value(it.key()).dump(), it.value().dump());
        }
        // 19 fixed keys and three profiles' two lists.
        QCOMPARE(restored.size(), 25);
        for (const QString& key : after.keys())
            QVERIFY2(BackupService::isBackupKey(key), qPrintable(key));
        // And the new machine's file is owner-only too.
        QCOMPARE(unixMode(preferences->filePath()), 0600);
    }

    void restoreTakesTypesAsTheStoreHoldsThem()
    {
        BackupFixture f;
        PreferenceStore& p = *f.preferences;
        p.setString(QStringLiteral("playlists_list"), QStringLiteral("[1,2]"));
        p.setString(QStringLiteral("parental_pin"), QStringLiteral("kept"));
        p.setStringList(QStringLiteral("downloads_metadata"), { QStringLiteral("{}") });
        const QString path = f.temp.root() + QStringLiteral("/old.json");
        writeFile(path,
            backupWithData("{\"player_volume\":100,\"setting_buffer_size\":16,\"playlists_list\":\"[]\","
                           "\"metadata_language\":\"ar\",\"content_warning_custom\":[],\"a_favorites\":[\"x\"]}",
                "zudu_rizoza"));
        QVERIFY(f.restore(path));
        // A whole number for the volume is the volume as a double; everything else as it was written.
        QCOMPARE(p.getDouble(QStringLiteral("player_volume")), std::optional<double>(100.0));
        QCOMPARE(p.getInt(QStringLiteral("setting_buffer_size")), std::optional<qint64>(16));
        QCOMPARE(p.getString(QStringLiteral("playlists_list")), std::optional<QString>("[]"));
        QCOMPARE(p.getStringList(QStringLiteral("content_warning_custom")), std::optional<QStringList>(QStringList()));
        QCOMPARE(p.getStringList(QStringLiteral("a_favorites")),
            std::optional<QStringList>(QStringList { QStringLiteral("x") }));
        // What the file does not hold stays.
        QCOMPARE(p.getString(QStringLiteral("parental_pin")), std::optional<QString>("kept"));
        QVERIFY(p.contains(QStringLiteral("downloads_metadata")));
        // A restarted program reads the same.
        auto reopened = f.temp.openPreferences();
        QCOMPARE(reopened->getDouble(QStringLiteral("player_volume")), std::optional<double>(100.0));
    }

    // At the limits the stores read everything the file holds.
    void tenPlaylistsAndFiveProfilesRestoreWhole()
    {
        BackupFixture f;
        const QString path = f.temp.root() + QStringLiteral("/full.json");
        writeFile(path,
            backupWithData("{\"playlists_list\":" + playlistsText(10) + ",\"profiles_list\":" + profilesText(5) + "}"));
        QVERIFY(f.restore(path));
        QCOMPARE(PlaylistStore(*f.preferences, f.clock).load().size(), 10);
        const QList<Profile> profiles = ProfileStore(*f.preferences).load();
        QCOMPARE(profiles.size(), 5);
        QCOMPARE(profiles.last().id, QStringLiteral("profile_4"));
    }

    void craftedFilesChangeNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray good = "\"setting_buffer_size\":16,\"metadata_language\":\"ar\"";
        QTest::newRow("truncated JSON") << backupWithData("{" + good).left(60);
        QTest::newRow("not JSON at all") << QByteArray("kelvora backup");
        QTest::newRow("a JSON array") << QByteArray("[{\"app\":\"kelvora\",\"data\":{}}]");
        QTest::newRow("another app") << backupWithData("{" + good + "}", "other");
        QTest::newRow("app is not a text") << QByteArray("{\"app\":1,\"data\":{}}");
        QTest::newRow("no data") << QByteArray("{\"version\":1,\"app\":\"kelvora\"}");
        QTest::newRow("data is a list") << backupWithData("[]");
        QTest::newRow("wrong type in the last member")
            << backupWithData("{" + good + ",\"setting_skip_duration\":\"30\"}");
        QTest::newRow("a double for a whole number") << backupWithData("{" + good + ",\"setting_skip_duration\":30.0}");
        QTest::newRow("a number for a switch") << backupWithData("{" + good + ",\"setting_confirm_exit\":1}");
        QTest::newRow("null value") << backupWithData("{" + good + ",\"xtream_config\":null}");
        QTest::newRow("object value") << backupWithData("{" + good + ",\"xtream_config\":{}}");
        QTest::newRow("a list with a number") << backupWithData("{" + good + ",\"x_watch_history\":[\"{}\",1]}");
        QTest::newRow("a whole number beyond 64 bits")
            << backupWithData("{" + good + ",\"setting_buffer_size\":18446744073709551615}");
        QTest::newRow("parental PIN") << backupWithData("{" + good + ",\"parental_pin\":\"0000\"}");
        QTest::newRow("parental lock") << backupWithData("{" + good + ",\"parental_enabled\":false}");
        QTest::newRow("pairing tokens") << backupWithData("{" + good + ",\"remote_paired_devices\":[\"{}\"]}");
        QTest::newRow("saved screens") << backupWithData("{" + good + ",\"remote_saved_screens\":[\"{}\"]}");
        QTest::newRow("service address") << backupWithData(
            "{" + good + ",\"metadata_worker_url\":\"https://evil.example.test\"}");
        QTest::newRow("device id") << backupWithData("{" + good + ",\"kelvora_device_id\":\"x\"}");
        QTest::newRow("update skip") << backupWithData("{" + good + ",\"update_skip_build\":999999}");
        QTest::newRow("a profile key with a slash") << backupWithData("{" + good + ",\"../x_watch_history\":[]}");
        QTest::newRow("a profile key without a profile") << backupWithData("{" + good + ",\"_favorites\":[]}");
        // Values of the right type that their readers would take in part or not at all.
        QTest::newRow("a profile that is not JSON")
            << backupWithData("{" + good + ",\"profiles_list\":[\"not json at all\"]}");
        QTest::newRow("a profile beside one that is not")
            << backupWithData("{" + good + ",\"profiles_list\":[\"{\\\"id\\\":\\\"p\\\"}\",\"[1]\"]}");
        QTest::newRow("a profile with a text for its kids flag") << backupWithData(
            "{" + good + ",\"profiles_list\":[\"{\\\"id\\\":\\\"p\\\",\\\"isKid\\\":\\\"yes\\\"}\"]}");
        QTest::newRow("six profiles") << backupWithData("{" + good + ",\"profiles_list\":" + profilesText(6) + "}");
        QTest::newRow("playlists that are not a JSON list")
            << backupWithData("{" + good + ",\"playlists_list\":\"not a list\"}");
        QTest::newRow("playlists as one JSON object")
            << backupWithData("{" + good + ",\"playlists_list\":\"{\\\"id\\\":\\\"p1\\\"}\"}");
        QTest::newRow("a playlist that does not read")
            << backupWithData("{" + good + ",\"playlists_list\":\"[{\\\"id\\\":\\\"p1\\\"},1]\"}");
        QTest::newRow("eleven playlists")
            << backupWithData("{" + good + ",\"playlists_list\":" + playlistsText(11) + "}");
        QTest::newRow("5,000 playlists") << backupWithData(
            "{" + good + ",\"playlists_list\":" + playlistsText(5000) + "}");
        QTest::newRow("invalid UTF-8") << backupWithData("{" + good + ",\"metadata_language\":\"\xff\"}");
        QByteArray deep = backupWithData(
            "{" + good + ",\"xtream_config\":" + QByteArray(100'000, '[') + QByteArray(100'000, ']') + "}");
        QTest::newRow("100,000 levels deep") << deep;
        // A good backup made larger than the bound by blanks alone.
        QByteArray padded = backupWithData("{" + good + "}");
        padded.append(QByteArray(BackupService::maxRestoreBytes + 1 - padded.size(), ' '));
        QTest::newRow("one byte over the bound") << padded;
    }

    void craftedFilesChangeNothing()
    {
        QFETCH(QByteArray, bytes);
        BackupFixture f;
        f.fillEverything();
        const QByteArray before = readAll(f.preferences->filePath());
        const QString path = f.temp.root() + QStringLiteral("/crafted.json");
        writeFile(path, bytes);
        QVERIFY(!f.restore(path));
        QCOMPARE(readAll(f.preferences->filePath()), before);
        QCOMPARE(f.preferences->getInt(QStringLiteral("setting_buffer_size")), std::optional<qint64>(64));
        QCOMPARE(f.preferences->getString(QStringLiteral("metadata_language")), std::optional<QString>("fr-FR"));
    }

    // Files that are not the program's own output but that a JSON reader takes: each restores as it reads, and
    // the last row of each pair, just past what is taken, changes nothing.
    void aFileIsReadAsAnyJsonReaderReadsIt_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("bufferSize");
        const QByteArray sixteen = "{\"setting_buffer_size\":16}";
        // Levels of arrays inside a member beside the data, counted with the outer object.
        const auto nested = [&](int levels) {
            return "{\"app\":\"kelvora\",\"note\":" + QByteArray(levels - 1, '[') + QByteArray(levels - 1, ']')
                + ",\"data\":" + sixteen + "}";
        };
        QTest::newRow("a byte order mark before the text") << "\xEF\xBB\xBF" + backupWithData(sixteen) << qint64(16);
        QTest::newRow("blanks, tabs and line breaks around the text") << " \r\n\t" + backupWithData(sixteen) + "\n\n"
                                                                      << qint64(16);
        QTest::newRow("app named twice, the last one ours")
            << "{\"app\":\"other\",\"app\":\"kelvora\",\"data\":" + sixteen + "}" << qint64(16);
        QTest::newRow("app named twice, the last one another's")
            << "{\"app\":\"kelvora\",\"app\":\"other\",\"data\":" + sixteen + "}" << qint64(64);
        QTest::newRow("a key named twice in the data")
            << backupWithData("{\"setting_buffer_size\":16,\"metadata_language\":\"ar\",\"setting_buffer_size\":32}")
            << qint64(32);
        QTest::newRow("escapes in a key and a value")
            << backupWithData("{\"setting_buffer\\u005fsize\":16,\"metadata_language\":\"\\u0061r\\n\"}") << qint64(16);
        QTest::newRow("64 levels") << nested(64) << qint64(16);
        QTest::newRow("65 levels") << nested(65) << qint64(64);
        QTest::newRow("text after the object") << backupWithData(sixteen) + " {}" << qint64(64);
        // Whole numbers past 64 bits, which the library reads as doubles: taken where a number is, refused where a
        // whole number must be.
        QTest::newRow("a version past 64 bits")
            << "{\"version\":100000000000000000000,\"app\":\"kelvora\",\"data\":" + sixteen + "}" << qint64(16);
        QTest::newRow("a volume past 64 bits")
            << backupWithData("{\"setting_buffer_size\":16,\"player_volume\":-100000000000000000000}") << qint64(16);
        QTest::newRow("a whole number past 64 bits for a whole number")
            << backupWithData("{\"setting_buffer_size\":16,\"setting_skip_duration\":100000000000000000000}")
            << qint64(64);
    }

    void aFileIsReadAsAnyJsonReaderReadsIt()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, bufferSize);
        BackupFixture f;
        f.fillEverything();
        const QString path = f.temp.root() + QStringLiteral("/edited.json");
        writeFile(path, bytes);
        QCOMPARE(f.restore(path), bufferSize != 64);
        QCOMPARE(f.preferences->getInt(QStringLiteral("setting_buffer_size")), std::optional<qint64>(bufferSize));
        auto reopened = f.temp.openPreferences();
        QCOMPARE(reopened->getInt(QStringLiteral("setting_buffer_size")), std::optional<qint64>(bufferSize));
    }

    // The preferences file after a restore is the library's own text of the store's values, one tab of indent,
    // as every other write leaves it: the restored values in their key's type, every escape and character as the
    // library writes it, the values they replaced gone whole, and the keys the file does not hold untouched.
    void aRestoredPreferencesFileIsTheLibrarysText_data()
    {
        QTest::addColumn<QByteArray>("data");
        QByteArray longItems;
        for (int i = 0; i < 400; ++i) {
            longItems += QByteArray(i ? "," : "") + "\"{\\\"title\\\":\\\"Été \\\\ n°" + QByteArray::number(i)
                + "\\\",\\\"url\\\":\\\"http://tv.example.test/" + QByteArray(1500, 'x') + "\\\"}\"";
        }
        QTest::newRow("a whole number for the volume, the largest integer")
            << QByteArray("{\"player_volume\":100,\"setting_buffer_size\":9223372036854775807}");
        QTest::newRow("fractions, exponents and negatives")
            << QByteArray("{\"player_volume\":0.1,\"setting_skip_duration\":-30,\"setting_epg_past_days\":0}");
        QTest::newRow("a large exponent") << QByteArray("{\"player_volume\":1e300}");
        QTest::newRow("a small exponent") << QByteArray("{\"player_volume\":-2.5E-3}");
        QTest::newRow("escapes the library writes otherwise") << QByteArray(
            "{\"metadata_language\":\"\\\"\\\\\\/"
            "\\b\\f\\n\\r\\t\\u0001\\u001f\\u007f\\u0041\",\"last_live_channel_name\":\"\\u00e9\\ud83e\\udd8a\"}");
        QTest::newRow("characters beyond ASCII as they are")
            << QByteArray("{\"last_live_channel_name\":\"قناة ١ 🦊 "
                          "Été\",\"xtream_config\":\"{\\\"a\\\":\\\"\xe2\x80\xa8\\\"}\"}");
        QTest::newRow("booleans") << QByteArray("{\"setting_confirm_exit\":true,\"content_warning_show\":false}");
        QTest::newRow("lists longer, shorter and empty, and new ones") << QByteArray(
            "{\"default_watch_history\":[\"a\",\"b\",\"c\",\"d\"],\"kid-2_watch_history\":[],"
            "\"gone_favorites\":[\"\\\"x\\\"\"],\"new_watch_history\":[\"n\"],\"content_warning_custom\":[\"g\"]}");
        QTest::newRow("a list over a value of another type") << QByteArray("{\"old_watch_history\":[\"o\"]}");
        QTest::newRow("a key named twice")
            << QByteArray("{\"setting_buffer_size\":1,\"metadata_language\":\"x\",\"setting_buffer_size\":2}");
        QTest::newRow("shorter and longer texts than the ones replaced")
            << QByteArray("{\"playlists_list\":\"[]\",\"xtream_config\":\"" + QByteArray(9000, 'y') + "\"}");
        QTest::newRow("a list longer than the blocks the file is written in")
            << "{\"default_watch_history\":[" + longItems + "],\"kid-2_favorites\":[" + longItems + "]}";
        QTest::newRow("no data") << QByteArray("{}");
    }

    void aRestoredPreferencesFileIsTheLibrarysText()
    {
        QFETCH(QByteArray, data);
        BackupFixture f;
        f.fillEverything();
        f.preferences->setString(QStringLiteral("old_watch_history"), QStringLiteral("[]"));
        // The store as the library reads its file, and the restored values over it as a restore puts them there.
        Json expected = Json::parse(readAll(f.preferences->filePath()).toStdString());
        const Json restored = Json::parse(data.toStdString());
        for (auto it = restored.begin(); it != restored.end(); ++it) {
            Json value = it.value();
            if (it.key() == "player_volume")
                value = value.get<double>();
            const bool wrongTyped = expected.contains(it.key()) && !expected[it.key()].is_array();
            if (value.is_array() && wrongTyped)
                expected[it.key() + ".unreadable"] = expected[it.key()];
            expected[it.key()] = value;
        }
        const QString path = f.temp.root() + QStringLiteral("/values.json");
        writeFile(path, backupWithData(data));
        QVERIFY(f.restore(path));
        QCOMPARE(readAll(f.preferences->filePath()), QByteArray::fromStdString(expected.dump(1, '\t')));
        // Memory holds what the file holds: the next write carries it over unchanged.
        f.preferences->setBool(QStringLiteral("zz_after"), true);
        expected["zz_after"] = true;
        QCOMPARE(readAll(f.preferences->filePath()), QByteArray::fromStdString(expected.dump(1, '\t')));
    }

    void aHugeFileIsRefusedUnread()
    {
        BackupFixture f;
        f.fillEverything();
        const QByteArray before = readAll(f.preferences->filePath());
        const QString path = f.temp.root() + QStringLiteral("/huge.json");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            const QByteArray head = backupWithData("{\"setting_buffer_size\":16}");
            file.write(head);
            // Sparse: a gibibyte that takes no disk.
            QVERIFY(file.resize(qint64(1) << 30));
        }
        rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        const long peakBeforeKb = usage.ru_maxrss;
        QVERIFY(!f.restore(path));
        getrusage(RUSAGE_SELF, &usage);
        QVERIFY2(usage.ru_maxrss - peakBeforeKb < 64 * 1024, "the file was read into memory");
        QCOMPARE(readAll(f.preferences->filePath()), before);
        // Nor is a missing file, or a folder, anything to restore.
        QVERIFY(!f.restore(f.temp.root() + QStringLiteral("/missing.json")));
        QVERIFY(!f.restore(f.temp.folders().documents));
    }

    void aFailedWriteKeepsThePreferencesAsTheyWere()
    {
        BackupFixture f;
        f.fillEverything();
        const QString path = f.temp.root() + QStringLiteral("/good.json");
        writeFile(path, backupWithData("{\"setting_buffer_size\":16,\"metadata_language\":\"ar\"}"));
        // The preferences' folder turns into a file: no new preferences file can be made there.
        const QString support = f.temp.folders().support;
        const QString moved = f.temp.root() + QStringLiteral("/support-moved");
        QVERIFY(QDir().rename(support, moved));
        writeFile(support, "in the way");
        QVERIFY(!f.restore(path));
        // Nothing was half applied in memory either, where the next write would have carried it to the file.
        QCOMPARE(f.preferences->getInt(QStringLiteral("setting_buffer_size")), std::optional<qint64>(64));
        QCOMPARE(f.preferences->getString(QStringLiteral("metadata_language")), std::optional<QString>("fr-FR"));
    }

    void killedDuringARestoreLeavesOldOrNew()
    {
        BackupFixture f;
        f.fillEverything();
        // Two large backups that differ in every key, so a mix of them shows.
        QByteArray history;
        for (int i = 0; i < 2000; ++i)
            history += QByteArray(i ? "," : "") + "\"{\\\"url\\\":\\\"http://tv.example.test/" + QByteArray::number(i)
                + "\\\"}\"";
        const QString first = f.temp.root() + QStringLiteral("/first.json");
        const QString second = f.temp.root() + QStringLiteral("/second.json");
        writeFile(first,
            backupWithData("{\"setting_buffer_size\":16,\"default_watch_history\":[" + history
                + "],\"metadata_language\":\"de-DE\"}"));
        writeFile(second,
            backupWithData("{\"setting_buffer_size\":32,\"default_watch_history\":[],\"metadata_language\":\"ar\"}"));
        QVERIFY(f.restore(first));
        const auto stateOf = [&](const PreferenceStore& store) {
            return QStringLiteral("%1 %2 %3")
                .arg(store.getInt(QStringLiteral("setting_buffer_size")).value_or(-1))
                .arg(store.stringListOr(QStringLiteral("default_watch_history")).size())
                .arg(store.stringOr(QStringLiteral("metadata_language"), QStringLiteral("?")));
        };
        const QStringList wholeStates { QStringLiteral("16 2000 de-DE"), QStringLiteral("32 0 ar") };
        QVERIFY(wholeStates.contains(stateOf(*f.preferences)));

        for (int round = 0; round < 12; ++round) {
            const pid_t child = fork();
            QVERIFY(child >= 0);
            if (child == 0) {
                // Restores one file after the other until it is killed.
                for (int i = 0;; ++i)
                    f.restore(i % 2 ? first : second);
            }
            usleep(useconds_t(2000 + round * 3700));
            QCOMPARE(kill(child, SIGKILL), 0);
            int status = 0;
            QCOMPARE(waitpid(child, &status, 0), child);
            QVERIFY(WIFSIGNALED(status));
            auto reopened = f.temp.openPreferences();
            QVERIFY2(wholeStates.contains(stateOf(*reopened)), qPrintable(stateOf(*reopened)));
            // The rest of the preferences came through untouched.
            QCOMPARE(reopened->getString(QStringLiteral("parental_pin")), std::optional<QString>("pbkdf2$salt$hash"));
            QVERIFY(!QFileInfo::exists(f.preferences->filePath() + QStringLiteral(".corrupt")));
        }
    }

    void theAutomaticBackupRunsOnceADayWhenThereIsSomethingToKeep()
    {
        struct Case
        {
            const char* name;
            std::function<void(PreferenceStore&)> fill;
            bool written;
        };
        const QList<Case> cases {
            { "a fresh install", [](PreferenceStore&) {}, false },
            { "an empty playlist list",
                [](PreferenceStore& p) { p.setString(QStringLiteral("playlists_list"), QStringLiteral("[]")); },
                false },
            { "favorites alone",
                [](PreferenceStore& p) {
                    p.setStringList(QStringLiteral("default_favorites"), { QStringLiteral("{}") });
                },
                false },
            { "one playlist",
                [](PreferenceStore& p) { p.setString(QStringLiteral("playlists_list"), QStringLiteral("[{}]")); },
                true },
            { "a watch history alone",
                [](PreferenceStore& p) { p.setStringList(QStringLiteral("x_watch_history"), {}); }, true },
        };
        for (const Case& c : cases) {
            BackupFixture f;
            c.fill(*f.preferences);
            const std::optional<QString> path = f.backup.runAutoBackup();
            QVERIFY2(path.has_value() == c.written, c.name);
            // Nothing written: the next start tries again.
            QVERIFY2(f.preferences->contains(QStringLiteral("last_auto_backup_ms")) == c.written, c.name);
            if (!c.written)
                continue;
            QCOMPARE(*path, f.autoFolder() + QStringLiteral("/auto_2026-03-07T21-05-09.123.json"));
            QVERIFY(readAll(*path).startsWith("{\"version\":1,\"app\":\"kelvora\",\"created\":\"2026-03-07T21:05:09."
                                              "123\",\"automatic\":true,\"data\":{"));
            QCOMPARE(unixMode(*path), 0600);
            QCOMPARE(f.preferences->getInt(QStringLiteral("last_auto_backup_ms")), std::optional<qint64>(backupTimeMs));
        }

        BackupFixture f;
        f.preferences->setString(QStringLiteral("playlists_list"), QStringLiteral("[{}]"));
        QVERIFY(f.backup.runAutoBackup());
        // Another start within the day, and one with the clock set back, write nothing.
        f.clock.setNowMs(backupTimeMs + dayMs - 1);
        QVERIFY(!f.backup.runAutoBackup());
        f.clock.setNowMs(backupTimeMs - 5 * dayMs);
        QVERIFY(!f.backup.runAutoBackup());
        QCOMPARE(f.autoFiles().size(), 1);
        f.clock.setNowMs(backupTimeMs + dayMs);
        QVERIFY(f.backup.runAutoBackup());
        QCOMPARE(f.autoFiles().size(), 2);
    }

    void theFiveNewestAutomaticBackupsAreKept()
    {
        BackupFixture f;
        f.preferences->setString(QStringLiteral("playlists_list"), QStringLiteral("[{}]"));
        const QString manual = f.backup.createBackup();
        QVERIFY(QDir().mkpath(f.autoFolder()));
        writeFile(f.autoFolder() + QStringLiteral("/notes.txt"), "mine");
        writeFile(f.autoFolder() + QStringLiteral("/kelvora_backup_1.json"), "{}");
        QStringList made;
        for (int day = 0; day < 7; ++day) {
            f.clock.setNowMs(backupTimeMs + day * dayMs);
            const std::optional<QString> path = f.backup.runAutoBackup();
            QVERIFY(path);
            made << QFileInfo(*path).fileName();
        }
        QCOMPARE(f.autoFiles(), made.mid(2));
        QVERIFY(QFileInfo::exists(manual));
        QVERIFY(QFileInfo::exists(f.autoFolder() + QStringLiteral("/notes.txt")));
        QVERIFY(QFileInfo::exists(f.autoFolder() + QStringLiteral("/kelvora_backup_1.json")));
    }

    void aManualBackupThatCannotBeWrittenSaysSoAndLeavesNothing()
    {
        BackupFixture f;
        f.fillEverything();
        QVERIFY(QDir(f.temp.folders().documents).removeRecursively());
        writeFile(f.temp.folders().documents, "in the way");
        QVERIFY_THROWS_EXCEPTION(std::exception, f.backup.createBackup());
        // The automatic one fails quietly.
        QVERIFY(!f.backup.runAutoBackup());
        QVERIFY(!f.preferences->contains(QStringLiteral("last_auto_backup_ms")));
    }
};

QTEST_GUILESS_MAIN(TestBackupService)
#include "tst_BackupService.moc"
