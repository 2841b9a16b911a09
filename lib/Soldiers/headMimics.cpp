// Mimics, lips and eyes: mimic states blended over half a second, random
// states drawn from a weighted class, random face twitches, blinking, the
// lip moved by a lip file or at random while talking, and the face bone
// matrices that show all of it.
#include <cmath>
#include <cstring>
#include <string>

#include "El/Math/random.hpp"
#include "El/QStream/qbank.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Engine/textureSource.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Soldiers/head.hpp"
#include "lib/World/soundSystem.hpp"

namespace {

// Source positions of the checks.
constexpr const char *HeadSource = "lib/head";
constexpr int LineLevelLocked = 300;
constexpr const char *ShapeCheckSource = "lib/Shape/shape";
constexpr int LineSubSkeletonIndex = 993;

// The lip file name buffer holds 255 characters and the terminator.
constexpr size_t LipNameBuffer = 256;
// A lip file line holds at most 255 characters.
constexpr size_t LipLineMax = LipNameBuffer - 1;

constexpr float DefaultFrameLength = 0.11f;
constexpr float BlinkSpeed = 8.0f;
constexpr float MimicBlendSpeed = 2.0f;
constexpr float RandomMimicWait = 5.0f;
constexpr float EyelidShift = -0.015f;
constexpr float LipShift = -0.02f;

// The arrays of a mimic state, in mimic bone order.
constexpr const char *MimicKeys[NMimicBones] = {"lBrow", "mBrow", "rBrow", "lMouth", "mMouth", "rMouth"};

ParamEntryPtr Member(const ParamEntryPtr &cls, const char *name) {
  return cls && cls->IsClass() ? cls->FindEntry(name) : ParamEntryPtr();
}

// Item i of an array entry as a number; 0 past its end or for a value that
// is no array.
float ArrayFloat(const ParamEntryPtr &array, int i) {
  if (!array || !array->IsArray() || i >= array->GetSize()) return 0.0f;
  return (*array)[i].GetFloat();
}

// sscanf(line, "%f, %d"): a number, a comma right after it, then an
// integer after any white space.
bool ScanKey(const char *line, float &time, int32_t &value) {
  char *end = nullptr;
  const double t = CrtStrtod(line, &end);
  if (end == line || *end != ',') return false;
  const char *rest = end + 1;
  char *endValue = nullptr;
  const int32_t v = CrtStrtol(rest, &endValue, 10);
  if (endValue == rest) return false;
  time = static_cast<float>(t);
  value = v;
  return true;
}

// sscanf(line, "frame = %f"): "frame" at the start, '=' after any white
// space, then a number.
bool ScanFrame(const char *line, float &frame) {
  if (std::strncmp(line, "frame", 5) != 0) return false;
  const char *p = line + 5;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') ++p;
  if (*p != '=') return false;
  ++p;
  char *end = nullptr;
  const double f = CrtStrtod(p, &end);
  if (end == p) return false;
  frame = static_cast<float>(f);
  return true;
}

// M x T(v): the orientation of M, the position M applied to v. The same
// values as the full product, without the products by the identity.
Matrix4P Translated(const Matrix4P &m, const Vector3P &v) {
  Matrix4P out = m;
  out.SetPosition(m.Orientation() * v + m.Position());
  return out;
}

} // namespace

// ---- lip data --------------------------------------------------------------------------------

RString LipSyncData::LipFileName(const char *sound) {
  if (!sound) return RString();
  const size_t length = std::strlen(sound);
  if (length >= LipNameBuffer) return RString();
  const size_t stem = static_cast<size_t>(GetFileExtension(sound) - sound);
  std::string name(sound, stem);
  name += ".lip";
  // The renamed file must fit the buffer as well.
  if (name.size() >= LipNameBuffer) return RString();
  return RString(name.c_str());
}

bool LipSyncData::Load(const AbstractWave *sound, float timeScale) {
  if (!sound) return false;
  const RString name = LipFileName(sound->Name().Data());
  if (name.GetLength() == 0 || !QIFStreamB::FileExist(name.Data())) return false;
  QIFStreamB in;
  in.AutoOpen(name.Data());
  Read(in);
  _timeScale = timeScale;
  _currentKey = 0;
  _elapsed = 0;
  return true;
}

void LipSyncData::Read(QIStream &in) {
  std::string line;
  bool tooLong = false;
  auto endLine = [&]() {
    if (!tooLong) {
      Key key;
      float frame = 0;
      if (ScanKey(line.c_str(), key.time, key.value)) {
        _keys.Add(key);
      } else if (ScanFrame(line.c_str(), frame)) {
        // A frame length of 0, below it or not finite would make the
        // inverse infinite; the default stays.
        if (frame > 0 && std::isfinite(frame)) {
          _frameLength = frame;
          _invFrameLength = 1.0f / frame;
        }
      }
    }
    line.clear();
    tooLong = false;
  };
  for (;;) {
    const int c = in.GetChar();
    if (c < 0) break;
    if (c == '\n' || c == '\r') {
      if (c == '\r') {
        const int next = in.GetChar();
        if (next >= 0 && next != '\n') in.UngetInBlock();
      }
      endLine();
      continue;
    }
    // A line longer than the buffer would be read in pieces whose tail
    // could parse as a key of its own: it is skipped whole.
    if (line.size() >= LipLineMax) tooLong = true;
    else line.push_back(static_cast<char>(c));
  }
  if (!line.empty() || tooLong) endLine();
}

