// Radio channels and their messages, and the speaker voices: the queue,
// the per-frame step, words played as chained waves, the saved state and
// the word files of a voice.
#include "lib/AI/aiRadio.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "El/Math/random.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/paths.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/soundScene.hpp"
#include "lib/World/world.hpp"

namespace RadioSource {
// Source position of the channel's checks.
constexpr const char *File = "lib/speaker";
// Line and text passed to FailedCheck when Cancel finds the message neither current nor queued;
// the next pair does the same for Replace.
constexpr int CancelLine = 171;
constexpr const char *CancelMessage = "Canceled message never transmitted.";
constexpr int ReplaceLine = 207;
constexpr const char *ReplaceMessage = "Replaced message never transmitted.";
} // namespace RadioSource

namespace radiochannel {

// A text entry of the class, or the value given.
RString ClassText(const ParamEntryPtr &cls, const char *key) {
  // A null class, a missing entry, a subclass and an array all end in the same empty text, so
  // callers need no checks of their own.
  ParamEntryPtr entry = cls ? cls->FindEntry(key) : ParamEntryPtr();
  return entry && !entry->IsClass() && !entry->IsArray() ? entry->GetValue() : RString();
}
// Answers 0 for anything that is not a plain value. A caller with another default must therefore
// test the class first, and still gets 0 when the class lacks the key.
float ClassFloat(const ParamEntryPtr &cls, const char *key) {
  ParamEntryPtr entry = cls ? cls->FindEntry(key) : ParamEntryPtr();
  return entry && !entry->IsClass() && !entry->IsArray() ? entry->GetFloat() : 0.0f;
}

// Null data and a zero-length text count alike.
bool IsEmpty(const RString &text) { return !text.Data() || !*text.Data(); }

// A file name made of data: no ".." component and no drive, so that no
// sound is opened outside the game's folders.
bool IsSafeWordFile(const RString &name) {
  // A colon anywhere refuses the name, not just one in second place.
  const char *text = name.Data() ? name.Data() : "";
  return !std::strchr(text, ':') && !Platform::HasParentComponent(text);
}

// The kinds' classes under "RadioChannels".
const char *const ChannelClasses[] = {"GlobalChannel",  "SideChannel",    "CommandChannel",
                                      "GroupChannel",   "VehicleChannel", "DirectSpeakingChannel"};

} // namespace radiochannel

// ---- messages ----------------------------------------------------------------------

bool RadioMessage::CanBeSpoken() const { return HasText() || SenderCanSpeak(this); }

// Unlike SenderCanSpeak, a sender name alone is not enough here: without text, a living sender is
// needed.
bool RadioMessageText::CanBeSpoken() const {
  const AIBrain *sender = GetSender();
  return HasText() || (sender && sender->IsAlive());
}

// A message with a sender name passes without any unit behind it; otherwise the sender must exist
// and be alive.
bool SenderCanSpeak(const RadioMessage *message) {
  if (!message) return false;
  const RString name = message->GetSenderName();
  if (name.Data() && name.Data()[0]) return true;
  const AIBrain *sender = message->GetSender();
  return sender && sender->IsAlive();
}

// Takes back the group's "reported down" mark for a unit that proves to be alive. False means
// nothing was changed: no unit, no group, or a dead unit.
bool NoteUnitAlive(AIBrain *unit) {
  AIGroup *group = unit ? unit->GetGroup() : nullptr;
  if (!group || !unit->IsAlive()) return false;
  group->SetReportedDown(unit, false);
  return true;
}

// The position in this table is the variable's index. FindVariable returns it and GetVariable uses
// it on its own table of getters, so both tables must keep the same order and change together.
const char *const RadioMessage::VariableNames[RadioMessage::VariableCount] = {
    "Rank", "Captive", "Safe", "Combat", "Stealth", "Morale", "Danger", "GroupCompactness", "DistanceToUnit",
    "DistanceToSender", "DistanceToGroup", "DistanceToLocation", "GroupCoreRadius", "UnitDistanceFactor",
    "InsideLocation", "MoveToObject", "DistanceToRecipients", "RecipientsRadius"};

const char *const RadioMessage::CategoryNames[RadioMessage::CategoryCount] = {
    "NormalCommand", "UrgentCommand", "UICommand",    "PriorityReport", "Report",        "CriticalReport", "Failure",
    "Detected",      "Notify",        "Completition", "Confirmation",   "JoinCompleted", "Design",         "Default"};

const Speaker *RadioMessage::GetSpeaker() const {
  const AIBrain *sender = GetSender();
  return sender ? sender->GetSpeaker() : nullptr;
}

namespace {
// A value clamped to 0..1; a value that is not a number gives 0.
float RadioUnitClamp(float value) {
  // The negated test is what catches a value that is not a number: every comparison with it is
  // false, so "value < 0" would let it through.
  if (!(value >= 0.0f)) return 0.0f;
  return value > 1.0f ? 1.0f : value;
}
} // namespace

