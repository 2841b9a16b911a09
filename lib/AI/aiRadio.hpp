#pragma once
// The messages AI units send on radio channels, in the least form: the
// type of each and the units it goes from and to. Channels queue them
// (RadioChannel::Transmit) until the radio speaks them.
#include "Es/Types/lLinks.hpp"
#include "lib/AI/aiBrain.hpp"

class RadioMessage {
public:
  virtual ~RadioMessage() = default;
  // The message's type (4 for a cease-fire call).
  virtual int GetType() const = 0;
  // The unit the message is addressed to; null for none.
  virtual AIBrain *GetTo() const { return nullptr; }
};

// A unit tells another one to cease fire: the sender, the unit addressed
// and a flag (1 within a group, 0 between groups of a side).
class RadioMessageCeaseFire : public RadioMessage {
public:
  static constexpr int Type = 4;
  RadioMessageCeaseFire(AIBrain *from, AIBrain *to, bool flag) : _from(from), _to(to), _flag(flag) {}
  int GetType() const override { return Type; }
  AIBrain *GetTo() const override { return _to.GetLink(); }
  AIBrain *GetFrom() const { return _from.GetLink(); }
  bool GetFlag() const { return _flag; }

private:
  LLink<AIBrain> _from, _to;
  bool _flag;
};
