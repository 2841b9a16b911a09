// The radio channel's speaking step: the next message is closed, chosen and
// turned into a sentence variant, its words and its subtitle; recorded
// messages, headquarters identities, the word speaking with its transmit
// mark, and the radio chat to the other players.
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "El/Common/gameDirs.hpp"
#include "El/Math/random.hpp"
#include "El/SimpleExpression/simpleExpression.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/paths.hpp"
#include "Es/Platform/unicodeCase.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/AI/aiRadio.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/chat.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionResources.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/soundScene.hpp"
#include "lib/World/world.hpp"

namespace {

bool SpeakEmpty(const RString &text) { return !text.Data() || !*text.Data(); }

// A text entry of the class; "" without one.
RString SpeakClassText(const ParamEntryPtr &cls, const char *key) {
  ParamEntryPtr entry = cls && cls->IsClass() ? cls->FindEntry(key) : ParamEntryPtr();
  return entry && !entry->IsClass() && !entry->IsArray() ? entry->GetValue() : RString();
}

// Accepts a null class or name, so lookups can be chained without a test after each step.
ParamEntryPtr SpeakClassIn(const ParamEntryPtr &cls, const char *name) {
  if (!cls || !cls->IsClass() || !name || !*name) return ParamEntryPtr();
  ParamEntryPtr entry = cls->FindEntry(name);
  return entry && entry->IsClass() ? entry : ParamEntryPtr();
}

// The protocol class of the speaker's voice; null without one.
ParamEntryPtr SpeakProtocol(const Speaker *speaker) {
  if (!speaker || !speaker->_speaker || SpeakEmpty(speaker->_speaker->GetProtocol())) return ParamEntryPtr();
  ParamEntryPtr protocol = Pars().FindEntry(speaker->_speaker->GetProtocol().Data());
  return protocol && protocol->IsClass() ? protocol : ParamEntryPtr();
}


// A decimal number read from the text, saturated at INT_MAX so that a long
// run of digits stays a number beyond any parameter.
int SpeakReadNumber(const char *&c) {
  // Wider than the result: a value still below INT_MAX can be multiplied by ten without overflow.
  // Digits after that are consumed but not added, so "99999999999" yields INT_MAX and c stands
  // behind the last digit.
  long long value = 0;
  while (*c >= '0' && *c <= '9') {
    if (value < INT_MAX) value = value * 10 + (*c - '0');
    ++c;
  }
  return value > INT_MAX ? INT_MAX : int(value);
}

// "%N" or "%N.M" after the percent sign (M 1 when not given); false when
// no digit follows.
bool SpeakParamReference(const char *&c, int &n, int &m) {
  // On false c has not moved. "%12.3" gives n 12 and m 3; in "%1." the dot is not followed by a
  // digit, so m is 1 and the dot stays in the text.
  if (*c < '0' || *c > '9') return false;
  n = SpeakReadNumber(c);
  m = 1;
  if (c[0] == '.' && c[1] >= '0' && c[1] <= '9') {
    ++c;
    m = SpeakReadNumber(c);
  }
  return true;
}

// The players' radio chat: only while the session's game runs.
bool SpeakNetworkRunning() {
  return NetworkManager::GetInstance().GetGameState() == NetworkManager::GameStatePlaying;
}

RadioChannel *SpeakChannelOfGroup(AIGroup *group) {
  if (!group) return nullptr;
  return group->GetRadio() ? group->GetRadio() : &group->GetRadioChannel();
}

// Whether the unit speaks on the channel: the sender of its current
// message, or, without one, of its first queued one.
bool SpeakSpeaksOn(const RadioChannel *channel, const AIBrain *unit) {
  if (!channel || !unit) return false;
  // While a message is current its sender alone decides; the queue is not looked at.
  if (const RadioMessage *current = channel->GetActualMessage()) return current->GetSender() == unit;
  const AutoArray<Ref<RadioMessage>> &queue = channel->GetQueued();
  return queue.Size() > 0 && queue[0] && queue[0]->GetSender() == unit;
}

} // namespace

// ---- text and words of a sentence ------------------------------------------------------

RString ToUpperUtf8(const char *text) {
  if (!text) return RString();
  return RString(Platform::UpperCaseUtf8(text, std::strlen(text)).c_str());
}

