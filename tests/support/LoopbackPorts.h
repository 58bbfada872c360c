#pragma once

#include <QtGlobal>

// Ports on 127.0.0.1 for the tests' servers and peers, picked by asking the system for a free one.

// A port nothing listens on: a connection to it is refused.
quint16 closedLoopbackPort();

// The first of count consecutive ports that are all free now (a host that tries a run of ports in turn); 0 when no
// such run was found.
quint16 freeLoopbackPortRun(int count);
