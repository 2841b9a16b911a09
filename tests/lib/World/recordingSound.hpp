/*
 * Reduces calls to a name plus floats, so a test can compare what audio code asked for by plain
 * value. The system keeps a reference to every wave and voice it makes, so a test can still
 * inspect them after the code under test has let go, and a reference count above one shows that
 * someone else holds on. Waves and voices carry their own call lists, while the system sorts its
 * calls into requests, estimates, settingCalls and a few counters. A RecordingSoundScope must be
 * alive while the code under test runs, since it is what puts the system into GSoundSystem.
 */
#pragma once
// An audio back end for tests: its waves log every call with its arguments
// and report the loudness, volume, finished, stopped, ready and other states
// the test sets; the system logs what it is asked, makes a wave of every name
// but those the test lists as missing, and counts the waves still held.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "lib/World/soundSystem.hpp"

// One logged call. Arguments of other types are flattened to float: a bool becomes 0 or 1, an int
// is converted and a vector gives its X, Y and Z as three entries. A call logged without arguments
// has an empty list.
struct RecordedCall {
  std::string op;
  std::vector<float> args;
};

// Getters answer from the public fields and are not logged, so a test may query a wave without
// disturbing its log. A setter stores its value only where a getter reads it back; the others just
// log.
class RecordingWave : public AbstractWave {
public:
  explicit RecordingWave(const char *name, bool positional = false)
      : AbstractWave(RString(name)), positional(positional) {}

  void Repeat(int count) override { Log("Repeat", {float(count)}); }
  // Clears stopped but leaves finished and terminated as they are. Restart does the opposite: it
  // clears those two and leaves playing and stopped, so a wave that ended needs both calls to look
  // freshly started.
  void Play() override {
    Log("Play");
    playing = true;
    stopped = false;
  }
  void Stop() override {
    Log("Stop");
    playing = false;
    stopped = true;
  }
  // Sets the flag alone and does not call NotifyTerminated; in this class only Finish runs the
  // callback.
  void Terminate() override {
    Log("Terminate");
    terminated = true;
  }
  void LastLoop() override { Log("LastLoop"); }
  void Restart() override {
    Log("Restart");
    finished = false;
    terminated = false;
  }
  bool IsMuted() const override { return muted; }
  void Skip(float seconds) override { Log("Skip", {seconds}); }
  void Advance(float seconds) override { Log("Advance", {seconds}); }
  bool IsTerminated() const override { return terminated; }
  bool IsStopped() const override { return stopped; }
  bool IsFinished() const override { return finished; }
  float GetVolume() const override { return volume; }
  // The volume is stored as given, without clamping and at once, whatever immediate says. The
  // frequency is kept only in the log.
  void SetVolume(float v, float frequency, bool immediate) override {
    Log("SetVolume", {v, frequency, float(immediate)});
    volume = v;
  }
  void SetMaxDistance(float distance) override { Log("SetMaxDistance", {distance}); }
  void SetVolumeAdjust(float factor, bool immediate) override { Log("SetVolumeAdjust", {factor, float(immediate)}); }
  // Derived from the radius, so a test makes the wave a whistle source by setting whistleRadius
  // above 0; at the initial 0 it is none.
  bool IsWhistleSource() const override { return whistleRadius > 0; }
  Vector3P GetWhistleCentre() const override { return whistleCentre; }
  float GetWhistleRadius() const override { return whistleRadius; }
  void SetObstruction(float first, float second, float time) override {
    Log("SetObstruction", {first, second, time});
  }
  void SetAccommodation(float factor) override { Log("SetAccommodation", {factor}); }
  void EnableAccommodation(bool on) override {
    Log("EnableAccommodation", {float(on)});
    accommodated = on;
  }
  bool IsAccommodationEnabled() const override { return accommodated; }
  void SetKind(int k) override {
    Log("SetKind", {float(k)});
    kind = k;
  }
  int GetKind() const override { return kind; }
  void SetPosition(const Vector3P &p, const Vector3P &v, bool immediate) override {
    Log("SetPosition", {p.X(), p.Y(), p.Z(), v.X(), v.Y(), v.Z(), float(immediate)});
    position = p;
  }
  Vector3P GetPosition() const override { return position; }
  float GetLoudness() const override { return loudness; }
  void SetMode(int mode, float value) override { Log("SetMode", {float(mode), value}); }
  bool IsPlaying() const override { return playing; }
  bool IsReady() const override { return ready; }
  float GetLoudnessScale() const override { return loudnessScale; }
  // The pointer cannot go into a list of floats, so the log shows only that the call happened and
  // queuedAfter holds the latest argument. It is a plain pointer that keeps nothing alive.
  void Queue(AbstractWave *after) override {
    Log("Queue");
    queuedAfter = after;
  }
  void SetRadioEffect(bool on) override { Log("SetRadioEffect", {float(on)}); }
  void SetSpeechKind(int k) override { Log("SetSpeechKind", {float(k)}); }
  void SetSpeechSetting(float value) override { Log("SetSpeechSetting", {value}); }
  float GetLength() const override { return length; }
  void Update() override { Log("Update"); }
  float GetPlayPosition() const override { return playPosition; }
  void SetPlayPosition(float position) override {
    Log("SetPlayPosition", {position});
    playPosition = position;
  }
  // Logged only: the field positional keeps the value the wave was made with, so a test can tell
  // the creation argument from later changes.
  void SetPositional(bool on) override { Log("SetPositional", {float(on)}); }
  void StepRate(float deltaT) override { Log("StepRate", {deltaT}); }
  // The wave ends as a back end ends it: finished, then its termination
  // callback.
  void Finish() {
    // Set before the callback, so that code which asks IsFinished from inside it already gets
    // true. The playing and stopped flags are not touched.
    finished = true;
    NotifyTerminated();
  }

