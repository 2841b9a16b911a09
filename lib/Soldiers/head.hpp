#pragma once
// Heads: what a man type knows of its model's head (the face and glasses
// selections, the face bones, the head bone and the ranges of the random
// face twitches) and the state of one person's head (the face and glasses
// textures chosen at run time, and the mimic, blink and lip state).
#include <cstdint>
#include <memory>

#include "El/Math/math3dP.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Animation/animation.hpp"
#include "lib/Animation/rtAnimation.hpp"
#include "lib/Animation/sectionAnimation.hpp"
#include "lib/Engine/txtBank.hpp"

class AnimationContext;
class LODShape;

// The ranges of one bone's random twitches: offsets drawn from minus to
// plus each amplitude (metres), each movement taking between the two times
// (seconds).
struct MicroMimicParams {
  float amplitudeX = 0;
  float amplitudeY = 0;
  float amplitudeZ = 0;
  float minTime = 0;
  float maxTime = 0;
};

// One bone's random twitch mover; all zero at rest.
struct MicroMimic {
  Vector3P position{0, 0, 0};
  Vector3P velocity{0, 0, 0};
  float timeLeft = 0;
};

class AbstractWave;
class QIStream;

// The lip movement of a sound being spoken, read from the lip file beside
// the sound: keys of a time (s) and an opening 0..7, and the frame length
// the openings are blended over.
class LipSyncData {
public:
  struct Key {
    float time = 0;
    int32_t value = 0;
  };
  // The lip file's name for a sound file: its extension replaced by ".lip"
  // (appended when it has none). Empty for a name of 256 characters or
  // more, which has no lip file.
  static RString LipFileName(const char *sound);
  // Reads the sound's lip file; false without a sound or without the file.
  bool Load(const AbstractWave *sound, float timeScale);
  // The keys and frame lines of a lip file's text; other lines, and lines
  // longer than 255 characters, are skipped.
  void Read(QIStream &in);
  // The opening 0..1 at the elapsed time; -1 once the keys ran out.
  float GetValue();

  AutoArray<Key> _keys;
  int32_t _currentKey = 0;
  float _timeScale = 1;
  float _elapsed = 0;
  float _frameLength = 0.11f;
  float _invFrameLength = 1.0f / 0.11f;
};

// The face bones, in the order the mimics address them.
enum HeadBone {
  HeadLBrow,
  HeadMBrow,
  HeadRBrow,
  HeadLMouth,
  HeadMMouth,
  HeadRMouth,
  HeadEyelid,
  HeadLip,
  NHeadBones
};
// The mimic bones: the first six face bones.
constexpr int NMimicBones = 6;

class HeadType {
public:
  // The selection names of the face and the glasses and the names of the
  // eight face bones, from the man type's class.
  void InitShape(const ParamEntryPtr &cls);
  // The head bone name and the twitch ranges of the class's "microMimics".
  void Load(const ParamEntryPtr &cls);
  // Binds both sections and the face bones in the level.
  void InitLevel(const LODShape *model, int level);
  // Unbinds both sections in the level.
  void DeinitLevel(const LODShape *model, int level);

  AnimationSection _personality;
  AnimationSection _glasses;
  Animation _bones[NHeadBones];
  MicroMimicParams _microMimics[NMimicBones];
  RString _boneHead;
};

class Head {
public:
  // The face "Default" of the face type, the glasses "None" and the mimic
  // "Default".
  Head(const HeadType &type, const LODShape *model, const char *faceType);
  ~Head();
  Head(const Head &) = delete;
  Head &operator=(const Head &) = delete;

  // The face class of the face type (else its "Default") gives the face
  // texture; a class named "custom" takes the player's own picture when
  // there is one. What cannot be found is reported and leaves the textures
  // as they were.
  void SetFace(const HeadType &type, const char *faceType, const LODShape *model, const char *face,
               const char *player);
  // The glasses class's texture; none for a missing class or an empty name.
  void SetGlasses(const HeadType &type, const LODShape *model, const char *glasses);
  // Starts blending from the current look toward the state of
  // CfgMimics >> "States"; an unknown state is reported and changes nothing.
  void SetMimic(const char *mimic);
  // The state a script forces (blended to at once); while one is set no
  // random state is drawn. An empty name lets them run again.
  void SetForceMimic(const char *mimic);
  // The CfgMimics class the random states are drawn from; a new class
  // draws at the next settled step, the same one changes nothing, an
  // empty name clears it.
  void SetRandomMimics(const char *cls);
  // Random lip movement while speaking without lip data.
  void SetTalking(bool talking);
  // The lip data of the sound's lip file replaces the current; none when
  // the file is missing.
  void AttachLipSync(const AbstractWave *sound, float timeScale);
  // True when the sound has no lip file, or its data is ready to be read.
  static bool IsLipSyncReady(const char *sound);
  // One step of blinking, mimic blending, random mimics, the lip and (at
  // detail level 0) the micro mimics.
  void Simulate(const HeadType &type, float deltaT, int level, bool noMicroMimics);
  // The first matrix of each face bone of the level becomes the head bone
  // matrix moved by the eyelid, the lip and the mimics; a bone's further
  // matrices copy its first.
  void AnimateBones(const HeadType &type, SkinMatrices &matrices, const LODShape *model, int level, bool dead,
                    const Matrix4P &headBone);
  // Puts the face texture on the level's face and shows the glasses
  // (textured) or hides them.
  void Animate(const HeadType &type, AnimationContext &context, const LODShape *model, int level, bool, bool,
               bool hideGlasses);
  void Deanimate(const HeadType &type, const LODShape *model, int level, bool, bool) {}

  Ref<Texture> _glassesTexture;
  float _blinkPhase = 2.0f;
  float _timeToNextBlink = 0;
  Ref<Texture> _faceTexture;
  Vector3P _mimicTarget[NMimicBones];
  Vector3P _mimicSource[NMimicBones];
  MicroMimic _microMimics[NMimicBones];
  RString _forcedMimic;
  float _mimicBlend = 0;
  ParamEntryPtr _randomMimics;
  float _timeToNextRandomMimic = 1e10f;
  std::unique_ptr<LipSyncData> _lipData;
  bool _talking = false;
  float _lipValue = 0;
  float _lipTarget = 0;
  float _lipTimeLeft = 0;
  float _lipRate = 0;

private:
  // The player's picture for a custom face class, when there is one.
  void SetCustomFace(const char *player);
  // The weighted draw of the random-mimic class; empty for a class that
  // has no items.
  RString DrawRandomMimic() const;
  // A new random lip target and the period it is approached in.
  void NewLipTarget();
};
