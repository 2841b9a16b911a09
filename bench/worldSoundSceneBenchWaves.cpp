// The back end of the sound scene benchmark: waves whose calls only store
// a value, of random loudness.
#include <memory>
#include <random>

#include "lib/World/soundSystem.hpp"

namespace {

// A wave that keeps what it is told and answers it back.
class QuietWave : public AbstractWave {
public:
  // Loudness is fixed here and no setter changes it, so SetVolume or SetAccommodation cannot alter
  // the order a sort by loudness gives.
  explicit QuietWave(float loudness) : _loudness(loudness) {}
  void Repeat(int) override {}
  void Play() override { _stopped = false; }
  void Stop() override { _stopped = true; }
  void LastLoop() override {}
  bool IsMuted() const override { return false; }
  // Skip and Advance add to one total that no query reads, and IsFinished stays false, so a wave
  // never runs out however many frames are stepped.
  void Skip(float seconds) override { _skipped += seconds; }
  void Advance(float seconds) override { _skipped += seconds; }
  bool IsTerminated() const override { return false; }
  bool IsStopped() const override { return _stopped; }
  bool IsFinished() const override { return false; }
  float GetVolume() const override { return _volume; }
  void SetVolume(float volume, float, bool) override { _volume = volume; }
  void SetVolumeAdjust(float factor, bool) override { _adjust = factor; }
  void SetObstruction(float, float, float) override {}
  void SetAccommodation(float factor) override { _accommodation = factor; }
  void EnableAccommodation(bool on) override { _accommodated = on; }
  bool IsAccommodationEnabled() const override { return _accommodated; }
  void SetKind(int kind) override { _kind = kind; }
  int GetKind() const override { return _kind; }
  void SetPosition(const Vector3P &position, const Vector3P &, bool) override { _position = position; }
  Vector3P GetPosition() const override { return _position; }
  float GetLoudness() const override { return _loudness; }
  void SetMode(int, float) override {}
  bool IsPlaying() const override { return !_stopped; }
  // Must stay nonzero: the comparison loop divides GetVolume() by it, and 1 / 1 gives the starting
  // volume back.
  float GetLoudnessScale() const override { return 1; }

private:
  float _loudness, _volume = 1, _adjust = 1, _accommodation = 1, _skipped = 0;
  // A new wave counts as stopped until the first Play, so IsPlaying starts out false.
  bool _stopped = true, _accommodated = false;
  int _kind = 0;
  Vector3P _position = VZero;
};

class QuietSystem : public SoundSystem {
public:
  float GetWaveDuration(const char *) override { return 1; }
  Ref<AbstractWave> CreateWaveFromStream(WaveStream *) override { return Ref<AbstractWave>(); }
  float EstimateLoudness(int, const Vector3P &, float volume, float) override { return volume; }
  // The name and flags are ignored; each call takes the next random number, so the order of
  // creation decides which wave gets which loudness.
  Ref<AbstractWave> CreateWave(const char *, bool, bool) override {
    return Ref<AbstractWave>(new QuietWave(_loudness(_random)));
  }
  void SetListener(const Vector3P &, const Vector3P &, const Vector3P &, const Vector3P &) override {}
  void GetListenerPosition(Vector3P &position) const override { position = VZero; }
  void Commit() override {}
  void FlushBank(QFBank *) override {}

private:
  // The fixed seed makes every new system hand out the same sequence of loudness values within one
  // build, so runs sort the same data.
  std::mt19937 _random{7};
  // The lower bound keeps loudness above zero, yet a rare draw such as 0.00005 falls under the
  // comparison loop's 0.0001 limit and gets Stop instead of Play.
  std::uniform_real_distribution<float> _loudness{0.00001f, 1.0f};
};

} // namespace

// Stays outside the unnamed namespace because the benchmark declares it by hand and links to it;
// the two signatures must match.
std::unique_ptr<SoundSystem> NewQuietSoundSystem() { return std::make_unique<QuietSystem>(); }
