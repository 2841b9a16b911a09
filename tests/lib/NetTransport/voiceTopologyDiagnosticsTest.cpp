// The voice diagnostics collector: its issue lines with the partial reset,
// the problem lines with the player table, the answers of a request, and
// its lock under writers on several threads.
#include "lib/NetTransport/voiceTopologyDiagnostics.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "El/QStream/qstream.hpp"

namespace {

using Players = AutoArray<NetTransport::PlayerName>;

// An empty RString may give a null Data(), which std::string must not be built from.
std::string ReportOf(const VoiceTopologyDiagnostics &collector, const Players &players = Players()) {
  RString text;
  collector.GetReport(text, players);
  return text.Data() ? text.Data() : "";
}

// The first octet goes into the lowest byte: Ip(10, 0, 0, 5) is 0x0500000A. Each part is made
// unsigned before the shift, since 200 << 24 does not fit a signed int.
constexpr uint32_t Ip(int a, int b, int c, int d) {
  return uint32_t(a) | uint32_t(b) << 8 | uint32_t(c) << 16 | uint32_t(d) << 24;
}

TEST(VoiceTopologyDiagnostics, AFreshCollectorReportsNothing) {
  VoiceTopologyDiagnostics collector;
  EXPECT_EQ(ReportOf(collector), "");
  EXPECT_EQ(collector.GetDeadline(), VoiceTopologyDiagnostics::NoRequest);
  EXPECT_FALSE(collector.IsRequestDue(1000000));
}

TEST(VoiceTopologyDiagnostics, IssueLinesAndThePartialReset) {
  VoiceTopologyDiagnostics collector;
  collector.RecordIssue(5);
  collector.RecordIssue(2);
  collector.RecordIssue(9);
  // Both -1 and the 9 above lie outside 0 to IssueCount - 1 and leave no trace. The lines follow
  // the issue number, not the order of recording, so 2 prints before 5.
  collector.RecordIssue(-1);
  collector.RecordIssue(0); // an empty fixed text prints nothing
  EXPECT_EQ(ReportOf(collector), "BAD: Get client address failed!\nBAD: MaxRetranslateTargets Overflow!\n");

  for (int i = 0; i < VoNDiagnostics::IssueCount; ++i) collector.RecordIssue(i);
  collector.RecordAddressChange(7, Ip(10, 0, 0, 5), 2302, Ip(10, 0, 0, 6), 2304);
  collector.RecordRelay(3, 4);
  collector.RecordEmptyRelay(3, 4);
  collector.SetOwnText(RString("own state"));
  collector.Reset(false);
  EXPECT_EQ(ReportOf(collector), "BAD: Get client address failed!\nown state\n")
      << "only line 2 and the own text stay";

  collector.RecordIssue(8);
  // A full reset clears issue 2 as well, which the partial one kept, but the own text survives
  // both.
  collector.Reset(true);
  EXPECT_EQ(ReportOf(collector), "own state\n");
}

TEST(VoiceTopologyDiagnostics, ProblemLinesNameThePlayersFromTheTable) {
  VoiceTopologyDiagnostics collector;
  collector.RecordAddressChange(7, Ip(10, 0, 0, 5), 2302, Ip(10, 0, 0, 6), 2304);
  EXPECT_EQ(ReportOf(collector), "BAD: IPs do not match: id=Unknown, recv=10.0.0.5:2302, tgt=10.0.0.6:2304\n");

  Players players;
  players.Add({7, RString("Bob")});
  players.Add({8, RString("Ann")});
  // A repeated id: the first entry wins, so 7 prints as Bob. Names are looked up when the report
  // is made, which is why the address change recorded before the table existed gets one too.
  players.Add({7, RString("second Bob")});
  // Recorded in reverse on purpose: the report has its own order of issues, address change, relay,
  // empty voice.
  collector.RecordEmptyRelay(8, 9);
  collector.RecordRelay(7, 8);
  collector.RecordIssue(3);
  EXPECT_EQ(ReportOf(collector, players),
            "BAD: Packet Size Overflow!\n"
            "BAD: IPs do not match: id=Bob, recv=10.0.0.5:2302, tgt=10.0.0.6:2304\n"
            "BAD: Retranslate request (from: Bob to: Ann) is out of my peerToPeer set!\n"
            "BAD: Empty voice (from: Ann to: Unknown)\n");

  QOStrStream out;
  collector.AppendProblems(out, players);
  const std::string problems(out.Data(), out.DataSize());
  EXPECT_EQ(problems.find("BAD: Packet"), std::string::npos) << "the problem lines only";
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(problems.rfind("BAD: IPs do not match: id=Bob", 0), 0u);

  // High octets print as unsigned numbers.
  collector.Reset(true);
  collector.RecordAddressChange(1, Ip(255, 254, 0, 200), 65535, Ip(1, 2, 3, 4), 0);
  EXPECT_EQ(ReportOf(collector), "BAD: IPs do not match: id=Unknown, recv=255.254.0.200:65535, tgt=1.2.3.4:0\n");
}

TEST(VoiceTopologyDiagnostics, AnswersReplaceTheWholeReport) {
  VoiceTopologyDiagnostics collector;
  collector.RecordIssue(4);
  collector.RecordRelay(1, 2);
  collector.SetOwnText(RString("own"));
  // Deadline 500 with two answers expected. The request falls due strictly after 500, or earlier
  // once both answers are in.
  collector.OpenRequest(500, 2);
  EXPECT_FALSE(collector.IsRequestDue(500));
  EXPECT_TRUE(collector.IsRequestDue(501)) << "past the deadline";
  collector.AddAnswer(RString("A"), RString("line of A\n"));
  collector.AddAnswer(RString("B"), RString("text of B"));
  EXPECT_TRUE(collector.IsRequestDue(0)) << "every expected answer came";
  // Answers hide the issue, the relay and the own text. Their text is copied as it is, so B's gets
  // no line feed added.
  EXPECT_EQ(ReportOf(collector), "=Player=: A\nline of A\n=Player=: B\ntext of B");

  RString taken;
  collector.TakeReport(taken, Players());
  EXPECT_STREQ(taken.Data(), "=Player=: A\nline of A\n=Player=: B\ntext of B");
  EXPECT_EQ(collector.GetDeadline(), VoiceTopologyDiagnostics::NoRequest);
  EXPECT_EQ(collector.GetExpectedAnswers(), 0);
  EXPECT_EQ(collector.GetReceivedAnswers(), 0);
  EXPECT_EQ(collector.GetAnswerCount(), 0);
  // With the answers gone the own text shows again, while issue 4 and the relay were cleared.
  EXPECT_EQ(ReportOf(collector), "own\n") << "taking the report is a partial reset";
}

// Writers on four threads and a reporting, resetting main thread: every
// report is one a consistent state gives (each line whole, in its order).
TEST(VoiceTopologyDiagnostics, WritersReportsAndResetsOnSeveralThreads) {
  VoiceTopologyDiagnostics collector;
  Players players;
  players.Add({1, RString("One")});
  players.Add({2, RString("Two")});
  constexpr int Rounds = 100000;
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t)
    writers.emplace_back([&collector, t] {
      for (int i = 0; i < Rounds; ++i) {
        // Adding t shifts the threads against each other, so at equal i they make four different
        // kinds of record.
        switch ((i + t) % 4) {
        // Gives issues 3 to 8. Issue 2 is left out, as it is not in the list of expected lines.
        case 0: collector.RecordIssue(3 + i % 6); break;
        case 1: collector.RecordAddressChange(1, Ip(10, 0, 0, 5), 2302, Ip(10, 0, 0, 6), 2304); break;
        case 2: collector.RecordRelay(1, 2); break;
        default: collector.RecordEmptyRelay(2, 1); break;
        }
      }
    });
  // Every line a report may hold, in report order: issue lines 3 to 8,
  // then the three problems.
  std::vector<std::string> order;
  for (int i = 3; i < VoNDiagnostics::IssueCount; ++i) order.push_back(VoiceTopologyDiagnostics::IssueText(i));
  order.insert(order.end(), {"BAD: IPs do not match: id=One, recv=10.0.0.5:2302, tgt=10.0.0.6:2304",
                             "BAD: Retranslate request (from: One to: Two) is out of my peerToPeer set!",
                             "BAD: Empty voice (from: Two to: One)"});
  int faults = 0;
  for (int i = 0; i < Rounds; ++i) {
    const std::string report = ReportOf(collector, players);
    // The position in the expected list only moves forward, so a repeated or misplaced line finds
    // no match. Missing lines are fine, since a reset can come at any moment, and an empty report
    // passes.
    size_t at = 0, next = 0;
    for (size_t start = 0; start < report.size(); start = at + 1) {
      at = report.find('\n', start);
      if (at == std::string::npos) {
        ++faults; // a line without its line feed
        // Leaving here matters: npos + 1 wraps to 0 and the scan would start over forever.
        break;
      }
      const std::string line = report.substr(start, at - start);
      while (next < order.size() && order[next] != line) ++next;
      if (next == order.size()) {
        ++faults; // unknown, torn or out of order
        break;
      }
      ++next;
    }
    // Resets every third round, in turn full and partial: full at 0, partial at 3, full at 6.
    if (i % 3 == 0) collector.Reset(i % 2 == 0);
  }
  // The threads use the collector by reference and must end before it does; destroying a thread
  // that is still joinable would also terminate the program.
  for (std::thread &writer : writers) writer.join();
  EXPECT_EQ(faults, 0);
}

} // namespace
