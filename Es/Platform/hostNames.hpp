#pragma once
// The local computer's name as the host's name service knows it: the host
// name and the resolver's official (canonical) name of it. Tests replace
// both queries.
#include <string>

namespace Platform {

// Room of the host-name query, terminator included.
constexpr int HostNameRoom = 128;
// Fills the buffer with the host's name; false when it cannot be read. A
// name of the full room may come without a terminator.
using HostNameQuery = bool (*)(char (&name)[HostNameRoom]);
// The resolver's official name of the host name; false when the resolver
// gives none.
using OfficialHostNameQuery = bool (*)(const char *name, std::string &official);

bool QueryHostName(char (&name)[HostNameRoom]);
bool QueryOfficialHostName(const char *name, std::string &official);
// Install replacements (null: the host's own); return the ones before.
HostNameQuery SetHostNameQuery(HostNameQuery query);
OfficialHostNameQuery SetOfficialHostNameQuery(OfficialHostNameQuery query);

} // namespace Platform
