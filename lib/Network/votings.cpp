// The votings of a server: votes, the acceptance tests, the winner and the
// tally, and the list that applies accepted votings.
#include "lib/Network/votings.hpp"

#include <algorithm>
#include <cstring>

#include "Es/Framework/appFrame.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/networkServer.hpp"

VotingBytes MakeVotingBytes(const void *bytes, int length) {
  VotingBytes copy;
  if (bytes && length > 0) copy.Copy(static_cast<const uint8_t *>(bytes), length);
  return copy;
}

bool VotingBytesEqual(const VotingBytes &a, const void *bytes, int length) {
  // Treats null or a negative length as empty, just as MakeVotingBytes stores them, so a subject
  // given that way is found again.
  if (!bytes || length < 0) length = 0;
  if (a.Size() != length) return false;
  // The length test comes first so that memcmp is not handed the pointer of an empty array, which
  // may be null.
  return length == 0 || std::memcmp(a.Data(), bytes, size_t(length)) == 0;
}

// ---- Voting ----

Voting::Voting(const void *subject, int length, float threshold, bool decidedRule, int32_t minimumVoters)
    : _subject(MakeVotingBytes(subject, length)), _threshold(threshold), _decidedRule(decidedRule),
      _minimumVoters(minimumVoters) {}

void Voting::SetVote(int32_t player, const void *value, int length) {
  VoteEntry *entry = nullptr;
  for (VoteEntry &vote : _votes)
    if (vote.player == player) {
      entry = &vote;
      break;
    }
  if (!entry) {
    VoteEntry added;
    added.player = player;
    // The pointer is taken only after Add, since growing the array may move its entries.
    entry = &_votes[_votes.Add(std::move(added))];
  }
  entry->value = MakeVotingBytes(value, length);
}

// Compares each vote with the first vote of every group so far. Votes A, B, A give the groups {0,
// 2} and {1, 1}. The indices hold only while _votes is unchanged.
void Voting::Groups(AutoArray<Group> &groups) const {
  groups.Clear();
  for (int i = 0; i < _votes.Size(); ++i) {
    bool counted = false;
    for (Group &group : groups)
      if (VotingBytesEqual(_votes[group.first].value, _votes[i].value)) {
        ++group.count;
        counted = true;
        break;
      }
    if (!counted) groups.Add(Group{i, 1});
  }
}

const VotingBytes *Voting::GetWinner(int &first, int &second) const {
  AutoArray<Group> groups;
  Groups(groups);
  if (groups.Size() == 0) return nullptr;
  int best = 0;
  // The strict comparison keeps the earlier group on a tie, which is what favours the value voted
  // first.
  for (int i = 1; i < groups.Size(); ++i)
    if (groups[i].count > groups[best].count) best = i;
  int other = 0;
  for (int i = 0; i < groups.Size(); ++i)
    if (i != best) other = std::max(other, groups[i].count);
  first = groups[best].count;
  second = other;
  // Points into _votes, so the result must not be used after a vote is set or the voting is
  // destroyed.
  return &_votes[groups[best].first].value;
}

void Voting::GetTally(AutoArray<VotingTallyEntry> &list) const {
  AutoArray<Group> groups;
  Groups(groups);
  // Equal counts keep first-voted order.
  std::stable_sort(groups.begin(), groups.end(), [](const Group &a, const Group &b) { return a.count > b.count; });
  list.Clear();
  for (const Group &group : groups) {
    VotingTallyEntry entry;
    entry.vote = _votes[group.first];
    entry.count = group.count;
    list.Add(std::move(entry));
  }
}

bool Voting::IsAccepted(const AutoArray<PlayerIdentity> &voters) const {
  // Counts only votes whose player is among the voters, so a vote left by a departed player does
  // not help to reach the threshold.
  int present = 0;
  for (const VoteEntry &vote : _votes)
    for (const PlayerIdentity &voter : voters)
      if (voter.player == vote.player) {
        ++present;
        break;
      }
  int count = voters.Size();
  if (_decidedRule && count < _minimumVoters) count = _minimumVoters;
  // Strictly more is required: with 10 voters and a threshold of 0.5, 5 votes are not enough and 6
  // are.
  if (float(count) * _threshold < float(present)) return true;
  if (!_decidedRule) return false;
  int first = 0, second = 0;
  (void)GetWinner(first, second);
  // When the minimum raised the count, the missing voters are part of the rest too: 3 present
  // players who all voted, with a minimum of 5, leave a rest of 2.
  const int rest = count - present;
  LogDebugLine(VotingSource::DecidedFormat, first, second, rest);
  // With counts of 5 and 1 and a rest of 4, 5 >= 1 + 4 accepts: the second value could at best
  // draw level.
  return first >= second + rest;
}

// ---- VotingList ----

int VotingList::Find(const void *subject, int length) const {
  for (int i = 0; i < _votings.Size(); ++i)
    if (VotingBytesEqual(_votings[i].GetSubject(), subject, length)) return i;
  return -1;
}

void VotingList::Apply(NetworkServer &server, int index) {
  const Voting copy = _votings[index];
  _votings.Delete(index);
  int first = 0, second = 0;
  // The winner points into the local copy, which outlives the call below.
  const VotingBytes *winner = copy.GetWinner(first, second);
  server.OnVotingResult(copy.GetSubject(), winner ? *winner : VotingBytes());
}

void VotingList::AddVote(NetworkServer &server, const void *subject, int length, float threshold, int32_t player,
                         const void *value, int valueLength, bool decidedRule, int32_t minimumVoters) {
  int index = Find(subject, length);
  if (index < 0) index = _votings.Add(Voting(subject, length, threshold, decidedRule, minimumVoters));
  _votings[index].SetVote(player, value, valueLength);
  // Apply deletes the entry, so the index must not be used after this.
  if (_votings[index].IsAccepted(server.GetIdentities())) Apply(server, index);
}

void VotingList::Remove(const void *subject, int length) {
  const int index = Find(subject, length);
  if (index < 0) {
    FailedCheck(VotingSource::File, VotingSource::Line, VotingSource::NotFound);
    return;
  }
  _votings.Delete(index);
}

void VotingList::CheckAll(NetworkServer &server) {
  // The index advances only past a voting that stays: Apply removes entry i and the next one moves
  // into its place.
  for (int i = 0; i < _votings.Size();) {
    if (_votings[i].IsAccepted(server.GetIdentities()))
      Apply(server, i);
    else
      ++i;
  }
}

bool VotingList::Finish(NetworkServer &server, const void *subject, int length) {
  const int index = Find(subject, length);
  // Acceptance is not tested here; requiring a vote ensures that Apply finds a winner.
  if (index < 0 || _votings[index].GetVotes().Size() == 0) return false;
  Apply(server, index);
  return true;
}