float LipSyncData::GetValue() {
  const float t = _elapsed * _timeScale;
  const float frames = std::nearbyint(t * _invFrameLength - 0.5f);
  // A frame count that is not finite or does not fit an int ends the data.
  if (!std::isfinite(frames) || frames < -2147483648.0f || frames >= 2147483648.0f) return -1.0f;
  const float f0 = _frameLength * static_cast<float>(static_cast<int32_t>(frames));
  const int n = _keys.Size();
  while (_currentKey < n && f0 > _keys[_currentKey].time) ++_currentKey;
  if (_currentKey >= n) return -1.0f;
  const float a = _currentKey > 0 ? static_cast<float>(_keys[_currentKey - 1].value) : 0.0f;
  const float frameEnd = f0 + _frameLength;
  float b = 0;
  for (int k = _currentKey; k < n; ++k) {
    if (_keys[k].time >= frameEnd) {
      if (k > 0 && _keys[k - 1].value > 0) b = static_cast<float>(_keys[k - 1].value);
      break;
    }
  }
  const float into = t - f0;
  return (a * (_frameLength - into) + b * into) * _invFrameLength / 7.0f;
}

// ---- mimics --------------------------------------------------------------------------------------

void Head::SetMimic(const char *mimic) {
  const char *name = mimic ? mimic : "";
  ParamEntryPtr state = Member(Member(Pars().FindEntry("CfgMimics"), "States"), name);
  if (!state || !state->IsClass()) {
    LogErrorLine("Unknown mimic: %s", name);
    return;
  }
  for (int i = 0; i < NMimicBones; ++i) {
    _mimicSource[i] = _mimicTarget[i] * _mimicBlend + _mimicSource[i] * (1 - _mimicBlend);
  }
  _mimicBlend = 0;
  for (int i = 0; i < NMimicBones; ++i) {
    ParamEntryPtr array = Member(state, MimicKeys[i]);
    _mimicTarget[i][0] = ArrayFloat(array, 0) * 0.01f;
    _mimicTarget[i][1] = ArrayFloat(array, 1) * 0.01f;
  }
}

void Head::SetForceMimic(const char *mimic) {
  _forcedMimic = mimic ? mimic : "";
  if (_forcedMimic.GetLength() > 0) SetMimic(_forcedMimic.Data());
}

void Head::SetRandomMimics(const char *cls) {
  const char *name = cls ? cls : "";
  if (!*name) {
    _randomMimics = ParamEntryPtr();
    return;
  }
  // Names compare exactly: a class found under another case is taken again
  // at every call.
  if (_randomMimics && std::strcmp(_randomMimics->GetName().Data() ? _randomMimics->GetName().Data() : "", name) == 0)
    return;
  _randomMimics = Member(Pars().FindEntry("CfgMimics"), name);
  _timeToNextRandomMimic = 0;
}

RString Head::DrawRandomMimic() const {
  float r = GRandGen.NextFloat();
  const int count = _randomMimics && _randomMimics->IsArray() ? _randomMimics->GetSize() : 0;
  // An empty class (or one that is no array) has no last item to fall back
  // on: it draws no state.
  if (count <= 0) return RString();
  RString chosen = (*_randomMimics)[count - 1].GetValueInterned();
  for (int i = 0; i < count - 1; i += 2) {
    r -= (*_randomMimics)[i + 1].GetFloat();
    if (r <= 0) {
      chosen = (*_randomMimics)[i].GetValueInterned();
      break;
    }
  }
  return chosen;
}

void Head::SetTalking(bool talking) {
  if (talking && !_talking) {
    _lipValue = 0;
    _lipTimeLeft = 0;
    _talking = true;
    NewLipTarget();
    return;
  }
  _talking = talking;
}

void Head::NewLipTarget() {
  _lipTarget = GRandGen.NextFloat();
  const float period = 0.05f + 0.1f * GRandGen.NextFloat();
  _lipRate = 1.0f / period;
  _lipTimeLeft = period;
}

// ---- lips ------------------------------------------------------------------------------------------

void Head::AttachLipSync(const AbstractWave *sound, float timeScale) {
  auto data = std::make_unique<LipSyncData>();
  _lipData.reset();
  if (data->Load(sound, timeScale)) _lipData = std::move(data);
}

bool Head::IsLipSyncReady(const char *sound) {
  const RString name = LipSyncData::LipFileName(sound);
  if (name.GetLength() == 0 || !QIFStreamB::FileExist(name.Data())) return true;
  QIFStreamB in;
  in.AutoOpen(name.Data());
  return in.RequestRange(nullptr, nullptr, 0, 0, in.DataSize());
}

