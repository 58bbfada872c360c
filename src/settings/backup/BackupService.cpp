#include "settings/backup/BackupService.h"

#include "platform/AppException.h"
#include "platform/BoundedJson.h"
#include "platform/Clock.h"
#include "platform/PreferenceKeys.h"
#include "platform/PreferenceStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <limits>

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
std::optional<Json> asKeyType(const Json& value, PreferenceStore::ValueType type)
{
    using Type = PreferenceStore::ValueType;
    switch (type) {
    case Type::string:
        if (value.is_string())
            return value;
        break;
    case Type::boolean:
        if (value.is_boolean())
            return value;
        break;
    case Type::integer:
        if (value.is_number_integer()
            && (!value.is_number_unsigned()
                || value.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<std::int64_t>::max())))
            return Json(value.get<std::int64_t>());
        break;
    case Type::real:
        if (value.is_number_float())
            return value;
        if (value.is_number_integer())
            return Json(value.get<double>());
        break;
    case Type::stringList:
        if (value.is_array()
            && std::all_of(value.begin(), value.end(), [](const Json& item) { return item.is_string(); }))
            return value;
        break;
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
    if (store.typeOf(key) != type)
        return std::nullopt;
    switch (type) {
    case Type::string:
        return Json(store.getString(key)->toStdString());
    case Type::integer:
        return Json(static_cast<std::int64_t>(*store.getInt(key)));
    case Type::boolean:
        return Json(*store.getBool(key));
    case Type::real:
        return Json(*store.getDouble(key));
    case Type::stringList: {
        const std::optional<QStringList> list = store.getStringList(key);
        if (!list)
            return std::nullopt;
        Json array = Json::array();
        for (const QString& item : *list)
            array.push_back(item.toStdString());
        return array;
    }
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
    const std::string text = backup.dump(-1, ' ', false, Json::error_handler_t::replace);
    return QByteArray::fromStdString(text);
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
    if (bytes.size() > maxRestoreBytes)
        return std::nullopt;
    std::optional<Json> backup = BoundedJson::tryParse(bytes);
    if (!backup || !backup->is_object())
        return std::nullopt;
    const auto app = backup->find("app");
    if (app == backup->end() || !app->is_string() || (*app != appName && *app != formerAppName))
        return std::nullopt;
    const auto data = backup->find("data");
    if (data == backup->end() || !data->is_object())
        return std::nullopt;
    Json checked = Json::object();
    for (auto it = data->begin(); it != data->end(); ++it) {
        const QString key = QString::fromStdString(it.key());
        if (!isBackupKey(key))
            return std::nullopt;
        std::optional<Json> value = asKeyType(it.value(), typeOfBackupKey(key));
        if (!value)
            return std::nullopt;
        checked[it.key()] = std::move(*value);
    }
    return checked;
}

bool BackupService::restoreBackup(const QString& path)
{
    try {
        QFile file(path);
        if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
            return false;
        if (file.size() > maxRestoreBytes)
            return false;
        // Read one byte past the bound: a file that grows, or a device that reports no size, is still cut off.
        const QByteArray bytes = file.read(maxRestoreBytes + 1);
        if (file.error() != QFileDevice::NoError)
            return false;
        const std::optional<Json> data = validatedData(bytes);
        if (!data)
            return false;
        m_preferences.setAll(*data);
        return true;
    } catch (...) {
        return false;
    }
}
