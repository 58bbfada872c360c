#include "platform/PreferenceStore.h"

#include "platform/AppException.h"
#include "platform/BoundedJson.h"
#include "platform/JsonWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <utility>
#include <vector>

using Json = nlohmann::ordered_json;

namespace {
std::string utf8(const QString& text)
{
    return text.toStdString();
}
QString fromUtf8(const std::string& text)
{
    return QString::fromStdString(text);
}
bool isStringList(const Json& value)
{
    return value.is_array()
        && std::all_of(value.begin(), value.end(), [](const Json& item) { return item.is_string(); });
}
} // namespace

PreferenceStore::PreferenceStore(QString filePath, QObject* parent)
    : QObject(parent)
    , m_filePath(std::move(filePath))
{
    load();
}

void PreferenceStore::load()
{
    if (m_filePath.isEmpty())
        return;
    const QFileInfo info(m_filePath);
    if (!info.exists() && !info.isSymLink())
        return;
    QFile file(m_filePath);
    // A file that is there but cannot be read (its mode, a folder in its place, a failing disk) still holds the
    // user's playlists and passwords: writing now would replace it with whatever this run adds. The store runs
    // from memory instead and leaves the file alone.
    if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
        m_fileUnreadable = true;
        qWarning("preferences: %s exists but cannot be read (%s); changes are kept in memory only for this run",
            qPrintable(m_filePath), qPrintable(info.isDir() ? QStringLiteral("it is a folder") : file.errorString()));
        return;
    }
    const QByteArray bytes = file.readAll();
    const bool readFailed = file.error() != QFileDevice::NoError;
    file.close();
    if (readFailed) {
        m_fileUnreadable = true;
        qWarning("preferences: %s could not be read to the end; changes are kept in memory only for this run",
            qPrintable(m_filePath));
        return;
    }
    // Too deep a value would overflow the stack the first time it is copied or written, on every start.
    std::optional<Json> parsed = BoundedJson::tryParse(bytes);
    if (parsed && parsed->is_object()) {
        m_values = std::move(*parsed);
        return;
    }
    // Kept for inspection under a name of its own: an earlier damaged copy is never replaced.
    const QString base = m_filePath + QStringLiteral(".corrupt");
    QString aside = base;
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = base + QLatin1Char('.') + QString::number(n);
    if (!QFile::rename(m_filePath, aside)) {
        m_fileUnreadable = true;
        qWarning("preferences: %s did not parse and could not be moved aside; changes are kept in memory only",
            qPrintable(m_filePath));
        return;
    }
    qWarning("preferences: %s did not parse; kept as %s", qPrintable(m_filePath), qPrintable(aside));
}

void PreferenceStore::save()
{
    if (m_filePath.isEmpty() || m_fileUnreadable)
        return;
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    QSaveFile file(m_filePath);
    const QByteArray text = JsonWriter::dump(m_values, 1, '\t');
    // The file holds provider passwords: owner-only, set on the new file before anything is written to it.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(text) != text.size() || !file.commit()) {
        throw AppException(QStringLiteral("Could not save preferences"));
    }
}

const Json* PreferenceStore::find(const QString& key) const
{
    auto it = m_values.find(utf8(key));
    return it == m_values.end() ? nullptr : &*it;
}

void PreferenceStore::put(const QString& key, Json value)
{
    if (const Json* stored = find(key); value.is_array() && stored && !isStringList(*stored))
        setAside(key);
    m_values[utf8(key)] = std::move(value);
    Q_EMIT changed(key);
    save();
}

std::optional<QString> PreferenceStore::getString(const QString& key) const
{
    const Json* value = find(key);
    if (!value || !value->is_string())
        return std::nullopt;
    return fromUtf8(value->get<std::string>());
}

std::optional<qint64> PreferenceStore::getInt(const QString& key) const
{
    const Json* value = find(key);
    if (!value || !value->is_number_integer())
        return std::nullopt;
    return value->get<qint64>();
}

std::optional<bool> PreferenceStore::getBool(const QString& key) const
{
    const Json* value = find(key);
    if (!value || !value->is_boolean())
        return std::nullopt;
    return value->get<bool>();
}

std::optional<double> PreferenceStore::getDouble(const QString& key) const
{
    const Json* value = find(key);
    if (!value || !value->is_number_float())
        return std::nullopt;
    return value->get<double>();
}

