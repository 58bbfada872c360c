/*
 * Keeps the preferences as one ordered JSON object in memory and writes the file whole after a
 * change. The constructor loads it; the typed getters look a member up and give nothing when its
 * type does not fit. The single setters go through put, which changes memory, emits changed and
 * then saves. setAll goes the other way: it works out a Plan, writes the file from it and only
 * then changes memory, so a failed write leaves the store as it was. An empty path or
 * m_fileUnreadable turns writing off, and the store then lives in memory alone.
 */
#include "platform/PreferenceStore.h"

#include "platform/AppException.h"
#include "platform/BoundedJson.h"
#include "platform/JsonWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <vector>

using Json = nlohmann::ordered_json;
using Object = Json::object_t;
using ValueView = PreferenceStore::ValueView;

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
    // An empty array counts as a string list, since all_of holds when there are no items.
    return value.is_array()
        && std::all_of(value.begin(), value.end(), [](const Json& item) { return item.is_string(); });
}

// The value's text as the library writes it at depth, written from the view.
void writeView(JsonWriter::Writer& writer, const ValueView& value, int depth)
{
    using Type = PreferenceStore::ValueType;
    switch (value.type) {
    case Type::string:
        writer.string(value.text);
        return;
    case Type::integer:
        writer.value(Json(std::int64_t(value.integer)), depth);
        return;
    case Type::real:
        writer.value(Json(value.real), depth);
        return;
    case Type::boolean:
        writer.append(value.flag ? std::string_view("true") : std::string_view("false"));
        return;
    case Type::stringList:
        // An empty list stays on one line; otherwise each item gets a line at depth + 1 and the
        // closing bracket returns to depth.
        if (value.items.empty()) {
            writer.append("[]");
            return;
        }
        writer.append('[');
        for (std::size_t i = 0; i < value.items.size(); ++i) {
            if (i > 0)
                writer.append(',');
            writer.newLine(depth + 1);
            writer.string(value.items[i]);
        }
        writer.newLine(depth);
        writer.append(']');
        return;
    // Writing nothing here would leave a key without a value in the file; setAll refuses such
    // views before it makes a plan.
    case Type::none:
        break;
    }
}

// Puts the view's value into target, reusing the memory target holds where it has the same form: a restore
// writes much the same history over the history it replaces.
void assign(Json& target, const ValueView& value)
{
    using Type = PreferenceStore::ValueType;
    switch (value.type) {
    case Type::string:
        if (target.is_string())
            target.get_ref<std::string&>().assign(value.text);
        else
            target = std::string(value.text);
        return;
    case Type::integer:
        target = std::int64_t(value.integer);
        return;
    case Type::real:
        target = value.real;
        return;
    case Type::boolean:
        target = value.flag;
        return;
    case Type::stringList: {
        if (!target.is_array())
            target = Json::array();
        Json::array_t& items = target.get_ref<Json::array_t&>();
        // Shrinking drops the surplus items; growing adds nulls, which the loop below turns into
        // strings.
        items.resize(value.items.size());
        for (std::size_t i = 0; i < value.items.size(); ++i) {
            if (items[i].is_string())
                items[i].get_ref<std::string&>().assign(value.items[i]);
            else
                items[i] = std::string(value.items[i]);
        }
        return;
    }
    case Type::none:
        break;
    }
}
} // namespace