// Scales the rank by a sixth, so rank 3 gives 0.5. The result is not clamped, unlike morale and
// danger. A sender without a unit gives 0.
float RadioMessage::GetRankValue() const {
  AIBrain *sender = GetSender();
  const AIUnit *unit = sender ? sender->GetUnit() : nullptr;
  return unit ? float(unit->GetRank()) / 6.0f : 0.0f;
}

float RadioMessage::GetCaptiveValue() const {
  const AIBrain *sender = GetSender();
  return sender && sender->IsCaptive() ? 1.0f : 0.0f;
}

float RadioMessage::GetSafeValue() const {
  const AIBrain *sender = GetSender();
  return sender && sender->GetCombatMode() == CMSafe ? 1.0f : 0.0f;
}

float RadioMessage::GetCombatValue() const {
  const AIBrain *sender = GetSender();
  return sender && sender->GetCombatMode() == CMCombat ? 1.0f : 0.0f;
}

float RadioMessage::GetStealthValue() const {
  const AIBrain *sender = GetSender();
  return sender && sender->GetCombatMode() == CMStealth ? 1.0f : 0.0f;
}

float RadioMessage::GetMoraleValue() const {
  const AIBrain *sender = GetSender();
  // Maps morale from -1..1 onto 0..1: -0.5 gives 0.25 and 0 gives 0.5. No sender gives 0, the same
  // as the lowest morale.
  return sender ? RadioUnitClamp((sender->GetMorale() + 1.0f) * 0.5f) : 0.0f;
}

float RadioMessage::GetDangerValue() const {
  const AIBrain *sender = GetSender();
  const AIGroup *group = sender ? sender->GetGroup() : nullptr;
  const AICenter *center = group ? group->GetCenter() : nullptr;
  const Object *entity = sender ? sender->GetVehicle() : nullptr;
  if (!center || !entity) return 0.0f;
  // The exposure at the sender's vehicle is scaled so that 2500 gives 0.5, and 5000 or more gives
  // 1.
  return RadioUnitClamp(center->GetExposureAt(entity->GetPosition()) * 0.0002f);
}

float RadioMessage::GetVariable(int index) const {
  using Getter = float (RadioMessage::*)() const;
  // Same order as VariableNames; an entry out of place would give one variable's value under
  // another's name.
  static constexpr Getter Getters[VariableCount] = {
      &RadioMessage::GetRankValue,         &RadioMessage::GetCaptiveValue,       &RadioMessage::GetSafeValue,
      &RadioMessage::GetCombatValue,       &RadioMessage::GetStealthValue,       &RadioMessage::GetMoraleValue,
      &RadioMessage::GetDangerValue,       &RadioMessage::GetGroupCompactness,   &RadioMessage::GetDistanceToUnit,
      &RadioMessage::GetDistanceToSender,  &RadioMessage::GetDistanceToGroup,    &RadioMessage::GetDistanceToLocation,
      &RadioMessage::GetGroupCoreRadius,   &RadioMessage::GetUnitDistanceFactor, &RadioMessage::GetInsideLocation,
      &RadioMessage::GetMoveToObject,      &RadioMessage::GetDistanceToRecipients,
      &RadioMessage::GetRecipientsRadius};
  // Also takes the -1 that FindVariable gives for an unknown name, which then reads as 0.
  if (index < 0 || index >= VariableCount) return 0.0f;
  return (this->*Getters[index])();
}

int RadioMessage::FindVariable(const char *name) {
  for (int i = 0; name && i < VariableCount; ++i)
    if (std::strcmp(VariableNames[i], name) == 0) return i;
  return -1;
}

// Starts a reply: puts the speaking unit into the sentence and answers the sentence name. An empty
// answer means one of the two ends is gone, and then the sentence is left untouched. Whether the
// unit is alive is not asked, and _playerMsg records if it is the one the camera is on.
RString RadioMessageReply::PrepareReply(RadioSentence &sentence, const char *name) const {
  AIBrain *from = _from.GetLink();
  if (!from || !_to.GetLink()) return RString();
  _playerMsg = GWorld && GWorld->GetCameraOnBrain() == from;
  sentence.AddUnit(from);
  return RString(name);
}

// As PrepareReply, but a dead unit gives no reply and _playerMsg is left as it was.
RString RadioMessageReply::PrepareQuietReply(RadioSentence &sentence, const char *name) const {
  AIBrain *from = _from.GetLink();
  if (!from || !from->IsAlive() || !_to.GetLink()) return RString();
  sentence.AddUnit(from);
  return RString(name);
}

RString RadioMessage::GetDebugText() const {
  const AIBrain *sender = GetSender();
  char text[256];
  // A longer text is cut at 255 characters; snprintf still ends it with a zero.
  std::snprintf(text, sizeof text, "%s (%s)", GetTypeName(),
                sender ? sender->GetDebugName().Data() : "<null>");
  return RString(text);
}

// ---- the channel ---------------------------------------------------------------------

OnPlayRadioContext::OnPlayRadioContext() = default;
OnPlayRadioContext::~OnPlayRadioContext() = default;

// Null for a kind outside the table. The table must list the classes in the order of the kind
// numbers, with KindDirect last.
const char *RadioChannel::ClassName(int kind) {
  return kind >= 0 && kind <= KindDirect ? radiochannel::ChannelClasses[kind] : nullptr;
}

