// The other ways an object appears: a flat rendering of a level for 2D
// controls, its vertices as points or its face edges as lines transformed
// in software, and a level drawn as one camera-facing sprite.
#include <algorithm>
#include <cmath>

#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Objects/objectDraw.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Scene/lightSun.hpp"
#include "lib/Scene/lights.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/Scene/transLight.hpp"
#include "lib/Shape/animationContext.hpp"
#include "lib/Shape/shape.hpp"

namespace {

// The test is for a non-zero overlap, so either of the two bits alone is enough to leave a section
// out.
constexpr uint32_t Hidden2DSections = 0x10400000;
// Only these three bits of a section's flags reach its polygons; everything else is dropped and
// the fixed set below is added.
constexpr uint32_t Poly2DKeptFlags = 0xE000;
constexpr uint32_t Poly2DFlags = 0x80108;
constexpr uint32_t SpriteConstantColor = 0x200000;
constexpr uint32_t SpriteFogMultipliesAlpha = 0x80000;
// A level whose flag byte (bits 20-27) holds this takes the engine's colour.
constexpr uint32_t SpriteEngineColorKind = 200;
// Nothing is drawn nearer than this times the camera's near distance.
constexpr float SpriteNearFactor = 10.0f;
// Compared with the product of the two sprite sizes: 0.7 by 0.7 gives 0.49 and is dropped, 0.8 by
// 0.8 gives 0.64 and is drawn.
constexpr float SpriteMinArea = 0.5f;
// The bounds a level's vertices start from.
constexpr float Bounds2DStart = 1e10f;

// Gives null when there is no scene or it is of another type, so callers must test the result.
Scene *Draw2DScene() { return dynamic_cast<Scene *>(GScene); }

bool Level2DInModel(const LODShape *model, int level) { return model && level >= 0 && level < model->NLevels(); }

// The points or the edges of the level's faces, as faces of one or two
// vertices for the engine's transformed-vertex drawing.
FaceData PointOrEdgeFaces(const Shape &level, bool edges) {
  // Points come from the vertex table, not from the faces, so a vertex that no face uses still
  // gets a point.
  FaceData out;
  if (!edges) {
    for (int i = 0; i < level.NVertex(); ++i) out.Add(Poly{i});
    return out;
  }
  const FaceData &faces = level.Faces();
  for (int offset = faces.Begin(); offset < faces.End(); offset = faces.Next(offset)) {
    const FaceView face = faces[offset];
    const int n = face.N();
    if (n < 2) continue;
    for (int i = 0; i < n; ++i) {
      // A two-point face is one edge, not a closed loop.
      if (n == 2 && i == 1) break;
      // The modulo closes the loop: a triangle 0, 1, 2 gives 0-1, 1-2 and 2-0. Nothing removes
      // duplicates, so an edge shared by two faces is added twice.
      out.Add(Poly{face.GetVertex(i), face.GetVertex((i + 1) % n)});
    }
  }
  return out;
}

// Points and lines share everything but the faces they hand the engine.
void DrawPointsOrLines(Object &object, int cb, int level, uint32_t clipFlags, const Matrix4P &transform, bool edges) {
  LODShape *model = object.GetShape();
  if (DrawObjectDiagnostics())
    LogDebugLine("Draw object points %s:%d, pass %d", model ? model->GetName() : "", level,
                 Level2DInModel(model, level) ? object.GetPass(level) : -1);
  Scene *scene = Draw2DScene();
  if (!Level2DInModel(model, level) || !GEngine || !scene || !scene->GetCamera()) return;
  ShapeUsedLock levelLock(model, level);
  Shape *shape = levelLock.GetShape();
  if (!shape) return;
  GeometryLockHolder geometry;
  geometry.Set(shape);
  if (!shape->IsGeometryLoaded() || shape->NVertex() == 0) return;
  const Camera &camera = *scene->GetCamera();
  // One radius factor has to serve for all three axes, so a non-uniform scale is averaged.
  const float scale = std::sqrt(transform.Orientation().AverageSquaredScale());
  uint32_t crossed = 0;
  if (camera.IsClipped(transform.Position(), model->_boundingSphere * scale, &crossed)) return;
  // Drops the requested outcode bits of planes missing from crossed, which spares the table
  // needless clipping; bits outside Outcodes pass unchanged.
  clipFlags &= crossed | ~TLClip::Outcodes;
  const Matrix4P view = camera.ScaledInvTransform() * transform;
  TLVertexTable table(camera, nullptr, *shape, view);
  uint32_t andFlags = 0;
  table.DoClipping(camera, clipFlags & TLClip::Outcodes, andFlags);
  // A bit left in andFlags is shared by all vertices, so the whole mesh lies beyond one plane.
  // Leaving here saves the lighting and the face list.
  if (andFlags & TLClip::Outcodes) return;
  const TLLightingScene lighting = TLLightingScene::Of(*scene);
  // Declared before the reference below so that it outlives it, should the returned list be this
  // one.
  LightList lightsOut;
  const LightList &lights = scene->GetObjectLights(transform.Position(), &object, level, lightsOut);
  const uint32_t special = model->LevelRef(level)->Special() | object.GetObjectSpecialFlags();
  table.DoLighting(lighting, object.GetConstantColor(), transform.InverseGeneral(), lights, *shape, special);
  table.DoPerspective(camera, clipFlags & TLClip::Outcodes);
  // EndMeshTL belongs only to a successful begin, which is why the failure path returns without
  // it.
  if (!GEngine->BeginMeshTL(cb, &table, special)) {
    LogReportLine("Cannot draw %s: too many vertices?", model->GetName());
    return;
  }
  // The faces index the level's own vertices, and the table was built from the whole level, so the
  // indices fit without remapping.
  const FaceData faces = PointOrEdgeFaces(*shape, edges);
  GEngine->DrawFacesTL(&faces, faces.Begin(), faces.End());
  GEngine->EndMeshTL(cb, &table);
}

} // namespace

