// The votings of a server: the acceptance tests with and without the
// decided rule, votes replaced and compared as byte strings, the winner and
// the tally, and the list that applies accepted votings to a server whose
// result operation records what it is given.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "lib/Network/networkServer.hpp"
#include "lib/Network/votings.hpp"
#include "tests/El/QStream/streamTestSupport.hpp"

namespace votingstest {

// Takes the length from the array and not from a terminator, so values with zero bytes inside come
// through whole.
std::string VotingText(const VotingBytes &bytes) {
  return std::string(reinterpret_cast<const char *>(bytes.Data()), size_t(bytes.Size()));
}

// Sets the player number alone, which is what a vote is matched to a voter by.
AutoArray<PlayerIdentity> VotingVoters(std::initializer_list<int32_t> players) {
  AutoArray<PlayerIdentity> voters;
  for (int32_t player : players) {
    PlayerIdentity identity;
    identity.player = player;
    voters.Add(identity);
  }
  return voters;
}

// A server whose players are the given ids and whose result operation
// records {subject, value}; a test may act on the list from inside it.
class VotingTestServer : public NetworkServer {
public:
  // The server's identities are the voters that the list counts against, so joining raises the
  // number of votes needed. Ids are added without a check for duplicates.
  void Join(std::initializer_list<int32_t> players) {
    for (int32_t player : players) {
      PlayerIdentity identity;
      identity.player = player;
      GetIdentities().Add(identity);
    }
  }
  // Returns right after the deletion, because the indices behind it have shifted. An unknown
  // player changes nothing. Votings are not looked at again here, so a test calls CheckAll itself
  // after players leave.
  void Leave(int32_t player) {
    AutoArray<PlayerIdentity> &identities = GetIdentities();
    for (int i = 0; i < identities.Size(); ++i)
      if (identities[i].player == player) {
        identities.Delete(i);
        return;
      }
  }
  // The result is recorded before the callback runs, so it is kept whatever the callback does to
  // the list. Without a callback set, recording is all that happens.
  void OnVotingResult(const VotingBytes &subject, const VotingBytes &value) override {
    results.emplace_back(VotingText(subject), VotingText(value));
    if (onResult) onResult(subject, value);
  }
  std::vector<std::pair<std::string, std::string>> results;
  std::function<void(const VotingBytes &, const VotingBytes &)> onResult;
};

// The defaults ask for more than half of the joined players, without the decided rule. Subject and
// value are passed with their lengths, as the list does not rely on a terminator.
void VotingVote(VotingList &list, VotingTestServer &server, const std::string &subject, int32_t player,
                const std::string &value, float threshold = 0.5f, bool decided = false, int minimum = 0) {
  list.AddVote(server, subject.data(), int(subject.size()), threshold, player, value.data(), int(value.size()),
               decided, minimum);
}

// ---- acceptance ----

TEST(VotingsTest, AcceptanceByShareAndByTheDecidedRule) {
  // The votes are one byte each, cast by players 10, 11 and so on. A null line means that the test
  // must write nothing to the log.
  struct Case {
    const char *what;
    int voters;
    float threshold;
    bool decided;
    int minimum;
    std::vector<std::string> votes;
    bool accepted;
    const char *line;
  };
  // By share, the votes must exceed threshold * voters: 2 > 1.5 accepts, 1 > 1.5 and 2 > 2 do not.
  // In the decided cases three votes do not exceed 0.75 * 4 = 3, so the share does not accept
  // them. The rest is counted up to the minimum, 6 - 3 = 3: A with 3 cannot be passed by 0 + 3,
  // while A with 2 could be by 1 + 3.
  const Case cases[] = {
      {"two of three", 3, 0.5f, false, 0, {"A", "B"}, true, nullptr},
      {"one of three", 3, 0.5f, false, 0, {"A"}, false, nullptr},
      {"two of four is not more than half", 4, 0.5f, false, 0, {"A", "B"}, false, nullptr},
      {"decided: three A of six", 4, 0.75f, true, 6, {"A", "A", "A"}, true, "log: First 3, second 0, rest 3"},
      {"decided: A, A, B of six", 4, 0.75f, true, 6, {"A", "A", "B"}, false, "log: First 2, second 1, rest 3"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    AutoArray<PlayerIdentity> voters;
    for (int i = 0; i < c.voters; ++i) {
      PlayerIdentity identity;
      identity.player = 10 + i;
      voters.Add(identity);
    }
    Voting voting("S", 1, c.threshold, c.decided, c.minimum);
    // Player numbers follow those of the voters above, so every vote here belongs to a voter who
    // is present.
    for (size_t i = 0; i < c.votes.size(); ++i) voting.SetVote(10 + int32_t(i), c.votes[i].data(), 1);
    streamtest::LineCapture lines;
    EXPECT_EQ(voting.IsAccepted(voters), c.accepted);
    if (c.line) {
      EXPECT_EQ(lines.lines, std::vector<std::string>{c.line});
    } else {
      EXPECT_TRUE(lines.lines.empty());
    }
  }
}

TEST(VotingsTest, AVoteOfAPlayerWhoLeftCountsForTheWinnerOnly) {
  Voting voting("S", 1, 0.0f, false, 0);
  voting.SetVote(9, "A", 1);
  // Player 9 is gone: with threshold 0 one present vote would accept.
  EXPECT_FALSE(voting.IsAccepted(VotingVoters({1, 2})));
  // The same vote now counts, since player 9 is among the voters and 1 > 0. Before, it was 0 > 0,
  // which is not more.
  EXPECT_TRUE(voting.IsAccepted(VotingVoters({1, 9})));
  int first = -1, second = -1;
  // GetWinner is not given the voters, so it counts the vote of player 9 whether or not that
  // player is still there.
  const VotingBytes *winner = voting.GetWinner(first, second);
  ASSERT_NE(winner, nullptr);
  EXPECT_EQ(VotingText(*winner), "A");
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
}

// ---- votes ----

TEST(VotingsTest, ASecondVoteReplacesTheFirstInItsPlace) {
  Voting voting("S", 1, 0.5f, false, 0);
  voting.SetVote(1, "A", 1);
  voting.SetVote(2, "B", 1);
  // The new value is longer than the old one, so its length must be replaced with it. Keeping the
  // place matters because ties go to the value voted first.
  voting.SetVote(1, "CC", 2);
  ASSERT_EQ(voting.GetVotes().Size(), 2);
  EXPECT_EQ(voting.GetVotes()[0].player, 1);
  EXPECT_EQ(VotingText(voting.GetVotes()[0].value), "CC");
  EXPECT_EQ(VotingText(voting.GetVotes()[1].value), "B");
}

TEST(VotingsTest, ValuesAreComparedAsByteStrings) {
  Voting voting("S", 1, 0.5f, false, 0);
  // A null pointer makes an empty value even though a length of 5 is given, so the length must not
  // be used to read from it.
  voting.SetVote(1, nullptr, 5);
  voting.SetVote(2, "", 0);
  EXPECT_EQ(voting.GetVotes()[0].value.Size(), 0);
  int first = 0, second = 0;
  voting.GetWinner(first, second);
  EXPECT_EQ(first, 2) << "a null value equals another empty value";

  // "ab" and "abc" differ; "ab" twice is one group; a zero byte counts.
  Voting bytes("S", 1, 0.5f, false, 0);
  bytes.SetVote(1, "ab", 2);
  bytes.SetVote(2, "abc", 3);
  bytes.SetVote(3, "ab", 2);
  // The length 4 takes in the zero byte and the x behind it. Compared as C strings this value
  // would be "ab" and would join the group of players 1 and 3.
  bytes.SetVote(4, "ab\0x", 4);
  AutoArray<VotingTallyEntry> tally;
  bytes.GetTally(tally);
  ASSERT_EQ(tally.Size(), 3);
  EXPECT_EQ(VotingText(tally[0].vote.value), "ab");
  EXPECT_EQ(tally[0].count, 2);
  EXPECT_EQ(tally[1].count, 1);
  EXPECT_EQ(tally[2].count, 1);
  EXPECT_EQ(tally[2].vote.value.Size(), 4);

  // The three zero bytes belong to the subject. A comparison that stopped at the first zero would
  // find lengths 3 and 4 equal.
  const char subject[4] = {5, 0, 0, 0};
  EXPECT_TRUE(VotingBytesEqual(MakeVotingBytes(subject, 4), subject, 4));
  EXPECT_FALSE(VotingBytesEqual(MakeVotingBytes(subject, 4), subject, 3));
  EXPECT_TRUE(VotingBytesEqual(MakeVotingBytes(nullptr, 3), "", 0));
}

// ---- winner and tally ----

TEST(VotingsTest, TheWinnerTakesTiesByFirstVote) {
  Voting voting("S", 1, 0.5f, false, 0);
  // Odd starting values, so that the check below can tell outputs left alone from outputs set to
  // zero.
  int first = 7, second = 8;
  EXPECT_EQ(voting.GetWinner(first, second), nullptr);
  EXPECT_EQ(first, 7) << "no votes leave the outputs alone";
  EXPECT_EQ(second, 8);
  const char *values[] = {"A", "B", "B", "A"};
  // A and B end with two votes each. B gets its second vote earlier, so the result shows that the
  // first vote decides a tie and not who reached the count first.
  for (int i = 0; i < 4; ++i) voting.SetVote(i + 1, values[i], 1);
  const VotingBytes *winner = voting.GetWinner(first, second);
  ASSERT_NE(winner, nullptr);
  EXPECT_EQ(VotingText(*winner), "A");
  EXPECT_EQ(first, 2);
  EXPECT_EQ(second, 2);
  // The winner is the value of the first vote for it.
  EXPECT_EQ(winner, &voting.GetVotes()[0].value);
}

TEST(VotingsTest, TheTallyIsByCountAndKeepsFirstVotedOrderAmongEqualCounts) {
  Voting voting("S", 1, 0.5f, false, 0);
  // B has three votes, C two, A and D one each. A was voted before D, so it stays ahead of D.
  const char *values[] = {"A", "B", "B", "C", "D", "C", "B"};
  for (int i = 0; i < 7; ++i) voting.SetVote(i + 1, values[i], 1);
  AutoArray<VotingTallyEntry> tally;
  // An entry left over from before must be gone afterwards, because GetTally fills the array anew
  // and does not append.
  tally.Add(VotingTallyEntry{});
  voting.GetTally(tally);
  std::vector<std::pair<std::string, int>> got;
  for (const VotingTallyEntry &entry : tally) got.emplace_back(VotingText(entry.vote.value), entry.count);
  const std::vector<std::pair<std::string, int>> want = {{"B", 3}, {"C", 2}, {"A", 1}, {"D", 1}};
  EXPECT_EQ(got, want);
  EXPECT_EQ(tally[0].vote.player, 2) << "the entry is the first vote of the value";
}

// ---- the list ----

TEST(VotingsTest, AddVoteCreatesTheVotingWithTheFirstCallsParameters) {
  VotingTestServer server;
  server.Join({1, 2, 3, 4});
  VotingList list;
  VotingVote(list, server, "S", 1, "A", 0.9f);
  // The lower threshold of this call must be ignored. With 0.1 the two votes would exceed 0.4 and
  // accept, while the stored 0.9 asks for more than 3.6.
  VotingVote(list, server, "S", 2, "A", 0.1f);
  ASSERT_EQ(list.Size(), 1);
  EXPECT_EQ(list.Find("S", 1), 0);
  EXPECT_EQ(list.Find("S2", 2), -1);
  EXPECT_EQ(list[0].GetThreshold(), 0.9f);
  EXPECT_EQ(list[0].GetVotes().Size(), 2);
  EXPECT_TRUE(server.results.empty()) << "0.9 of four is not below two";
}

TEST(VotingsTest, AnAcceptingVoteRemovesTheVotingAndPassesItsWinnerOnce) {
  VotingTestServer server;
  server.Join({1, 2, 3});
  VotingList list;
  // A second voting in front of S shows that removing S leaves its neighbour alone. Its one vote
  // does not exceed 1.5.
  VotingVote(list, server, "other", 1, "X");
  VotingVote(list, server, "S", 1, "B");
  // This vote accepts: 2 > 1.5 counts all votes of the voting, whatever their value. B and A then
  // have one each, and the tie goes to B.
  VotingVote(list, server, "S", 2, "A");
  VotingVote(list, server, "S", 3, "A");
  ASSERT_EQ(server.results.size(), 1u);
  // The extra parentheses keep the macro from splitting its arguments at the comma inside the
  // template.
  EXPECT_EQ(server.results[0], (std::pair<std::string, std::string>("S", "B")))
      << "two of three accept at the second vote; B was voted first";
  ASSERT_EQ(list.Size(), 2);
  EXPECT_EQ(list.Find("other", 5), 0);
  EXPECT_EQ(list[1].GetVotes().Size(), 1) << "the third vote opened a new voting";
}

TEST(VotingsTest, RemoveOfAnUnknownSubjectWritesTheCheckLine) {
  VotingTestServer server;
  server.Join({1, 2, 3});
  VotingList list;
  VotingVote(list, server, "S", 1, "A");
  streamtest::LineCapture lines;
  // An unknown subject is reported and the list stays as it is, so the caller need not look it up
  // first.
  list.Remove("T", 1);
  EXPECT_EQ(lines.lines, std::vector<std::string>{"error: lib/network/networkServer(0) : Voting not found"});
  EXPECT_EQ(list.Size(), 1);
  // Removing drops the voting without passing its winner on, so the server's results stay empty.
  list.Remove("S", 1);
  EXPECT_EQ(list.Size(), 0);
  EXPECT_TRUE(server.results.empty());
}

TEST(VotingsTest, CheckAllAppliesEveryAcceptedVotingInListOrder) {
  VotingTestServer server;
  server.Join({1, 2, 3, 4, 5, 6, 7, 8});
  VotingList list;
  for (int32_t player : {1, 2, 3}) VotingVote(list, server, "one", player, "a");
  // The last voter is player 4 here. Like the voters of "one", all three are still present after
  // the players below leave.
  for (int32_t player : {1, 2, 4}) VotingVote(list, server, "two", player, "b");
  VotingVote(list, server, "three", 5, "c");
  ASSERT_EQ(list.Size(), 3);
  EXPECT_TRUE(server.results.empty()) << "three of eight is not more than half";
  // With five players left, three votes accept "one" and "two"; "three"
  // keeps its single vote.
  for (int32_t player : {6, 7, 8}) server.Leave(player);
  // Now 3 > 2.5 accepts and 1 > 2.5 does not. The two accepted votings are neighbours, so a walk
  // that stepped on after removing "one" would miss "two".
  list.CheckAll(server);
  const std::vector<std::pair<std::string, std::string>> want = {{"one", "a"}, {"two", "b"}};
  EXPECT_EQ(server.results, want);
  ASSERT_EQ(list.Size(), 1);
  EXPECT_EQ(list.Find("three", 5), 0);
}

TEST(VotingsTest, FinishPassesTheWinnerOnlyOfAVotingWithVotes) {
  VotingTestServer server;
  server.Join({1, 2, 3, 4, 5, 6});
  VotingList list;
  // Without a voting of that subject there is no winner to pass on: the call returns false and the
  // server hears nothing.
  EXPECT_FALSE(list.Finish(server, "S", 1));
  VotingVote(list, server, "S", 1, "A");
  VotingVote(list, server, "S", 2, "B");
  // Three of six is not more than half, so the voting is still open when Finish is called. Finish
  // ignores the threshold and takes B, two votes to one.
  VotingVote(list, server, "S", 3, "B");
  EXPECT_TRUE(list.Finish(server, "S", 1));
  EXPECT_EQ(server.results, (std::vector<std::pair<std::string, std::string>>{{"S", "B"}}));
  EXPECT_EQ(list.Size(), 0);
  // The first Finish removed the voting, so a repeated call finds nothing and the result is not
  // passed twice.
  EXPECT_FALSE(list.Finish(server, "S", 1));
}

// The result operation may change the list: the voting it is given is a
// copy that left the list before, so what it reads stays whole.
TEST(VotingsTest, TheResultOperationWorksOnACopy) {
  VotingTestServer server;
  server.Join({1, 2});
  VotingList list;
  // With two players one vote does not exceed 1, so both votings stay open until the second vote
  // for "first" below.
  VotingVote(list, server, "first", 1, "x");
  VotingVote(list, server, "second", 1, "y");
  std::vector<std::string> seen;
  server.onResult = [&](const VotingBytes &subject, const VotingBytes &value) {
    // Emptying and refilling the list reallocates its storage.
    while (list.Size()) list.Remove(list[0].GetSubject().Data(), list[0].GetSubject().Size());
    // One vote does not exceed 0.9 * 2 = 1.8, so none of these votings is accepted and the
    // callback is not entered again from within itself.
    for (int i = 0; i < 20; ++i) VotingVote(list, server, "new" + std::to_string(i), 1, "z", 0.9f);
    // Subject and value are read after the list was emptied and refilled, which is the point of
    // the test: references into the list's storage would no longer hold.
    seen.push_back(VotingText(subject) + "=" + VotingText(value));
  };
  VotingVote(list, server, "first", 2, "x");
  EXPECT_EQ(seen, std::vector<std::string>{"first=x"});
  // The twenty votings opened in the callback are all that is left: "second" was removed there,
  // and the call that accepted "first" removes nothing more after the callback returns.
  EXPECT_EQ(list.Size(), 20);
}

} // namespace votingstest
