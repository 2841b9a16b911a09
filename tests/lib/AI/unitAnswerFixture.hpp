#pragma once
// What the tests read of the answers units give their subgroups and of
// their reports of lost units: the messages waiting on a group's radio, or
// being said there, in order.
#include <utility>
#include <vector>

#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiRadioOrders.hpp"
#include "lib/AI/aiUnit.hpp"

namespace answertest {

// The answers of the unit on the group's order channel; none without a
// group.
inline std::vector<int> QueuedAnswers(AIGroup *group, const AIUnit *unit) {
  std::vector<int> answers;
  if (!group) return answers;
  const RadioChannel *channel = group->GetOrderChannel();
  const auto take = [&](const RadioMessage *message) {
    const auto *answer = dynamic_cast<const RadioMessageUnitAnswer *>(message);
    if (answer && answer->GetFrom() == unit) answers.push_back(answer->GetAnswer());
  };
  take(channel->GetActualMessage());
  for (int i = 0; i < channel->GetQueued().Size(); ++i) take(channel->GetQueued()[i].GetRef());
  return answers;
}

// The reports of lost units on the group's order channel: (reporter, lost
// unit) each.
inline std::vector<std::pair<AIBrain *, AIBrain *>> LossReports(AIGroup *group) {
  std::vector<std::pair<AIBrain *, AIBrain *>> reports;
  const RadioChannel *channel = group->GetOrderChannel();
  const auto take = [&](const RadioMessage *message) {
    if (const auto *report = dynamic_cast<const RadioMessageUnitKilled *>(message))
      reports.push_back({report->GetSender(), report->GetWho()});
  };
  take(channel->GetActualMessage());
  for (int i = 0; i < channel->GetQueued().Size(); ++i) take(channel->GetQueued()[i].GetRef());
  return reports;
}

} // namespace answertest
