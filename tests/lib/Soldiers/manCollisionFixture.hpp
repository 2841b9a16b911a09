#pragma once
// A man model for the collision geometry: its geometry level holds convex
// components made of boxes and one-point selections of the collision
// pattern; the collision-shape models of the moves are the same kind of
// level with the pattern points elsewhere. The moves and man classes name
// them; the moves skeleton carries the patterns.
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "lib/Shape/shape.hpp"
#include "tests/lib/Objects/boxModels.hpp"
#include "tests/lib/Shape/editableModelWriter.hpp"
#include "tests/support/rtmWriter.hpp"
#include "tests/support/tempDir.hpp"

namespace mancolltest {

constexpr float GeometryResolution = 1e13f;

// A component: its number and the boxes it is made of (8 corners each).
struct ComponentSpec {
  int number;
  int boxes;
};

// A geometry level: the components' boxes one after the other along x
// (shifted by shift), then one point per pattern name with a selection of
// that point alone.
inline p3dwriter::Level GeometryLevel(const std::vector<ComponentSpec> &components,
                                      const std::vector<std::string> &points, float shift) {
  p3dwriter::Level level;
  level.resolution = GeometryResolution;
  std::vector<std::pair<size_t, size_t>> pointRanges, faceRanges;
  int box = 0;
  for (const ComponentSpec &c : components) {
    const size_t firstPoint = level.points.size(), firstFace = level.faces.size();
    for (int b = 0; b < c.boxes; ++b, ++box) {
      p3dwriter::Level one = boxmodels::Box(0.25f, GeometryResolution, false, Vector3P(shift + 1.0f * float(box), 1, 0));
      const int offset = int(level.points.size());
      level.points.insert(level.points.end(), one.points.begin(), one.points.end());
      for (p3dwriter::Face face : one.faces) {
        for (p3dwriter::Corner &corner : face.corners) corner.point += offset;
        level.faces.push_back(face);
      }
    }
    pointRanges.emplace_back(firstPoint, level.points.size());
    faceRanges.emplace_back(firstFace, level.faces.size());
  }
  level.normals = {{0, 1, 0}};
  const size_t firstPattern = level.points.size();
  for (size_t i = 0; i < points.size(); ++i)
    level.points.push_back(p3dwriter::Point{shift + 0.5f * float(i), 2.0f + float(i), -1.0f - shift});
  const size_t nPoints = level.points.size(), nFaces = level.faces.size();
  for (size_t c = 0; c < components.size(); ++c) {
    std::vector<uint8_t> pointBytes(nPoints, 0), faceBytes(nFaces, 0);
    for (size_t p = pointRanges[c].first; p < pointRanges[c].second; ++p) pointBytes[p] = 1;
    for (size_t f = faceRanges[c].first; f < faceRanges[c].second; ++f) faceBytes[f] = 1;
    char name[32];
    std::snprintf(name, sizeof name, "Component%02d", components[c].number);
    level.tags.push_back(p3dwriter::Selection(name, pointBytes, faceBytes));
  }
  for (size_t i = 0; i < points.size(); ++i) {
    std::vector<uint8_t> pointBytes(nPoints, 0);
    pointBytes[firstPattern + i] = 1;
    level.tags.push_back(p3dwriter::Selection(points[i], pointBytes, std::vector<uint8_t>(nFaces, 0)));
  }
  return level;
}

inline const std::vector<std::string> &PatternPoints() {
  static const std::vector<std::string> points{"p_head", "p_lfoot", "p_rfoot"};
  return points;
}

// The man model: a visual box and, unless left out, the geometry level.
inline Ref<LODShapeWithShadow> ManModel(const std::vector<ComponentSpec> &components,
                                        const std::vector<std::string> &points, bool withGeometry = true) {
  std::vector<p3dwriter::Level> levels{boxmodels::Box(1, 1.0f, false)};
  if (withGeometry) levels.push_back(GeometryLevel(components, points, 0));
  return boxmodels::LoadModel(levels);
}

// The collision shapes "data\coll_stand.p3d" (components 1, 2, 3),
// "data\coll_lying.p3d" (1 and 2) and "data\coll_safe.p3d" (1, 2, 3), each
// with the pattern points at its own place, and the animations of the
// moves, written into the folder.
inline void WriteCollisionFiles(const testsupport::TempDir &dir) {
  const struct {
    const char *file;
    std::vector<ComponentSpec> components;
    float shift;
  } shapes[] = {{"data/coll_stand.p3d", {{1, 1}, {2, 1}, {3, 1}}, 10},
                {"data/coll_lying.p3d", {{1, 1}, {2, 1}}, 20},
                {"data/coll_safe.p3d", {{1, 1}, {2, 1}, {3, 1}}, 30}};
  for (const auto &shape : shapes)
    dir.Write(shape.file, p3dwriter::WriteFile("MLOD", {boxmodels::Box(1, 1.0f, false),
                                                        GeometryLevel(shape.components, PatternPoints(), shape.shift)}));
  testsupport::RtmFile animation;
  animation.boneNames = {"pelvis", "spine"};
  for (int p = 0; p < 2; ++p) {
    testsupport::RtmPhase phase;
    phase.time = float(p);
    phase.bones = {testsupport::RtmAt("pelvis", 0, 1, 0), testsupport::RtmAt("spine", 0, 2, 0)};
    animation.phases.push_back(phase);
  }
  for (const char *name : {"anim/stand.rtm", "anim/lying.rtm"}) dir.Write(name, testsupport::WriteRtm(animation));
}

// The skeletons, the moves classes ("CollMoves" with the patterns,
// "PlainMoves" on a skeleton without them) and the mimics the man keys
// name. Moves: "Stand" (posture 10, normal and safe shape, bounding sphere
// 1.5), "Lying" (posture 4, lying shape, 1.0) and "Bare" (no animation,
// so no shapes).
inline const char *MovesClasses() {
  return R"(
class CfgSkeletons {
  class CollSkel { skeletonInherit = ""; isDiscrete = 0; skeletonBones[] = {"pelvis", "", "spine", "pelvis", "head", "spine"}; };
  class PlainSkel { skeletonInherit = ""; isDiscrete = 0; skeletonBones[] = {"pelvis", "", "spine", "pelvis", "head", "spine"}; };
};
class CfgMimics { class Twitch { lBrow[] = {}; mBrow[] = {}; rBrow[] = {}; lMouth[] = {}; mMouth[] = {}; rMouth[] = {}; }; };
class MovesBase {
  class ManActions {};
  class Actions {
    class NoActions { turnSpeed = 0; upDegree = 0; limitFast = 0; useFastMove = 0; };
    class StandActs { turnSpeed = 0; upDegree = 10; limitFast = 0; useFastMove = 0; };
    class LyingActs { turnSpeed = 0; upDegree = 4; limitFast = 0; useFastMove = 0; };
  };
  class Interpolations {}; transitionsInterpolated[] = {}; transitionsSimple[] = {}; transitionsDisabled[] = {};
  class BlendAnims {};
  class Default {
    file = ""; looped = 0; preload = 0; Actions = "StandActs"; speed = 1; relSpeedMin = 0; relSpeedMax = 1;
    soundEnabled = 0; soundOverride = ""; soundEdge[] = {}; equivalentTo = ""; interpolationSpeed = 6;
    interpolationRestart = 0; walkcycles = 1; terminal = 0;
    connectFrom[] = {}; connectTo[] = {}; interpolateWith[] = {}; interpolateTo[] = {}; interpolateFrom[] = {};
    connectAs = "";
    disableWeapons = 0; enableOptics = 0; showWeaponAim = 0; forceAim = 0; enableMissile = 0; enableBinocular = 0;
    showItemInHand = 0; showItemInRightHand = 0; showHandGun = 0; canPullTrigger = 0;
    headBobStrength = 0; headBobMode = 0;
    collisionShape = ""; hasCollShapeSafe = 0; collisionShapeSafe = "";
    disableWeaponsLong = 0; enableAutoActions = 0; enableDirectControl = 0; onLandBeg = 0; onLandEnd = 0;
    onLadder = 0; duty = 0; aiming = ""; aimingBody = ""; leaning = ""; legs = ""; head = "";
    leaningFactorBeg = 0; leaningFactorEnd = 0; leaningFactorZeroPoint = 0; variantAfter[] = {0, 0, 0};
    boundingSphere = 0; limitGunMovement = 0; aimPrecision = 0; visibleSize = 0;
    variantsPlayer[] = {}; variantsAI[] = {};
  };
  class States {
    class Stand : Default { file = "anim\stand.rtm"; collisionShape = "data\coll_stand.p3d"; hasCollShapeSafe = 1;
      collisionShapeSafe = "data\coll_safe.p3d"; boundingSphere = 1.5; };
    class Lying : Default { file = "anim\lying.rtm"; Actions = "LyingActs"; collisionShape = "data\coll_lying.p3d";
      boundingSphere = 1.0; };
    class Bare : Default { collisionShape = "data\coll_stand.p3d"; };
  };
};
class CollMoves : MovesBase {
  skeletonName = "CollSkel";
  collisionVertexPattern[] = {"p_head", "p_lfoot", "p_rfoot"}; collisionGeomCompPattern[] = {1, 2, 3};
};
class PlainMoves : MovesBase { skeletonName = "PlainSkel"; };
)";
}

} // namespace mancolltest
