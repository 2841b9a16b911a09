// The sky of the landscape: the sky dome, the stars, the bright point, the
// horizon band, the sun and the moon with their halo and the rainbow, made
// from the models the world's class names (InitSky); their placement at the
// camera every frame (PlaceSky); and how much the clouds hide the sun
// (GetSunCover).
#include <cstdint>

#include "El/Math/scalarHelpers.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Shape/materialEnums.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Landscape/cloudPlacement.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/objectVariants.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Engine/txtBank.hpp"

namespace {

// Special flags of the sky models and their levels.
namespace SkyFlags {
constexpr uint32_t SkyMark = 0x1000000;
constexpr uint32_t Level = 0x407d; // level 0 of the sky models while they are prepared
constexpr uint32_t Sky = 0x1008030;
constexpr uint32_t Stars = 0x1082110;
constexpr uint32_t Point = 0x1082100;
constexpr uint32_t PointLevel = 0xc000000;
constexpr uint32_t Horizon = 0x1008130;
constexpr uint32_t HorizonLevel = 0xc90003d;
constexpr uint32_t Sun = 0x188c130;
constexpr uint32_t SunDiscAdd = 0x40080, SunDiscRemove = 0x100, SunDiscAddLast = 0x200;
constexpr uint32_t MoonScaled = 0x80000;
constexpr uint32_t Moon = 0x188c930;
constexpr uint32_t Rainbow = 0x88c930;
} // namespace SkyFlags

// Sizes, vertex flags and materials of the sky objects.
namespace SkyValues {
// The stars keep the vertex bits of StarsVertexKept.
constexpr uint32_t StarsVertexKept = 0x0ff00000;
constexpr uint32_t StarsVertex = 0x407d;
constexpr uint32_t PointVertex = 0x0ff0407d;

constexpr float SkyScale = 100.0f, StarsScale = 1000.0f, HorizonScale = 100.0f, MoonScale = 0.25f;
constexpr const char *StarTexture = "#(argb,64,64,5)point()";
const Color StarsEmissive(0.3f, 0.3f, 0.3f, 1.0f), PointEmissive(2.0f, 2.0f, 2.0f, 1.0f);
const Color StarsAmbient(0.0f, 0.0f, 0.0f, 1.0f);

// The sun disc stands SunDistance metres from the camera, scaled down by
// SunScale; it is above the horizon while the light points down more
// than SunAboveHorizon.
constexpr float SunDistance = 12000.0f * 0.01f;
constexpr float SunScale = 0.01f;
constexpr float SunAboveHorizon = 0.02f;
// A disc or a cloud is taken as the square inscribed in its bounding
// circle.
constexpr float InscribedSquare = 0.70710677f;

// The clouds cover the sun fully above SunCoverFull, fading to nothing at
// SunCoverNone.
constexpr float SunCoverNone = 0.1f, SunCoverFull = 0.3f, SunCoverFade = 4.9999995f;
} // namespace SkyValues

// The model a key of the world's class names; a missing key names the
// shape bank's empty model.
Ref<LODShapeWithShadow> SkyModel(const ParamEntry &cls, const char *key) {
  ParamEntryPtr entry = cls.FindEntry(key);
  const RString name = entry ? entry->GetValue() : RString();
  return GShapes().New(name.Data() ? name.Data() : "", 0);
}

// The model with its levels made permanent, so that a lock taken next
// stays on the level reference the model keeps.
LODShape *SkyPermanent(LODShape *model) {
  model->MakeLevelsPermanent(false);
  return model;
}

void SkyScaleModel(LODShape &model, float scale) {
  Matrix4P m;
  m.SetScale(scale, scale, scale);
  model.Transform(m, false);
}

// Every section of the level gains the flags; the level's own stay.
void SkyAddSectionFlags(Shape &level, uint32_t flags) {
  for (int i = 0; i < level.NSections(); ++i) {
    ShapeSection &section = level.GetSection(i);
    section.SetSpecial(section.Special() | flags);
  }
}

Ref<TexMaterial> SkyMaterial(int32_t pixelShader, int32_t mainLight, int32_t fogMode) {
  Ref<TexMaterial> material = new TexMaterial();
  material->SetShaders(pixelShader, material->GetVertexShaderID());
  material->SetMainLight(mainLight);
  material->SetFogMode(fogMode);
  return material;
}

// The material of the stars and of the point: additive points of light.
Ref<TexMaterial> SkyPointMaterial(int32_t fogMode, const Color &emissive) {
  Ref<TexMaterial> material = SkyMaterial(PSCloud, ML_None, fogMode);
  material->SetShaders(PSCloud, VSPoint);
  material->SetRenderFlag(RFAddBlend, true);
  material->SetStageTexture(0, GlobLoadTexture(SkyValues::StarTexture));
  material->SetEmmisive(emissive);
  material->SetAmbient(SkyValues::StarsAmbient);
  return material;
}

Ref<Object> SkyObject(LODShapeWithShadow *model) {
  return new ObjectPlain(model, CreateObjectId{-1, ObjectId(-1)});
}

// The stars and the point: a star field scaled far out, its vertices
// flagged (kept bits and new ones), each section drawing its faces as
// points of light. Scaled only once: a model that already carries
// modelFlags was made by an earlier run.
struct SkyPointSpec {
  uint32_t vertexKept, vertexFlags, modelFlags;
  int32_t fogMode;
  Color emissive;
};

Ref<LODShapeWithShadow> SkyPointModel(const ParamEntry &cls, const char *key, const SkyPointSpec &spec) {
  Ref<LODShapeWithShadow> model = SkyModel(cls, key);
  const bool scaled = model->GetSpecial() == spec.modelFlags;
  ShapeUsedLock level(SkyPermanent(model), 0);
  if (level) {
    level->ChangeClipFlags(spec.vertexKept, spec.vertexFlags);
    if (!scaled) SkyScaleModel(*model, SkyValues::StarsScale);
    level->RecalculateFaceFlags();
    model->CalculateLevelHints();
    model->AutoCenter(true);
    for (int i = 0; i < level->NSections(); ++i) {
      ShapeSection &section = level->GetSection(i);
      section.Clear();
      section.SetAreaOTex(0, 1.0f);
      section.SetAreaOTex(1, SectionProperties::AreaNotComputed);
    }
  }
  model->SetFlags(spec.modelFlags);
  Ref<TexMaterial> material = SkyPointMaterial(spec.fogMode, spec.emissive);
  if (level) level->SetMaterialAll(material);
  return model;
}

} // namespace