RadioChannel::RadioChannel() = default;

RadioChannel::RadioChannel(int kind, const ParamEntryPtr &cls) : _channel(kind), _cls(cls) {
  using namespace radiochannel;
  // Without a class the channel keeps its default members and just knows its kind.
  if (!cls || !cls->IsClass()) return;
  // The fraction is cut off, so 2.9 becomes level 2.
  _level = int(ClassFloat(cls, "level"));
  _noise = ClassText(cls, "noise");
  _micOuts = ClassText(cls, "micOuts");
  _pauseAfterWord = ClassFloat(cls, "pauseAfterWord");
  _pauseInNumber = ClassFloat(cls, "pauseInNumber");
  _pauseAfterNumber = ClassFloat(cls, "pauseAfterNumber");
  _pauseInUnitList = ClassFloat(cls, "pauseInUnitList");
  _pauseAfterUnitList = ClassFloat(cls, "pauseAfterUnitList");
  ParamEntryPtr sound3D = cls->FindEntry("sound3D");
  _sound3D = sound3D && !sound3D->IsClass() && !sound3D->IsArray() && sound3D->GetBool();
}

// Messages still waiting are released without OnCanceled or OnTransmitted; call DeliverAll or
// CancelAll beforehand if their effects matter.
RadioChannel::~RadioChannel() {
  _messageQueue.Clear();
  _actualMsg = nullptr;
  _speaker = Speaker();
  StopWaves();
}

// Adds seconds to a millisecond time without overflow: the sum is made in double and held to the
// range of Time before it is narrowed. At 1000 ms, 1.5 seconds gives 2500. An infinite or
// undefined length gives NeverMs.
int32_t RadioChannel::TimeAfterSeconds(int32_t now, float seconds) {
  const double ms = double(seconds) * 1000.0;
  if (!std::isfinite(ms)) return Time::NeverMs;
  const double sum = double(now) + std::nearbyint(ms);
  if (sum >= double(Time::NeverMs)) return Time::NeverMs;
  if (sum <= double(Time::EarliestMs)) return Time::EarliestMs;
  return int32_t(sum);
}

void RadioChannel::StopWaves() {
  _speechWave.StopAndFree();
  _noiseWave.StopAndFree();
}

// Ends the current message and its sound. The local reference keeps the message alive, and the
// channel lets go of it before OnCanceled, so a handler that looks at the channel no longer finds
// it there. The pause is cleared too, so that the next message need not wait for it.
void RadioChannel::DropCurrent(bool notice) {
  if (!_actualMsg) return;
  Ref<RadioMessage> message = _actualMsg;
  _actualMsg = nullptr;
  if (notice) message->OnCanceled();
  _pauseLeft = 0;
  StopWaves();
}

// Queues a message by priority. Priority and timeout come from the class named by the message's
// category inside the speaker's protocol; with no speaker, protocol or such class they stay 0 and
// 1000 seconds. The message being spoken is not interrupted, whatever the priority of the new one.
void RadioChannel::Transmit(RadioMessage *message) {
  if (!message) return;
  int32_t priority = 0;
  float timeout = 1000.0f;
  const Speaker *speaker = message->GetSpeaker();
  if (speaker && speaker->_speaker && !radiochannel::IsEmpty(speaker->_speaker->GetProtocol())) {
    ParamEntryPtr protocol = Pars().FindEntry(speaker->_speaker->GetProtocol().Data());
    const RString category = message->GetCategory();
    ParamEntryPtr cls = protocol && protocol->IsClass() && !radiochannel::IsEmpty(category)
                            ? protocol->FindEntry(category.Data())
                            : ParamEntryPtr();
    // Once the class is found, both values are taken from it: a missing "timeout" gives 0 seconds,
    // not the 1000 above.
    if (cls && cls->IsClass()) {
      priority = int32_t(radiochannel::ClassFloat(cls, "priority"));
      timeout = radiochannel::ClassFloat(cls, "timeout");
    }
  }
  message->_priority = priority;
  message->_timeOut = TimeAfterSeconds(Glob().time, timeout);
  int index = _messageQueue.Size();
  for (int i = 0; i < _messageQueue.Size(); ++i) {
    // The strict comparison keeps equal priorities in order of arrival. With 5, 3, 3, 1 waiting, a
    // new 3 goes in at index 3, behind the other two and before the 1.
    if (_messageQueue[i] && _messageQueue[i]->_priority < priority) {
      index = i;
      break;
    }
  }
  _messageQueue.Insert(index, Ref<RadioMessage>(message));
}

// Withdraws a message and tells it so. If it was the current one, the channel goes on to the next
// message at once; a queued one is just taken out. A message found in neither place is reported by
// FailedCheck.
void RadioChannel::Cancel(RadioMessage *message, AIBrain *owner) {
  if (!message) return;
  if (message == _actualMsg.GetRef()) {
    Ref<RadioMessage> held = _actualMsg;
    _actualMsg = nullptr;
    held->OnCanceled();
    NextMessage(owner);
    return;
  }
  for (int i = 0; i < _messageQueue.Size(); ++i) {
    if (_messageQueue[i].GetRef() != message) continue;
    // The reference must be taken before Delete, which may release the last one while OnCanceled
    // is still to be called.
    Ref<RadioMessage> held = _messageQueue[i];
    _messageQueue.Delete(i);
    held->OnCanceled();
    return;
  }
  FailedCheck(RadioSource::File, RadioSource::CancelLine, RadioSource::CancelMessage);
}