// Replaces "%N" and "%N.M" by the text of parameter N, counted from 1, and upper-cases the whole
// result. A reference to a parameter that does not exist vanishes, while a percent sign without a
// digit after it is copied as it is.
RString FormatSentenceText(const char *pattern, const SentenceParams &params) {
  constexpr size_t Limit = 2048;
  std::string out;
  for (const char *c = pattern ? pattern : ""; *c && out.size() < Limit - 1;) {
    if (*c == '%') {
      const char *after = c + 1;
      int n = 0, m = 1;
      if (SpeakParamReference(after, n, m)) {
        c = after;
        if (n >= 1 && n <= params.Size() && params[n - 1]) {
          const RString text = params[n - 1]->GetText(m);
          const size_t length = text.Data() ? std::strlen(text.Data()) : 0;
          // A parameter goes in whole or not at all: one that would bring the text to Limit bytes
          // is left out, and the pattern goes on behind it.
          if (out.size() + length < Limit) out.append(text.Data() ? text.Data() : "", length);
        }
        continue;
      }
    }
    out += *c++;
  }
  return ToUpperUtf8(out.c_str());
}

// Turns the variant's "speech" array into words. Plain items are words with the normal pause, "%N"
// items let the parameter add its own words, and empty items or those beginning with an apostrophe
// are skipped.
void BuildSentenceWords(const ParamEntryPtr &variant, AutoArray<RadioWord> &words, const SentenceParams &params,
                        const SentencePauses &pauses) {
  ParamEntryPtr speech = variant && variant->IsClass() ? variant->FindEntry("speech") : ParamEntryPtr();
  if (speech && speech->IsArray()) {
    for (int i = 0; i < speech->GetSize(); ++i) {
      const RString item = RString((*speech)[i].GetValueRaw().Data());
      const char *text = item.Data() ? item.Data() : "";
      if (!*text || *text == '\'') continue;
      // Ends the list at once, without the closing "xmit" mark. The message then takes effect at
      // the latest when NextMessage puts it away.
      if (text[0] == '%' && text[1] == 'q') return;
      if (text[0] == '%') {
        const char *c = text + 1;
        int n = 0, m = 1;
        // An item beginning with a percent sign that names no existing parameter adds nothing; it
        // is not spoken as text.
        if (SpeakParamReference(c, n, m) && n >= 1 && n <= params.Size() && params[n - 1])
          params[n - 1]->AppendWords(words, pauses, m);
        continue;
      }
      RadioWord word;
      word.word = item;
      word.pause = pauses.pauseAfterWord;
      words.Add(word);
    }
  }
  // The mark is not a word to be heard: SayWords turns it into a flag. It is added even when the
  // variant has no "speech".
  RadioWord mark;
  mark.word = RString("xmit");
  mark.pause = 0;
  words.Add(mark);
}

// ---- variants --------------------------------------------------------------------------

ParamEntryPtr SelectSentenceVariant(const RadioMessage *message, const ParamEntryPtr &sentence, float x) {
  // The array holds pairs of a name and a weight expression. Names in "versions" are classes
  // inside this sentence; names in "sentences" are other sentences of the speaker's protocol,
  // where a variant is chosen again with a new random number. Null means that nothing can be said.
  if (!sentence || !sentence->IsClass()) return ParamEntryPtr();
  bool named = false;
  ParamEntryPtr array = sentence->FindEntry("versions");
  if (!array || !array->IsArray()) {
    array = sentence->FindEntry("sentences");
    named = true;
  }
  if (!array || !array->IsArray()) return ParamEntryPtr();
  const int n = array->GetSize() / 2;
  if (2 * n != array->GetSize()) {
    LogReportLine("Sentence %s - size of variants should be even", array->GetContext().Data());
    return ParamEntryPtr();
  }
  // The compiler takes the variable names as strings, so they are converted once, at the first
  // call, and reused.
  static const RString *const names = [] {
    static RString list[RadioMessage::VariableCount];
    for (int i = 0; i < RadioMessage::VariableCount; ++i) list[i] = RString(RadioMessage::VariableNames[i]);
    return list;
  }();
  // Each variable is asked of the message at most once, and only when an
  // expression reads it.
  float values[RadioMessage::VariableCount] = {};
  bool known[RadioMessage::VariableCount] = {};
  AutoArray<float> weights;
  float sum = 0;
  for (int k = 0; k < n; ++k) {
    const RString expression = RString((*array)[2 * k + 1].GetValueRaw().Data());
    ExpressionCode code;
    float weight = 0;
    // An expression that does not compile keeps weight 0 and is still added, so that weights[k]
    // stays in step with pair k.
    if (!code.Compile(expression, names, RadioMessage::VariableCount)) {
      LogReportLine("Error in expression %s - sentence %s", expression.Data() ? expression.Data() : "",
                    array->GetContext().Data());
    } else {
      for (int i = 0; i < code._inputsUsed.Size(); ++i) {
        const int input = code._inputsUsed[i];
        if (input < 0 || input >= RadioMessage::VariableCount || known[input]) continue;
        values[input] = message ? message->GetVariable(input) : 0.0f;
        known[input] = true;
      }
      if (!code.Evaluate(weight, values, RadioMessage::VariableCount)) weight = 0;
    }
    weights.Add(weight);
    sum += weight;
  }
  // Written as a negation so that a sum that is not a number is refused as well as zero.
  if (!(sum > 0)) return ParamEntryPtr();
  // Walks x through the weights. With weights 1 and 3, x 0.2 gives h 0.8, which falls to -0.2 at
  // the first and picks it; x 0.5 gives 2, which leaves 1, so the second is picked. The last one
  // needs no test and takes up any rounding remainder.
  float h = sum * x;
  int picked = n - 1;
  for (int k = 0; k < n - 1; ++k) {
    h -= weights[k];
    if (h <= 0) {
      picked = k;
      break;
    }
  }
  const RString name = RString((*array)[2 * picked].GetValueRaw().Data());
  if (SpeakEmpty(name)) return ParamEntryPtr();
  if (named) return SelectSentence(message, name.Data());
  return SpeakClassIn(sentence, name.Data());
}

