#pragma once
// The messages units send on radio channels, in the least form the
// channels need: the type of each, the units it goes from and to, its
// priority, expiry and whether it was transmitted, the voice and category
// its protocol is read by, its notices, its words, and its saved state with
// the factory that makes a message of a saved "type" again. The sentences
// and the message classes of the AI come with the radio of the groups.
#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Types/lLinks.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/radioSentence.hpp"

// What a message prepares to be said: the parameters of its sentence in
// slot order, and the units it names in the order they were added.
struct RadioSentence : SentenceParams {
  AutoArray<LLink<AIBrain>> units;
  void AddUnit(AIBrain *unit) { units.Add(LLink<AIBrain>(unit)); }
};

class RadioMessage : public RemoveLLinks, public SerializeClass {
public:
  ~RadioMessage() override = default;
  // The message's type (4 for a cease-fire call).
  virtual int GetType() const = 0;
  // The name the factory makes the message again by; "" for a message
  // that the factory cannot make.
  virtual const char *GetTypeName() const { return ""; }
  // The unit the message is addressed to; null for none.
  virtual AIBrain *GetTo() const { return nullptr; }
  // The unit that sends it; null for none.
  virtual AIBrain *GetSender() const { return nullptr; }
  // The voice it is spoken with (the sender's); null without a sender.
  virtual const Speaker *GetSpeaker() const { return nullptr; }
  // The category under which the voice's protocol gives "priority" and
  // "timeout".
  virtual RString GetCategory() const { return RString(); }
  // The message was dropped without being spoken.
  virtual void OnCanceled() {}
  // The message's first word started on a channel of the kind (or the
  // channel finished it silently).
  virtual void OnTransmitted(int channelKind) {}
  // Whether the message carries a text of its own.
  virtual bool HasText() const { return false; }
  // A text of its own, or a sender that is alive, asleep or unconscious.
  virtual bool CanBeSpoken() const;
  // The message's sentence id and its sender's name ("<null>" without one).
  virtual RString GetDebugText() const;
  // The words of the message's sentence.
  virtual void GetWords(AutoArray<RadioWord> &words) const {}
  // Seconds the message may wait in a channel's queue; 0: only the
  // protocol's time-out holds.
  virtual float GetTimeToLive() const { return 0; }
  // Fills the sentence (its parameters appended in slot order, the units
  // it names) and answers its id; "" when nothing is said.
  virtual RString PrepareSentence(RadioSentence &sentence) const { return RString(); }
  // Whether the message reports on a unit of the sender's (every message
  // but a plain radio text).
  virtual bool IsUnitReport() const { return true; }
  // The radio sound class a plain radio text plays, and the name it is
  // sent under; empty for other messages.
  virtual RString GetWave() const { return RString(); }
  virtual RString GetSenderName() const { return RString(); }
  // "type" (saving), "priority", "timeout" (relative to the game clock)
  // and "transmitted".
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  int32_t _priority = 0;
  // Expiry in ms of the game clock.
  int32_t _timeout = 0;
  bool _transmitted = false;

  // ---- the factory ----
  using Creator = RadioMessage *(*)();
  // Makes the messages of the type name (replacing an earlier creator).
  static void RegisterType(const char *typeName, Creator creator);
  // The message of the "type" the class names; null for an unknown one.
  static Ref<RadioMessage> CreateFromArchive(ParamArchive &ar);
};

// A unit tells another one to cease fire: the sender, the unit addressed
// and a flag (1 within a group, 0 between groups of a side).
class RadioMessageCeaseFire : public RadioMessage {
public:
  static constexpr int Type = 4;
  RadioMessageCeaseFire(AIBrain *from, AIBrain *to, bool flag) : _from(from), _to(to), _flag(flag) {}
  int GetType() const override { return Type; }
  AIBrain *GetTo() const override { return _to.GetLink(); }
  AIBrain *GetSender() const override { return _from.GetLink(); }
  AIBrain *GetFrom() const { return _from.GetLink(); }
  bool GetFlag() const { return _flag; }

private:
  LLink<AIBrain> _from, _to;
  bool _flag;
};

class AIGroup;

// A unit reports that it has joined a group: said in the unit's voice as
// "SentJoinCompleted" with the unit named.
class RadioMessageJoinDone : public RadioMessage {
public:
  static constexpr int Type = 36;
  static constexpr const char *TypeName = "RadioMessageJoinDone";
  RadioMessageJoinDone() = default;
  RadioMessageJoinDone(AIBrain *from, AIGroup *to) : _from(from), _to(to) {}
  static RadioMessage *Create() { return new RadioMessageJoinDone(); }

  void OnTransmitted(int channelKind) override {}
  int GetType() const override { return Type; }
  const char *GetTypeName() const override { return TypeName; }
  RString GetCategory() const override { return RString("JoinCompleted"); }
  // Nothing without the unit; else notes whether the unit is the one
  // controlling the camera's object and names it.
  RString PrepareSentence(RadioSentence &sentence) const override;
  AIBrain *GetSender() const override { return _from.GetLink(); }
  AIBrain *GetFrom() const { return _from.GetLink(); }
  AIGroup *GetGroup() const { return _to.GetLink(); }
  // Whether the last prepared sentence was the camera's own unit's.
  bool IsFromCameraUnit() const { return _fromCameraUnit; }
  // The base, then "From" and "To" as references.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

private:
  LLink<AIBrain> _from;
  PermanentLink<AIGroup> _to;
  // Set when the sentence is prepared.
  mutable bool _fromCameraUnit = false;
};

// A radio text a script sends: the radio sound class of the wave name is
// played, from a unit or under a headquarters identity's name.
class RadioMessageText : public RadioMessage {
public:
  static constexpr int Type = 13;
  static constexpr const char *TypeName = "RadioMessageText";
  RadioMessageText() = default;
  RadioMessageText(const RString &wave, AIBrain *sender, float timeToLive)
      : _wave(wave), _sender(sender), _timeToLive(timeToLive) {}
  RadioMessageText(const RString &wave, const RString &senderName, float timeToLive)
      : _wave(wave), _senderName(senderName), _timeToLive(timeToLive) {}
  static RadioMessage *Create() { return new RadioMessageText(); }

  void OnTransmitted(int channelKind) override {}
  float GetTimeToLive() const override { return _timeToLive; }
  int GetType() const override { return Type; }
  const char *GetTypeName() const override { return TypeName; }
  RString GetCategory() const override { return RString("Design"); }
  // The wave name when its radio sound class is found (quietly), else
  // nothing.
  RString PrepareSentence(RadioSentence &sentence) const override;
  AIBrain *GetSender() const override { return _sender.GetLink(); }
  bool IsUnitReport() const override { return false; }
  RString GetWave() const override { return _wave; }
  RString GetSenderName() const override { return _senderName; }
  // A text of its own: spoken only when its radio sound class exists.
  bool HasText() const override;
  // The base, then "wave", "ttl", "sender" (a reference) and "senderName".
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

private:
  RString _wave;
  LLink<AIBrain> _sender;
  RString _senderName;
  float _timeToLive = 0;
};