// ---- 2D -------------------------------------------------------------------------------------

void Object::Draw2D(int level) {
  if (!GEngine) return;
  // The null test comes first because the flags are read from the shape; a null shape is then
  // turned away by DrawLevel2D.
  const bool constant = _shape && (GetSpecialFlags() & SpriteConstantColor);
  DrawLevel2D(_shape, level, constant ? GetConstantColor() : Color(1, 1, 1, 1));
}

// Flattens the level by ignoring z, centres its bounds on the screen and hands the engine ready
// pixel vertices. A negative textureFrame keeps each section's own texture.
void Object::DrawLevel2D(LODShape *model, int level, const Color &color, int textureFrame) {
  if (!GEngine || !Level2DInModel(model, level)) return;
  ShapeUsedLock levelLock(model, level);
  Shape *shape = levelLock.GetShape();
  if (!shape) return;
  GeometryLockHolder geometry;
  geometry.Set(shape);
  if (!shape->IsGeometryLoaded()) return;
  // The bounds start inverted, so the first vertex replaces all four.
  float minX = Bounds2DStart, maxX = -Bounds2DStart, minY = Bounds2DStart, maxY = -Bounds2DStart;
  for (int i = 0; i < shape->NVertex(); ++i) {
    const Vector3P &p = shape->Pos(i);
    minX = std::min(minX, p.X()), maxX = std::max(maxX, p.X());
    minY = std::min(minY, p.Y()), maxY = std::max(maxY, p.Y());
  }
  // A level without vertices keeps its starting bounds, and a level flat in
  // x or y has no extent to scale by: either would give the engine infinite
  // or inverted coordinates.
  const float spanX = maxX - minX, spanY = maxY - minY;
  // The comparisons are negated so that a NaN span fails too. Without vertices the span is -2e10
  // and also stops here.
  if (!(spanX > 0) || !(spanY > 0) || !std::isfinite(spanX) || !std::isfinite(spanY)) return;
  const float w = GEngine->FovLeft(), h = GEngine->FovTop();
  // Each axis is divided by its own span, so the level's proportions are not kept. The longer side
  // of the view is reduced: with w 1 and h 0.75, sx is 0.75 * 6.8 = 5.1 over spanX, and sy is 5.1
  // over spanY.
  const float sx = (w > h ? h / w : 1.0f) / spanX * 6.8f;
  const float sy = (w > h ? 1.0f : w / h) / spanY * 5.1f;
  const float midX = (minX + maxX) * 0.5f, midY = (minY + maxY) * 0.5f;
  const float screenW = float(GEngine->Width()), screenH = float(GEngine->Height());
  const EngineMainLight &light = GEngine->GetMainLight();
  const FaceData &faces = shape->Faces();
  for (int s = 0; s < shape->NSections(); ++s) {
    const ShapeSection &section = shape->GetSection(s);
    if (section.Special() & Hidden2DSections) continue;
    const Color lit = (light.ambient + light.diffuse * 0.5f) * color;
    // The sum can pass one, as with ambient 0.7 and diffuse 1 giving 1.2, so each channel is
    // clamped before packing.
    const PackedColor packed(Color(std::clamp(lit.r, 0.0f, 1.0f), std::clamp(lit.g, 0.0f, 1.0f),
                                   std::clamp(lit.b, 0.0f, 1.0f), std::clamp(lit.a, 0.0f, 1.0f)));
    Texture *texture = section.GetTexture();
    // A frame past the end keeps the base texture: with four frames, 3 is the last one that
    // switches.
    if (textureFrame >= 0 && texture && texture->AnimationLength() > textureFrame)
      texture = texture->GetAnimationFrame(textureFrame);
    const uint32_t flags = (section.Special() & Poly2DKeptFlags) | Poly2DFlags;
    // Faces vary in size, so these are offsets advanced by Next, not face numbers; adding one
    // would land inside a face.
    for (int offset = section.beg; offset < section.end && offset < faces.End(); offset = faces.Next(offset)) {
      const FaceView face = faces[offset];
      const int n = face.N();
      // The vertex array below holds four, so a larger face must not get past this point. It is
      // reported and the loop goes on with the next face.
      if (n >= 5) {
        const char *textureName = texture && texture->GetName().Data() ? texture->GetName().Data() : "<NULL>";
        LogReportLine("Bad poly in 2D object %s - %s", model->GetName(), textureName);
        FailedCheck(ObjectDrawSource::File, ObjectDrawSource::BadPoly2DLine, ObjectDrawSource::BadPoly2DMessage);
        continue;
      }
      if (n < 3) continue;
      Vertex2DPixel vertices[4];
      for (int i = 0; i < n; ++i) {
        const int v = face.GetVertex(i);
        const Vector3P &p = shape->Pos(v);
        Vertex2DPixel &out = vertices[i];
        out.x = screenW * ((p.X() - midX) * sx + 0.5f);
        // Model y grows upwards and pixel y downwards, hence the swapped subtraction; the middle
        // of the bounds lands at half the screen height.
        out.y = screenH * ((midY - p.Y()) * sy + 0.5f);
        // A constant depth and a w of one leave the picture flat, without perspective.
        out.z = 0.5f;
        out.w = 1.0f;
        out.u = shape->U(v);
        out.v = shape->V(v);
        out.color = packed;
      }
      GEngine->DrawPoly(MipInfo{texture, 0}, vertices, n, Rect2DClipUnlimited, flags);
    }
  }
}

