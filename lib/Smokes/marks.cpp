#include "lib/Smokes/marks.hpp"

#include <limits>

#include "El/Math/scalarHelpers.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Shape/shape.hpp"

const ObjectClassToken MarkClassToken{"Mark"};

namespace {

// The core textures of the tracks (CfgCoreData "textureTrack" and
// "textureTrackFour").
constexpr int TrackTextureIndex = 25;
constexpr int TrackFourTextureIndex = 26;

// The named string of the class (empty, with the configuration's report,
// when it is missing).
RString TrackPointName(const ParamEntry &cls, const char *key) { return (cls >> key)->GetValue(); }

// Sets the track up when the model's memory level has the left point.
void InitTrack(TrackDraw &track, const LODShape &model, const ParamEntry &cls, const char *leftKey,
               const char *rightKey, Texture *texture, float alpha) {
  const RString left = TrackPointName(cls, leftKey);
  if (!model.HasMemoryPoint(left.Data() ? left.Data() : "")) return;
  const RString right = TrackPointName(cls, rightKey);
  track.Init(model.MemoryPoint(right.Data() ? right.Data() : ""), model.MemoryPoint(left.Data()), texture, alpha);
}

} // namespace

// ---- footstep marks ----------------------------------------------------------------------

EntityType *Mark::MarkType() {
  // Built after the bank (which the lookup builds first), so released
  // before it at exit.
  static const Ref<EntityType> type = VehicleTypes().New("#mark");
  return type.GetRef();
}

Mark::Mark(LODShapeWithShadow *shape, float alpha, float lifetime)
    : Entity(shape, MarkType(), CreateObjectId{}), _alpha(alpha),
      _fadeRate(lifetime > 0 ? alpha / lifetime : std::numeric_limits<float>::infinity()) {
  SetObjectType(ObjectType(TypeTempVehicle));
  SetSimulationPrecision(StepLength);
  RandomizeSimulationTime();
  if (shape) {
    shape->AddFlags(ModelFlags);
    for (int i = 0; i < shape->NLevels(); ++i) {
      Shape *level = shape->LevelShape(i);
      if (!level) continue;
      for (int s = 0; s < level->NSections(); ++s) level->GetSection(s).SetSpecial(SectionSpecial);
    }
    shape->_orHints = SectionSpecial;
    shape->_andHints = SectionSpecial;
    // The model's geometry is handed to the engine as static.
    shape->_dynamicGeometry = 0;
  }
  ApplyColor();
}

bool Mark::IsKindOf(const ObjectClassToken &token) const {
  return &token == &MarkClassToken || Entity::IsKindOf(token);
}

int Mark::OpacityByte(float alpha) {
  const float value = alpha * 255.0f - 0.5f;
  // Not a number and everything below 0 give 0; the clamp comes before the
  // rounding, which holds only for small magnitudes.
  if (!(value > 0.0f)) return 0;
  if (value >= 255.0f) return 255;
  return RoundToInt(value);
}

void Mark::ApplyColor() {
  SetConstantColor(Color(1, 1, 1, float(OpacityByte(_alpha)) / 255.0f));
}

void Mark::Simulate(float deltaT, SimulationImportance precision) {
  if (GScene && GScene->GetShadowQuality() <= 0) _alpha = 0;
  _alpha -= _fadeRate * deltaT;
  // An infinite fade over a step of 0 gives no number: the mark ends then too.
  if (!(_alpha > 0.0f)) {
    _alpha = 0;
    SetDelete();
  }
  ApplyColor();
  Entity::Simulate(deltaT, precision);
}

// ---- track descriptors -------------------------------------------------------------------

TrackDraw::TrackDraw() = default;
TrackDraw::TrackDraw(const TrackDraw &other) = default;
TrackDraw &TrackDraw::operator=(const TrackDraw &other) = default;
TrackDraw::~TrackDraw() = default;

void TrackDraw::Init(const Vector3P &rightPoint, const Vector3P &leftPoint, Texture *texture, float alpha) {
  _right = rightPoint;
  _left = leftPoint;
  _texture = texture;
  _alpha = alpha;
  _valid = true;
}

void TrackDrawPair::Init(const LODShape &model, const ParamEntry &cls) {
  const float alpha = (cls >> "alphaTracks")->GetFloat();
  const bool wheel = (cls >> "textureTrackWheel")->GetBool();
  Texture *texture = PreloadedTextures::Get(wheel ? TrackFourTextureIndex : TrackTextureIndex);
  InitTrack(_track1, model, cls, "memoryPointTrack1L", "memoryPointTrack1R", texture, alpha);
  InitTrack(_track2, model, cls, "memoryPointTrack2L", "memoryPointTrack2R", texture, alpha);
}

void TrackDrawQuad::Init(const LODShape &model, const ParamEntry &cls) {
  const float alpha = (cls >> "alphaTracks")->GetFloat();
  Texture *texture = PreloadedTextures::Get(TrackFourTextureIndex);
  static constexpr const char *Keys[WheelCount][2] = {{"memoryPointTrackFLL", "memoryPointTrackFLR"},
                                                      {"memoryPointTrackFRL", "memoryPointTrackFRR"},
                                                      {"memoryPointTrackBLL", "memoryPointTrackBLR"},
                                                      {"memoryPointTrackBRL", "memoryPointTrackBRR"}};
  for (int i = 0; i < WheelCount; ++i) InitTrack(_wheels[i], model, cls, Keys[i][0], Keys[i][1], texture, alpha);
}
