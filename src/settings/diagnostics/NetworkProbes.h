#pragma once

#include <QCoroTask>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

// The plain network probes of a connection diagnosis: name look-ups and TCP connections, each bounded in time.
// Everything runs on the event loop; failures are AppException with a short text that names no address.

// What a name look-up found: the addresses in the resolver's order, or, when the look-up itself failed, why.
struct HostLookupResult
{
    QList<QHostAddress> addresses;
    QString error; // empty when the look-up worked, whether it found addresses or none
};

// One name look-up under way. finished is emitted once; destroying the object abandons the look-up.
class HostLookup : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void finished(HostLookupResult result);
};

// Turns host names into addresses. The system's is the default; tests put one of their own in its place, so that no
// name ever leaves the computer.
class HostResolver
{
public:
    virtual ~HostResolver() = default;
    // Starts looking up host, for addresses of any family.
    virtual std::unique_ptr<HostLookup> lookUp(const QString& host) = 0;
};

// The operating system's resolver.
class SystemHostResolver : public HostResolver
{
public:
    std::unique_ptr<HostLookup> lookUp(const QString& host) override;
};

// "Timed out after 6 s" (or "after 300 ms" for a limit that is not whole seconds).
QString timedOutText(std::chrono::milliseconds limit);

// Looks host up with resolver and waits at most limit. Throws AppException when the look-up fails or the time runs
// out; an empty list means the name has no address.
QCoro::Task<QList<QHostAddress>> lookUpHost(HostResolver& resolver, QString host, std::chrono::milliseconds limit);

// Opens a TCP connection to the first of addresses that accepts one and closes it at once; all the tries share
// limit. Throws AppException when none accepts (the last refusal's text) or the time runs out.
QCoro::Task<> connectTcp(QList<QHostAddress> addresses, quint16 port, std::chrono::milliseconds limit);
