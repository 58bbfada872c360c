/*
 * Builds the multicast DNS question for Cast receivers and turns an answer packet into a list of
 * devices. Parsing is one forward pass: PacketReader moves a cursor through header, questions and
 * records, and what a record says is filed under its lower-cased owner name. The pieces are joined
 * only after the last record, instance to service to address, so records may come in any order. A
 * packet that fails a bounds or count check gives an empty list, not a partial one.
 */
#include "casting/chromecast/MdnsMessages.h"

#include <QHash>
#include <QtEndian>

#include <optional>

namespace {

constexpr quint16 typeA = 1;
constexpr quint16 typePtr = 12;
constexpr quint16 typeTxt = 16;
constexpr quint16 typeSrv = 33;
// Pointers that lead back to each other would otherwise keep name() looping forever.
constexpr int maxJumps = 16;
constexpr int maxNameBytes = 255;
constexpr int maxRecords = 256;

class PacketReader
{
public:
    explicit PacketReader(const QByteArray& packet)
        : m_packet(packet)
    {
    }

    // On a short packet this returns false and leaves pos and value as they were, so callers can
    // chain reads with || and stop at the first failure.
    bool u16(qsizetype& pos, quint16& value) const
    {
        if (pos < 0 || m_packet.size() - pos < 2)
            return false;
        value = qFromBigEndian<quint16>(m_packet.constData() + pos);
        pos += 2;
        return true;
    }

    bool u32(qsizetype& pos, quint32& value) const
    {
        if (pos < 0 || m_packet.size() - pos < 4)
            return false;
        value = qFromBigEndian<quint32>(m_packet.constData() + pos);
        pos += 4;
        return true;
    }

    // Reads the (possibly compressed) name at pos, lower-cased labels joined by dots; pos moves past the name
    // where it stands in the packet.
    std::optional<QString> name(qsizetype& pos) const
    {
        QStringList labels;
        // at follows the labels and may jump about the packet; resumeAt keeps the place just past
        // the first pointer, because a pointer ends the name where it stands.
        qsizetype at = pos;
        qsizetype resumeAt = -1;
        int jumps = 0;
        int total = 0;
        while (true) {
            if (at < 0 || at >= m_packet.size())
                return std::nullopt;
            const auto length = quint8(m_packet.at(at));
            // Two set top bits mark a pointer; the other 14 bits are an offset from the packet's
            // start, so 0xC0 0x0C leads to byte 12, the first after the header.
            if ((length & 0xc0) == 0xc0) {
                if (at + 1 >= m_packet.size() || ++jumps > maxJumps)
                    return std::nullopt;
                const qsizetype target = ((length & 0x3f) << 8) | quint8(m_packet.at(at + 1));
                if (resumeAt < 0)
                    resumeAt = at + 2;
                at = target;
                continue;
            }
            if (length & 0xc0)
                return std::nullopt; // reserved label kinds
            if (length == 0) {
                ++at;
                break;
            }
            // The count includes the length byte and carries on across jumps, so the limit holds
            // for the assembled name.
            total += length + 1;
            if (total > maxNameBytes || m_packet.size() - (at + 1) < length)
                return std::nullopt;
            labels << QString::fromUtf8(m_packet.constData() + at + 1, length);
            at += 1 + length;
        }
        pos = resumeAt >= 0 ? resumeAt : at;
        return labels.join(QLatin1Char('.'));
    }

    QByteArray bytes(qsizetype pos, qsizetype length) const { return m_packet.mid(pos, length); }
    qsizetype size() const { return m_packet.size(); }

private:
    // Held by reference, so the packet must outlive the reader.
    const QByteArray& m_packet;
};

// Gathers what the service and text records of one instance say, in whichever order they come;
// port 0 means none was given.
struct Service
{
    QString target;
    quint16 port = 0;
    QString id;
    QString friendlyName;
};

} // namespace

