/*
 * Asks the system for the local host name and the resolver for its canonical form, each through a
 * replaceable function pointer. A null pointer selects the system's own query, and the choice is
 * made anew at each call.
 */
#include "Es/Platform/hostNames.hpp"

#include <netdb.h>
#include <unistd.h>

#include <cstring>

namespace Platform {
namespace {

bool HostNamesSystemQuery(char (&name)[HostNameRoom]) { return ::gethostname(name, HostNameRoom) == 0; }

bool HostNamesSystemOfficial(const char *name, std::string &official) {
  addrinfo hints;
  std::memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_UNSPEC;
  hints.ai_flags = AI_CANONNAME;
  addrinfo *found = nullptr;
  // On failure official keeps what it held before.
  if (::getaddrinfo(name, nullptr, &hints, &found) != 0 || !found)
    return false;
  const bool named = found->ai_canonname != nullptr;
  // Copied before freeaddrinfo, which releases the string together with the list.
  if (named)
    official = found->ai_canonname;
  ::freeaddrinfo(found);
  return named;
}

HostNameQuery GHostNameQuery = nullptr;
OfficialHostNameQuery GOfficialHostNameQuery = nullptr;

} // namespace

bool QueryHostName(char (&name)[HostNameRoom]) {
  return (GHostNameQuery ? GHostNameQuery : HostNamesSystemQuery)(name);
}

bool QueryOfficialHostName(const char *name, std::string &official) {
  return (GOfficialHostNameQuery ? GOfficialHostNameQuery : HostNamesSystemOfficial)(name, official);
}

// The returned pointer may be null; passing it back in restores the earlier state either way.
HostNameQuery SetHostNameQuery(HostNameQuery query) {
  HostNameQuery previous = GHostNameQuery;
  GHostNameQuery = query;
  return previous;
}

OfficialHostNameQuery SetOfficialHostNameQuery(OfficialHostNameQuery query) {
  OfficialHostNameQuery previous = GOfficialHostNameQuery;
  GOfficialHostNameQuery = query;
  return previous;
}

} // namespace Platform
