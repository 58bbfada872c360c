/*
 * Turns paired phones into JSON texts and back, and keeps them as one list under a single
 * preference key. PairingHost loads the list when its server starts, changes its own copy and
 * saves that copy whole. An entry that cannot be read is left out by load and is therefore gone
 * from the preferences after the next save.
 */
#include "remote/host/PairedDevice.h"

#include "platform/BoundedJson.h"
#include "platform/PreferenceKeys.h"
#include "platform/PreferenceStore.h"
#include "remote/protocol/RemoteCrypto.h"

#include <nlohmann/json.hpp>

#include <exception>

using nlohmann::ordered_json;

namespace {

QString textField(const ordered_json& object, const char* key, const QString& fallback)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return fallback;
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

QString PairedDevice::toJson() const
{
    ordered_json object = ordered_json::object();
    object["id"] = id.toStdString();
    object["name"] = name.toStdString();
    object["token"] = RemoteCrypto::encodeBase64Url(token).toStdString();
    object["at"] = pairedAt.toString(Qt::ISODate).toStdString();
    object["cid"] = clientId.toStdString();
    // The replace handler substitutes invalid UTF-8, where the default one would make dump()
    // throw.
    return QString::fromStdString(object.dump(-1, ' ', false, ordered_json::error_handler_t::replace));
}

std::optional<PairedDevice> PairedDevice::fromJson(const QString& text)
{
    const auto object = BoundedJson::tryParse(text.toUtf8());
    if (!object || !object->is_object())
        return std::nullopt;
    const auto token = RemoteCrypto::decodeBase64Url(textField(*object, "token", QString()));
    if (!token)
        return std::nullopt;
    PairedDevice device;
    device.id = textField(*object, "id", QString());
    device.name = textField(*object, "name", QStringLiteral("Phone"));
    device.token = *token;
    // Qt::ISODate carries whole seconds, so a time that was saved and loaded has lost its
    // milliseconds.
    device.pairedAt = QDateTime::fromString(textField(*object, "at", QString()), Qt::ISODate);
    // A bad date does not cost the phone its pairing; a bad token does, since no reconnection
    // could be checked without it.
    if (!device.pairedAt.isValid())
        device.pairedAt = QDateTime::currentDateTime();
    device.clientId = textField(*object, "cid", QString());
    return device;
}

namespace PairedDevices {

QList<PairedDevice> load(const PreferenceStore& preferences)
{
    QList<PairedDevice> devices;
    const auto texts = preferences.getStringList(PreferenceKeys::remotePairedDevices.key());
    if (!texts)
        return devices;
    for (const QString& text : *texts) {
        if (auto device = PairedDevice::fromJson(text))
            devices.append(std::move(*device));
    }
    return devices;
}

void save(PreferenceStore& preferences, const QList<PairedDevice>& devices)
{
    QStringList texts;
    for (const PairedDevice& device : devices)
        texts.append(device.toJson());
    try {
        preferences.setStringList(PreferenceKeys::remotePairedDevices.key(), texts);
    } catch (const std::exception&) {
        // The preferences keep the value in memory; the phone still works for this run.
    }
}

} // namespace PairedDevices