namespace Mdns {

QByteArray castQuery()
{
    QByteArray packet(12, '\0');
    // The question count is the big-endian pair at bytes 4 and 5, so the 1 belongs in the second.
    packet[5] = 1; // one question
    for (const QString& label : castService.split(QLatin1Char('.'))) {
        packet.append(char(label.size()));
        packet.append(label.toLatin1());
    }
    packet.append('\0');
    // The length is passed because the data starts with a zero byte, which would end a plain C
    // string at once.
    packet.append("\x00\x0c\x00\x01", 4); // PTR, IN
    return packet;
}

QList<ChromecastDevice> parseCastAnswer(const QByteArray& packet, const QHostAddress& sender)
{
    const PacketReader reader(packet);
    qsizetype pos = 0;
    quint16 id = 0, flags = 0, questions = 0, answers = 0, authorities = 0, additional = 0;
    if (!reader.u16(pos, id) || !reader.u16(pos, flags) || !reader.u16(pos, questions) || !reader.u16(pos, answers)
        || !reader.u16(pos, authorities) || !reader.u16(pos, additional))
        return {};
    if (!(flags & 0x8000))
        return {}; // a query, not an answer
    // The three sections share one record layout, so a single loop reads them all.
    const int records = int(answers) + int(authorities) + int(additional);
    if (records > maxRecords || questions > maxRecords)
        return {};
    // Questions are read only to get past them, since their names vary in length.
    for (int i = 0; i < questions; ++i) {
        quint16 type = 0, klass = 0;
        if (!reader.name(pos) || !reader.u16(pos, type) || !reader.u16(pos, klass))
            return {};
    }

    QStringList instances;
    QHash<QString, Service> services;
    QHash<QString, QHostAddress> addresses;
    const QString serviceName = castService.toLower();
    for (int i = 0; i < records; ++i) {
        const std::optional<QString> owner = reader.name(pos);
        quint16 type = 0, klass = 0, length = 0;
        quint32 ttl = 0;
        if (!owner || !reader.u16(pos, type) || !reader.u16(pos, klass) || !reader.u32(pos, ttl)
            || !reader.u16(pos, length) || reader.size() - pos < length)
            return {};
        // Names in the data are read with a cursor of their own and pos then jumps to end, so an
        // unhandled type or leftover bytes do not shift the next record.
        const qsizetype data = pos;
        const qsizetype end = pos + length;
        const QString key = owner->toLower();
        if (type == typePtr && key == serviceName) {
            qsizetype at = data;
            const std::optional<QString> instance = reader.name(at);
            // at counts only the bytes standing in this record, so a pointer may lead elsewhere
            // but the name itself may not run past the data.
            if (!instance || at > end)
                return {};
            if (!instances.contains(instance->toLower()))
                instances << instance->toLower();
            services[instance->toLower()];
        } else if (type == typeSrv) {
            qsizetype at = data;
            quint16 priority = 0, weight = 0, port = 0;
            if (!reader.u16(at, priority) || !reader.u16(at, weight) || !reader.u16(at, port))
                return {};
            const std::optional<QString> target = reader.name(at);
            if (!target || at > end)
                return {};
            // Lower-cased like the keys of addresses, so the final lookup matches whatever case
            // each record used.
            services[key].target = target->toLower();
            services[key].port = port;
        } else if (type == typeTxt) {
            qsizetype at = data;
            while (at < end) {
                // Text data is a run of strings, each after its length byte: 5 followed by id=ab
                // sets the id to ab.
                const auto size = quint8(reader.bytes(at, 1).at(0));
                if (end - (at + 1) < size)
                    return {};
                const QString entry = QString::fromUtf8(reader.bytes(at + 1, size));
                at += 1 + size;
                const qsizetype equals = entry.indexOf(QLatin1Char('='));
                if (equals <= 0)
                    continue;
                const QString name = entry.left(equals).toLower();
                if (name == QLatin1String("id"))
                    services[key].id = entry.mid(equals + 1);
                else if (name == QLatin1String("fn"))
                    services[key].friendlyName = entry.mid(equals + 1);
            }
        } else if (type == typeA && length == 4) {
            addresses.insert(key, QHostAddress(qFromBigEndian<quint32>(reader.bytes(data, 4).constData())));
        }
        pos = end;
    }

    // Instances named by a service record alone count too (some receivers answer with it first).
    for (auto it = services.cbegin(); it != services.cend(); ++it) {
        // The leading dot demands a label before the service name, which keeps other services out.
        // A text record with an id or fn has made an entry too and is enough.
        if (it.key().endsWith(QLatin1Char('.') + serviceName) && !instances.contains(it.key()))
            instances << it.key();
    }

    QList<ChromecastDevice> devices;
    for (const QString& instance : std::as_const(instances)) {
        const Service service = services.value(instance);
        ChromecastDevice device;
        device.id = service.id.isEmpty() ? instance : service.id;
        // Without fn, kitchen-tv._googlecast._tcp.local is shown as kitchen-tv, in the key's lower
        // case.
        device.name = service.friendlyName.isEmpty() ? instance.section(QLatin1Char('.'), 0, 0) : service.friendlyName;
        device.address = addresses.value(service.target, sender);
        // Otherwise the default port of ChromecastDevice stays.
        if (service.port)
            device.port = service.port;
        devices << device;
    }
    return devices;
}

} // namespace Mdns
