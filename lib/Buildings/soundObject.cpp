/*
 * Plays one configured sound step by step and shows its titles beside it. A source person with a
 * brain puts the object on a shared speaking list, and its sound and titles are held back until
 * that person's other speech is over; for the rest the titles load in the constructor. Each
 * Simulate call then shows at most one due title, starts the wave once, moves it with the source
 * and reports whether work is left. SoundOnVehicle passes its source link into that step and
 * deletes itself when the answer is false.
 */
#include "lib/Buildings/soundObject.hpp"

#include <cmath>
#include <cstdint>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionResources.hpp"
#include "lib/Ui/titleEffects.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/soundScene.hpp"
#include "lib/World/world.hpp"

namespace {

AutoArray<LLink<SoundObject>> &SpeakingLinks() {
  // Created on first use and shared by all sound objects. The links do not keep the objects alive,
  // so entries can turn null until the next speaker joins and clears them out.
  static AutoArray<LLink<SoundObject>> links;
  return links;
}

// The brain of a source person; null for anything else.
AIBrain *SoundSpeakerBrain(Object *object) {
  Person *person = object ? CastToPerson(object) : nullptr;
  return person ? person->GetBrain() : nullptr;
}

bool TitlesShown(bool forced) { return forced || SubtitlesOption; }

// A title's time: a number, or [time, factor]. False for anything else.
bool ReadTitleTime(const IParamArrayValue &item, float &time, float &factor) {
  // A plain number leaves the factor at -1, meaning not given; an array must have exactly two
  // items. On false the caller's values are unchanged.
  if (item.IsFloatValue() || item.IsIntValue()) {
    time = item.GetFloat();
    factor = -1;
    return true;
  }
  if (!item.IsArrayValue() || item.GetItemCount() != 2) return false;
  const IParamArrayValue *first = item[0];
  const IParamArrayValue *second = item[1];
  if (!first || !second) return false;
  time = first->GetFloat();
  factor = second->GetFloat();
  return true;
}

} // namespace

const AutoArray<LLink<SoundObject>> &SpeakingList() { return SpeakingLinks(); }

int32_t TitleStartTime(int32_t now, float seconds) {
  // The special values are settled before the conversion: not a number and plus infinity give a
  // start that never comes, minus infinity one that is already past. With now 5000, 2.5 seconds
  // gives 7500.
  if (std::isnan(seconds)) return INT32_MAX;
  if (std::isinf(seconds)) return seconds > 0 ? INT32_MAX : INT32_MIN;
  return TimeAfterSeconds(now, seconds);
}

// ---- SoundObject ----

SoundObject::SoundObject(const RString &name, Object *source, bool positional, bool repeat, float titleDistance,
                         float titleSpeed, Object *addressee)
    : _name(name), _hasSource(source != nullptr), _repeat(repeat), _positional(positional),
      _titleDistance(titleDistance), _titleSpeed(titleSpeed) {
  _addressee = SoundSpeakerBrain(addressee);
  if (AIBrain *speaker = SoundSpeakerBrain(source)) {
    // The titles are not loaded yet: their starts count from the moment of loading, so loading
    // them now would let them run out while the person waits to speak.
    _speaker = speaker;
    _waitForSpeaker = true;
    AutoArray<LLink<SoundObject>> &list = SpeakingLinks();
    // Links of objects that went are dropped on the way.
    for (int i = list.Size() - 1; i >= 0; --i)
      if (list[i].IsNull()) list.Delete(i);
    list.Add(LLink<SoundObject>(this));
  } else {
    LoadTitles();
  }
}

SoundObject::~SoundObject() { _wave.StopAndFree(); }

