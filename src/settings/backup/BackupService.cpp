#include "settings/backup/BackupService.h"

#include "platform/AppException.h"
#include "platform/BoundedJson.h"
#include "platform/Clock.h"
#include "platform/JsonWriter.h"
#include "platform/PreferenceKeys.h"
#include "platform/PreferenceStore.h"
#include "settings/backup/RestoredValueCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <simdjson.h>

#include <algorithm>
#include <limits>
#include <span>
#include <string_view>
#include <vector>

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

// The value as the key's type holds it, or false when it is of another type. A whole number for a double key is
// taken as that double: the player writes its volume as 100.0, but a file edited by hand says 100. A list's items
// are added to items (the view's own span is set once every item is there).
bool asKeyType(simdjson::dom::element value, PreferenceStore::ValueType type, PreferenceStore::ValueView& view,
    std::vector<std::string_view>& items)
{
    using Type = PreferenceStore::ValueType;
    using Element = simdjson::dom::element_type;
    view.type = type;
    switch (type) {
    case Type::string:
        return value.get_string().get(view.text) == simdjson::SUCCESS;
    case Type::boolean:
        return value.get_bool().get(view.flag) == simdjson::SUCCESS;
    case Type::integer:
        // A whole number past the signed 64-bit range reads as unsigned, and is refused with the rest.
        if (value.type() != Element::INT64)
            return false;
        view.integer = value.get_int64().value_unsafe();
        return true;
    case Type::real:
        if (value.type() == Element::DOUBLE)
            view.real = value.get_double().value_unsafe();
        else if (value.type() == Element::INT64)
            view.real = double(value.get_int64().value_unsafe());
        else if (value.type() == Element::UINT64)
            view.real = double(value.get_uint64().value_unsafe());
        else
            return false;
        return true;
    case Type::stringList: {
        simdjson::dom::array list;
        if (value.get_array().get(list) != simdjson::SUCCESS)
            return false;
        for (simdjson::dom::element item : list) {
            std::string_view text;
            if (item.get_string().get(text) != simdjson::SUCCESS)
                return false;
            items.push_back(text);
        }
        return true;
    }
    case Type::none:
        break;
    }
    return false;
}

// A restore file's data, checked whole: views of the strings the reader took out of the file, valid while the
// reader lives.
struct CheckedData
{
    simdjson::dom::parser parser;
    std::vector<std::string_view> items;
    std::vector<PreferenceStore::MemberView> members;
};

// Reads and checks bytes as a backup (see restoreBackup) into checked; false when they are not an acceptable
// backup. followedByRoom: the bytes are followed by room the reader may look into (it reads ahead in blocks);
// without it they are copied first.
bool check(QByteArrayView bytes, bool followedByRoom, const RestoredValueCheck& readers, CheckedData& checked)
{
    if (bytes.size() > BackupService::maxRestoreBytes)
        return false;
    // A byte order mark, as some editors write it, is no part of the JSON text.
    if (bytes.startsWith(QByteArrayView("\xEF\xBB\xBF")))
        bytes = bytes.sliced(3);
    if (bytes.isEmpty())
        return false;
    // The file is only read here: its text is checked whole (UTF-8 throughout, nesting within the bound) in one
    // pass, and its values are written to the preferences from the reader's own copy of their text.
    simdjson::dom::parser& parser = checked.parser;
    if (parser.allocate(std::size_t(bytes.size()), std::size_t(BoundedJson::maxJsonDepth)) != simdjson::SUCCESS)
        return false;
    simdjson::dom::element root;
    simdjson::error_code error = parser.parse(bytes.data(), std::size_t(bytes.size()), !followedByRoom).get(root);
    std::string relaxed;
    if (error == simdjson::NUMBER_ERROR) {
        // This reader refuses a whole number past 64 bits outright, where the library (and the preferences' own
        // reader) takes it as a double: such a file is read by the library and its text, the numbers now doubles,
        // read again.
        const std::optional<Json> parsed = BoundedJson::tryParse(bytes);
        if (!parsed)
            return false;
        relaxed = parsed->dump();
        error = parser.parse(relaxed.data(), relaxed.size(), true).get(root);
    }
    simdjson::dom::object backup;
    if (error != simdjson::SUCCESS || root.get_object().get(backup) != simdjson::SUCCESS)
        return false;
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
        return false;
    simdjson::dom::object members;
    if (!data || data->get_object().get(members) != simdjson::SUCCESS)
        return false;
    std::vector<std::size_t> firstItems;
    for (simdjson::dom::key_value_pair member : members) {
        const QString key = QString::fromUtf8(member.key.data(), qsizetype(member.key.size()));
        if (!BackupService::isBackupKey(key))
            return false;
        PreferenceStore::ValueView view;
        firstItems.push_back(checked.items.size());
        if (!asKeyType(member.value, typeOfBackupKey(key), view, checked.items))
            return false;
        checked.members.emplace_back(member.key, view);
    }
    // The items are all in place: the lists' views of them no longer move.
    for (std::size_t i = 0; i < checked.members.size(); ++i) {
        const std::size_t end = i + 1 < firstItems.size() ? firstItems[i + 1] : checked.items.size();
        checked.members[i].second.items
            = std::span<const std::string_view>(checked.items.data() + firstItems[i], end - firstItems[i]);
    }
    // Each value as it will be read: a value of the right type that its reader would take in part (a profile
    // that does not read, a text that is no list of playlists) would replace what the user has with less.
    return std::all_of(checked.members.begin(), checked.members.end(), [&](const PreferenceStore::MemberView& member) {
        const QString key = QString::fromUtf8(member.first.data(), qsizetype(member.first.size()));
        return readers.readsWhole(key, member.second);
    });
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

bool BackupService::restoreBackup(const QString& path, const RestoredValueCheck& readers)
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
        CheckedData checked;
        if (!check(QByteArrayView(buffer.constData(), read), true, readers, checked))
            return false;
        m_preferences.setAll(std::span<const PreferenceStore::MemberView>(checked.members));
        return true;
    } catch (...) {
        return false;
    }
}