// What a set of values does to the store, worked out before anything changes: which stored members it replaces,
// and what it appends (new keys, and copies of wrong-typed lists that a list replaces) in the order they follow.
struct PreferenceStore::Plan
{
    struct Appended
    {
        // Owned rather than a view, because the name of a copy set aside is made while planning
        // and exists nowhere else.
        std::string key;
        // Null for the copy of the stored member at asideOf.
        const ValueView* value = nullptr;
        // A position among the stored members, read only when value is null.
        std::size_t asideOf = 0;
    };
    // By stored position; null where the stored member stays.
    std::vector<const ValueView*> replacements;
    // The file and memory both take these after the stored members in this order, so the two end
    // up with the same sequence of keys.
    std::vector<Appended> appended;
    // Each key once, in the order the set names them.
    std::vector<std::string> changed;
};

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
    // A link whose target is gone does not exist for QFileInfo, but it is still something in that
    // place. It goes on to the open below, which fails and turns writing off.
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
    // readAll returns what it got without reporting a failure, so the error is asked for
    // separately. Otherwise a text cut short by the disk would look damaged and be moved aside. It
    // is asked before close, which can reset it.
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
    // A text that parses but holds something other than an object, such as [], is handled like one
    // that did not parse.
    if (parsed && parsed->is_object()) {
        m_values = std::move(*parsed);
        return;
    }
    // Kept for inspection under a name of its own: an earlier damaged copy is never replaced.
    const QString base = m_filePath + QStringLiteral(".corrupt");
    QString aside = base;
    // Tries .corrupt, then .corrupt.2, .corrupt.3 and so on; a link with no target counts as taken
    // too.
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = base + QLatin1Char('.') + QString::number(n);
    // When the move fails the damaged file is still at m_filePath, and a later save would replace
    // it, so writing is turned off.
    if (!QFile::rename(m_filePath, aside)) {
        m_fileUnreadable = true;
        qWarning("preferences: %s did not parse and could not be moved aside; changes are kept in memory only",
            qPrintable(m_filePath));
        return;
    }
    // The path is free again, so the next save can create a new file there.
    qWarning("preferences: %s did not parse; kept as %s", qPrintable(m_filePath), qPrintable(aside));
}

void PreferenceStore::save()
{
    if (m_filePath.isEmpty() || m_fileUnreadable)
        return;
    // An empty plan replaces and appends nothing, so the file gets m_values as it stands.
    writeFile(Plan {});
}

// Writes the file whole as the store is once plan is carried out: the library's text of it with one tab of
// indent, written out in blocks as it is made.
void PreferenceStore::writeFile(const Plan& plan)
{
    // The result is not needed: when the folder is still missing, the open below fails and throws.
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    // QSaveFile writes to a temporary file and puts it in place of the old one only at commit, so
    // a throw before that leaves the old file whole.
    QSaveFile file(m_filePath);
    // The file holds provider passwords: owner-only, set on the new file before anything is written to it.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw AppException(QStringLiteral("Could not save preferences"));
    const Object& stored = m_values.get_ref<const Object&>();
    JsonWriter::Writer writer(file, m_writeBuffer, 1, '\t', JsonWriter::ErrorHandler::strict);
    if (stored.empty() && plan.appended.empty()) {
        writer.append("{}");
    } else {
        writer.append('{');
        bool first = true;
        // A view wins over the stored value; value is read only when view is null and must then
        // point to something.
        const auto member = [&](std::string_view key, const ValueView* view, const Json* value) {
            if (!first)
                writer.append(',');
            first = false;
            writer.newLine(1);
            writer.string(key);
            writer.append(": ");
            if (view)
                writeView(writer, *view, 1);
            else
                writer.value(*value, 1);
        };
        // save passes a plan without replacements while the store has members; the check on i then
        // writes each member as stored.
        std::size_t i = 0;
        for (auto it = stored.begin(); it != stored.end(); ++it, ++i)
            member(it->first, i < plan.replacements.size() ? plan.replacements[i] : nullptr, &it->second);
        // A copy set aside is written from the stored value at asideOf. Memory has not changed
        // yet, so this is still the old value, although the loop above has just written its
        // replacement under the old key.
        for (const Plan::Appended& added : plan.appended) {
            member(added.key, added.value,
                added.value ? nullptr : &(stored.begin() + std::ptrdiff_t(added.asideOf))->second);
        }
        writer.newLine(0);
        writer.append('}');
    }
    // When finish fails, commit is not reached and the destructor of QSaveFile throws the
    // temporary file away.
    if (!writer.finish() || !file.commit())
        throw AppException(QStringLiteral("Could not save preferences"));
}

// The pointer holds only until a member is added or removed: ordered_json keeps its members in a
// vector, which moves them.
const Json* PreferenceStore::find(const QString& key) const
{
    auto it = m_values.find(utf8(key));
    return it == m_values.end() ? nullptr : &*it;
}

