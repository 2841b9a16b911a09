// The software path of level drawing: copies of a level's faces that keep
// its sections but hold only the visible, clipped polygons (faces on the
// terrain cut along the terrain grid and laid onto the surface), and the
// draw sequence that hands the vertex table and the faces to the engine
// section by section.
#include <algorithm>
#include <cmath>

#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/tlMaterial.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Scene/polyClip.hpp"
#include "lib/Scene/transLight.hpp"
#include "lib/Shape/animationContext.hpp"
#include "lib/Shape/shape.hpp"

namespace {

// Where the face array reports from.
constexpr const char *FaceArrayFile = "lib/Scene/faceArray";
constexpr int LineClipEnd = 118;
constexpr int LineSurfaceEnd = 226;
constexpr int LineDrawLevelEnd = 262;
constexpr int LineDrawSections = 319;
constexpr int LineDrawSectionCount = 320;
constexpr int LineDrawLastEnd = 321;

// Section flags the software draw reads.
constexpr uint32_t OnSurfaceSection = 0x2;
constexpr uint32_t HiddenSections = SectionFlags::IsHidden | SectionFlags::IsHiddenProxy;
// Draw flags.
constexpr uint32_t DrawOnSurface = 0x2;
constexpr uint32_t DrawShadow = 0x40;

// Appends a polygon whole (a clipped face may have more corners than a
// level's face); its offset.
int AppendPolygon(FaceData &faces, const ClipPoly &poly) {
  uint16_t words[1 + ClipPoly::MaxVertices];
  const int n = poly.N();
  words[0] = uint16_t(n);
  for (int i = 0; i < n; ++i) words[1 + i] = uint16_t(poly.GetVertex(i));
  const int offset = faces.End();
  faces.AppendRaw(words, 2 + 2 * n, 1);
  return offset;
}

// Whether the last copied section ends at the end of the faces.
bool SectionsTile(const AutoArray<ShapeSection> &sections, const FaceData &faces) {
  return sections.Size() == 0 || sections[sections.Size() - 1].end == faces.End();
}

// The depth bias of a draw: 16 on the surface or for decals (0x4), else 5
// per step of bits 26-27.
float DrawDepthBias(uint32_t drawFlags) {
  if (drawFlags & (0x2 | 0x4)) return 16;
  return float(5 * ((drawFlags >> 26) & 3));
}

// A terrain cell index of a world coordinate, kept well inside int.
int CellIndex(float coordinate, float grid) {
  const float index = std::floor(coordinate / grid);
  if (!(index > -1e9f)) return -1000000000;
  if (!(index < 1e9f)) return 1000000000;
  return int(index);
}

// A world plane n.p + d = 0 in camera space.
Plane CameraPlane(const Vector3P &normal, float d, const Camera &camera) {
  Plane plane(normal, d);
  plane.ToLocal(camera.InvScaledTransform());
  return plane;
}

// Cuts the polygon into the pieces of the terrain cells and their
// diagonals, lays each on the terrain and clips it; appends the pieces.
void AddSurfacePieces(FaceData &faces, const ClipPoly &face, TLVertexTable &table, const Camera &camera,
                      const Landscape *land, float offset) {
  const Matrix4P &toWorld = camera.InvScaledTransform();
  float minX = 0, maxX = 0, minZ = 0, maxZ = 0;
  for (int i = 0; i < face.N(); ++i) {
    const Vector3P world = toWorld.FastTransform(table.Pos(face.GetVertex(i)));
    if (i == 0 || world.X() < minX) minX = world.X();
    if (i == 0 || world.X() > maxX) maxX = world.X();
    if (i == 0 || world.Z() < minZ) minZ = world.Z();
    if (i == 0 || world.Z() > maxZ) maxZ = world.Z();
  }
  const float grid = land ? land->GetTerrainGrid() : 0;
  auto finish = [&](const ClipPoly &piece) {
    if (piece.N() < 3) return;
    ClipPoly laid = piece;
    if (land) laid.FollowSurface(table, camera, *land, offset);
    laid.ClipPlanes(table, camera, Camera::ClipAll);
    if (laid.N() >= 3) AppendPolygon(faces, laid);
  };
  if (!(grid > 0)) {
    finish(face);
    return;
  }
  int i0 = CellIndex(minX, grid), i1 = CellIndex(maxX, grid);
  int j0 = CellIndex(minZ, grid), j1 = CellIndex(maxZ, grid);
  // Pieces farther from the eye than the far plane's corners are clipped
  // away in the end: the walk covers only the cells within that reach, so
  // a huge face (or one of a broken model) costs the cells in view only.
  const Vector3P eye = toWorld.Position();
  const float reach = camera.Far() * std::sqrt(1 + camera.Left() * camera.Left() + camera.Top() * camera.Top());
  const int iLow = CellIndex(eye.X() - reach, grid), iHigh = CellIndex(eye.X() + reach, grid);
  const int jLow = CellIndex(eye.Z() - reach, grid), jHigh = CellIndex(eye.Z() + reach, grid);
  const float diagonal = 1.0f / std::sqrt(2.0f);
  const Vector3P diagonalNormal(diagonal, 0, diagonal);
  ClipPoly rest = face, row, nextRow, cell, nextCell, front, back;
  if (j0 < jLow) {
    // Only z >= jLow g is walked.
    const Plane edge = CameraPlane(Vector3P(0, 0, 1), -float(jLow) * grid, camera);
    rest.Split(table, row, nextRow, edge.Normal(), edge.D());
    rest = row;
    j0 = jLow;
  }
  j1 = std::min(j1, jHigh);
  const int columnStart = i0;
  i1 = std::min(i1, iHigh);
  for (int j = j0; j <= j1 && rest.N() >= 3; ++j) {
    if (j < j1) {
      // z <= (j + 1) g stays in this row.
      const Plane edge = CameraPlane(Vector3P(0, 0, -1), float(j + 1) * grid, camera);
      rest.Split(table, row, nextRow, edge.Normal(), edge.D());
      rest = nextRow;
    } else {
      row = rest;
      rest.Clear();
    }
    i0 = columnStart;
    if (i0 < iLow) {
      // Only x >= iLow g is walked.
      const Plane edge = CameraPlane(Vector3P(1, 0, 0), -float(iLow) * grid, camera);
      row.Split(table, cell, nextCell, edge.Normal(), edge.D());
      row = cell;
      i0 = iLow;
    }
    for (int i = i0; i <= i1 && row.N() >= 3; ++i) {
      if (i < i1) {
        const Plane edge = CameraPlane(Vector3P(-1, 0, 0), float(i + 1) * grid, camera);
        row.Split(table, cell, nextCell, edge.Normal(), edge.D());
        row = nextCell;
      } else {
        cell = row;
        row.Clear();
      }
      if (cell.N() < 3) continue;
      // The diagonal x + z = (i + j + 1) g through ((i + 1) g, j g) and
      // (i g, (j + 1) g).
      const Plane cut = CameraPlane(diagonalNormal, -float(i + j + 1) * grid * diagonal, camera);
      cell.Split(table, front, back, cut.Normal(), cut.D());
      finish(back);
      finish(front);
    }
  }
}

} // namespace