// Runs the effects of all messages now, without speaking them. The current one goes first, then
// the queue from its front.
void RadioChannel::DeliverAll() {
  if (_actualMsg) {
    Ref<RadioMessage> held = _actualMsg;
    _actualMsg = nullptr;
    if (!held->_transmitted) {
      held->_transmitted = true;
      held->OnTransmitted(_channel);
    }
  }
  // Messages the effects transmit meanwhile are delivered too.
  while (_messageQueue.Size() > 0) {
    // Taken off the queue before its effect runs, so the effect may transmit or cancel messages
    // without upsetting the loop, which looks at the front afresh each time.
    Ref<RadioMessage> held = _messageQueue[0];
    _messageQueue.Delete(0);
    // Text messages from the queue are dropped here without OnTransmitted, as are those already
    // transmitted.
    if (!held || held->_transmitted || held->GetType() == RadioMessageText::Type) continue;
    held->_transmitted = true;
    held->OnTransmitted(_channel);
  }
  _pauseLeft = 0;
}

// Cancels from a copy of the queue, with the real one already empty. A message that a handler
// transmits meanwhile lands in the fresh queue and survives, and NextMessage at the end can take
// it up.
void RadioChannel::CancelAll(AIBrain *owner) {
  AutoArray<Ref<RadioMessage>> queued = _messageQueue;
  _messageQueue.Clear();
  for (int i = 0; i < queued.Size(); ++i)
    if (queued[i]) queued[i]->OnCanceled();
  queued.Clear();
  if (_actualMsg) {
    Ref<RadioMessage> held = _actualMsg;
    _actualMsg = nullptr;
    held->OnCanceled();
  }
  NextMessage(owner);
}

// Puts one message in the place of another. The current message is told that it is canceled; a
// queued one is swapped without notice. The new message takes over the old position as it is:
// nothing is sorted, and its priority and timeout are not set here.
void RadioChannel::Replace(RadioMessage *oldMessage, RadioMessage *newMessage) {
  if (oldMessage && oldMessage == _actualMsg.GetRef()) {
    Ref<RadioMessage> held = _actualMsg;
    held->OnCanceled();
    _actualMsg = newMessage;
    return;
  }
  for (int i = 0; i < _messageQueue.Size(); ++i) {
    if (!oldMessage || _messageQueue[i].GetRef() != oldMessage) continue;
    _messageQueue[i] = newMessage;
    return;
  }
  FailedCheck(RadioSource::File, RadioSource::ReplaceLine, RadioSource::ReplaceMessage);
}

// Silences a unit in mid-message. A message whose effects have not run yet returns to the front of
// the queue, ahead of any higher priority, and will be spoken from its start; one already
// transmitted is simply let go.
void RadioChannel::StopSpeaking(const AIBrain *unit) {
  if (!_actualMsg || !unit || _actualMsg->GetSender() != unit) return;
  LogReportLine("Stop speaking %s", _actualMsg->GetDebugText().Data());
  Ref<RadioMessage> held = _actualMsg;
  if (!held->_transmitted) _messageQueue.Insert(0, held);
  _actualMsg = nullptr;
  _pauseLeft = 0;
  StopWaves();
}

// Cuts the sound but keeps the outcome: the effects run if they have not yet. In contrast to
// DeliverAll, the message is still the current one while OnTransmitted runs.
void RadioChannel::FinishCurrentSilently() {
  if (!_actualMsg) return;
  Ref<RadioMessage> held = _actualMsg;
  if (!held->_transmitted) {
    // Set before the effect, so that OnPlayRadio or another delivery started from inside it does
    // not run the effect twice.
    held->_transmitted = true;
    held->OnTransmitted(_channel);
  }
  _actualMsg = nullptr;
  _pauseLeft = 0;
  StopWaves();
}

void RadioChannel::CancelCurrent() { DropCurrent(true); }

void RadioChannel::SetAudible(bool audible) {
  // Acts just on the change from audible to inaudible: the message under way has its effects run
  // now and is then finished, not canceled. Switching on, or setting the same value again, changes
  // nothing but the flag.
  if (_audible && !audible && _actualMsg) {
    Ref<RadioMessage> held = _actualMsg;
    if (!held->_transmitted) {
      held->_transmitted = true;
      held->OnTransmitted(_channel);
    }
    _actualMsg = nullptr;
    _pauseLeft = 0;
  }
  _audible = audible;
}

// Stricter than IsIdle: the last message may be gone while its speech or the closing noise still
// sounds.
bool RadioChannel::IsSilent() const {
  return !_actualMsg && _messageQueue.Size() == 0 && !_speechWave && !_noiseWave;
}