// The sentence is looked up in the protocol of the message's speaker, so the same name can lead to
// different words for different voices. A null message has no speaker and gives null.
ParamEntryPtr SelectSentence(const RadioMessage *message, const char *name) {
  ParamEntryPtr protocol = SpeakProtocol(message ? message->GetSpeaker() : nullptr);
  ParamEntryPtr sentence = SpeakClassIn(protocol, name);
  if (!sentence) return ParamEntryPtr();
  return SelectSentenceVariant(message, sentence, GRandGen.NextFloat());
}

// ---- identities and words ----------------------------------------------------------------

bool SelectHQIdentity(RString &name, Speaker &speaker) {
  // Both results are cleared first, so on false the name is empty and the speaker has no voice.
  name = RString();
  speaker = Speaker();
  ParamEntryPtr identities = Pars().FindEntry("CfgHQIdentities");
  if (!identities || !identities->IsClass()) return false;
  for (int i = 0; i < identities->GetEntryCount(); ++i) {
    ParamEntryPtr entry = identities->GetEntry(i);
    if (!entry || !entry->IsClass()) continue;
    // This is the class name, the key by which PlayRecordedMessage finds the identity again, not
    // its displayed "name" text.
    name = RString(entry->GetName().Data());
    ParamEntryPtr pitch = entry->FindEntry("pitch");
    const float value = pitch && !pitch->IsClass() && !pitch->IsArray() ? pitch->GetFloat() : 1.0f;
    speaker = Speaker::OfVoice(SpeakClassText(entry, "speaker"), value);
    return true;
  }
  return false;
}

// Hands the words to the channel one by one. "xmit" is not spoken but sets the flag passed with
// the next word: for "move", "xmit", "over" the flag is false with "move" and true with "over".
void SayWords(const AutoArray<RadioWord> &words, Object *person, RadioChannel &channel, const Speaker &speaker) {
  bool mark = false;
  for (int i = 0; i < words.Size(); ++i) {
    const RString &word = words[i].word;
    // An empty word is logged with the whole sentence and skipped. A pending mark survives it and
    // goes to the next real word.
    if (SpeakEmpty(word)) {
      std::string list;
      for (int j = 0; j < words.Size(); ++j) {
        list += '\'';
        list += words[j].word.Data() ? words[j].word.Data() : "";
        list += "' ";
      }
      LogReportLine("Empty word in sentence %s", list.c_str());
      continue;
    }
    if (stricmp(word.Data(), "xmit") == 0) {
      mark = true;
      continue;
    }
    channel.SayWord(person, speaker, word, words[i].pause, mark);
    mark = false;
  }
}

// ---- the channels a unit speaks on, and the radio chat ----------------------------------

