// Drawing one level of a model: from its vertex buffer when the engine can
// take it, else through the software transform, clip and light path; and
// the requests for the mipmaps a level will be drawn with.
#include <algorithm>

#include "El/Common/perfLog.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/tlMaterial.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Scene/transLight.hpp"
#include "lib/Shape/animationContext.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Shape/materialEnums.hpp"
#include "lib/Shape/shape.hpp"

namespace {

// Where the level draw reports from.
constexpr const char *ShapeDrawFile = "lib/Scene/shapeDraw";
constexpr int LineLoadLocked = 96;
constexpr int LineFacesEnd = 97;

constexpr uint32_t HiddenSections = SectionFlags::IsHidden | SectionFlags::IsHiddenProxy;
// A section some passes skip (see SkippedInPass).
constexpr uint32_t PassSkippedSection = 0x1000;
// Draw flags: on the terrain surface; a depth bias of 16 with 0x2 or 0x4.
constexpr uint32_t DrawOnSurface = 0x2;
constexpr uint32_t DrawDecal = 0x4;
// Clip flag: the level must not be drawn from its vertex buffer.
constexpr uint32_t ClipNoVertexBuffer = 0x40;
// Request flag: the best mipmaps whatever the distance.
constexpr uint32_t RequestBestMipmaps = 0x800000;

constexpr uint32_t MarkerColor = 0xFFFF8080;

int32_t DrawBias(uint32_t drawFlags) {
  if (drawFlags & (DrawOnSurface | DrawDecal)) return 16;
  return int32_t(5 * ((drawFlags >> 26) & 3));
}

// Sections drawn through these shaders are left out of passes that carry a
// pass count when they are flagged 0x1000.
bool IsThroughShader(int32_t shader) {
  switch (shader) {
  case PSNormalMapThrough:
  case PSNormalMapSpecularThrough:
  case PSNormalMapThroughSimple:
  case PSNormalMapSpecularThroughSimple:
  case PSTree:
  case PSTreePRT:
    return true;
  default:
    return false;
  }
}

// The scene of the world, when there is one.
const Scene *WorldScene() { return dynamic_cast<const Scene *>(GScene); }

} // namespace

void Shape::Draw(int32_t cb, const AnimationContext *context, const Color &color, int beg, int end,
                 const LightList &lights, uint32_t clipFlags, uint32_t drawFlags, const Matrix4P &matrix, float value,
                 const DrawParameters &pars) const {
  if (_sections.Size() == 0 || !GEngine) return;
  if (beg >= end) {
    beg = 0;
    end = _sections.Size();
  }
  beg = std::max(beg, 0);
  end = std::min(end, _sections.Size());

  bool fromBuffer = _buffer != nullptr;
  if (fromBuffer && (drawFlags & DrawOnSurface) && (GetAndHints() & TLClip::SurfaceMask) != TLClip::OnSurface)
    fromBuffer = false;
  if (fromBuffer && (clipFlags & ClipNoVertexBuffer)) fromBuffer = false;
  if (fromBuffer) fromBuffer = GEngine->CanDrawFromVertexBuffer(*this);

  if (fromBuffer) {
    const int32_t bias = DrawBias(drawFlags);
    const AnimationContext *geometry = context && context->HoldsGeometry() ? context : nullptr;
    GEngine->SetupMesh(cb, matrix, value, drawFlags, lights, pars);
    if (!GEngine->BeginMesh(cb, *this, geometry, beg, end, drawFlags, lights, bias)) return;
    PROFILE_SCOPE(cuDrw, "drw");
    GFrameFunctions->BeginEvent(MarkerColor, "cuDrw");
    DrawSections(cb, context, color, beg, end, drawFlags, bias, pars);
    GEngine->EndMeshLevel(cb, *this);
    GFrameFunctions->EndEvent();
    return;
  }

  // The software path: the caller locks the geometry first.
  if (!IsGeometryLocked()) FailedAssertion(ShapeDrawFile, LineLoadLocked, "IsLoadLocked()");
  // A streamed level whose geometry is not in memory has no vertices for
  // its faces to index: nothing to draw.
  if (!IsGeometryLoaded()) return;
  if (_sections[_sections.Size() - 1].end != _face.End())
    FailedAssertion(ShapeDrawFile, LineFacesEnd,
                    "_face._sections.Size()==0 || _face._sections[_face._sections.Size()-1].end==EndFaces()");
  const Scene *scene = WorldScene();
  if (!scene) return;
  const TLLightingScene lighting = TLLightingScene::Of(*scene);
  if (!lighting.camera || !lighting.mainLight) return;
  const Matrix4P inverse = matrix.InverseGeneral();
  _face.DrawSW(_sections, lighting, scene->GetLandscape(), color, lights, context, *this, clipFlags, drawFlags, matrix,
               inverse);
}