  // The calls of one operation, oldest first.
  std::vector<std::vector<float>> Calls(const std::string &op) const {
    // The result is a copy of the argument lists, so it stays as it was when more calls are logged
    // or ClearCalls runs.
    std::vector<std::vector<float>> found;
    for (const RecordedCall &call : calls)
      if (call.op == op) found.push_back(call.args);
    return found;
  }
  int Count(const std::string &op) const { return int(Calls(op).size()); }
  bool Has(const std::string &op) const { return Count(op) > 0; }
  // The arguments of the last call of the operation (empty when none).
  std::vector<float> Last(const std::string &op) const {
    const auto all = Calls(op);
    // Calling back on an empty vector is undefined, hence the check. A test that expects arguments
    // should compare the whole vector or check Has first, since an empty result also stands for a
    // call without arguments.
    return all.empty() ? std::vector<float>() : all.back();
  }
  // The operation names in call order.
  std::vector<std::string> Ops() const {
    std::vector<std::string> ops;
    for (const RecordedCall &call : calls) ops.push_back(call.op);
    return ops;
  }
  void ClearCalls() { calls.clear(); }

  bool positional;
  float loudness = 1, volume = 1, loudnessScale = 1, length = 0, playPosition = 0;
  // The wave Queue put this one behind; null when none.
  AbstractWave *queuedAfter = nullptr;
  // The length of a pause wave; negative for a sound.
  float pauseLength = -1;
  bool muted = false, finished = false, stopped = false, playing = false, terminated = false;
  bool accommodated = false;
  bool ready = true;
  int kind = 0;
  Vector3P position = VZero;
  Vector3P whistleCentre = VZero;
  float whistleRadius = 0;
  std::vector<RecordedCall> calls;

private:
  void Log(const char *op, std::vector<float> args = {}) { calls.push_back({op, std::move(args)}); }
};

// A submix voice that logs its calls and the waves it mixes (without
// holding them).
class RecordingSubmixVoice : public SubmixVoice {
public:
  explicit RecordingSubmixVoice(std::vector<float> parameters) : parameters(std::move(parameters)) {}
  void AddWave(AbstractWave *wave) override {
    Log("AddWave");
    // A set of plain pointers: adding the same wave twice gives two log entries but one member,
    // and removing a wave that is not in it logs the call and changes nothing else.
    waves.insert(wave);
  }
  void RemoveWave(AbstractWave *wave) override {
    Log("RemoveWave");
    waves.erase(wave);
  }
  void Reset() override { Log("Reset"); }
  void Set(bool positional, const Vector3P &p, const Vector3P &v, float loudness, float volume) override {
    Log("Set", {float(positional), p.X(), p.Y(), p.Z(), v.X(), v.Y(), v.Z(), loudness, volume});
  }
  // Only the four cone values are recorded; the two vectors are dropped.
  void UpdateCone(const float cone[4], const Vector3P &p, const Vector3P &d) override {
    Log("UpdateCone", {cone[0], cone[1], cone[2], cone[3]});
  }
  std::vector<std::vector<float>> Calls(const std::string &op) const {
    std::vector<std::vector<float>> found;
    for (const RecordedCall &call : calls)
      if (call.op == op) found.push_back(call.args);
    return found;
  }
  int Count(const std::string &op) const { return int(Calls(op).size()); }
  std::vector<float> Last(const std::string &op) const {
    const auto all = Calls(op);
    return all.empty() ? std::vector<float>() : all.back();
  }

