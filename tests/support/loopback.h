// Listening sockets of simulated peers on loopback addresses, at ports the system chooses, so
// that two runs of the tests on one machine never meet. A peer of a named service ("shell",
// "login") is reached by the code under test through the service table: the process runs in a
// mount namespace of its own (entered at load, before any thread), with a copy of the system's
// table mounted over it, and the peer's port is entered there. Programs the test starts
// inherit the table. The machine's own table is never touched.
#pragma once

#include <string>

// A socket listening at `address`, at the port *port (0: one the system chooses), which
// *port then holds. -1 when it cannot be made.
int LoopbackListen(const std::string& address, int backlog, int* port);

// A socket listening at `address` at the port of `service` over tcp in this process's table.
// The first peer of a service takes a port the system chooses and enters it in the table; the
// others share that port on their own addresses, since the code under test asks the table
// once for every host. -1 when no socket can be made or the table is not the process's own.
int LoopbackListenService(const char* service, const std::string& address, int backlog);