bool RadioChannel::IsIdle() const { return _messageQueue.Size() == 0 && !_actualMsg; }

// Looks at the message being spoken as well as at the queue. A null "to" matches messages that
// have no addressee.
bool RadioChannel::IsQueued(int type, const AIBrain *to) const {
  for (int i = 0; i < _messageQueue.Size(); ++i) {
    const RadioMessage *message = _messageQueue[i];
    if (message && message->GetType() == type && message->GetTo() == to) return true;
  }
  const RadioMessage *current = _actualMsg;
  return current && current->GetType() == type && current->GetTo() == to;
}

// One frame of the channel, as a chain of waits: the speech must end, then the noise after it,
// then the pause runs down, and then the next message is taken. Each unfinished stage returns
// early, so the pause does not shrink while something still sounds.
void RadioChannel::Simulate(float deltaT, AIBrain *owner) {
  // A sender may die in mid-message; with no text to show, the message is then canceled and its
  // sound cut.
  if (_actualMsg && !_actualMsg->CanBeSpoken()) DropCurrent(true);
  if (_speechWave) {
    _speechWave->Update();
    // The time limit frees the channel from a wave that never reports its end. SayWord sets it and
    // OnPlayRadio sets it anew as words start.
    if (!_speechWave->IsTerminated() && Glob().time < _speechEnd) return;
    _speechWave.StopAndFree();
    _speechEnd = Time::NeverMs;
    // The speech is over: a closing sound picked from _micOuts takes the place of the background
    // noise. As it sits in _noiseWave, the check below holds the channel until it has ended too.
    if (_audible && _speaker.IsValid() && !radiochannel::IsEmpty(_micOuts)) {
      Ref<AbstractWave> mic = _speaker.SayEffect(nullptr, PickVoiceSound(_micOuts.Data()), false);
      _noiseWave.StopAndFree();
      _noiseWave = mic;
    } else {
      _noiseWave.StopAndFree();
    }
  }
  if (_noiseWave) {
    if (!_noiseWave->IsTerminated()) return;
    _noiseWave.StopAndFree();
  }
  _pauseLeft -= deltaT;
  if (_pauseLeft <= 0) NextMessage(owner);
}

// Says one word of a message. The first word becomes _speechWave and starts at once; later words
// and pauses are queued behind it, so the channel has one wave to watch. A word without a sound
// file is passed over.
void RadioChannel::SayWord(Object *sender, const Speaker &speaker, const RString &word, float pauseAfter,
                           bool opensMessage) {
  if (!speaker.IsValid()) return;
  const EntityAI *senderAI = CastToEntityAI(sender);
  const AIBrain *senderBrain = senderAI ? senderAI->CommanderUnit() : nullptr;
  // True when the camera is on the unit that commands the sender: that player hears the own voice
  // without radio effect or noise.
  bool own = GWorld && senderBrain && GWorld->GetCameraOnBrain() == senderBrain;
  Object *sayAt = nullptr;
  Ref<OnPlayRadioContext> context = new OnPlayRadioContext();
  context->_channel = _channel;
  // The opening word alone carries the message, so its effects run when speech really starts and
  // not again at each word.
  if (opensMessage) context->_message = _actualMsg.GetRef();
  context->_radio = this;
  // Direct speech sounds from the speaker itself. The context gets no sender, which makes
  // OnPlayRadio skip its second, positioned copy, and counting it as "own" turns the radio effect
  // off.
  if (_channel == KindDirect) {
    sayAt = sender;
    own = true;
  } else {
    context->_sender = sender;
  }
  const bool radioEffect = !radiochannel::IsEmpty(_noise) && !own;
  if (!_speechWave) {
    _speaker = speaker;
    // A generous limit of two minutes until the wave starts; OnPlayRadio then replaces it with one
    // made from the real length.
    _speechEnd = TimeAfterSeconds(Glob().time, 120.0f);
    Ref<AbstractWave> wave = speaker.Say(sayAt, word);
    // _speechWave stays empty here, so the next word comes through this branch and opens the
    // speech instead.
    if (!wave) return;
    _speechWave = wave;
    // The callback must be in place before Play, or the start of the wave could pass without
    // delivering the message.
    wave->SetOnPlay(&OnPlayRadio, context);
    // An inaudible channel still plays, at volume 0: the timing and the OnPlayRadio callback, and
    // with them the message's effects, stay the same.
    if (!_audible) wave->SetVolume(0, -1, true);
    wave->Play();
    if (radioEffect) wave->SetRadioEffect(true);
    if (_audible && !radiochannel::IsEmpty(_noise) && !own) {
      Ref<AbstractWave> noise = speaker.SayEffect(nullptr, _noise, true);
      _noiseWave.StopAndFree();
      _noiseWave = noise;
      if (_noiseWave) _noiseWave->Play();
    } else {
      _noiseWave.StopAndFree();
    }
  } else {
    Ref<AbstractWave> wave = speaker.Say(sayAt, word);
    if (wave) {
      wave->SetOnPlay(&OnPlayRadio, context);
      if (!_audible) wave->SetVolume(0, -1, true);
      wave->Queue(_speechWave);
      if (radioEffect) wave->SetRadioEffect(true);
    }
  }
  // Pauses of a hundredth of a second or less are left out. The others are waves of silence queued
  // behind the word, so they need no timer here.
  if (_speechWave && pauseAfter > 0.01f && GSoundScene) {
    Ref<AbstractWave> pause = GSoundScene->OpenPause(pauseAfter);
    if (pause) pause->Queue(_speechWave);
  }
}

