#include "settings/backup/BackupService.h"

#include "platform/AppException.h"
#include "platform/BoundedJson.h"
#include "platform/Clock.h"
#include "platform/JsonWriter.h"
#include "platform/PreferenceKeys.h"
#include "platform/PreferenceStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <simdjson.h>

#include <algorithm>
#include <limits>
#include <string_view>

using Json = nlohmann::ordered_json;

namespace {

const std::string appName = "kelvora";
// The name older builds wrote their backups under.
const std::string formerAppName = "zudu_rizoza";
const QString autoPrefix = QStringLiteral("auto_");

bool isProfileListKey(const QString& key)
{
    // Profile ids are made by the program from these characters; anything else in a file was put there by hand.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]+_(watch_history|favorites)$"));
    return pattern.match(key).hasMatch();
}

PreferenceStore::ValueType typeOfBackupKey(const QString& key)
{
    if (const PreferenceKey* definition = PreferenceKeys::find(key); definition && definition->backupPosition > 0)
        return definition->type;
    return PreferenceStore::ValueType::stringList;
}

// The value as the key's type holds it, or none when it is of another type. A whole number for a double key is
// taken as that double: the player writes its volume as 100.0, but a file edited by hand says 100.
std::optional<Json> asKeyType(simdjson::dom::element value, PreferenceStore::ValueType type)
{
    using Type = PreferenceStore::ValueType;
    using Element = simdjson::dom::element_type;
    switch (type) {
    case Type::string:
        if (std::string_view text; value.get_string().get(text) == simdjson::SUCCESS)
            return Json(std::string(text));
        break;
    case Type::boolean:
        if (bool flag = false; value.get_bool().get(flag) == simdjson::SUCCESS)
            return Json(flag);
        break;
    case Type::integer:
        // A whole number past the signed 64-bit range reads as unsigned, and is refused with the rest.
        if (value.type() == Element::INT64)
            return Json(std::int64_t(value.get_int64().value_unsafe()));
        break;
    case Type::real:
        if (value.type() == Element::DOUBLE)
            return Json(value.get_double().value_unsafe());
        if (value.type() == Element::INT64)
            return Json(double(value.get_int64().value_unsafe()));
        if (value.type() == Element::UINT64)
            return Json(double(value.get_uint64().value_unsafe()));
        break;
    case Type::stringList: {
        simdjson::dom::array items;
        if (value.get_array().get(items) != simdjson::SUCCESS)
            break;
        Json list = Json::array();
        list.get_ref<Json::array_t&>().reserve(items.size());
        for (simdjson::dom::element item : items) {
            std::string_view text;
            if (item.get_string().get(text) != simdjson::SUCCESS)
                return std::nullopt;
            list.get_ref<Json::array_t&>().emplace_back(std::string(text));
        }
        return list;
    }
    case Type::none:
        break;
    }
    return std::nullopt;
}

// The store's value of key as a backup writes it, or none when the store holds nothing of the key's type.
std::optional<Json> storedValue(const PreferenceStore& store, const QString& key)
{
    using Type = PreferenceStore::ValueType;
    const Type type = typeOfBackupKey(key);
    const Json* value = store.valueOf(key);
    if (!value || store.typeOf(key) != type)
        return std::nullopt;
    switch (type) {
    case Type::integer:
        // As the store reads it back: a whole number of the signed 64-bit range.
        return Json(value->get<std::int64_t>());
    case Type::stringList:
        if (!value->is_array()
            || !std::all_of(value->begin(), value->end(), [](const Json& item) { return item.is_string(); }))
            return std::nullopt;
        return *value;
    case Type::string:
    case Type::boolean:
    case Type::real:
        return *value;
    case Type::none:
        break;
    }
    return std::nullopt;
}

} // namespace

BackupService::BackupService(PreferenceStore& preferences, Clock& clock, QString documentsFolder)
    : m_preferences(preferences)
    , m_clock(clock)
    , m_documents(std::move(documentsFolder))
{
}

bool BackupService::isBackupKey(const QString& key)
{
    if (const PreferenceKey* definition = PreferenceKeys::find(key))
        return definition->backupPosition > 0;
    return isProfileListKey(key);
}

Json BackupService::collectData() const
{
    Json data = Json::object();
    for (const QString& key : PreferenceKeys::backupFixedKeys()) {
        if (std::optional<Json> value = storedValue(m_preferences, key))
            data[key.toStdString()] = std::move(*value);
    }
    // Every profile's lists, of profiles deleted since too, in the store's order. Only what a restore takes back
    // is written, so that every backup restores.
    for (const QString& key : m_preferences.keys()) {
        if (!isProfileListKey(key) || PreferenceKeys::find(key))
            continue;
        if (std::optional<Json> value = storedValue(m_preferences, key))
            data[key.toStdString()] = std::move(*value);
    }
    return data;
}

QString BackupService::createdText(const QDateTime& time)
{
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QByteArray BackupService::backupText(bool automatic) const
{
    Json backup = Json::object();
    backup["version"] = 1;
    backup["app"] = appName;
    backup["created"] = createdText(m_clock.now()).toStdString();
    if (automatic)
        backup["automatic"] = true;
    backup["data"] = collectData();
    // The store's values were bounded when they were read; replace keeps a stray byte from failing the backup.
    return JsonWriter::dump(backup, -1, ' ', Json::error_handler_t::replace);
}

void BackupService::writeOwnerOnly(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    // Provider passwords are in the playlists: the new file is owner-only before a byte is written to it.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(bytes) != bytes.size() || !file.commit()) {
        throw AppException(QStringLiteral("Could not write %1").arg(QFileInfo(path).fileName()));
    }
}