RadioChannel *FindChannelOfSpeaker(AIBrain *unit, const RadioChannel *channel) {
  // Finds the channel of the highest level on which the unit speaks or is next to speak, leaving
  // out the one passed in. NextMessage uses it to keep a unit from talking on two channels at
  // once.
  if (!unit) return nullptr;
  RadioChannel *result = nullptr;
  auto consider = [&](RadioChannel *candidate) {
    if (!candidate || candidate == channel || !SpeakSpeaksOn(candidate, unit)) return false;
    // At equal levels the channel considered later wins, so the order of the calls below matters:
    // world, vehicle, group, side, command and last the person's own.
    if (!result || candidate->GetLevel() >= result->GetLevel()) {
      result = candidate;
      return true;
    }
    return false;
  };
  if (GWorld) consider(GWorld->GetRadio());
  if (auto *vehicle = dynamic_cast<Transport *>(unit->GetInVehicle())) consider(vehicle->GetRadio());
  AIGroup *group = unit->GetGroup();
  consider(SpeakChannelOfGroup(group));
  if (AICenter *center = group ? group->GetCenter() : nullptr) {
    consider(center->GetSideRadio());
    consider(center->GetCommandRadio());
  }
  if (auto *person = dynamic_cast<Person *>(unit->GetPerson())) {
    if (consider(person->GetRadioChannel())) return result;
  }
  return result;
}

RadioChannel *AIBrain::GetSpeakingChannel(const RadioChannel *excluded) const {
  return FindChannelOfSpeaker(const_cast<AIBrain *>(this), excluded);
}

void SendRadioChat(int channel, AIBrain *sender, const RString &text, const AutoArray<RadioWord> &words) {
  // Outside a running session this does nothing, so NextMessage can call it without asking about
  // the network.
  if (!SpeakNetworkRunning()) return;
  NetworkManager::GetInstance().RadioChat(channel, sender, AutoArray<NetworkObject *>(), text, words);
}

void SendRadioChatWave(int channel, AIBrain *sender, const RString &wave, const RString &senderName) {
  if (!SpeakNetworkRunning()) return;
  NetworkManager::GetInstance().RadioChatWave(channel, AutoArray<NetworkObject *>(), wave, sender, senderName);
}

// ---- the channel ---------------------------------------------------------------------------

SentencePauses RadioChannel::GetPauses() const {
  SentencePauses pauses;
  pauses.pauseAfterWord = _pauseAfterWord;
  pauses.pauseInNumber = _pauseInNumber;
  pauses.pauseAfterNumber = _pauseAfterNumber;
  pauses.pauseInUnitList = _pauseInUnitList;
  pauses.pauseAfterUnitList = _pauseAfterUnitList;
  return pauses;
}