// Called for a word's wave when it plays. It delivers the message if the word opens one, sets the
// channel's time limit, and for radio speech lets the sender be heard at its own place too, if
// that is louder than the radio. The context holds links, so each target is tested before use.
void OnPlayRadio(AbstractWave *wave, RefCount *context) {
  auto *radio = dynamic_cast<OnPlayRadioContext *>(context);
  if (!wave || !radio) return;
  if (RadioMessage *message = radio->_message.GetLink(); message && !message->_transmitted) {
    Ref<RadioMessage> held = message;
    // Marked first, so an effect that steps the channel cannot run it again.
    held->_transmitted = true;
    held->OnTransmitted(radio->_channel);
  }
  RadioChannel *channel = radio->_radio.GetLink();
  if (channel) {
    const float length = wave->GetLength();
    // Twice the length plus ten seconds: a word of 3 seconds may hold the channel for up to 16
    // seconds from now.
    const int32_t spoken = RadioChannel::TimeAfterSeconds(Glob().time, 2.0f * length);
    channel->_speechEnd = RadioChannel::TimeAfterSeconds(spoken, 10.0f);
  }
  Object *sender = radio->_sender.GetLink();
  // Direct speech ends here, as its context has no sender; so does speech of a destroyed one,
  // though its message has been delivered above.
  if (!sender || sender->IsDestroyed() || !GSoundScene) return;
  const float volume = GSoundScene->GetRadioVolume() * 0.5f;
  Ref<AbstractWave> copy =
      GSoundScene->OpenPositionalPlain(wave->Name().Data(), sender->GetPosition(), sender->GetSpeed(), volume, -1, 60.0f);
  if (!copy) return;
  copy->SetSpeechKind(0);
  AbstractWave *speech = channel ? channel->_speechWave.GetRef() : nullptr;
  const float speechLoudness = speech ? speech->GetLoudness() : 0.0f;
  // The voice at the sender's place must win by a tenth: against a radio loudness of 0.5 it needs
  // more than 0.55. With no speech wave, any loudness above zero is enough.
  if (copy->GetLoudness() > 1.1f * speechLoudness) {
    if (speech) {
      // The radio wave is muted and not stopped, because the queued words hang on it and Simulate
      // waits for its end.
      speech->SetVolume(0, -1, true);
      speech->Update();
    }
    float obstruction = 1.0f, occlusion = 1.0f;
    if (GWorld) GWorld->GetSoundObstruction(sender, false, obstruction, occlusion);
    copy->SetObstruction(obstruction, occlusion, 0);
    copy->Repeat(1);
    copy->Play();
    if (auto *person = dynamic_cast<Person *>(sender)) person->SetDirectSpeechWave(copy);
  } else {
    copy->Terminate();
  }
}

namespace radiochannel {

// One message in its class: made by the factory in the first loading pass,
// then transferred. A message whose load fails is dropped (null) with its
// statements reported, and the channel goes on with the others; a failing
// save ends the channel's save with its code.
LSError TransferMessage(ParamArchive &ar, ParamArchive &arRef, Ref<RadioMessage> &message,
                        std::initializer_list<const char *> statements) {
  // The object is made in the first pass alone; later passes fill the same one, so links to it
  // stay good. If none could be made, the entry is skipped without an error.
  if (ar.IsLoading() && ar.GetPass() == 1) message = RadioMessage::CreateObject(arRef);
  if (!message) return LSOK;
  const LSError result = message->Serialize(arRef);
  if (result == LSOK) return LSOK;
  ReportFailedStatement("value->Serialize(arRef)");
  for (const char *statement : statements) ReportFailedStatement(statement);
  if (ar.IsSaving()) return result;
  message = nullptr;
  return LSOK;
}

} // namespace radiochannel

