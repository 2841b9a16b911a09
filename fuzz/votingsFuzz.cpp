// The server's votings driven by the input: each step adds a vote, removes
// or finishes a voting, checks them all, or lets a player join or leave,
// with subjects, players, values and parameters from the input. The result
// operation changes the list itself now and then. Every voting keeps at
// most one vote per player, and every result names a subject that had a
// voting.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "fuzz/fuzzBytes.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Network/networkServer.hpp"
#include "lib/Network/votings.hpp"

namespace {

// A subject or value of up to three bytes from a small alphabet, so that
// steps meet the same votings.
std::string VotingsFuzzBytes(FuzzBytes &in) {
  const int length = in.Byte() % 4;
  std::string bytes;
  for (int i = 0; i < length; ++i) bytes += char(in.Byte() % 3);
  return bytes;
}

class VotingsFuzzServer : public NetworkServer {
public:
  void OnVotingResult(const VotingBytes &subject, const VotingBytes &value) override {
    const std::string name(reinterpret_cast<const char *>(subject.Data()), size_t(subject.Size()));
    if (!subjects.count(name)) std::abort();
    // Now and then the result operation votes again.
    if (nested < 2 && value.Size() == 1) {
      ++nested;
      subjects.insert("r");
      GetVotings().AddVote(*this, "r", 1, 0.5f, 1, value.Data(), value.Size(), false, 0);
      --nested;
    }
  }
  std::set<std::string> subjects;
  int nested = 0;
};

void VotingsFuzzCheck(const VotingList &list) {
  for (int i = 0; i < list.Size(); ++i) {
    std::set<int32_t> players;
    for (const VoteEntry &vote : list[i].GetVotes())
      if (!players.insert(vote.player).second) std::abort();
    AutoArray<VotingTallyEntry> tally;
    list[i].GetTally(tally);
    int counted = 0;
    for (int k = 0; k < tally.Size(); ++k) {
      if (k > 0 && tally[k].count > tally[k - 1].count) std::abort();
      counted += tally[k].count;
    }
    if (counted != list[i].GetVotes().Size()) std::abort();
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzWithQuietFrame(0, [&] {
    FuzzBytes in(data, size);
    VotingsFuzzServer server;
    VotingList &list = server.GetVotings();
    for (int step = 0; step < 200 && in.More(); ++step) {
      const uint8_t op = in.Byte();
      const std::string subject = VotingsFuzzBytes(in);
      switch (op % 6) {
      case 0:
      case 1: {
        const int32_t player = in.Byte() % 8;
        const std::string value = VotingsFuzzBytes(in);
        const float threshold = in.EdgeFloat();
        const bool decided = in.Byte() & 1;
        const int32_t minimum = int32_t(in.Byte() % 16) - 2;
        server.subjects.insert(subject);
        list.AddVote(server, subject.data(), int(subject.size()), threshold, player,
                     value.empty() ? nullptr : value.data(), int(value.size()), decided, minimum);
        break;
      }
      case 2: list.Remove(subject.data(), int(subject.size())); break;
      case 3: (void)list.Finish(server, subject.data(), int(subject.size())); break;
      case 4: list.CheckAll(server); break;
      default: {
        const int32_t player = in.Byte() % 8;
        AutoArray<PlayerIdentity> &identities = server.GetIdentities();
        int found = -1;
        for (int i = 0; i < identities.Size(); ++i)
          if (identities[i].player == player) found = i;
        if (found >= 0) {
          identities.Delete(found);
        } else {
          PlayerIdentity identity;
          identity.player = player;
          identities.Add(identity);
        }
        break;
      }
      }
      VotingsFuzzCheck(list);
    }
  });
}
