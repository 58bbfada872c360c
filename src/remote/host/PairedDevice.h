#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class PreferenceStore;

// One phone paired with this screen. The token is the secret of its later reconnections: it is kept only in the
// preferences and sent only sealed.
struct PairedDevice
{
    QString id;
    QString name;
    QByteArray token;
    QDateTime pairedAt;
    QString clientId;

    // The stored JSON text {"id","name","token","at","cid"}.
    QString toJson() const;
    // Nothing without a decodable token; a missing id or cid is "", a missing name "Phone", a missing or
    // unreadable "at" now.
    static std::optional<PairedDevice> fromJson(const QString& text);
};

// The paired phones under remote_paired_devices, one JSON text per phone. A failed read gives an empty list; a
// failed write is ignored (the list in memory stays right for this run).
namespace PairedDevices {
QList<PairedDevice> load(const PreferenceStore& preferences);
void save(PreferenceStore& preferences, const QList<PairedDevice>& devices);
} // namespace PairedDevices