void PreferenceStore::put(const QString& key, Json value)
{
    // The old value is copied before the assignment below destroys it: a text stored under
    // "favorites" goes to "favorites.unreadable" when a list is put there. setAside adds a member,
    // so stored must not be used after it.
    if (const Json* stored = find(key); value.is_array() && stored && !isStringList(*stored))
        setAside(key);
    m_values[utf8(key)] = std::move(value);
    // Listeners already read the new value here, but the file is written only afterwards; when
    // save throws, memory keeps the change.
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
    // Numbers are not converted between the types: a stored 100 gives nothing here, and a stored
    // 100.0 gives nothing in getInt.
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
        // One item that is not text voids the whole list, so a caller does not take a part of it
        // for the whole.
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
    // Made an array at once, so that an empty list is stored as [] and not as the null of a
    // default Json.
    Json list = Json::array();
    for (const QString& item : value)
        list.push_back(utf8(item));
    put(key, std::move(list));
}

void PreferenceStore::remove(const QString& key)
{
    // Removing a key that is not stored neither emits changed nor writes the file.
    if (m_values.erase(utf8(key)) == 0)
        return;
    Q_EMIT changed(key);
    save();
}

// Checks the whole object first, then wraps each member in a typed view and hands the views to the
// other overload. The views point into values and into the local items, both of which outlive that
// call.
void PreferenceStore::setAll(const Json& values)
{
    if (!values.is_object())
        throw AppException(QStringLiteral("Preferences must be written as one object"));
    std::size_t itemCount = 0;
    for (auto it = values.begin(); it != values.end(); ++it) {
        const Json& value = it.value();
        // The store's integers are signed with 64 bits: 9223372036854775807 passes, one more is
        // refused.
        const bool outOfRange = value.is_number_unsigned()
            && value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max());
        // Null, nested objects and arrays with an item that is not text are refused here, before
        // anything is stored.
        if (!(value.is_string() || value.is_boolean() || value.is_number() || isStringList(value)) || outOfRange)
            throw AppException(QStringLiteral("A preference value has no type the store holds"));
        if (value.is_array())
            itemCount += value.size();
    }
    // Reserved whole, so that the views of earlier lists stay where they are.
    std::vector<std::string_view> items;
    items.reserve(itemCount);
    std::vector<MemberView> members;
    members.reserve(values.size());
    for (auto it = values.begin(); it != values.end(); ++it) {
        const Json& value = it.value();
        ValueView view;
        if (value.is_string()) {
            view.type = ValueType::string;
            view.text = value.get_ref<const std::string&>();
        } else if (value.is_boolean()) {
            view.type = ValueType::boolean;
            view.flag = value.get<bool>();
        } else if (value.is_number_float()) {
            // Asked before is_number, which is true for floats as well and would send 1.5 to the
            // integer branch.
            view.type = ValueType::real;
            view.real = value.get<double>();
        } else if (value.is_number()) {
            view.type = ValueType::integer;
            view.integer = value.get<std::int64_t>();
        } else {
            // The check above leaves only string lists for this branch.
            view.type = ValueType::stringList;
            const std::size_t start = items.size();
            for (const Json& item : value)
                items.emplace_back(item.get_ref<const std::string&>());
            view.items = std::span<const std::string_view>(items.data() + start, value.size());
        }
        members.emplace_back(it.key(), view);
    }
    setAll(std::span<const MemberView>(members));
}