// Shows a recorded message in the chat and plays it. A wave name beginning with "#" is a player's
// own file; any other is an entry found by FindRadio. The sender is the unit or, without one, the
// headquarters identity; with neither, nothing happens.
void RadioChannel::PlayRecordedMessage(const RString &wave, AIBrain *unit, const RString &identity,
                                       const RString &player, float duration) {
  if (!unit && SpeakEmpty(identity)) return;
  Object *person = unit ? unit->GetPerson() : nullptr;
  const char *name = wave.Data() ? wave.Data() : "";
  SoundPars pars;
  RString file;
  if (name[0] == '#') {
    // A player's own sound: its file name without the extension is shown.
    const std::string own = name + 1;
    // Only the shown text is cut and loses its extension: "#hello.ogg" appears as "hello", while
    // own remains "hello.ogg" for the path.
    std::string text = own.substr(0, 255);
    if (const size_t dot = text.rfind('.'); dot != std::string::npos) text.erase(dot);
    GChatList().AddMessage(ChatChannel(_channel), unit, RString(text.c_str()), false, false);
    pars.vol = 1.0f;
    pars.freq = 1.0f;
    // The name comes from other players: one that would leave the sound
    // folder is shown and not played.
    if (!own.empty() && Platform::IsSafeDataName(own.c_str())) {
      // With a player name the file comes from that player's folder in the local settings,
      // otherwise from the "sound" folder of the base directory. If the settings folder cannot be
      // had, file stays empty and the message is shown without sound.
      if (!SpeakEmpty(player)) {
        char folder[1024];
        if (GetLocalSettingsDir(folder, sizeof folder))
          file = RString((std::string(folder) + "\\players\\" + EncodeFileName(player).Data() + "\\sound\\" + own).c_str());
      } else {
        const RString base = GetBaseDirectory();
        file = RString((std::string(base.Data() ? base.Data() : "") + "sound\\" + own).c_str());
      }
    }
  } else {
    ParamEntryPtr cls = FindRadio(wave, pars, false);
    if (cls) {
      const RString title = SpeakClassText(cls, "title");
      if (unit) {
        GChatList().AddMessage(ChatChannel(_channel), unit, title, false, false);
      } else {
        // Without a unit the chat row is headed by the "name" text of the headquarters identity.
        ParamEntryPtr hq = SpeakClassIn(Pars().FindEntry("CfgHQIdentities"), identity.Data());
        GChatList().AddRow(ChatChannel(_channel), SpeakClassText(hq, "name"), title, false, false);
      }
    }
    file = pars.name;
  }
  Ref<AbstractWave> played;
  const float acceleration = GWorld ? GWorld->GetTimeAcceleration() : 1.0f;
  // Nothing is played while time runs faster than normal; the message then lasts for its duration
  // instead.
  if (!SpeakEmpty(file) && acceleration <= 1.0f && GSoundScene) {
    // Sound in the world needs a body to come from. Without a unit or its person it is played
    // flat, even on a 3D channel.
    if (_sound3D && unit && person) {
      played = GSoundScene->OpenAndPlay(file.Data(), person, false, person->GetPosition(), person->GetSpeed(),
                                        pars.vol, pars.freq, pars.distance);
      if (auto *speaking = dynamic_cast<Person *>(person); speaking && played) speaking->SetSpeakingWave(played);
    } else {
      played = GSoundScene->OpenAndPlayOnce2D(file.Data(), 1.0f, pars.freq, false);
    }
  }
  if (played) {
    // The first wave becomes the channel's speech and starts at once; a later one is queued behind
    // it so that they do not overlap.
    if (!_speechWave) {
      _speechWave = played;
      played->Play();
    } else {
      played->Queue(_speechWave);
    }
    _pauseLeft = 0;
  } else {
    // With no sound to wait for, the given duration keeps the channel busy.
    _pauseLeft = duration;
  }
  if (unit) {
    const Speaker *own = unit->GetSpeaker();
    // A unit without a speaker leaves a record that has a pitch but no voice, and so no background
    // noise is started below.
    _speaker = own ? *own : Speaker(nullptr, unit->GetSpeakerPitch());
  } else {
    ParamEntryPtr hq = SpeakClassIn(Pars().FindEntry("CfgHQIdentities"), identity.Data());
    ParamEntryPtr pitch = hq ? hq->FindEntry("pitch") : ParamEntryPtr();
    const float value = pitch && !pitch->IsClass() && !pitch->IsArray() ? pitch->GetFloat() : 1.0f;
    _speaker = Speaker::OfVoice(SpeakClassText(hq, "speaker"), value);
  }
  // The noise is a loop that accompanies speech, so it starts only when there is a speech wave.
  // The old loop is stopped before the new one replaces it.
  if (_speechWave && _speaker.IsValid() && !SpeakEmpty(_noise)) {
    Ref<AbstractWave> noise = _speaker.SayEffect(unit ? person : nullptr, _noise, true);
    _noiseWave.StopAndFree();
    _noiseWave = noise;
    if (_noiseWave) _noiseWave->Play();
  }
}