// ---- sky objects ----

void Landscape::InitSky(const ParamEntry &cls) {
  // The sky dome. The steps below on level 0 set flags and scale the
  // shared model; a model that already carries the sky's flags was scaled
  // by an earlier run and is not scaled again.
  {
    Ref<LODShapeWithShadow> sky = SkyModel(cls, "skyObject");
    const bool scaled = sky->GetSpecial() == SkyFlags::Sky;
    sky->AddFlags(SkyFlags::SkyMark);
    if (sky->NLevels() > 0) {
      ShapeUsedLock level(SkyPermanent(sky), 0);
      if (level) {
        level->SetSpecial(SkyFlags::Level);
        SkyAddSectionFlags(*level.GetShape(), SectionFlags::NoMipmapBias);
      }
      if (!scaled) SkyScaleModel(*sky, SkyValues::SkyScale);
      sky->SetFlags(SkyFlags::Sky);
      if (level) level->RecalculateFaceFlags();
      sky->CalculateLevelHints();
    }
    _skyObject = SkyObject(sky);
  }

  _skyMaterial = SkyMaterial(PSInterpolation, ML_Sky, FM_None);
  _horizonMaterial = SkyMaterial(PSHorizon, ML_Horizon, FM_None);

  _starsObject = SkyObject(SkyPointModel(
      cls, "starsObject", SkyPointSpec{SkyValues::StarsVertexKept, SkyValues::StarsVertex, SkyFlags::Stars, FM_None, SkyValues::StarsEmissive}));
  {
    Ref<LODShapeWithShadow> point =
        SkyPointModel(cls, "pointObject", SkyPointSpec{0, SkyValues::PointVertex, SkyFlags::Point, FM_Alpha, SkyValues::PointEmissive});
    ShapeUsedLock level(point, 0);
    if (level) level->AddFlags(SkyFlags::PointLevel);
    _pointObject = SkyObject(point);
  }

  // The horizon band, scaled once as the sky.
  {
    Ref<LODShapeWithShadow> horizon = SkyModel(cls, "horizontObject");
    const bool scaled = horizon->GetSpecial() == SkyFlags::Horizon;
    ShapeUsedLock level(SkyPermanent(horizon), 0);
    if (level) {
      level->SetSpecial(SkyFlags::Level);
      SkyAddSectionFlags(*level.GetShape(), SectionFlags::NoMipmapBias);
    }
    if (level && !scaled) SkyScaleModel(*horizon, SkyValues::HorizonScale);
    horizon->SetFlags(SkyFlags::Horizon);
    if (level) {
      level->SetSpecial(SkyFlags::HorizonLevel);
      level->SetMaterialAll(_horizonMaterial);
      level->RecalculateFaceFlags();
    }
    horizon->CalculateLevelHints();
    _horizonObject = SkyObject(horizon);
  }

  // The sun, the moon and the rainbow need the halo; without its levels
  // the previous ones stay.
  Ref<LODShapeWithShadow> halo = SkyModel(cls, "haloObject");
  ShapeUsedLock haloLevel(SkyPermanent(halo), 0);
  if (!haloLevel) return;

  // The sun: a copy of the halo with the sun merged into its level 0, and
  // the sun disc alone.
  {
    Ref<LODShapeWithShadow> sun = SkyModel(cls, "sunObject");
    haloLevel->SetSpecial(SkyFlags::Level);
    Ref<LODShapeWithShadow> copy = new LODShapeWithShadow(*halo, true);
    {
      ShapeUsedLock sunLevel(SkyPermanent(sun), 0);
      ShapeUsedLock copyLevel(copy, 0);
      if (sunLevel && copyLevel) {
        copyLevel->SetMaterialAll(SkyMaterial(PSCloud, ML_SunHaloObject, FM_None));
        sunLevel->SetSpecial(SkyFlags::Level);
        sunLevel->SetMaterialAll(SkyMaterial(PSCloud, ML_SunObject, FM_None));
        copyLevel->Merge(*sunLevel.GetShape(), MIdentity);
        copyLevel->RecalculateFaceFlags();
      }
    }
    copy->CalculateLevelHints();
    copy->SetFlags(SkyFlags::Sun);
    _sunObject = SkyObject(copy);

    sun->SetFlags(SkyFlags::Sun);
    sun->AddFlags(SkyFlags::SunDiscAdd);
    sun->AndFlags(~SkyFlags::SunDiscRemove);
    sun->AddFlags(SkyFlags::SunDiscAddLast);
    _sunDiscObject = SkyObject(sun);
  }

  // The moon: a copy of the halo with the moon merged in; the moon model is
  // scaled once, marked by its flag.
  {
    Ref<LODShapeWithShadow> moon = SkyModel(cls, "moonObject");
    haloLevel->SetSpecial(SkyFlags::Level);
    Ref<LODShapeWithShadow> copy = new LODShapeWithShadow(*halo, true);
    {
      ShapeUsedLock moonLevel(SkyPermanent(moon), 0);
      ShapeUsedLock copyLevel(copy, 0);
      if (moonLevel && copyLevel) {
        copyLevel->SetMaterialAll(SkyMaterial(PSCloud, ML_MoonHaloObject, FM_None));
        if (!(moon->GetSpecial() & SkyFlags::MoonScaled)) {
          moon->AddFlags(SkyFlags::MoonScaled);
          moonLevel->SetSpecial(SkyFlags::Level);
          SkyScaleModel(*moon, SkyValues::MoonScale);
        }
        moonLevel->SetMaterialAll(SkyMaterial(PSCloud, ML_MoonObject, FM_None));
        copyLevel->Merge(*moonLevel.GetShape(), MIdentity);
        copyLevel->RecalculateFaceFlags();
      }
    }
    copy->CalculateLevelHints();
    copy->SetFlags(SkyFlags::Moon);
    _moonObject = SkyObject(copy);
  }

  {
    Ref<LODShapeWithShadow> rainbow = SkyModel(cls, "rainbowObject");
    ShapeUsedLock level(SkyPermanent(rainbow), 0);
    if (level) {
      rainbow->AddFlags(SkyFlags::Rainbow);
      level->SetMaterialAll(SkyMaterial(PSCloud, ML_SunObject, FM_None));
    }
    _rainbowObject = SkyObject(rainbow);
  }
}

