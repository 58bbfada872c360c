#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>
#include <span>
#include <string_view>
#include <utility>

// The app's typed key-value configuration. Values are strings, integers, booleans, doubles or lists of
// strings under opaque keys (a key may hold any character, "/" and "\" included). The whole store is one JSON
// object kept in insertion order and written atomically to its file on every change, so a crash while writing
// leaves the previous file intact. Without a file path the store lives in memory only (tests).
class PreferenceStore : public QObject
{
    Q_OBJECT
public:
    enum class ValueType { none, string, integer, boolean, real, stringList };

    // A value to write that views text held elsewhere (the file it was just read from), so that a large set of
    // values reaches the file without being copied into values of its own first. Only the member of its type is
    // read: text for a string, items for a list of strings.
    struct ValueView
    {
        ValueType type = ValueType::none;
        std::string_view text;
        std::span<const std::string_view> items;
        qint64 integer = 0;
        double real = 0;
        bool flag = false;
    };
    // A key (UTF-8) and its value.
    using MemberView = std::pair<std::string_view, ValueView>;

    // Loads the file if it exists. A file that does not parse, or holds a value nested deeper than JSON from
    // outside may be, is moved aside as "<name>.corrupt" (".corrupt.2" and on when that name is taken) and the
    // store starts empty, so the damaged text is kept for inspection. A file that exists but cannot be read is
    // never written: the store then runs from memory for this run (isFileUnreadable). The file is created
    // owner-only, since it holds provider passwords.
    explicit PreferenceStore(QString filePath = {}, QObject* parent = nullptr);

    const QString& filePath() const { return m_filePath; }

    // Reads return nothing when the key is missing or holds another type.
    std::optional<QString> getString(const QString& key) const;
    std::optional<qint64> getInt(const QString& key) const;
    std::optional<bool> getBool(const QString& key) const;
    std::optional<double> getDouble(const QString& key) const;
    std::optional<QStringList> getStringList(const QString& key) const;

    QString stringOr(const QString& key, const QString& fallback) const { return getString(key).value_or(fallback); }
    qint64 intOr(const QString& key, qint64 fallback) const { return getInt(key).value_or(fallback); }
    bool boolOr(const QString& key, bool fallback) const { return getBool(key).value_or(fallback); }
    double doubleOr(const QString& key, double fallback) const { return getDouble(key).value_or(fallback); }
    QStringList stringListOr(const QString& key, const QStringList& fallback = {}) const
    {
        return getStringList(key).value_or(fallback);
    }

    // Writes throw AppException when the file cannot be written; the value is kept in memory either way. While
    // the file is unreadable (see the constructor) writes stay in memory and do not throw.
    void setString(const QString& key, const QString& value);
    void setInt(const QString& key, qint64 value);
    void setBool(const QString& key, bool value);
    void setDouble(const QString& key, double value);
    void setStringList(const QString& key, const QStringList& value);
    void remove(const QString& key);
    void clear();
    // Writes every member under its key with one write of the file, and changes memory only once the file holds
    // them: either every value reaches the file and memory, or AppException is thrown and nothing changed. A key
    // named twice takes its last value. Keys the store holds keep their places; new keys follow in the members'
    // order. The views are not kept.
    void setAll(std::span<const MemberView> members);
    // The same for the members of values (an object). Each member must already hold one of the store's types (a
    // string, an integer, a boolean, a double or an array of strings); anything else throws before the store
    // changes.
    void setAll(const nlohmann::ordered_json& values);

    // Copies the value of key to "<key>.unreadable" (".unreadable.2" and on when taken), for a reader that found
    // it unusable, and logs it; the copy's name, or "" when key holds nothing. The copy reaches the file with the
    // next write. Writing a list of strings over a value that is not one does this by itself first, so no
    // wrong-typed list is ever lost to a write.
    QString setAside(const QString& key);
    // The file exists but could not be read at start: nothing is written to it during this run.
    bool isFileUnreadable() const { return m_fileUnreadable; }

    bool contains(const QString& key) const;
    ValueType typeOf(const QString& key) const;
    // The stored value of key as the store holds it (see setAll for the forms), or null when missing. Valid until
    // the store next changes; for readers that pass values on whole without reading each one.
    const nlohmann::ordered_json* valueOf(const QString& key) const { return find(key); }
    QStringList keys() const;

Q_SIGNALS:
    void changed(const QString& key);

private:
    const nlohmann::ordered_json* find(const QString& key) const;
    void put(const QString& key, nlohmann::ordered_json value);
    struct Plan;
    void load();
    void save();
    void writeFile(const Plan& plan);

    QString m_filePath;
    nlohmann::ordered_json m_values = nlohmann::ordered_json::object();
    // Where the file's text is made, kept from one write to the next.
    QByteArray m_writeBuffer;
    bool m_fileUnreadable = false;
};
