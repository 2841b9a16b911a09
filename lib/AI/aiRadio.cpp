#include "lib/AI/aiRadio.hpp"

bool RadioChannel::IsQueued(int type, const AIBrain *to) const {
  for (const std::shared_ptr<RadioMessage> &message : _queued)
    if (message && message->GetType() == type && message->GetTo() == to) return true;
  // The message being sent now is the speaking one; none until the radio
  // speaks.
  return false;
}