// ---- sky placement ----

float Landscape::PlaceSky(const AbstractScene &scene) {
  const Vector3P camera = scene.GetCameraPosition();
  for (Object *object : {_skyObject.GetRef(), _starsObject.GetRef()}) {
    if (!object) continue;
    const LODShapeWithShadow *shape = object->GetShape();
    object->SetPosition(shape ? camera + shape->_boundingCenter : camera);
  }
  if (_starsObject) _starsObject->SetOrientation(scene.GetStarsOrientation());

  Object *sun = _sunDiscObject;
  if (!sun) return 0;
  const Vector3P light = scene.GetMainLightDirection();
  const Vector3P position = camera - light * SkyValues::SunDistance;
  sun->SetOrient(-light, VUp);
  if (sun->Scale() > 0) {
    Matrix3P orientation = sun->Orientation();
    orientation *= SkyValues::SunScale / sun->Scale();
    sun->SetOrientation(orientation);
  }
  sun->SetPosition(position);
  if (!(light.Y() < SkyValues::SunAboveHorizon)) return 0;

  const LODShapeWithShadow *shape = sun->GetShape();
  const float radius = shape ? shape->_boundingSphere * sun->Scale() : 0.0f;
  float alpha = 0;
  if (shape) {
    ShapeUsedLock level(shape, 0);
    if (level) alpha = static_cast<float>(level->GetColor().Value() >> 24);
  }
  const float distance2 = (sun->Position() - camera).SquareSize();
  const float side = SkyValues::InscribedSquare * radius;
  const float screen = scene.GetScreenArea() * scene.GetProjectionFactorX() * scene.GetProjectionFactorY();
  return screen * (side * side) / distance2 * alpha / 255.0f;
}