void SoundObject::LoadTitles() {
  ParamEntryPtr cls = FindSoundClass(_name);
  if (!cls) return;
  // Read before the test below, which depends on it: a forced sound loads its titles even with
  // subtitles switched off.
  if (ParamEntryPtr force = cls->FindEntry("forceTitles"); force && !force->IsClass()) _forceTitles = force->GetBool();
  if (!TitlesShown(_forceTitles)) return;
  if (ParamEntryPtr font = cls->FindEntry("titlesFont"); font && !font->IsClass()) {
    _titlesFont = font->GetValue();
    // The size is read only together with a font; without one it stays 0.
    if (ParamEntryPtr size = cls->FindEntry("titlesSize"); size && !size->IsClass()) _titlesSize = size->GetFloat();
  }
  if (ParamEntryPtr structured = cls->FindEntry("titlesStructured"); structured && !structured->IsClass())
    _titlesStructured = structured->GetBool();
  if (ParamEntryPtr titles = cls->FindEntry("titles"); titles && titles->IsArray()) ReadTitles(*titles);
}

void SoundObject::ReadTitles(const ParamEntry &array) {
  // Taken once, so all titles share one base: loaded at 20000, the times 0 and 3.5 start at 20000
  // and 23500.
  const int32_t now = Glob().time;
  // Pairs [time, text]; a pair without its text, or with a time of another
  // shape, is skipped.
  for (int i = 0; i + 1 < array.GetSize(); i += 2) {
    float time = 0, factor = -1;
    if (!ReadTitleTime(array[i], time, factor)) continue;
    const IParamArrayValue &text = array[i + 1];
    Title title;
    title.start = TitleStartTime(now, time);
    title.factor = factor;
    // A text that is itself an array gives an empty title, which still takes its turn.
    if (!text.IsArrayValue()) title.text = text.GetValueRaw();
    _titles.Add(title);
  }
}

bool SoundObject::OtherSpeechGoesOn() const {
  const AIBrain *speaker = _speaker.GetLink();
  if (!speaker) return false;
  const AutoArray<LLink<SoundObject>> &list = SpeakingLinks();
  for (int i = 0; i < list.Size(); ++i) {
    const SoundObject *other = list[i].GetLink();
    // Waiting objects do not count, otherwise two of them for the same person would hold each
    // other back for good. One that has stopped waiting counts for as long as it exists.
    if (other && other != this && other->_speaker.GetLink() == speaker && !other->_waitForSpeaker) return true;
  }
  return speaker->GetSpeakingChannel() != nullptr;
}

void SoundObject::ShowNextTitle(Object *source) {
  if (_nextTitle >= _titles.Size()) return;
  const Title &title = _titles[_nextTitle];
  if (title.start == INT32_MAX || Glob().time < title.start) return;
  // Moved on before the distance is tested, so a title that falls due while the camera is too far
  // away is used up, not shown late. Titles go strictly in array order.
  ++_nextTitle;
  bool near = !source || !GScene || _titleDistance == 0;
  if (!near) {
    const float distance2 = GScene->GetCameraPosition().Distance2(source->GetWorldPosition());
    near = distance2 <= _titleDistance * _titleDistance;
  }
  if (!near || !TitlesShown(_forceTitles)) return;
  // A factor of 2 with a title speed of 0.5 gives 1; a negative title speed leaves the factor
  // alone.
  const float speed = _titleSpeed >= 0 ? title.factor * _titleSpeed : title.factor;
  Ref<TitleEffect> effect =
      CreateTitleEffect(TitPlainDown, title.text, speed, _titlesFont, _titlesSize, _titlesStructured);
  if (effect && GWorld) GWorld->SetTitleEffect(effect.GetRef());
}

void SoundObject::StartSound(Object *source) {
  // Set before anything can fail, so a missing class or file is tried once and not again at every
  // step.
  _soundStarted = true;
  SoundPars pars;
  if (!FindSound(_name, pars) || !GSoundScene) return;
  // A class of titles only has no file to play.
  const char *file = pars.name.Data() ? pars.name.Data() : "";
  if (!file[0]) return;
  if (_hasSource && _positional && source) {
    const Vector3P position = source->GetWorldPosition();
    const Vector3P velocity = source->GetSpeedVector();
    Ref<AbstractWave> wave =
        _repeat ? GSoundScene->OpenPositional(file, source, false, position, velocity, pars.vol, pars.freq,
                                              pars.distance)
                : GSoundScene->OpenAndPlay(file, source, false, position, velocity, pars.vol, pars.freq,
                                           pars.distance);
    SoundScene::AssignWave(_wave, wave.GetRef());
    StartLips(source);
    return;
  }
  Ref<AbstractWave> wave = _repeat ? GSoundScene->Open2D(file, pars.vol, pars.freq, true)
                                   : GSoundScene->OpenAndPlayOnce2D(file, pars.vol, pars.freq, true);
  SoundScene::AssignWave(_wave, wave.GetRef());
}