std::optional<QStringList> PreferenceStore::getStringList(const QString& key) const
{
    const Json* value = find(key);
    if (!value || !value->is_array())
        return std::nullopt;
    QStringList list;
    list.reserve(qsizetype(value->size()));
    for (const Json& item : *value) {
        if (!item.is_string())
            return std::nullopt;
        list.append(fromUtf8(item.get<std::string>()));
    }
    return list;
}

void PreferenceStore::setString(const QString& key, const QString& value)
{
    put(key, utf8(value));
}

void PreferenceStore::setInt(const QString& key, qint64 value)
{
    put(key, Json(static_cast<std::int64_t>(value)));
}

void PreferenceStore::setBool(const QString& key, bool value)
{
    put(key, Json(value));
}

void PreferenceStore::setDouble(const QString& key, double value)
{
    put(key, Json(value));
}

void PreferenceStore::setStringList(const QString& key, const QStringList& value)
{
    Json list = Json::array();
    for (const QString& item : value)
        list.push_back(utf8(item));
    put(key, std::move(list));
}

void PreferenceStore::remove(const QString& key)
{
    if (m_values.erase(utf8(key)) == 0)
        return;
    Q_EMIT changed(key);
    save();
}

void PreferenceStore::setAll(Json values)
{
    if (!values.is_object())
        throw AppException(QStringLiteral("Preferences must be written as one object"));
    for (auto it = values.begin(); it != values.end(); ++it) {
        const Json& value = it.value();
        if (!(value.is_string() || value.is_boolean() || value.is_number() || isStringList(value)))
            throw AppException(QStringLiteral("A preference value has no type the store holds"));
    }
    // What each write replaced, and the keys it added, are kept so that a failed write leaves memory as the file
    // still is: a half-applied set would reach the file with the next unrelated write. Only the replaced values
    // are kept, not a copy of the whole store, which holds every profile's history.
    std::vector<std::pair<std::string, Json>> replaced;
    std::vector<std::string> added;
    QStringList written;
    for (auto it = values.begin(); it != values.end(); ++it) {
        const QString key = fromUtf8(it.key());
        auto stored = m_values.find(it.key());
        if (stored != m_values.end() && it.value().is_array() && !isStringList(stored.value())) {
            added.push_back(utf8(setAside(key)));
            // The store's members moved when the copy was added.
            stored = m_values.find(it.key());
        }
        if (stored == m_values.end()) {
            added.push_back(it.key());
            m_values.emplace(it.key(), std::move(it.value()));
        } else {
            replaced.emplace_back(it.key(), std::exchange(stored.value(), std::move(it.value())));
        }
        written.append(key);
    }
    try {
        save();
    } catch (...) {
        for (auto& [key, value] : replaced)
            m_values.find(key).value() = std::move(value);
        for (const std::string& key : added)
            m_values.erase(key);
        throw;
    }
    for (const QString& key : std::as_const(written))
        Q_EMIT changed(key);
}

void PreferenceStore::clear()
{
    m_values = Json::object();
    save();
}

bool PreferenceStore::contains(const QString& key) const
{
    return find(key) != nullptr;
}

PreferenceStore::ValueType PreferenceStore::typeOf(const QString& key) const
{
    const Json* value = find(key);
    if (!value)
        return ValueType::none;
    if (value->is_string())
        return ValueType::string;
    if (value->is_boolean())
        return ValueType::boolean;
    if (value->is_number_integer())
        return ValueType::integer;
    if (value->is_number_float())
        return ValueType::real;
    return ValueType::stringList;
}

QStringList PreferenceStore::keys() const
{
    QStringList result;
    for (auto it = m_values.begin(); it != m_values.end(); ++it)
        result.append(fromUtf8(it.key()));
    return result;
}

QString PreferenceStore::setAside(const QString& key)
{
    const Json* value = find(key);
    if (!value)
        return {};
    const QString base = key + QStringLiteral(".unreadable");
    QString aside = base;
    for (int n = 2; contains(aside); ++n)
        aside = base + QLatin1Char('.') + QString::number(n);
    Json copy = *value;
    m_values[utf8(aside)] = std::move(copy);
    qWarning("preferences: the value of \"%s\" is not what it should hold; kept as \"%s\"", qPrintable(key),
        qPrintable(aside));
    Q_EMIT changed(aside);
    return aside;
}
