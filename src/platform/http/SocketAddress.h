#pragma once

#include <QHostAddress>

#include <optional>

#include <sys/socket.h>

// A host address and port in the form the socket calls take, for the readers that need to see a connection's own
// errors (which Qt's sockets fold into an ordinary end of stream).
struct SocketAddress
{
    sockaddr_storage storage {};
    socklen_t length = 0;

    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&storage); }
    int family() const { return storage.ss_family; }
};

// Nothing for an address that is neither IPv4 nor IPv6.
std::optional<SocketAddress> socketAddressOf(const QHostAddress& address, quint16 port);