  std::vector<float> parameters;
  std::set<AbstractWave *> waves;
  std::vector<RecordedCall> calls;

private:
  void Log(const char *op, std::vector<float> args = {}) { calls.push_back({op, std::move(args)}); }
};

class RecordingSoundSystem : public SoundSystem {
public:
  // One entry for each CreateWave call, including those answered with no wave. Stream and pause
  // waves leave no request.
  struct Request {
    std::string name;
    bool positional, plain;
  };

  float GetWaveDuration(const char *) override { return duration; }
  Ref<AbstractWave> CreateWaveFromStream(WaveStream *) override {
    // With makesStreams off the answer is an empty reference, and created does not grow.
    if (!makesStreams) return Ref<AbstractWave>();
    Ref<RecordingWave> wave = new RecordingWave("stream");
    created.push_back(wave);
    return wave.GetRef();
  }
  // The position is left out of the entry, which is kind, volume, accommodation in that order. The
  // answer is the preset estimate whatever the arguments.
  float EstimateLoudness(int kind, const Vector3P &, float volume, float accommodation) override {
    estimates.push_back({float(kind), volume, accommodation});
    return estimate;
  }
  Ref<AbstractWave> CreateWave(const char *name, bool positional, bool plain) override {
    // Recorded before the check for missing names, so a test can see that a sound was asked for
    // even when none was made.
    requests.push_back({name, positional, plain});
    if (missing.count(name)) return Ref<AbstractWave>();
    Ref<RecordingWave> wave = new RecordingWave(name, positional);
    // Readiness is fixed when the wave is made. Changing wavesReady or notReady later does not
    // reach existing waves; a test sets their ready field instead.
    wave->ready = wavesReady && !notReady.count(name);
    created.push_back(wave);
    return wave.GetRef();
  }
  void SetListener(const Vector3P &position, const Vector3P &velocity, const Vector3P &direction,
                   const Vector3P &up) override {
    listener = position;
    listenerVelocity = velocity;
    listenerDirection = direction;
    listenerUp = up;
    ++listenerSets;
  }
  void GetListenerPosition(Vector3P &position) const override { position = listener; }
  void Commit() override { ++commits; }
  void FlushBank(QFBank *bank) override { flushedBanks.push_back(bank); }
  Ref<AbstractWave> CreatePauseWave(float seconds) override {
    Ref<RecordingWave> wave = new RecordingWave("pause");
    wave->pauseLength = seconds;
    created.push_back(wave);
    return wave.GetRef();
  }

  Ref<SubmixVoice> CreateSubmixVoice(float p0, float p1, float p2, float p3, float p4, float p5) override {
    Ref<RecordingSubmixVoice> voice = new RecordingSubmixVoice({p0, p1, p2, p3, p4, p5});
    voices.push_back(voice);
    return voice.GetRef();
  }
  // The submix voices made that someone besides this system still holds.
  int OpenVoices() const {
    // The list voices holds one reference itself, so a count of 1 means that everyone else has let
    // go. A voice made and still held by one owner has a count of 2.
    return int(std::count_if(voices.begin(), voices.end(),
                             [](const Ref<RecordingSubmixVoice> &voice) { return voice->RefCounter() > 1; }));
  }
  // The waves made of the name, oldest first.
  std::vector<RecordingWave *> Named(const std::string &name) const {
    std::vector<RecordingWave *> found;
    // Building a std::string from a null pointer is undefined, so a wave whose name has no data is
    // compared as an empty name.
    for (const Ref<RecordingWave> &wave : created)
      if (std::string(wave->Name().Data() ? wave->Name().Data() : "") == name) found.push_back(wave.GetRef());
    return found;
  }

  // The last wave made.
  RecordingWave *Last() const { return created.empty() ? nullptr : created.back().GetRef(); }
  // The waves made that someone besides this system still holds.
  int OpenWaves() const {
    return int(std::count_if(created.begin(), created.end(),
                             [](const Ref<RecordingWave> &wave) { return wave->RefCounter() > 1; }));
  }

