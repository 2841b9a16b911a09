#pragma once
// The support talk of a side: a group asks its centre for a medic,
// repairs, fuel or ammunition; the headquarters answers when the side has
// no such support; a group sent to help confirms the task, reports itself
// ready and the helped group finally reports its need met.
#include "Es/Types/lLinks.hpp"
#include "lib/AI/aiRadio.hpp"
#include "lib/AI/radioSpeaker.hpp"

// A message whose sender is the leader of its group.
class RadioMessageSupportGroup : public RadioMessage {
public:
  RadioMessageSupportGroup() = default;
  explicit RadioMessageSupportGroup(AIGroup *group) : _from(group) {}
  AIBrain *GetSender() const override;
  AIGroup *GetGroup() const { return _from.GetLink(); }
  RString GetCategory() const override { return RString("NormalCommand"); }
  // The base, then "from" (the group) as a reference.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

protected:
  PermanentLink<AIGroup> _from;
};

// The group asks its centre for support of a kind.
class RadioMessageSupportAsk : public RadioMessageSupportGroup {
public:
  static constexpr int Type = 31;
  RadioMessageSupportAsk() = default;
  RadioMessageSupportAsk(AIGroup *group, int kind) : RadioMessageSupportGroup(group), _type(kind) {}
  int GetType() const override { return Type; }
  int GetKind() const { return _type; }
  // The kind's sentence with the grid of the leader's position; "" without
  // group or leader, and for a kind no support gives (the check "Action").
  RString PrepareSentence(RadioSentence &sentence) const override;
  // The centre takes the request (AICenter::AskSupport); a kind no
  // support gives is not taken.
  void OnTransmitted(int channelKind) override;
  // The group's keys, then the kind by its user-action name under
  // "supportType" (default None): "type" already holds the message's type.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

private:
  int _type = 0;
};

// The headquarters tells a group that its side has no support of the
// kind asked for. Spoken under the first headquarters identity, with its
// voice and pitch.
class RadioMessageSupportNotAvailable : public RadioMessage {
public:
  static constexpr int Type = 38;
  RadioMessageSupportNotAvailable();
  explicit RadioMessageSupportNotAvailable(AIGroup *to);
  int GetType() const override { return Type; }
  RString GetCategory() const override { return RString("Failure"); }
  AIGroup *GetGroup() const { return _to.GetLink(); }
  // "SentSupportNotAvailable" while the group exists.
  RString PrepareSentence(RadioSentence &sentence) const override;
  RString GetSenderName() const override { return _senderName; }
  // The identity's voice; null without an identity.
  const Speaker *GetSpeaker() const override { return _speaker.IsValid() ? &_speaker : nullptr; }
  // The base, then "to" (the group) as a reference; the identity is chosen
  // again when the message is made.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

private:
  PermanentLink<AIGroup> _to;
  RString _senderName;
  Speaker _speaker;
};

// A supporting group's word to the group it supports: the task taken
// (confirm) or the support arrived (ready).
class RadioMessageSupportTask : public RadioMessageSupportGroup {
public:
  using RadioMessageSupportGroup::RadioMessageSupportGroup;

protected:
  // The supported group's name and the grid of the support position, then
  // the sentence; "" without group, leader or supported group.
  RString PrepareTask(RadioSentence &sentence, const char *name) const;
};

class RadioMessageSupportConfirm : public RadioMessageSupportTask {
public:
  static constexpr int Type = 32;
  using RadioMessageSupportTask::RadioMessageSupportTask;
  int GetType() const override { return Type; }
  RString PrepareSentence(RadioSentence &sentence) const override {
    return PrepareTask(sentence, "SentSupportConfirm");
  }
};

class RadioMessageSupportReady : public RadioMessageSupportTask {
public:
  static constexpr int Type = 33;
  using RadioMessageSupportTask::RadioMessageSupportTask;
  int GetType() const override { return Type; }
  RString PrepareSentence(RadioSentence &sentence) const override { return PrepareTask(sentence, "SentSupportReady"); }
};

// The helped group's need is met.
class RadioMessageSupportDone : public RadioMessageSupportGroup {
public:
  static constexpr int Type = 34;
  using RadioMessageSupportGroup::RadioMessageSupportGroup;
  int GetType() const override { return Type; }
  // "SentSupportDone" with group and leader.
  RString PrepareSentence(RadioSentence &sentence) const override;
  // The centre drops the group's request and releases its supporters
  // (AICenter::SupportDone).
  void OnTransmitted(int channelKind) override;
};