// Saves or loads the audible flag, the current message and the queue. Loading runs in passes: the
// first makes the messages and sizes the queue, later ones go through the same objects again.
// Waves, pause and time limit are not saved.
LSError RadioChannel::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(ar.Serialize("audible", _audible, 1), "ar.Serialize(\"audible\", _audible, 1)");
  // The current message in its own class, made again by the factory.
  {
    ParamArchive arRef;
    LSError result = LSOK;
    if (ar.IsSaving()) {
      // No class is written when there is no current message; loading takes the missing class to
      // mean just that.
      if (_actualMsg && ar.OpenSubclass("actualMsg", arRef, true)) {
        result = radiochannel::TransferMessage(ar, arRef, _actualMsg, {"ar.Serialize(\"actualMsg\", _actualMsg, 1)"});
        ar.CloseSubclass(arRef);
      }
    } else if (!ar.OpenSubclass("actualMsg", arRef)) {
      // Cleared in the first pass only, since later passes must not undo what the first one set
      // up.
      if (ar.GetPass() == 1) _actualMsg = nullptr;
    } else {
      result = radiochannel::TransferMessage(ar, arRef, _actualMsg, {"ar.Serialize(\"actualMsg\", _actualMsg, 1)"});
      ar.CloseSubclass(arRef);
    }
    if (result != LSOK) return result;
  }
  // The queue: "items" and one class per message.
  ParamArchive arCls;
  if (ar.IsSaving()) {
    // An empty queue writes no class at all, and loading without one clears the queue in return.
    if (_messageQueue.Size() == 0) return LSOK;
    if (!ar.OpenSubclass("messageQueue", arCls)) {
      ar.OnError(ar.NoEntryError(), "messageQueue");
      return ar.NoEntryError();
    }
  } else if (!ar.OpenSubclass("messageQueue", arCls)) {
    if (ar.GetPass() == 1) _messageQueue.Clear();
    return LSOK;
  }
  int32_t n = _messageQueue.Size();
  LSError result = LSOK;
  if (ar.IsSaving() || ar.GetPass() == 1) {
    result = arCls.Serialize("items", n, 1);
    // Each message needs a class of its own, so a count above the number of entries cannot be
    // right. Refusing it, or a negative one, before Resize keeps a damaged save from asking for a
    // huge queue: 500 items in a class of 4 entries ends with an error.
    if (result == LSOK && ar.IsLoading() && (n < 0 || n > arCls.GetEntryCount())) {
      arCls.OnError(arCls.NoEntryError(), "items");
      result = arCls.NoEntryError();
    }
    if (result != LSOK) {
      ReportFailedStatement("arCls.Serialize(\"items\", n, minVersion)");
      ReportFailedStatement("ar.Serialize(\"messageQueue\", _messageQueue, 1)");
      return result;
    }
    if (ar.IsLoading()) {
      _messageQueue.Clear();
      _messageQueue.Resize(n);
    }
  }
  char buffer[32];
  for (int i = 0; i < _messageQueue.Size(); ++i) {
    // Nothing was made for this slot in the first pass, so there is nothing to transfer. The slot
    // itself stays until the end, to keep the indices in step with the class names.
    if (ar.IsLoading() && ar.GetPass() != 1 && !_messageQueue[i]) continue;
    paramarchive::ItemName(buffer, i);
    ParamArchive arRef;
    if (ar.IsSaving()) {
      // An empty slot leaves a gap in the numbered classes; on loading, the missing class leaves
      // its slot null and it is removed at the end.
      if (!_messageQueue[i] || !arCls.OpenSubclass(buffer, arRef, true)) continue;
    } else if (!arCls.OpenSubclass(buffer, arRef)) {
      continue;
    }
    result = radiochannel::TransferMessage(
        ar, arRef, _messageQueue[i],
        {"arCls.Serialize(buffer, value[i], minVersion)", "ar.Serialize(\"messageQueue\", _messageQueue, 1)"});
    arCls.CloseSubclass(arRef);
    if (result != LSOK) return result;
  }
  ar.CloseSubclass(arCls);
  // Messages the factory could not make, or that did not load, are dropped
  // once loading is done.
  if (ar.IsLoading() && ar.GetPass() == 2)
    for (int i = _messageQueue.Size() - 1; i >= 0; --i)
      if (!_messageQueue[i]) _messageQueue.Delete(i);
  return LSOK;
}

// ---- voices ----------------------------------------------------------------------------

Speaker Speaker::OfVoice(const RString &voiceName, float pitch) {
  // An unknown or empty voice name still gives a Speaker with the pitch, but with no BasicSpeaker
  // inside.
  ParamEntryPtr voices = Pars().FindEntry("CfgVoice");
  ParamEntryPtr voice =
      voices && voices->IsClass() && voiceName.GetLength() > 0 ? voices->FindEntry(voiceName.Data()) : ParamEntryPtr();
  return voice && voice->IsClass() ? Speaker(new BasicSpeaker(*voice), pitch) : Speaker(nullptr, pitch);
}

// Reads the protocol name and the sound folders of a voice. A folder with a leading backslash is
// taken from the root without it; any other goes below "voice\", so "abc\" becomes "voice\abc\".
BasicSpeaker::BasicSpeaker(const ParamEntry &voice) {
  ParamEntryPtr protocol = voice.FindEntry("protocol");
  if (protocol && !protocol->IsClass() && !protocol->IsArray()) _protocol = protocol->GetValue();
  ParamEntryPtr directories = voice.FindEntry("directories");
  if (!directories || !directories->IsArray()) return;
  for (int i = 0; i < directories->GetSize(); ++i) {
    const IParamArrayValue &item = (*directories)[i];
    // Items that are not text are skipped and the later ones move up, so the second folder means
    // the second text item.
    if (!item.IsTextValue()) continue;
    const RString folder = RString(item.GetValueRaw().Data());
    const char *text = folder.Data() ? folder.Data() : "";
    if (text[0] == '\\') {
      _directories.Add(RString(text + 1));
    } else {
      _directories.Add(RString((std::string("voice\\") + text).c_str()));
    }
  }
}