  // ---- the audio settings: stored, every write and notice recorded in
  // settingCalls in order ----
  float GetCDVolume() const override { return cdVolume; }
  // The comma operator records the write first and then stores it. The value is neither clamped
  // nor compared with the old one, so writing the same volume twice gives two entries.
  void SetCDVolume(float v) override { Setting("SetCDVolume", {v}), cdVolume = v; }
  float GetDefaultCDVolume() const override { return defaultCDVolume; }
  float GetWaveVolume() const override { return waveVolume; }
  void SetWaveVolume(float v) override { Setting("SetWaveVolume", {v}), waveVolume = v; }
  float GetDefaultWaveVolume() const override { return defaultWaveVolume; }
  float GetSpeechVolume() const override { return speechVolume; }
  void SetSpeechVolume(float v) override { Setting("SetSpeechVolume", {v}), speechVolume = v; }
  float GetDefaultSpeechVolume() const override { return defaultSpeechVolume; }
  void AfterVolumeChange() override { Setting("AfterVolumeChange"); }
  void EndVolumeChanges() override { Setting("EndVolumeChanges"); }
  // A write of on is refused (and changes nothing) while refuseSwitch is
  // set; any other write is taken.
  bool GetSwitchA() const override { return switchA; }
  bool SetSwitchA(bool on) override { return SetSwitch("SetSwitchA", switchA, refuseSwitchA, on); }
  bool GetDefaultSwitchA() const override { return defaultSwitchA; }
  bool CanChangeSwitchALive() const override { return liveSwitchA; }
  bool GetSwitchB() const override { return switchB; }
  bool SetSwitchB(bool on) override { return SetSwitch("SetSwitchB", switchB, refuseSwitchB, on); }
  bool GetDefaultSwitchB() const override { return defaultSwitchB; }
  bool CanChangeSwitchBLive() const override { return liveSwitchB; }
  // The starting volumes of 5 differ from the defaults 7, 8 and 9, which also differ from each
  // other, so a reset that reads the wrong default shows up in the stored value.
  float cdVolume = 5, waveVolume = 5, speechVolume = 5;
  float defaultCDVolume = 7, defaultWaveVolume = 8, defaultSpeechVolume = 9;
  bool switchA = false, switchB = false, defaultSwitchA = false, defaultSwitchB = false;
  bool refuseSwitchA = false, refuseSwitchB = false, liveSwitchA = true, liveSwitchB = true;
  std::vector<RecordedCall> settingCalls;
  // The operation names of settingCalls, in order.
  std::vector<std::string> SettingOps() const {
    std::vector<std::string> ops;
    for (const RecordedCall &call : settingCalls) ops.push_back(call.op);
    return ops;
  }

  float duration = 1, estimate = 1;
  bool makesStreams = true;
  // Whether the waves made are ready to start.
  bool wavesReady = true;
  Vector3P listener = VZero, listenerVelocity = VZero, listenerDirection = VZero, listenerUp = VZero;
  int listenerSets = 0;
  int commits = 0;
  std::set<std::string> missing;
  // Names whose waves answer that they are not ready.
  std::set<std::string> notReady;
  std::vector<Request> requests;
  std::vector<std::vector<float>> estimates;
  std::vector<QFBank *> flushedBanks;
  std::vector<Ref<RecordingWave>> created;
  std::vector<Ref<RecordingSubmixVoice>> voices;

private:
  void Setting(const char *op, std::vector<float> args = {}) { settingCalls.push_back({op, std::move(args)}); }
  // Every attempt is recorded, also a refused one. With refuse set, a write of true logs 1,
  // returns false and leaves the state; a write of false logs 0, stores false and returns true.
  bool SetSwitch(const char *op, bool &state, bool refuse, bool on) {
    Setting(op, {on ? 1.0f : 0.0f});
    if (refuse && on) return false;
    state = on;
    return true;
  }
};

// The recording back end as GSoundSystem while it lives.
class RecordingSoundScope {
public:
  // The former global is remembered before it is replaced. Scopes may nest, but they must end in
  // reverse order, or an outer system would be put back in the wrong place.
  RecordingSoundScope() : _previous(GSoundSystem) { GSoundSystem = &system; }
  // Runs before the member system is destroyed, so GSoundSystem no longer points at it when it
  // goes.
  ~RecordingSoundScope() { GSoundSystem = _previous; }
  RecordingSoundScope(const RecordingSoundScope &) = delete;
  RecordingSoundScope &operator=(const RecordingSoundScope &) = delete;

  RecordingSoundSystem system;

private:
  SoundSystem *_previous;
};