void Shape::DrawSections(int32_t cb, const AnimationContext *context, const Color &color, int beg, int end,
                         uint32_t drawFlags, int32_t bias, const DrawParameters &pars) const {
  const bool copied = context && context->AreSectionsCopied();
  static const EngineShapeProperties noProperties;
  for (int i = beg; i < end; ++i) {
    const ShapeSection &own = _sections[i];
    const SectionProperties &properties = copied && i < context->NSections() ? context->Section(i) : own.Properties();
    const uint32_t special = properties.Special();
    if (pars.words[0] > 0 && (special & PassSkippedSection)) {
      TexMaterial *material = properties.GetMaterial();
      if (material && IsThroughShader(material->GetPixelShaderID(0))) continue;
    }
    if (special & HiddenSections) continue;
    const int32_t sectionBias = std::max(int32_t(5 * ((special >> 26) & 3)), bias);
    TLMaterial lighting;
    lighting.Init();
    TLMaterial::InitFromColor(lighting, color);
    PrepareSection(ShapeSection(properties, own.beg, own.end), cb, lighting, 0, drawFlags, noProperties, pars);
    GEngine->DrawSectionRange(cb, *this, i, i + 1, sectionBias, 0, 0, pars);
  }
}

void Shape::RequestTextures(float sizeFactor, const AnimationContext *context, uint32_t flags, bool texturesOnly) {
  PROFILE_SCOPE(prpTx, "\"other\"");
  GFrameFunctions->BeginEvent(0, "prpTx");
  if (flags & RequestBestMipmaps) sizeFactor = 0;
  const Scene *scene = WorldScene();
  const float areaFactor = scene && scene->GetCamera() ? scene->GetCamera()->AreaFactor() : 1.0f;
  if (_textureAreaTable.IsValid() && !texturesOnly) {
    for (int i = 0; i < _textureAreaTable.Size(); ++i) {
      const TextureAreaTable::Entry &entry = _textureAreaTable[i];
      if (entry.texture && entry.texture->IsInUse())
        entry.texture->PrepareMipmapLevel(areaFactor * entry.value, sizeFactor, entry.flag);
    }
  } else {
    const bool copied = context && context->AreSectionsCopied();
    for (int i = 0; i < _sections.Size(); ++i) {
      const SectionProperties &section =
          copied && i < context->NSections() ? context->Section(i) : _sections[i].Properties();
      Texture *texture = section.GetTexture();
      if (texture && texture->IsInUse())
        texture->PrepareMipmapLevel(areaFactor * section.GetAreaOTex(0), sizeFactor, 0);
      TexMaterial *material = section.GetMaterial();
      if (texturesOnly || !material) continue;
      // The accessors load the material first when needed.
      for (int stage = 0; stage < material->GetStageCount(); ++stage) {
        Texture *stageTexture = material->GetStageTexture(stage);
        if (!stageTexture) continue;
        const TexGenInfo &gen = material->GetTexGen(material->GetStage(stage)._texGen);
        const float scale = gen.AreaScale();
        if (scale >= 0) {
          const float area = gen._uvSource == UVTex1 ? section.GetAreaOTex(1) : section.GetAreaOTex(0);
          stageTexture->PrepareMipmapLevel(areaFactor * area, sizeFactor * scale, 0);
        } else {
          stageTexture->RequestAll(true);
        }
      }
    }
  }
  GFrameFunctions->EndEvent();
}