QString BackupService::backupsDirectory() const
{
    const QString folder = m_documents + QStringLiteral("/backups");
    QDir().mkpath(folder);
    return folder;
}

QString BackupService::createBackup() const
{
    if (!QDir().mkpath(m_documents))
        throw AppException(QStringLiteral("The documents folder cannot be created"));
    const QString path
        = m_documents + QStringLiteral("/kelvora_backup_") + QString::number(m_clock.nowMs()) + QStringLiteral(".json");
    writeOwnerOnly(path, backupText(false));
    return path;
}

std::optional<QString> BackupService::runAutoBackup()
{
    try {
        const qint64 now = m_clock.nowMs();
        const qint64 last = PreferenceKeys::lastAutoBackupMs.readInt(m_preferences);
        // A clock set back before the last backup waits until that backup is a day old.
        if (now - last < autoBackupIntervalMs)
            return std::nullopt;
        const std::optional<QString> playlists = m_preferences.getString(PreferenceKeys::playlistsList.key());
        const QStringList keys = m_preferences.keys();
        const bool hasHistory = std::any_of(
            keys.begin(), keys.end(), [](const QString& key) { return key.endsWith(QLatin1String("_watch_history")); });
        // "[]" is no playlists; favorites alone are not worth a daily file.
        if (!(playlists && playlists->size() > 2) && !hasHistory)
            return std::nullopt;
        const QString folder = backupsDirectory();
        QString stamp = createdText(m_clock.now());
        stamp.replace(QLatin1Char(':'), QLatin1Char('-'));
        const QString path = folder + QLatin1Char('/') + autoPrefix + stamp + QStringLiteral(".json");
        writeOwnerOnly(path, backupText(true));
        m_preferences.setInt(PreferenceKeys::lastAutoBackupMs.key(), now);
        pruneAutoBackups(folder);
        return path;
    } catch (...) {
        return std::nullopt;
    }
}

void BackupService::pruneAutoBackups(const QString& folder)
{
    try {
        const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
        QStringList paths;
        for (const QFileInfo& entry : entries) {
            if (entry.fileName().startsWith(autoPrefix))
                paths.append(entry.absoluteFilePath());
        }
        // The time stamps in the names sort as the times do: newest first.
        std::sort(paths.begin(), paths.end(), std::greater<>());
        for (qsizetype i = keptAutoBackups; i < paths.size(); ++i) {
            if (!QFile::remove(paths.at(i)))
                return;
        }
    } catch (...) {
    }
}

std::optional<Json> BackupService::validatedData(QByteArrayView bytes)
{
    return validatedData(bytes, false);
}

std::optional<Json> BackupService::validatedData(QByteArrayView bytes, bool followedByRoom)
{
    if (bytes.size() > maxRestoreBytes)
        return std::nullopt;
    // A byte order mark, as some editors write it, is no part of the JSON text.
    if (bytes.startsWith(QByteArrayView("\xEF\xBB\xBF")))
        bytes = bytes.sliced(3);
    if (bytes.isEmpty())
        return std::nullopt;
    // The file is only read here: its text is checked whole (UTF-8 throughout, nesting within the bound) in one
    // pass, and only the values a restore writes become the store's values.
    simdjson::dom::parser parser;
    simdjson::dom::object backup;
    if (parser.allocate(std::size_t(bytes.size()), std::size_t(BoundedJson::maxJsonDepth)) != simdjson::SUCCESS
        || parser.parse(bytes.data(), std::size_t(bytes.size()), !followedByRoom).get_object().get(backup)
            != simdjson::SUCCESS)
        return std::nullopt;
    // A member named twice counts with its last value, as the preferences' own reader takes it.
    std::optional<simdjson::dom::element> app;
    std::optional<simdjson::dom::element> data;
    for (simdjson::dom::key_value_pair member : backup) {
        if (member.key == "app")
            app = member.value;
        else if (member.key == "data")
            data = member.value;
    }
    std::string_view appText;
    if (!app || app->get_string().get(appText) != simdjson::SUCCESS || (appText != appName && appText != formerAppName))
        return std::nullopt;
    simdjson::dom::object members;
    if (!data || data->get_object().get(members) != simdjson::SUCCESS)
        return std::nullopt;
    Json checked = Json::object();
    for (simdjson::dom::key_value_pair member : members) {
        const QString key = QString::fromUtf8(member.key.data(), qsizetype(member.key.size()));
        if (!isBackupKey(key))
            return std::nullopt;
        std::optional<Json> value = asKeyType(member.value, typeOfBackupKey(key));
        if (!value)
            return std::nullopt;
        checked[std::string(member.key)] = std::move(*value);
    }
    return checked;
}

bool BackupService::restoreBackup(const QString& path)
{
    try {
        QFile file(path);
        if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
            return false;
        const qint64 size = file.size();
        if (size > maxRestoreBytes)
            return false;
        // One byte past what is expected, so that a file that grew while it was read is refused rather than taken
        // in part; a file that reports no size (a kernel's) is read up to the bound and one byte past it.
        const qint64 expected = size > 0 ? size : maxRestoreBytes;
        // With room after the text for the reader's look-ahead, so that the text need not be copied again.
        QByteArray buffer(qsizetype(expected + 1 + simdjson::SIMDJSON_PADDING), Qt::Uninitialized);
        const qint64 read = file.read(buffer.data(), expected + 1);
        if (read < 0 || file.error() != QFileDevice::NoError || (size > 0 && read != size))
            return false;
        std::optional<Json> data = validatedData(QByteArrayView(buffer.constData(), read), true);
        if (!data)
            return false;
        m_preferences.setAll(std::move(*data));
        return true;
    } catch (...) {
        return false;
    }
}