// One step of the channel: finish the message said last, drop expired ones, check that the sender
// is free, then say and show the next. A message passes through a sentence of the speaker's
// protocol if it has one, otherwise through a recorded wave or its plain words.
void RadioChannel::NextMessage(AIBrain *owner) {
  // The message said last takes effect unless its transmit mark did so.
  if (_actualMsg) {
    // Keeps the message alive while the channel already has no current one. The flag is set before
    // the call, so the effect is not triggered twice.
    Ref<RadioMessage> held = _actualMsg;
    _actualMsg = nullptr;
    if (!held->_transmitted) {
      held->_transmitted = true;
      held->OnTransmitted(_channel);
    }
  }
  // Expired messages at the head are cancelled first.
  const int32_t now = Glob().time;
  while (_messageQueue.Size() > 0) {
    Ref<RadioMessage> first = _messageQueue[0];
    // A message is still valid at exactly its time-out. Only the head is tested, so an expired
    // message behind a valid one is cancelled when it gets to the front.
    if (first && now <= first->_timeOut) break;
    // The message leaves the queue before OnCanceled runs; first still holds a reference to it.
    _messageQueue.Delete(0);
    if (first) first->OnCanceled();
  }
  if (_messageQueue.Size() == 0) return;

  Ref<RadioMessage> message = _messageQueue[0];
  AIBrain *sender = message->GetSender();
  Object *person = sender ? sender->GetPerson() : nullptr;
  // A sender busy elsewhere keeps the message waiting.
  if (sender && GWorld && GWorld->IsDynSoundSpeaking(person)) {
    // The message stays at the head of the queue, so a later call tries it again.
    _pauseLeft = 0;
    return;
  }
  if (RadioChannel *other = FindChannelOfSpeaker(sender, this)) {
    // The sender is not null here, as no channel is found for a null unit. The message waits if
    // the other channel has at least this level, or if a sender who is no player has a message
    // under way there. Otherwise the lower channel is silenced in favour of this one.
    if (other->GetLevel() >= _level || (!sender->IsAnyPlayer() && other->GetActualMessage())) {
      _pauseLeft = 0;
      return;
    }
    other->StopSpeaking(sender);
  }

  // From here on the message is taken. The returns below leave it as the current one, so the next
  // call still makes it take effect.
  _messageQueue.Delete(0);
  _actualMsg = message;
  const bool sentences = !GWorld || GWorld->_enableSentences;
  const bool wordsWanted = sentences || message->ForceShowText();
  const bool showText = _audible && wordsWanted;
  // The text may be needed without being shown here, since it is also sent to the other players.
  const bool buildText = showText || !GWorld || GWorld->_startKind == 0;
  const bool realTime = !GWorld || GWorld->GetTimeAcceleration() <= 1.0f;

  SentenceParams params;
  // Fills params and names the sentence class. The speech and the subtitle are both made from
  // these parameters.
  const RString name = message->PrepareSentence(params);
  const Speaker *speaker = message->GetSpeaker();
  // A sentence is found only through the speaker's protocol, so speaker is not null wherever
  // sentence is set.
  ParamEntryPtr sentence = SpeakEmpty(name) ? ParamEntryPtr() : SpeakClassIn(SpeakProtocol(speaker), name.Data());
  if (sentence) {
    ParamEntryPtr variant = SelectSentenceVariant(message, sentence, GRandGen.NextFloat());
    // Without a usable variant nothing is said, shown or sent, and no pause holds up the channel.
    if (!variant) {
      _pauseLeft = 0;
      return;
    }
    if (auto *speaking = dynamic_cast<Person *>(person)) {
      RString gesture = SpeakClassText(variant, "gesture");
      // The gesture of the variant goes before the one of the whole sentence.
      if (SpeakEmpty(gesture)) gesture = SpeakClassText(sentence, "gesture");
      if (!SpeakEmpty(gesture)) speaking->PlayGesture(gesture);
    }
    AutoArray<RadioWord> words;
    if (wordsWanted) BuildSentenceWords(variant, words, params, GetPauses());
    if (realTime) {
      SayWords(words, person, *this, *speaker);
      _pauseLeft = 0;
    } else {
      // In accelerated time the words are not spoken, so the message's duration takes the place of
      // their length.
      _pauseLeft = message->GetDuration();
    }
    if (buildText) {
      const RString text = FormatSentenceText(SpeakClassText(variant, "text").Data(), params);
      if (showText) GChatList().AddMessage(ChatChannel(_channel), sender, text, message->_playerMsg, false);
      if (sender && message->SendsOverNetwork()) SendRadioChat(_channel, sender, text, words);
    }
    return;
  }

  // No sentence class was found. The duration is the default wait, replaced below when a wave or
  // words are played.
  _pauseLeft = message->GetDuration();
  if (!buildText) return;
  const RString chat = message->GetChatText();
  if (showText && !SpeakEmpty(chat)) GChatList().AddMessage(ChatChannel(_channel), sender, chat, message->_playerMsg, false);
  const RString wave = message->GetWave();
  if (!SpeakEmpty(wave)) {
    // Must come before PlayRecordedMessage, which sets the pause to the duration again when no
    // sound could be played.
    _pauseLeft = 0;
    if (showText) PlayRecordedMessage(wave, sender, message->GetSenderName(), RString(), message->GetDuration());
    if (sender && message->SendsOverNetwork()) SendRadioChatWave(_channel, sender, wave, message->GetSenderName());
    // A message with a wave does not also speak its words.
    return;
  }
  AutoArray<RadioWord> words;
  message->GetWords(words);
  // When the words are not spoken, because of accelerated time, a hidden channel or a missing
  // speaker, the pause set above remains.
  if (realTime && showText && words.Size() > 0 && speaker) {
    SayWords(words, person, *this, *speaker);
    _pauseLeft = 0;
  }
  // A message with neither text nor words is not sent.
  if (sender && message->SendsOverNetwork() && (!SpeakEmpty(chat) || words.Size() > 0))
    SendRadioChat(_channel, sender, chat, words);
}