void FaceData::Clip(const FaceData &source, const AutoArray<ShapeSection> &sourceSections,
                    AutoArray<ShapeSection> &sections, TLVertexTable &table, const Camera &camera, uint32_t clipMask,
                    bool backFaceCull) {
  Clear();
  sections.Clear();
  sections.Realloc(sourceSections.Size());
  for (int s = 0; s < sourceSections.Size(); ++s) {
    const ShapeSection &from = sourceSections[s];
    ShapeSection copy = from;
    copy.beg = End();
    for (int at = from.beg; at < from.end && at < source.End(); at = source.Next(at)) {
      const FaceView face = source[at];
      if (backFaceCull && face.IsBackFace(table.Positions())) continue;
      ClipPoly poly(face);
      if (clipMask != 0) poly.Clip(table, camera, clipMask);
      if (poly.N() >= 3) AppendPolygon(*this, poly);
    }
    copy.end = End();
    sections.Add(copy);
  }
  if (sections.Size() > 0 && sections[sections.Size() - 1].end != End())
    FailedAssertion(FaceArrayFile, LineClipEnd, "_sections[_sections.Size()-1].end==End()");
}

void FaceData::ClipOnSurface(const FaceData &source, const AutoArray<ShapeSection> &sourceSections,
                             AutoArray<ShapeSection> &sections, TLVertexTable &table, const Camera &camera,
                             const Landscape *land, float offset) {
  Clear();
  sections.Clear();
  sections.Realloc(sourceSections.Size());
  Reserve(std::max(Size(), 20 * source.NFaces() + 80));
  for (int s = 0; s < sourceSections.Size(); ++s) {
    const ShapeSection &from = sourceSections[s];
    ShapeSection copy = from;
    copy.beg = End();
    const bool onSurface = (from.Special() & OnSurfaceSection) != 0;
    for (int at = from.beg; at < from.end && at < source.End(); at = source.Next(at)) {
      ClipPoly poly(source[at]);
      if (poly.N() < 3) continue;
      if (onSurface) {
        AddSurfacePieces(*this, poly, table, camera, land, offset);
        continue;
      }
      poly.ClipPlanes(table, camera, Camera::ClipAll);
      if (poly.N() >= 3) AppendPolygon(*this, poly);
    }
    copy.end = End();
    sections.Add(copy);
  }
  if (!SectionsTile(sections, *this))
    FailedAssertion(FaceArrayFile, LineSurfaceEnd, "_sections.Size()==0 || _sections[_sections.Size()-1].end==End()");
}

int FaceData::AddIfFront(FaceView face, const TLVertexTable &table) {
  if (face.IsBackFace(table.Positions())) return -1;
  return AppendPolygon(*this, ClipPoly(face));
}