// ---- points, lines and sprites --------------------------------------------------------------

void Object::DrawPoints(int cb, int level, uint32_t clipFlags, const Matrix4P &transform) {
  DrawPointsOrLines(*this, cb, level, clipFlags, transform, false);
}

void Object::DrawLines(int cb, int level, uint32_t clipFlags, const Matrix4P &transform) {
  DrawPointsOrLines(*this, cb, level, clipFlags, transform, true);
}

// Projects only the object's origin and sizes the quad from the transform's scale; the level
// supplies the flags, texture and material, not its vertices.
void Object::DrawSprite(int cb, int level, uint32_t clipFlags, const Matrix4P &transform) {
  Scene *scene = Draw2DScene();
  LODShape *model = _shape;
  if (!GEngine || !scene || !scene->GetCamera() || !Level2DInModel(model, level)) return;
  const Camera &camera = *scene->GetCamera();
  const Vector3P p = camera.ScaledInvTransform().FastTransform(transform.Position());
  const float z = p.Z();
  const float nearest = SpriteNearFactor * camera.Near();
  // With a near distance of 0.1, anything closer than 1 is dropped. This also keeps the divisions
  // by z below away from zero and from points behind the camera.
  if (!(z >= nearest)) return;
  ShapeUsedLock levelLock(model, level);
  Shape *shape = levelLock.GetShape();
  if (!shape || shape->NSections() == 0) return;
  const float distance2 = transform.Position().Distance2(scene->GetCameraPosition());
  AnimationContextStorage storage;
  AnimationContext context(storage);
  // Paired with Deanimate below; a return placed between the two would leave the level animated.
  Animate(context, level, false, this, distance2);
  const float scale = std::sqrt(transform.Orientation().AverageSquaredScale());
  const float w = float(GEngine->Width()), h = float(GEngine->Height());
  const float halfW = w * 0.5f, halfH = h * 0.5f;
  const float pixelsX = camera.ProjectionScaleX() * halfW, pixelsY = camera.ProjectionScaleY() * halfH;
  // Depth is taken at the front of the object, z less its scale, but not nearer than the limit: z
  // 3, scale 2.5 and limit 1 give 0.5, raised to 1. The screen position still uses z itself.
  const float invZ = 1.0f / std::max(nearest, z - scale);
  const Matrix4P &projection = camera.Projection();
  const float depth = projection.Orientation().Get(2, 2) + projection.Position().Z() * invZ;
  // A ratio x/z of 0.5 on a screen 800 wide gives 0.5 * 400 + 400 = 600; y is negated because
  // pixels count downwards.
  const Vector3P screen(p.X() / z * halfW + halfW, p.Y() / z * -halfH + halfH, depth);
  // Scale 2 at z 100 with 400 pixelsX gives 2 / 100 * 400 * 0.5 = 4.
  const float sizeX = scale / z * pixelsX * 0.5f, sizeY = scale / z * pixelsY * 0.5f;
  const bool tooSmall = sizeX * sizeY < SpriteMinArea;
  // The size verdict is already stored, so the level can be restored before the early return.
  Deanimate(level, false);
  if (tooSmall) return;

  const uint32_t special = model->LevelRef(level)->Special() | GetObjectSpecialFlags();
  Color color;
  if (((special >> 20) & 0xFF) == SpriteEngineColorKind) {
    color = GEngine->GetInstanceColor();
  } else {
    const LightSun *sun = scene->MainLight();
    color = sun ? sun->GetAmbient() + sun->GetDiffuse() * 0.5f : Color(1, 1, 1, 1);
    if (sun && sun->GetDiffuse().Luminance() > 0.01f) {
      LightList lightsOut;
      const LightList &lights = scene->GetObjectLights(transform.Position(), this, level, lightsOut);
      for (int i = 0; i < lights.Size(); ++i) {
        const Light *light = lights[i];
        if (!light) continue;
        Color contribution;
        // A sprite has no normals of its own, so straight up stands in for one, and the result
        // counts half, like the sun's diffuse part.
        light->GetLitColor(contribution, transform.Position(), Vector3P(0, 1, 0));
        color = color + contribution * 0.5f;
      }
    }
    // The sums above may have changed alpha as well, so it is reset; the engine's colour keeps its
    // own.
    color.a = 1;
  }
  // Never applies together with the engine's colour: this bit is bit 1 of the kind, and 200,
  // binary 11001000, has it clear.
  if (special & SpriteConstantColor) color = color * GetConstantColor();
  const TLLightingScene lighting = TLLightingScene::Of(*scene);
  const float a = 1.0f - float(lighting.FogAt(distance2)) * (1.0f / 255.0f);
  // Here a is the share left by fog, 1 at fog 0 and 0 at 255. Fog 51 gives 0.8, so an alpha of 0.5
  // becomes 0.4 with the flag and 1 - 0.4 = 0.6 without it, where alpha grows with the fog.
  color.a = (special & SpriteFogMultipliesAlpha) ? color.a * a : 1.0f - a * color.a;
  Texture *texture = shape->GetSection(0).GetTexture();
  AbstractTextBank *bank = GEngine->TextBank();
  // The first section alone supplies the texture and material; if its texture cannot be prepared,
  // nothing is drawn.
  if (!texture || !bank || !bank->PrepareTexture(texture, 1, 0, 100)) return;
  const PackedColor packed(Color(std::clamp(color.r, 0.0f, 1.0f), std::clamp(color.g, 0.0f, 1.0f),
                                 std::clamp(color.b, 0.0f, 1.0f), std::clamp(color.a, 0.0f, 1.0f)));
  GEngine->DrawSprite(screen, sizeX, sizeY, packed, texture, shape->GetSection(0).GetMaterial(), special);
  (void)cb;
  (void)clipFlags;
}