// ---- the step ------------------------------------------------------------------------------------

void Head::Simulate(const HeadType &type, float deltaT, int level, bool noMicroMimics) {
  _timeToNextBlink -= deltaT;
  if (_timeToNextBlink <= 0) {
    _blinkPhase += BlinkSpeed * deltaT;
    if (_blinkPhase >= 1) {
      _blinkPhase = 0;
      _timeToNextBlink = 1 + 5 * GRandGen.NextFloat();
    }
  }

  _mimicBlend = std::min(1.0f, _mimicBlend + MimicBlendSpeed * deltaT);

  if (_mimicBlend >= 1 && _forcedMimic.GetLength() == 0 && _randomMimics) {
    _timeToNextRandomMimic -= deltaT;
    if (_timeToNextRandomMimic < 0) {
      const RString mimic = DrawRandomMimic();
      if (mimic.GetLength() > 0) SetMimic(mimic.Data());
      _timeToNextRandomMimic = RandomMimicWait;
    }
  }

  if (_talking) {
    const float step = deltaT * _lipRate;
    if (_lipValue < _lipTarget) _lipValue = std::min(_lipTarget, _lipValue + step);
    else _lipValue = std::max(_lipTarget, _lipValue - step);
    _lipTimeLeft -= deltaT;
    if (_lipTimeLeft <= 0) NewLipTarget();
  } else {
    _lipValue = 0;
  }

  if (_lipData) _lipData->_elapsed += deltaT;

  if (level >= 1) return;

  for (int i = 0; i < NMimicBones; ++i) {
    MicroMimic &micro = _microMimics[i];
    if (noMicroMimics) {
      micro = MicroMimic();
      continue;
    }
    if (micro.timeLeft <= 0) {
      const MicroMimicParams &params = type._microMimics[i];
      const float x = GRandGen.PlusMinus(0, params.amplitudeX);
      const float y = GRandGen.PlusMinus(0, params.amplitudeY);
      const float z = GRandGen.PlusMinus(0, params.amplitudeZ);
      const float time = params.minTime + GRandGen.NextFloat() * (params.maxTime - params.minTime);
      const Vector3P target(x, y, z);
      if (time <= 0) {
        micro.position = target;
        micro.velocity = VZero;
        micro.timeLeft = 0;
      } else {
        const Vector3P d = target - micro.position;
        micro.velocity = Vector3P(d[0] / time, d[1] / time, d[2] / time);
        micro.timeLeft = time;
      }
    } else {
      micro.position += micro.velocity * std::min(micro.timeLeft, deltaT);
      micro.timeLeft -= deltaT;
    }
  }
}

void Head::AnimateBones(const HeadType &type, SkinMatrices &matrices, const LODShape *model, int level, bool dead,
                        const Matrix4P &headBone) {
  if (!model) return;
  if (!model->IsLevelLocked(level)) FailedAssertion(HeadSource, LineLevelLocked, "lShape->IsLevelLocked(level)");
  const Shape *shape = level >= 0 && level < model->NLevels() ? model->LevelShape(level) : nullptr;
  if (!shape) return;
  const AutoArray<AutoArray<int32_t>> &map = shape->SkeletonToSubSkeleton();
  const AutoArray<int32_t> *lists[NHeadBones] = {};
  bool any = false;
  for (int i = 0; i < NHeadBones; ++i) {
    const int si = type._bones[i].GetBone(level);
    if (si < 0) continue;
    if (si >= map.Size()) {
      // The bone is skipped: nothing is read outside the table.
      FailedAssertion(ShapeCheckSource, LineSubSkeletonIndex, "(si) < _skeletonToSubSkeleton.Size()");
      continue;
    }
    if (map[si].Size() == 0) continue;
    lists[i] = &map[si];
    any = true;
  }
  if (!any) return;

  Matrix4P bones[NHeadBones];
  for (Matrix4P &bone : bones) bone = headBone;
  const Vector3P up(0, 1, 0);
  if (!dead) {
    const float p2 = 2 * _blinkPhase;
    const float s = p2 <= 1 ? p2 : 2 - p2;
    bones[HeadEyelid] = Translated(headBone, up * (2 * EyelidShift * s));
    bool lip = false;
    float value = 0;
    if (_lipData) {
      value = _lipData->GetValue();
      if (value > -0.1f) lip = true;
      else _lipData.reset();
    } else if (_talking) {
      value = _lipValue;
      lip = true;
    }
    if (lip) bones[HeadLip] = Translated(headBone, up * (2 * LipShift * value));
  }
  for (int i = 0; i < NMimicBones; ++i) {
    const Vector3P v =
        _microMimics[i].position + _mimicTarget[i] * _mimicBlend + _mimicSource[i] * (1 - _mimicBlend);
    bones[i] = Translated(headBone, v * 2.0f);
  }
  for (int i = 0; i < NHeadBones; ++i) {
    if (!lists[i]) continue;
    for (int32_t j : *lists[i])
      if (j >= 0 && j < matrices.Size()) matrices[j] = bones[i];
  }
}
