#pragma once
// Heads: what a man type knows of its model's head (the face and glasses
// selections, the face bones, the head bone and the ranges of the random
// face twitches) and the state of one person's head (the face and glasses
// textures chosen at run time, and the mimic, blink and lip state).
#include <memory>

#include "El/Math/math3dP.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Animation/animation.hpp"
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

// The lip movement of a sound being spoken.
struct LipSyncData {};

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
  // The mimic state a script forces.
  void SetMimic(const char *mimic) { _forcedMimic = mimic ? mimic : ""; }
  // The mimic class the random face changes are drawn from; only its name
  // is kept until the random mimics play.
  void SetRandomMimics(const char *cls) { _randomMimicsClass = cls ? cls : ""; }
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
  RString _randomMimicsClass;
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
};
