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
  // The id of the sentence to say, its parameters appended in slot order;
  // "" when nothing is said.
  virtual RString PrepareSentence(SentenceParams &params) const { return RString(); }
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