void SoundObject::StartLips(Object *source) {
  AbstractWave *wave = _wave.GetRef();
  // Called again from each step until _lipsStarted is set, which is how a wave that was not ready
  // gets another chance.
  if (_lipsStarted || !_hasSource || !source || !wave) return;
  Person *person = CastToPerson(source);
  if (!person) {
    // Only a face moves with its speech; other sources play as they are.
    _lipsStarted = true;
    return;
  }
  if (person->CanSpeak(wave->Name()) && wave->IsReady()) {
    person->StartLipSync(wave, 1.0f);
    wave->Play();
    _lipsStarted = true;
  } else {
    // The wave is held silent while the person cannot speak or the wave is not ready; Play follows
    // in a later step.
    wave->Stop();
  }
}

bool SoundObject::Simulate(Object *source, float deltaT, int32_t importance) {
  // _hasSource tells a source that has gone from one that was never given: the first ends the
  // sound, the second plays on without a position.
  if (_hasSource && (!source || source->IsDestroyed())) {
    _wave.StopAndFree();
    return false;
  }
  if (_waitForSpeaker) {
    if (GWorld && GWorld->GetSpeechOrder() && OtherSpeechGoesOn()) return true;
    // From here on this object counts as speech for the others on the list, and its titles are
    // timed from now.
    _waitForSpeaker = false;
    LoadTitles();
  }
  ShowNextTitle(source);
  // Stopping ends only the wave; titles still to come keep the object going.
  if (_stop) {
    _wave.StopAndFree();
  } else {
    // The sound starts once: a finished sound is not played again while
    // its titles still show.
    if (!_name.IsEmpty() && !_wave && !_soundStarted) StartSound(source);
    if (_hasSource && source && _wave) {
      StartLips(source);
      if (_positional) _wave->SetPosition(source->GetWorldPosition(), source->GetSpeedVector(), false);
    }
    // Freed here so that the result below depends on the titles alone once the wave has finished.
    if (_wave && _wave->IsFinished()) _wave.Free();
  }
  if (_wave) return true;
  return TitlesShown(_forceTitles) && _nextTitle < _titles.Size();
}

// ---- SoundOnVehicle ----

SoundOnVehicle::SoundOnVehicle(const RString &name, Object *source, bool positional, float titleDistance,
                               float titleSpeed, Object *addressee)
    : Entity(nullptr, VehicleTypes().New("#soundonvehicle"), CreateObjectId{}), _source(source),
      _sound(new SoundObject(name, source, positional, false, titleDistance, titleSpeed, addressee)) {}

SoundOnVehicle::~SoundOnVehicle() = default;

void SoundOnVehicle::Simulate(float deltaT, SimulationImportance precision) {
  if (_sound) {
    // The link is of the explicitly locked kind: the lock must be held while the source is used,
    // and released before either way out of this block.
    _source.Lock();
    if (_source.GetLockCount() <= 0)
      FailedAssertion(EntitySource::LinkFile, EntitySource::LinkLockedLine, EntitySource::LinkLockedExpression);
    const bool goesOn = _sound->Simulate(_source.GetLink(), deltaT, precision);
    _source.Unlock();
    if (goesOn) return;
  }
  SetDelete();
}

// Out of line: the links name the brain, which this header only declares.
AIBrain *SoundObject::GetSpeaker() const { return _speaker.GetLink(); }
AIBrain *SoundObject::GetAddressee() const { return _addressee.GetLink(); }