// Plans the whole set against the stored members, writes the file, then changes memory and
// announces the keys. A key named twice keeps the place of its first mention, takes the last value
// and is announced once. The plan points to the views in members, so these must stay alive and
// unmoved until the call ends.
void PreferenceStore::setAll(std::span<const MemberView> members)
{
    for (const MemberView& member : members) {
        if (member.second.type == ValueType::none)
            throw AppException(QStringLiteral("A preference value has no type the store holds"));
    }
    Object& stored = m_values.get_ref<Object&>();
    Plan plan;
    // One slot for each stored member. The plan refers to members by position and not by pointer,
    // because appending below can move them, while their positions stay the same.
    plan.replacements.assign(stored.size(), nullptr);
    const auto storedAt = [&](std::string_view key) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < stored.size(); ++i) {
            if ((stored.begin() + std::ptrdiff_t(i))->first == key)
                return i;
        }
        return std::nullopt;
    };
    const auto appendedAt = [&](std::string_view key) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < plan.appended.size(); ++i) {
            if (plan.appended[i].key == key)
                return i;
        }
        return std::nullopt;
    };
    for (const auto& [key, value] : members) {
        if (const std::optional<std::size_t> at = storedAt(key)) {
            // A null slot means that the set names this key for the first time; a repeat only
            // swaps the view.
            const bool first = plan.replacements[*at] == nullptr;
            plan.replacements[*at] = &value;
            if (!first)
                continue;
            plan.changed.emplace_back(key);
            // A wrong-typed list is kept under a name of its own before a list replaces it.
            if (value.type == ValueType::stringList && !isStringList((stored.begin() + std::ptrdiff_t(*at))->second)) {
                const std::string base = std::string(key) + ".unreadable";
                std::string aside = base;
                // Names planned in this call are skipped along with the stored ones: with
                // "favorites.unreadable" taken the copy becomes "favorites.unreadable.2", then
                // ".3".
                for (int n = 2; storedAt(aside) || appendedAt(aside); ++n)
                    aside = base + '.' + std::to_string(n);
                // Copied into changed before the next line moves the name away.
                plan.changed.push_back(aside);
                plan.appended.push_back({ std::move(aside), nullptr, *at });
            }
        } else if (const std::optional<std::size_t> added = appendedAt(key)) {
            plan.appended[*added].value = &value;
        } else {
            plan.changed.emplace_back(key);
            plan.appended.push_back({ std::string(key), &value, 0 });
        }
    }
    // Skipped for a store that lives in memory only; the set still takes effect below.
    if (!m_filePath.isEmpty() && !m_fileUnreadable)
        writeFile(plan);

    // The file holds the set; memory follows. The copies set aside are taken before the values they copy change.
    for (const Plan::Appended& added : plan.appended) {
        if (added.value) {
            Json value;
            assign(value, *added.value);
            stored.emplace_back(added.key, std::move(value));
        } else {
            // Taken into a local first: emplace_back can move the stored members, and a reference
            // to one of them would then dangle.
            Json copy = (stored.begin() + std::ptrdiff_t(added.asideOf))->second;
            qWarning("preferences: the value of \"%s\" is not what it should hold; kept as \"%s\"",
                (stored.begin() + std::ptrdiff_t(added.asideOf))->first.c_str(), added.key.c_str());
            stored.emplace_back(added.key, std::move(copy));
        }
    }
    // replacements was sized before anything was appended, so this loop reaches only the members
    // stored earlier.
    for (std::size_t i = 0; i < plan.replacements.size(); ++i) {
        if (const ValueView* value = plan.replacements[i])
            assign((stored.begin() + std::ptrdiff_t(i))->second, *value);
    }
    // Announced last, so that a listener reading the store sees the complete set, and one that
    // writes to it cannot shift the positions used above.
    for (const std::string& key : plan.changed)
        Q_EMIT changed(fromUtf8(key));
}

void PreferenceStore::clear()
{
    // An empty object and not a default Json, which is null: writeFile and setAll take m_values as
    // an Object, and get_ref throws on another type.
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
    // Whatever is left counts as a list without a look at its items, so getStringList can still
    // give nothing for it.
    return ValueType::stringList;
}

// The keys in stored order, with those of the copies set aside among them.
QStringList PreferenceStore::keys() const
{
    QStringList result;
    for (auto it = m_values.begin(); it != m_values.end(); ++it)
        result.append(fromUtf8(it.key()));
    return result;
}

// Copies the value under the first free name and returns that name, or an empty text when the key
// is not stored. The original stays in place. Nothing is saved here; in put, the save after the
// assignment writes the copy as well.
QString PreferenceStore::setAside(const QString& key)
{
    const Json* value = find(key);
    if (!value)
        return {};
    const QString base = key + QStringLiteral(".unreadable");
    QString aside = base;
    for (int n = 2; contains(aside); ++n)
        aside = base + QLatin1Char('.') + QString::number(n);
    // Copied out before the new key is added, since adding it can move the member that value
    // points to.
    Json copy = *value;
    m_values[utf8(aside)] = std::move(copy);
    qWarning("preferences: the value of \"%s\" is not what it should hold; kept as \"%s\"", qPrintable(key),
        qPrintable(aside));
    Q_EMIT changed(aside);
    return aside;
}