// ---- sun cover ----

float Landscape::GetSunCover(const Vector3P &camera, const Vector3P &sunDirection) {
  if (!_sunCoverDirty) return _sunCover;
  _sunCoverDirty = false;

  const float s = sunDirection.Y();
  if (s <= SkyValues::SunCoverNone) return _sunCover = 0;
  const float fade = s > SkyValues::SunCoverFull ? 1.0f : (s - SkyValues::SunCoverNone) * SkyValues::SunCoverFade;

  const float cloudFactor = GetCloudFactor();
  const float travel = GetCloudTravel();
  float visible = 1;
  for (int layer = 0; layer < CloudLayout::LayerCount; ++layer) {
    const float height = CloudLayerHeight(layer, cloudFactor);
    const Vector3P hit = camera + sunDirection * ((height - camera.Y()) / s);
    // Floors and ceilings as the landscape rounds.
    const float cellX = hit.X() / CloudLayout::CellSize, cellZ = hit.Z() / CloudLayout::CellSize;
    const int x0 = RoundToInt(cellX - 0.5f) - 2, x1 = RoundToInt(cellX + 0.5f) + 2;
    const int z0 = RoundToInt(cellZ - 0.5f) - 2, z1 = RoundToInt(cellZ + 0.5f) + 2;
    const CloudDrift drift = CloudLayerDrift(layer, travel);

    float layerVisible = 1;
    for (int kind = 0; kind < CloudLayout::KindCount; ++kind) {
      Object *cloud = _cloudObjects[kind];
      if (!cloud || !cloud->GetShape()) continue;
      for (int cz = z0; cz <= z1; ++cz)
        for (int cx = x0; cx <= x1; ++cx) {
          // The cells are hashed where they stood before the drift.
          Vector3P position;
          float angle;
          if (!PlaceCloud(cx - drift.cellsX, cz - drift.cellsZ, layer, kind, height, drift, position, angle)) continue;
          Matrix3P turn;
          turn.SetRotationY(angle);
          cloud->SetOrientation(turn);
          cloud->SetPosition(position);
          const float reach = cloud->GetRadius() * SkyValues::InscribedSquare;
          const float distance = (hit - position).Size();
          if (reach > 0 && distance <= reach)
            layerVisible = MinFloat(layerVisible, MaxFloat(0.0f, 2 * distance / reach - 1));
        }
    }
    visible *= layerVisible;
  }
  return _sunCover = (1 - visible) * fade;
}