int FaceData::AddClipped(FaceView face, TLVertexTable &table, const Camera &camera, uint32_t clipMask) {
  if (face.IsBackFace(table.Positions())) return -1;
  ClipPoly poly(face);
  poly.Clip(table, camera, clipMask);
  if (poly.N() <= 2) return -1;
  return AppendPolygon(*this, poly);
}

void FaceData::Draw(const AutoArray<ShapeSection> &sections, const TLLightingScene &scene, const Landscape *land,
                    const Color &color, TLVertexTable &table, const LightList &lights,
                    const AnimationContext *context, const Shape &level, uint32_t clipFlags, uint32_t drawFlags,
                    const Matrix4P &invObject) const {
  if (!GEngine || !scene.camera) return;
  const Camera &camera = *scene.camera;
  if (!SectionsTile(sections, *this))
    FailedAssertion(FaceArrayFile, LineDrawLevelEnd, "_sections.Size()==0 || _sections[_sections.Size()-1].end==End()");
  if (!(drawFlags & DrawOnSurface)) {
    uint32_t andFlags = 0;
    const uint32_t orFlags = table.DoClipping(camera, clipFlags & TLClip::Outcodes, andFlags);
    if (andFlags & TLClip::Outcodes) return;
    // Only the planes some vertex lies outside of are left to clip by.
    clipFlags = (clipFlags & ~TLClip::Outcodes) | (clipFlags & orFlags & TLClip::Outcodes);
  }
  GEngine->SetDrawFlags(drawFlags);
  GEngine->SetDepthBias(DrawDepthBias(drawFlags));
  table.DoLighting(scene, color, invObject, lights, level, drawFlags);

  // Faces that need no clipping are drawn from this array itself.
  const FaceData *drawFaces = this;
  const AutoArray<ShapeSection> *drawSections = &sections;
  FaceData clipped;
  AutoArray<ShapeSection> clippedSections;
  if (drawFlags & DrawOnSurface) {
    const float offset = (drawFlags & DrawShadow) ? GEngine->GetShadowOffset() : GEngine->GetSurfaceOffset();
    clipped.ClipOnSurface(*this, sections, clippedSections, table, camera, land, offset);
    drawFaces = &clipped;
    drawSections = &clippedSections;
  } else if (clipFlags & TLClip::Outcodes) {
    clipped.Clip(*this, sections, clippedSections, table, camera, clipFlags & TLClip::Outcodes, true);
    drawFaces = &clipped;
    drawSections = &clippedSections;
  }
  if (drawFaces->Size() == 0) return;

  table.DoPerspective(camera, clipFlags);
  if (!GEngine->BeginMeshTL(-1, &table, drawFlags)) return;
  int nSections = drawSections->Size();
  if (nSections == 0) FailedAssertion(FaceArrayFile, LineDrawSections, "nSections!=0");
  if (level.NSections() != nSections)
    FailedAssertion(FaceArrayFile, LineDrawSectionCount, "mesh.NSections()==nSections");
  if (!(nSections != 0 && (*drawSections)[nSections - 1].end == drawFaces->End()))
    FailedAssertion(FaceArrayFile, LineDrawLastEnd,
                    "nSections!=0 && drawFaces->_sections[nSections-1].end==drawFaces->End()");
  // The context's copied sections stand for the level's; only sections
  // that both arrays hold are drawn.
  const bool copied = context && context->AreSectionsCopied();
  if (copied) nSections = std::min(nSections, context->NSections());
  TLMaterial lighting;
  lighting.Init();
  TLMaterial::InitFromColor(lighting, color);
  static const EngineShapeProperties noProperties;
  for (int i = 0; i < nSections; ++i) {
    const ShapeSection &range = (*drawSections)[i];
    const ShapeSection section = copied ? ShapeSection(context->Section(i), range.beg, range.end) : range;
    if (section.Special() & HiddenSections) continue;
    PrepareSection(section, -1, lighting, 0, drawFlags, noProperties, DefaultDrawParameters);
    GEngine->DrawFacesTL(drawFaces, section.beg, section.end);
  }
  GEngine->EndMeshTL(-1, &table);
  GEngine->SetDepthBias(0);
}

void FaceData::DrawSW(const AutoArray<ShapeSection> &sections, const TLLightingScene &scene, const Landscape *land,
                      const Color &color, const LightList &lights, const AnimationContext *context,
                      const Shape &level, uint32_t clipFlags, uint32_t drawFlags, const Matrix4P &object,
                      const Matrix4P &invObject) const {
  if (!scene.camera) return;
  Matrix4P matrix;
  matrix.SetMultiply(scene.camera->ScaledInvTransform(), object);
  const AnimationContext *geometry = context && context->HoldsGeometry() ? context : nullptr;
  TLVertexTable table(*scene.camera, geometry, level, matrix);
  Draw(sections, scene, land, color, table, lights, context, level, clipFlags, drawFlags, invObject);
}