// Finds the sound file of a word. A word with a leading backslash is itself the file name,
// extension included. Any other is looked up under "Words" in the protocol, joined with a folder
// of the voice and given ".wss". Empty means there is nothing to play.
RString BasicSpeaker::WordFile(const RString &word) const {
  const char *text = word.Data() ? word.Data() : "";
  if (!*text) return RString();
  RString file;
  if (text[0] == '\\') {
    file = RString(text + 1);
  } else {
    ParamEntryPtr protocol = !radiochannel::IsEmpty(_protocol) ? Pars().FindEntry(_protocol.Data()) : ParamEntryPtr();
    if (!protocol || !protocol->IsClass()) return RString();
    ParamEntryPtr words = protocol->FindEntry("Words");
    ParamEntryPtr entry = words && words->IsClass() ? words->FindEntry(text) : ParamEntryPtr();
    // The first text item in the word's array names the file; the other items are not used here.
    const IParamArrayValue *first = nullptr;
    if (entry && entry->IsArray())
      for (int i = 0; i < entry->GetSize() && !first; ++i)
        if ((*entry)[i].IsTextValue()) first = &(*entry)[i];
    const RString name = first ? RString(first->GetValueRaw().Data()) : RString();
    if (radiochannel::IsEmpty(name)) {
      LogReportLine("Protocol %s: Missing word %s", protocol->GetContext().Data(), text);
      return RString();
    }
    const char *nameText = name.Data();
    std::string path;
    if (nameText[0] == '\\') {
      path = nameText + 1;
    } else {
      // The second folder with the switch; the first without a second one.
      const int folder = GSecondVoiceFolder && _directories.Size() > 1 ? 1 : 0;
      // Joined without a separator, so the folder entry must end with its own backslash. With no
      // folders the bare name is used.
      if (folder < _directories.Size() && _directories[folder].Data()) path = _directories[folder].Data();
      path += nameText;
    }
    path += ".wss";
    file = RString(path.c_str());
    // Tested on the joined path, so that a colon or ".." is caught whether it came from the folder
    // or from the name. The refusal is logged like a missing word.
    if (!radiochannel::IsSafeWordFile(file)) {
      LogReportLine("Protocol %s: Missing word %s", protocol->GetContext().Data(), text);
      return RString();
    }
    return file;
  }
  if (!radiochannel::IsSafeWordFile(file)) {
    LogReportLine("Protocol %s: Missing word %s", _protocol.Data() ? _protocol.Data() : "", text);
    return RString();
  }
  return file;
}

// Opens the word's wave in one of two ways. With a sender it sounds from the sender's position at
// half the radio volume, and a person is given the wave as its speaking wave. Without one it is a
// flat 2D sound at full radio volume. The speech kind, 0 or 1, tells the two apart.
Ref<AbstractWave> BasicSpeaker::Say(Object *sender, const RString &word, float pitch, bool loop) const {
  const RString file = WordFile(word);
  if (radiochannel::IsEmpty(file) || !GSoundScene) return nullptr;
  const float radioVolume = GSoundScene->GetRadioVolume();
  Ref<AbstractWave> wave;
  if (sender) {
    wave = GSoundScene->OpenAndPlay(file.Data(), sender, false, sender->GetPosition(), sender->GetSpeed(),
                                    radioVolume * 0.5f, pitch, 60.0f);
    if (!wave) return wave;
    if (auto *person = dynamic_cast<Person *>(sender)) person->SetSpeakingWave(wave);
    wave->SetSpeechKind(0);
    wave->SetSpeechSetting(1.0f);
  } else {
    wave = GSoundScene->OpenAndPlayOnce2D(file.Data(), radioVolume, pitch, false);
    if (!wave) return wave;
    wave->SetSpeechKind(1);
    wave->SetSpeechSetting(1.0f);
  }
  // A finite count, large enough for noise that the channel stops itself when the speech ends.
  if (loop) wave->Repeat(1000);
  return wave;
}

// Picks an item of a sound list by r in 0..1, each item having an equal share. With 4 items, r =
// 0.6 gives 2.4 - 0.5 = 1.9, rounded to index 2.
RString PickVoiceSoundAt(const char *name, float r) {
  ParamEntryPtr voices = Pars().FindEntry("CfgVoice");
  ParamEntryPtr entry = voices && voices->IsClass() && name && *name ? voices->FindEntry(name) : ParamEntryPtr();
  if (!entry || !entry->IsArray() || entry->GetSize() <= 0) return RString();
  const int n = entry->GetSize();
  int index = RoundToInt(r * float(n) - 0.5f);
  // At r = 1 the rounding can reach n, one past the end; at r = 0 it can fall to -1. Both are
  // drawn back to the nearest item.
  if (index > n - 1) index = n - 1;
  if (index < 0) index = 0;
  return RString((*entry)[index].GetValueRaw().Data());
}

// Each call draws from the shared random generator GRandGen; use PickVoiceSoundAt where the choice
// must be repeatable.
RString PickVoiceSound(const char *name) { return PickVoiceSoundAt(name, GRandGen.NextFloat()); }
