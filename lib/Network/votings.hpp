#pragma once
// The votings a server collects from its players. A voting is named by a
// subject (a byte string, such as a 4-byte integer code) and holds at most
// one vote per player; a vote's value is another byte string. A voting is
// accepted when more than its threshold's share of the present players
// have voted or, under the decided rule, when the leading value can no
// longer be overtaken. An accepted voting leaves the list and its subject
// and winning value go to the server's result operation.
#include <cstdint>

#include "Es/Containers/array.hpp"

class NetworkServer;
struct PlayerIdentity;

// A subject or value of a voting: its bytes. Two are equal when they have
// the same length and the same bytes.
using VotingBytes = AutoArray<uint8_t>;

// The bytes as a voting keeps them; null bytes or a length below 1 give the
// empty string.
VotingBytes MakeVotingBytes(const void *bytes, int length);
bool VotingBytesEqual(const VotingBytes &a, const void *bytes, int length);
inline bool VotingBytesEqual(const VotingBytes &a, const VotingBytes &b) {
  return VotingBytesEqual(a, b.Data(), b.Size());
}

// The source position of the report of a subject without a voting, and the
// texts the votings write.
namespace VotingSource {
constexpr const char *File = "lib/network/networkServer";
constexpr int Line = 0;
constexpr const char *NotFound = "Voting not found";
constexpr const char *DecidedFormat = "First %d, second %d, rest %d";
} // namespace VotingSource

// One player's vote: the player's id in the session and the value voted.
struct VoteEntry {
  int32_t player = 0;
  VotingBytes value;
};

// One value of a voting with the number of its votes; the entry is the
// first vote of that value.
struct VotingTallyEntry {
  VoteEntry vote;
  int count = 0;
};

class Voting {
public:
  Voting() = default;
  Voting(const void *subject, int length, float threshold, bool decidedRule, int32_t minimumVoters);

  // Sets the player's vote, replacing one the player gave before (the
  // entry keeps its place); a null value stores the empty value.
  void SetVote(int32_t player, const void *value, int length);
  // Whether the voting is accepted with these players present: more votes
  // of present players than the threshold's share of them (of at least the
  // minimum voters under the decided rule); else, under the decided rule,
  // when the leading value's votes (all votes counted, also those of
  // players who left) are at least the second's plus the present players
  // who have not voted. The decided test writes its counts as a debug
  // line.
  bool IsAccepted(const AutoArray<PlayerIdentity> &voters) const;
  // The value with the most votes (ties go to the value voted first), with
  // its count in first and the largest count of any other value in second
  // (0 without one). Null for a voting without votes, which leaves both
  // outputs alone.
  const VotingBytes *GetWinner(int &first, int &second) const;
  // One entry per distinct value, by count, largest first; equal counts
  // keep the order in which their values were first voted.
  void GetTally(AutoArray<VotingTallyEntry> &list) const;

  const VotingBytes &GetSubject() const { return _subject; }
  const AutoArray<VoteEntry> &GetVotes() const { return _votes; }
  float GetThreshold() const { return _threshold; }
  bool UsesDecidedRule() const { return _decidedRule; }
  int32_t GetMinimumVoters() const { return _minimumVoters; }

private:
  // The distinct values in the order they were first voted: the index of
  // each value's first vote and its count.
  struct Group {
    int first;
    int count;
  };
  void Groups(AutoArray<Group> &groups) const;

  AutoArray<VoteEntry> _votes;
  VotingBytes _subject;
  float _threshold = 0;
  bool _decidedRule = false;
  int32_t _minimumVoters = 0;
};

// The server's votings, in the order they were created.
class VotingList {
public:
  // The index of the voting of the subject; -1 for none.
  int Find(const void *subject, int length) const;
  // Records a vote: the voting of the subject is made with these
  // parameters when there is none (an existing one keeps its own), the
  // player's vote is set, and a voting that the server's players now accept
  // is applied.
  void AddVote(NetworkServer &server, const void *subject, int length, float threshold, int32_t player,
               const void *value, int valueLength, bool decidedRule, int32_t minimumVoters);
  // Removes the voting of the subject; without one the check line "Voting
  // not found" is written and nothing changes.
  void Remove(const void *subject, int length);
  // Applies every voting the server's players accept now, in list order.
  void CheckAll(NetworkServer &server);
  // Applies the voting of the subject at once when it has a winner; false
  // when there is no such voting or it has no votes.
  bool Finish(NetworkServer &server, const void *subject, int length);

  // Removes every voting.
  void Clear() { _votings.Clear(); }
  int Size() const { return _votings.Size(); }
  const Voting &operator[](int index) const { return _votings[index]; }

private:
  // Copies the voting, removes it from the list, and hands the copy's
  // subject and winner to the server's result operation: what that
  // operation does to the list cannot touch the voting it is given.
  void Apply(NetworkServer &server, int index);

  AutoArray<Voting> _votings;
};
