// Model levels: faces, planes, sections and their checks and orders,
// colours, memory, copies, references and the small records around them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/Shape/material.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Shape/vertexDeclarations.hpp"
#include "lib/Engine/dataNameHooks.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"

using banktest::DummyEngineScope;
using banktest::FrameLines;

namespace {

// A level with the given positions and faces (no sections).
Ref<Shape> MakeLevel(const std::vector<Vector3P> &positions, const std::vector<Poly> &faces) {
  Ref<Shape> level = new Shape;
  EXPECT_TRUE(level->Resize(int(positions.size())));
  for (size_t i = 0; i < positions.size(); ++i) level->SetPos(int(i)) = positions[i];
  // Only positions and faces are set up, so a test adds whatever sections, properties or maps it
  // needs. Face indices must lie within the positions given.
  for (const Poly &face : faces) level->AddFaceOnly(face);
  return level;
}

// n triangles on three shared vertices.
Ref<Shape> Triangles(int n) {
  // A triangle takes 8 bytes of face data, so face i starts at offset 8 * i; the section ranges in
  // many tests rest on this. With n of 0 the level has vertices but no faces.
  std::vector<Poly> faces(size_t(n), Poly{0, 1, 2});
  return MakeLevel({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, faces);
}

// Sections of one triangle (8 bytes) each, with the given properties.
void AddTriangleSections(Shape &level, const std::vector<SectionProperties> &props) {
  // Ranges are half open, so each section ends where the next begins. This fits only levels made
  // of triangles, since a quad takes 10 bytes.
  for (size_t i = 0; i < props.size(); ++i) level.AddSection(ShapeSection(props[i], int(8 * i), int(8 * (i + 1))));
}

SectionProperties WithFlags(uint32_t flags, TexMaterial *material = nullptr) {
  SectionProperties p;
  p.SetSpecial(flags);
  p.SetMaterial(material);
  return p;
}

Ref<TexMaterial> MaterialWithShader(int32_t vertexShader) {
  Ref<TexMaterial> m = new TexMaterial();
  m->SetShaders(PSNormal, vertexShader);
  return m;
}

} // namespace

// ---- faces, planes, offsets --------------------------------------------------------------

TEST(ShapeFaces, AreasAndPlanesOfSmallFaces) {
  // The second face has just two corners and so no area; it stands for the faces a plane can't be
  // computed from.
  Ref<Shape> level = MakeLevel({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {Poly{0, 3, 2, 1}, Poly{0, 1}});
  EXPECT_FLOAT_EQ(FaceArea(level->Face(0), *level), 1.0f);
  EXPECT_FLOAT_EQ(FaceTopArea(level->Face(0), *level), 1.0f);
  // The quad takes 10 bytes, so the second face starts at offset 10.
  EXPECT_EQ(FaceArea(level->Face(10), *level), 0.0f);
  level->CreatePlanes();
  ASSERT_EQ(level->Planes().Size(), 2);
  EXPECT_TRUE(level->ArePlanesValid());
  // A face without area gets a zero plane and keeps its place in the array, so plane numbers still
  // match face numbers.
  EXPECT_EQ(level->GetPlane(1), Plane(Vector3P(0, 0, 0), 0.0f));
  // Only the size of the normal's Y is checked, not which way the face looks.
  EXPECT_FLOAT_EQ(std::fabs(level->GetPlane(0).Normal().Y()), 1.0f);
  EXPECT_TRUE(level->CheckPlanes());
}

TEST(ShapeFaces, FaceOffsetsAndIndices) {
  Ref<Shape> level = Triangles(3);
  EXPECT_EQ(level->Faces().Size(), 24);
  EXPECT_EQ(level->FaceIndexFromOffset(8), 1);
  // An offset counts only where a face starts: 2 lies inside face 0 and 24 is the end of the data,
  // and both give -1.
  EXPECT_EQ(level->FaceIndexFromOffset(2), -1);
  EXPECT_EQ(level->FaceIndexFromOffset(24), -1);
  level->BuildFaceOffsets();
  EXPECT_EQ(level->FaceOffset(2), 16);
}

TEST(Plane, ParallelSegmentOnTheNegativeSideIsCutAway) {
  Plane ground(Vector3P(0, 1, 0), Vector3P(0, 0, 0));
  float tMin = 0, tMax = 1;
  ground.ClipSegment(tMin, tMax, Vector3P(0, -1, 0), Vector3P(5, -1, 0), 0);
  // The segment runs along y = -1, so it never crosses the plane and there is no point to cut at.
  // The whole of it lies on the negative side, so the range is emptied by making both ends equal.
  EXPECT_EQ(tMin, tMax);
  tMin = 0, tMax = 1;
  // The last two vectors are end points, not a start and a direction. From y = -1 to y = 3 the
  // plane is met at 1 / 4 = 0.25; read as a direction, the same numbers would give a third. The
  // part below the plane goes, so tMin moves up and tMax stays.
  EXPECT_FLOAT_EQ(ground.ClipSegment(tMin, tMax, Vector3P(0, -1, 0), Vector3P(0, 3, 0), 0), 0.25f);
  EXPECT_FLOAT_EQ(tMin, 0.25f);
  EXPECT_FLOAT_EQ(tMax, 1.0f);
}

// ---- level operations --------------------------------------------------------------------

TEST(ShapeLevel, SingleSectionCoversAllFaces) {
  Ref<Shape> level = Triangles(10);
  level->SetSingleSection(WithFlags(0x10));
  ASSERT_EQ(level->NSections(), 1);
  EXPECT_EQ(level->GetSection(0).beg, 0);
  EXPECT_EQ(level->GetSection(0).end, level->Faces().Size());
  // -1000 is what the area reads as long as none has been set or computed.
  EXPECT_EQ(level->GetSection(0).GetAreaOTex(0), -1000.0f);
  // New sections leave the level without a valid vertex declaration until
  // CalculateVertexDeclaration runs.
  EXPECT_FALSE(level->IsVertexDeclarationValid());
}

TEST(ShapeLevel, AddSectionIsRefusedWithSelections) {
  FrameLines frame;
  Ref<Shape> level = Triangles(1);
  level->AddNamedSel(NamedSelection(RString("wheel")));
  // A level that already has a selection refuses new sections with a line in the log and stays as
  // it was. Callers must therefore add sections before selections.
  level->AddSection(ShapeSection(SectionProperties(), 0, 8));
  EXPECT_EQ(level->NSections(), 0);
  EXPECT_TRUE(frame.Has("lib/Shape/Shape("));
  EXPECT_TRUE(frame.Has(") : AddSection no longer supports selections"));
}

TEST(ShapeLevel, CopiesKeepWhatTheyAreAskedToAndProxiesAreNewObjects) {
  Ref<Shape> level = Triangles(2);
  level->SetSingleSection(WithFlags(0));
  level->AddNamedSel(NamedSelection(RString("door")));
  level->PointToVertex().Add(0);
  level->VertexToPoint().Add(0);
  level->SetNamedProperty("class", "house");
  for (int i = 0; i < 2; ++i) {
    Ref<ProxyObject> proxy = new ProxyObject;
    proxy->name = RString(i ? "crate" : "barrel");
    proxy->id = i + 1;
    proxy->section = 0;
    level->AddProxy(proxy);
  }
  // Without selections the point maps, properties, faces, sections and proxies are still copied;
  // only the selections depend on the arguments.
  Ref<Shape> copy = new Shape(*level, false, false);
  EXPECT_EQ(copy->NNamedSel(), 0);
  EXPECT_EQ(copy->PointToVertex().Size(), 1);
  EXPECT_EQ(copy->VertexToPoint().Size(), 1);
  // The property was set as class, so the lookup does not depend on letter case.
  EXPECT_STREQ(copy->GetNamedProperty("CLASS").Data(), "house");
  EXPECT_EQ(copy->NFaces(), 2);
  EXPECT_EQ(copy->NSections(), 1);
  ASSERT_EQ(copy->Proxies().Size(), 2);
  for (int i = 0; i < 2; ++i) {
    // The proxies are equal in content but are separate objects, so a change to a proxy of the
    // copy does not reach the original level.
    EXPECT_NE(copy->Proxies()[i].GetRef(), level->Proxies()[i].GetRef());
    EXPECT_TRUE(*copy->Proxies()[i] == *level->Proxies()[i]);
  }
  Ref<Shape> withSelections = new Shape(*level, true, true);
  EXPECT_EQ(withSelections->NNamedSel(), 1);
}

TEST(ShapeLevel, AverageColours) {
  // One upward face, untextured, without a material.
  Ref<Shape> level = MakeLevel({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}}, {Poly{0, 1, 2}});
  level->SetSingleSection(SectionProperties());
  level->CalculateColors();
  // A face with neither texture nor material counts as opaque white.
  EXPECT_EQ(level->GetColor().Value(), 0xffffffffu);
  EXPECT_EQ(level->GetColorTop().Value(), 0xffffffffu);
  Ref<Shape> empty = new Shape;
  empty->CalculateColors();
  // With no faces there is nothing to average, and the result is opaque black.
  EXPECT_EQ(empty->GetColor().Value(), 0xff000000u);
  EXPECT_EQ(empty->GetColorTop().Value(), 0xff000000u);
}

TEST(ShapeLevel, MemoryEstimate) {
  Ref<Shape> level = new Shape;
  EXPECT_EQ(level->GetMemoryEstimate(true), 536);
  EXPECT_EQ(level->GetMemoryEstimate(false), 536);
  level->AddNamedSel(NamedSelection(RString("a")));
  int32_t oneSelection = level->GetMemoryEstimate(false);
  // A selection adds a whole number of 92-byte units to the 536 of an empty level; the test
  // accepts any such number and does not insist on one.
  EXPECT_EQ((oneSelection - 536) % 92, 0);
  EXPECT_GT(oneSelection, 536);
}

TEST(ShapeLevel, ClipFlagChangesReachEveryVertexOnlyWhenHintsChange) {
  Ref<Shape> level = Triangles(1);
  // One condensed value stands for all three vertices until a vertex is given a value of its own.
  level->ClipFlags().SetCondensed(0x300, 3);
  // AndClipFlags decides by the hints and not by looking at the vertices, so the hints must be up
  // to date before it is called.
  level->RecalculateFaceFlags();
  EXPECT_EQ(level->GetOrHints(), 0x300u);
  level->AndClipFlags(~0x100u);
  // Taking 0x100 out of 0x300 changes the hints, so the flags are rewritten. The one condensed
  // value is changed in place, without spreading it over the vertices.
  EXPECT_TRUE(level->ClipFlags().IsCondensed());
  EXPECT_EQ(level->Clip(2), 0x200u);
  EXPECT_EQ(level->GetAndHints(), 0x200u);
  level->SetClip(0, 0x201);
  level->AndClipFlags(~0x100u); // hints unchanged: the flags are left alone
  EXPECT_EQ(level->Clip(0), 0x201u);
}

// ---- references --------------------------------------------------------------------------

TEST(ShapeRef, PermanentReferenceAndBackPointer) {
  Ref<Shape> level = Triangles(2);
  ShapeRef *first = level->GetShapeRef();
  // The level's pointer to its reference does not keep the reference alive; hold does. Once hold
  // lets go, the level names no reference and first must not be used again.
  Ref<ShapeRef> hold(first);
  EXPECT_EQ(level->GetShapeRef(), first);
  for (int i = 0; i < 3; ++i) first->Lock();
  first->Unlock();
  // Three locks and one unlock leave two, so the reference is still locked.
  EXPECT_TRUE(first->IsLocked());
  EXPECT_TRUE(first->IsLoaded());
  EXPECT_TRUE(first->Request(false));
  EXPECT_EQ(first->GetManagedInterface(), nullptr);
  EXPECT_EQ(first->NFaces(), 2);
  hold.Free();
  EXPECT_EQ(level->GetShapeRefIfAny(), nullptr);
}

TEST(ShapeRef, TheBackPointerNamesTheNewestReference) {
  Ref<Shape> level = Triangles(1);
  Ref<ShapeRef> a = new ShapeRefPermanent(level);
  Ref<ShapeRef> b = new ShapeRefPermanent(level);
  EXPECT_EQ(level->GetShapeRefIfAny(), b.GetRef());
  // The older reference still reaches its level, and letting it go leaves
  // the newer one named.
  EXPECT_EQ(a->NFaces(), 1);
  a.Free();
  // A reference that goes away may clear the level's pointer only if the pointer names it. If a
  // cleared it regardless, b would still be alive but could no longer be found from the level.
  EXPECT_EQ(level->GetShapeRefIfAny(), b.GetRef());
  // Taking the level from the newest reference clears the pointer, as nothing else names the level
  // then.
  b->SetShape(nullptr);
  EXPECT_EQ(level->GetShapeRefIfAny(), nullptr);
}

// ---- small records -----------------------------------------------------------------------

TEST(ShapeRecords, BuffersAndWeightedSelections) {
  Buffer<short> empty;
  EXPECT_EQ(empty.GetMemoryUsed(), 0.0);
  const short indices[] = {4, 5, 6};
  Buffer<short> three(indices, 3);
  // Only the elements are counted, not the buffer object: three shorts make 6 bytes.
  EXPECT_EQ(three.GetMemoryUsed(), 6.0);
  const uint8_t bytes[] = {1, 2, 3};
  EXPECT_EQ(Buffer<uint8_t>(bytes, 3).GetMemoryUsed(), 3.0);

  const uint8_t full[] = {254, 255, 254};
  const uint8_t partial[] = {255, 253, 255};
  WeightedSelection sel;
  sel.Set(indices, full, 3);
  // 254 and 255 both count as full weight, so no weights are stored and only the 6 bytes of
  // indices remain. A single 253, as in partial, is enough to keep the weights of all three.
  EXPECT_FALSE(sel.HasWeights());
  EXPECT_EQ(sel.GetMemoryUsed(), 6.0);
  sel.Set(indices, partial, 3);
  EXPECT_EQ(sel.Weights().Size(), 3);
  EXPECT_EQ(sel.Weight(1), 253);
}

TEST(ShapeRecords, DefaultEngineShapePropertiesIsNotATree) {
  FrameLines frame;
  EngineShapeProperties props;
  EXPECT_EQ(props._engineHandle[0], -1);
  EXPECT_EQ(props.GetShadowOffset(), 0.0f);
  Vector3P box[2] = {Vector3P(1, 2, 3), Vector3P(4, 5, 6)};
  props.GetTreeCrown(box);
  EXPECT_TRUE(frame.Has(") : Not a tree - cannot get tree crown property"));
  // The call only logs a line and returns, so a caller keeps the box it passed in and can't tell
  // from the box that no crown was written.
  EXPECT_EQ(box[0], Vector3P(1, 2, 3));
  EXPECT_EQ(box[1], Vector3P(4, 5, 6));
}

TEST(ShapeRecords, SectionPropertiesClearKeepsTheMaterial) {
  DummyEngineScope scope;
  Ref<TexMaterial> material = new TexMaterial();
  SectionProperties p;
  p.SetMaterial(material);
  p.SetTexture(scope.Bank()->Load("data\\a.paa"));
  p.SetSpecial(0x20);
  p.SetAreaOTex(0, 3);
  // The flags are shown in hexadecimal, 0x20 as 20. After Clear they are zero and that part of the
  // text is left out.
  EXPECT_STREQ(p.GetDebugText().Data(), "data\\a.paa, - 20");
  p.Clear();
  // Clear resets texture, flags and area but leaves the material, so a caller that wants an empty
  // record has to drop the material itself.
  EXPECT_EQ(p.GetMaterial(), material.GetRef());
  EXPECT_EQ(p.GetTexture(), nullptr);
  EXPECT_EQ(p.Special(), 0u);
  EXPECT_EQ(p.GetAreaOTex(0), -1000.0f);
  EXPECT_STREQ(p.GetDebugText().Data(), "<null>,");
}

TEST(ShapeRecords, AnimationPhaseOfAFourFrameTexture) {
  DummyEngineScope scope;
  AbstractTextBank *bank = scope.Bank();
  Ref<AnimatedTexture> group = new AnimatedTexture(bank);
  std::vector<Ref<Texture>> frames;
  for (int i = 0; i < 4; ++i) {
    frames.push_back(bank->Load(("data\\w." + std::to_string(i) + ".paa").c_str()));
    group->Add(frames.back().GetRef());
  }
  struct Case {
    float phase;
    int frame;
  };
  // The frame is the phase times the number of frames, rounded down: 0.3 * 4 = 1.2 gives frame 1
  // and 0.5 * 4 gives frame 2. A phase of 1.0 would give 4, one past the end, and goes back to
  // frame 0.
  const Case cases[] = {{0.0f, 0}, {1.0f, 0}, {0.5f, 2}, {0.3f, 1}};
  for (const Case &c : cases) {
    SectionProperties p;
    // The section starts on the last frame and knows no other; the remaining frames are found
    // through the animation that the texture belongs to.
    p.SetTexture(frames[3]);
    p.SetAnimationPhase(c.phase);
    EXPECT_EQ(p.GetTexture(), frames[size_t(c.frame)].GetRef()) << c.phase;
  }
  // The tie between the frames and their group is undone before both go out of scope.
  for (auto &f : frames) f->SetAnimation(nullptr);
}

TEST(ShapeRecords, SubSkeletonIndexBounds) {
  FrameLines frame;
  // -1 means no index and reads as 255, without a line in the log.
  SubSkeletonIndex none(-1, 7);
  EXPECT_EQ(none.Index(), 255);
  EXPECT_EQ(none.Second(), 7);
  EXPECT_TRUE(frame.lines.empty());
  // 255 passed as an index is refused, because it would read the same as no index at all.
  SubSkeletonIndex bad(255);
  EXPECT_EQ(bad.Index(), 255);
  EXPECT_TRUE(frame.Has("SubSkeletonIndex: 255"));
  EXPECT_TRUE(frame.Has("lib/shape/../rtAnimation(64) : Error: SubSkeletonIndex out of bounds"));
}

TEST(ShapeRecords, ConvexComponentsLookupAndMemory) {
  ConvexComponents empty;
  EXPECT_EQ(empty.MemorySize(), 24);
  EXPECT_EQ(empty.FindComponent(2), -1);
  EXPECT_FALSE(empty.IsValid());

  ConvexComponents set;
  // The number 3 occurs twice, and the lookup must return the position of the first one.
  for (int number : {3, 1, 3}) {
    Ref<ConvexComponent> c = new ConvexComponent;
    c->_number = number;
    set.Add(c);
  }
  EXPECT_EQ(set.FindComponent(3), 0);
  EXPECT_EQ(set.FindComponent(1), 1);
  EXPECT_EQ(set.FindComponent(2), -1);

  ConvexComponents sized;
  sized.Realloc(2);
  Ref<ConvexComponent> c = new ConvexComponent;
  const short vertices[] = {0, 1, 2, 3, 4};
  c->_vertices.Init(vertices, 5);
  c->_faces.Realloc(6);
  sized.Add(c);
  EXPECT_EQ(sized.MemorySize(), 66);
  EXPECT_EQ(c->GetMemoryUsed(), 24.0);

  Ref<Shape> level = MakeLevel({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {2, 2, 2}}, {});
  // Prepare takes the box of a component from the level's positions and marks the set as valid, so
  // the positions must be in place before it runs.
  sized.Prepare(*level);
  EXPECT_TRUE(sized.IsValid());
  EXPECT_EQ(c->_minMax[1], Vector3P(2, 2, 2));
  // A copied set points to the same component objects and takes over the valid mark, so a change
  // to a component is seen through both sets.
  ConvexComponents shared(sized);
  EXPECT_TRUE(shared.IsValid());
  EXPECT_EQ(shared[0].GetRef(), c.GetRef());
  // A valid set is not recomputed.
  level->SetPos(4) = Vector3P(9, 9, 9);
  sized.Prepare(*level);
  EXPECT_EQ(c->_minMax[1], Vector3P(2, 2, 2));
}

TEST(ShapeRecords, HandlerDestroyedWhileRegisteredIsReported) {
  FrameLines frame;
  {
    // The inner block ends the handler's life before the log is checked. The count is set by hand
    // to stand for a registration that was never undone.
    LODShapeLoadHandler handler;
    handler._registeredCount = 1;
  }
  EXPECT_TRUE(frame.Has("lib/shape/shape(1880) : Assertion failed '_registeredCount == 0'"));
}

// ---- sections ----------------------------------------------------------------------------

TEST(ShapeSections, FaceRangesValidate) {
  FrameLines frame;
  FaceRanges touching;
  touching.Add({0, 8});
  // Ranges are half open: 8 belongs to the second range only and 16 to neither, so ranges that
  // touch do not overlap.
  touching.Add({8, 16});
  EXPECT_TRUE(touching.Validate());
  EXPECT_TRUE(touching.Contains(8));
  EXPECT_FALSE(touching.Contains(16));
  FaceRanges empty;
  // A range must hold something, so equal ends fail as well as reversed ones.
  empty.Add({4, 4});
  EXPECT_FALSE(empty.Validate());
  EXPECT_TRUE(frame.Has("ii.beg>=ii.end: 4,4"));
  FaceRanges overlap;
  overlap.Add({0, 10});
  // The second range starts at 8, before the first ends at 10. The message names the later range
  // first.
  overlap.Add({8, 16});
  EXPECT_FALSE(overlap.Validate());
  EXPECT_TRUE(frame.Has("Overlapping 1 and 0 (8..16, 0..10)"));
}

TEST(ShapeSections, VerifyStructure) {
  struct Case {
    const char *what;
    int faces;
    std::vector<std::pair<int, int>> sections;
    const char *message; // null: passes
  };
  // Three triangles make 24 bytes of face data. The last section has to end at exactly 24, and no
  // section may begin there, not even an empty one. Without faces the sections are not looked at,
  // so even 5 to 99 passes.
  const Case cases[] = {
      {"whole", 3, {{0, 8}, {8, 24}}, nullptr},
      {"ends early", 3, {{0, 8}, {8, 16}}, "Final section offset incorrect"},
      {"begins at the end", 3, {{0, 24}, {24, 24}}, "ss.beg invalid"},
      {"ends past the end", 3, {{0, 32}}, "ss.end invalid"},
      {"no faces", 0, {{5, 99}}, nullptr},
  };
  for (const Case &c : cases) {
    FrameLines frame;
    Ref<Shape> level = Triangles(c.faces);
    for (auto [beg, end] : c.sections) level->AddSection(ShapeSection(SectionProperties(), beg, end));
    EXPECT_EQ(level->VerifyStructure(), c.message == nullptr) << c.what;
    if (c.message) {
      EXPECT_TRUE(frame.Has(c.message)) << c.what;
    }
  }
}

TEST(ShapeSections, MergeJoinsEqualNeighbours) {
  Ref<Shape> level = Triangles(4);
  AddTriangleSections(*level, {WithFlags(1), WithFlags(1), WithFlags(2), WithFlags(1)});
  // Sections 0 and 1 are equal and join to cover 0 to 16. The last section has the same flags but
  // another one lies between, so it stays on its own from 24.
  level->MergeSections(0);
  ASSERT_EQ(level->NSections(), 3);
  EXPECT_EQ(level->GetSection(0).end, 16);
  EXPECT_EQ(level->GetSection(1).Special(), 2u);
  EXPECT_EQ(level->GetSection(2).beg, 24);
  // Sections before the start are never joined into.
  Ref<Shape> other = Triangles(3);
  AddTriangleSections(*other, {WithFlags(1), WithFlags(1), WithFlags(1)});
  // Starting at 1, sections 1 and 2 join while the equal section 0 is left alone, which makes two.
  other->MergeSections(1);
  EXPECT_EQ(other->NSections(), 2);
}

TEST(ShapeSections, ReducedSetIsAppendedOnlyWhenItSavesSections) {
  struct Case {
    const char *what;
    std::vector<uint32_t> flags;  // one triangle section each
    std::vector<std::pair<int, int>> reduced;
  };
  const Case cases[] = {
      {"runs join", {1, 1, 2, 2, 2, 1}, {{0, 16}, {16, 40}, {40, 48}}},
      {"all equal", {3, 3, 3}, {{0, 24}}},
      {"nothing to join", {1, 2, 1}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Ref<Shape> level = Triangles(int(c.flags.size()));
    std::vector<SectionProperties> props;
    for (uint32_t f : c.flags) props.push_back(WithFlags(f));
    AddTriangleSections(*level, props);
    const int n = int(c.flags.size());
    EXPECT_EQ(level->AppendReducedSections(0, n), int(c.reduced.size()));
    ASSERT_EQ(level->NSections(), n + int(c.reduced.size()));
    // The original sections keep their places and ranges. The reduced set comes after them, so its
    // first section has index n.
    for (int i = 0; i < n; ++i) EXPECT_EQ(level->GetSection(i).beg, 8 * i) << "original " << i;
    for (size_t k = 0; k < c.reduced.size(); ++k) {
      const ShapeSection &section = level->GetSection(n + int(k));
      EXPECT_EQ(section.beg, c.reduced[k].first) << k;
      EXPECT_EQ(section.end, c.reduced[k].second) << k;
    }
  }
  // Equal sections whose faces do not follow on stay apart.
  Ref<Shape> gap = Triangles(3);
  gap->AddSection(ShapeSection(WithFlags(1), 0, 8));
  // The middle triangle, from 8 to 16, belongs to neither section. A joined range from 0 to 24
  // would take it in.
  gap->AddSection(ShapeSection(WithFlags(1), 16, 24));
  EXPECT_EQ(gap->AppendReducedSections(0, 2), 0);
  EXPECT_EQ(gap->NSections(), 2);
}

TEST(ShapeSections, DrawOrderPutsDrawLastSectionsLastInTheirOrder) {
  // Faces tell the sections apart after the face data is rewritten.
  Ref<Shape> level = MakeLevel({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}},
                               {Poly{0, 1, 2}, Poly{1, 2, 3}, Poly{0, 2, 3}, Poly{0, 1, 3}});
  AddTriangleSections(*level, {WithFlags(0x20000 | 5), WithFlags(0x80), WithFlags(0x20000 | 1), WithFlags(0)});
  level->SortSections();
  // Ordinary sections are sorted by their flags, so 0 comes before 0x80. Those with 0x20000 go
  // last and keep the order they had, 5 before 1, although sorting by flags would turn them round.
  const uint32_t expected[] = {0, 0x80, 0x20005, 0x20001};
  const int firstVertex[] = {0, 1, 0, 0};
  const int secondVertex[] = {1, 2, 1, 2};
  for (int i = 0; i < 4; ++i) {
    const ShapeSection &s = level->GetSection(i);
    EXPECT_EQ(s.Special(), expected[i]) << i;
    // The faces move along with their sections, so the ranges follow one another again from 0. The
    // vertex checks below show that each section still covers its own triangle.
    EXPECT_EQ(s.beg, 8 * i);
    EXPECT_EQ(level->Face(s.beg).GetVertex(0), firstVertex[i]) << i;
    EXPECT_EQ(level->Face(s.beg).GetVertex(1), secondVertex[i]) << i;
  }
  EXPECT_TRUE(level->VerifyStructure());
}

TEST(ShapeSections, VertexDeclarationFromMaterials) {
  FrameLines frame;
  // The cases hold plain pointers, so these references must stay alive until the loop has ended.
  Ref<TexMaterial> normalMap = MaterialWithShader(VSNormalMap);
  Ref<TexMaterial> basic = MaterialWithShader(VSBasic);
  Ref<TexMaterial> shadow = MaterialWithShader(VSShadowVolume);
  Ref<TexMaterial> point = MaterialWithShader(VSPoint);
  struct Case {
    const char *what;
    std::vector<TexMaterial *> materials;
    int declaration;
    bool warned;
  };
  const Case cases[] = {
      {"normal maps", {normalMap, normalMap}, 3, false},
      {"basic and normal map", {basic, normalMap}, 3, false},
      {"no material", {nullptr}, 2, false},
      {"no sections", {}, 2, false},
      {"no declaration holds both", {shadow, point}, 2, true},
  };
  for (const Case &c : cases) {
    // One log serves all cases, so a warning from an earlier case has to be cleared first.
    frame.lines.clear();
    Ref<Shape> level = Triangles(int(c.materials.size()));
    std::vector<SectionProperties> props;
    for (TexMaterial *m : c.materials) props.push_back(WithFlags(0, m));
    AddTriangleSections(*level, props);
    level->CalculateVertexDeclaration();
    EXPECT_EQ(level->GetVertexDeclaration(), c.declaration) << c.what;
    EXPECT_TRUE(level->IsVertexDeclarationValid());
    EXPECT_EQ(frame.Has("Warning: There is not a vertex declaration available to represent the shape. "
                             "Using the default."),
              c.warned)
        << c.what;
  }
  EXPECT_EQ(VertexShaderComponents(VSBasic) | VertexShaderComponents(VSNormalMap), 39u);
}

TEST(ShapeSections, UnifyClampingOfOneTexture) {
  DummyEngineScope scope;
  Ref<Texture> texture = scope.Bank()->Load("data\\road.paa");
  Ref<Shape> level = Triangles(3);
  // The first two sections share a texture but ask for different clamping. Both end up with 0x2000
  // in place of their own bit and keep their other flags, 1 and 2. The third has no texture, so
  // its 0xC000 is left as it is.
  SectionProperties a = WithFlags(0x4000 | 1), b = WithFlags(0x8000 | 2), c = WithFlags(0xC000);
  a.SetTexture(texture);
  b.SetTexture(texture);
  AddTriangleSections(*level, {a, b, c});
  level->UnifyClamping();
  EXPECT_EQ(level->GetSection(0).Special(), 0x2000u | 1);
  EXPECT_EQ(level->GetSection(1).Special(), 0x2000u | 2);
  EXPECT_EQ(level->GetSection(2).Special(), 0xC000u);
}

// ---- animation phases and builder helpers ------------------------------------------------

TEST(ShapePhases, FindPhasesAndTheirBlend) {
  Ref<Shape> level = Triangles(1);
  for (float time : {0.0f, 0.25f, 0.5f, 0.75f}) {
    AnimationPhase phase;
    phase.time = time;
    // X repeats the phase time, so a blended position can be read off directly, and Z tells the
    // vertices apart.
    for (int v = 0; v < 3; ++v) phase.positions.Add(Vector3P(time, 0, float(v)));
    level->Phases().Add(phase);
  }
  struct Case {
    float t, b;
    int prev, next;
    float factor;
  };
  const Case cases[] = {
      {0.3f, -1, 1, 2, 0.2f},   // between two phases
      {0.8f, -1, 3, 3, 1.0f},   // past the last: one phase
      {-0.1f, -1, 0, 0, 1.0f},  // before the first
      {0.8f, 0, 3, 0, 0.2f},    // a window wraps around to its first phase
      {0.5f, 0, 2, 3, 0.0f},    // on a phase
  };
  for (const Case &c : cases) {
    int prev = -1, next = -1;
    float factor = -5;
    level->FindPhases(c.t, c.b, prev, next, factor);
    EXPECT_EQ(prev, c.prev) << c.t << "," << c.b;
    EXPECT_EQ(next, c.next) << c.t << "," << c.b;
    EXPECT_NEAR(factor, c.factor, 1e-5f) << c.t << "," << c.b;
  }
  EXPECT_EQ(level->PhaseAtOrBefore(0.6f), 2);
  // Both searches go round at the ends: before the first phase comes the last, 3, and after the
  // last comes the first, 0.
  EXPECT_EQ(level->PhaseAtOrBefore(-1), 3);
  EXPECT_EQ(level->PhaseAfter(0.6f), 3);
  EXPECT_EQ(level->PhaseAfter(0.9f), 0);
  // The blend of 0.25 and 0.5 with the factor 0.2 gives 0.25 + 0.05 = 0.3.
  EXPECT_NEAR(level->AnimatedPoint(2, 0.3f, -1).X(), 0.3f, 1e-5f);
  level->SetPhase(1);
  // SetPhase writes the positions of the phase into the level itself, so the earlier positions are
  // replaced.
  EXPECT_EQ(level->Pos(2), Vector3P(0.25f, 0, 2));

  Ref<Shape> still = Triangles(1);
  AnimationPhase only;
  only.positions.Add(Vector3P(9, 9, 9));
  still->Phases().Add(only);
  int prev = -1, next = -1;
  float factor = -5;
  still->FindPhases(0.5f, -1, prev, next, factor);
  EXPECT_EQ(prev, 0);
  EXPECT_EQ(next, 0);
  // With a single phase FindPhases sets both indices to 0 but leaves the factor untouched, as the
  // -5 shows. A caller must not use the factor in that case.
  EXPECT_EQ(factor, -5);
  // One phase gives nothing to blend, so the point comes from the level's own positions and not
  // from the 9, 9, 9 of the phase.
  EXPECT_EQ(still->AnimatedPoint(0, 0.5f, -1), Vector3P(0, 0, 0));
}

TEST(ShapeBuilder, FaceRecordOrdersAndDistinctSectionRecords) {
  SectionProperties plain = WithFlags(0), last = WithFlags(SectionFlags::DrawLast), flagged = WithFlags(4);
  // A record holds the properties, an order key and the position of the face. The keys run against
  // the positions here, so each comparison shows which of the two decided it.
  FaceSortRecord a{&plain, 5, 0}, b{&flagged, 1, 1}, c{&last, 2, 2}, d{&last, 1, 3}, e{&plain, 0, 4};
  EXPECT_LT(CompareFaceRecords(a, b), 0);
  // The key of a is 5 and that of e is 0, yet a comes first, since this order ignores the key.
  EXPECT_LT(CompareFaceRecords(a, e), 0);  // equal properties: by position
  EXPECT_GT(CompareFaceRecordsForDraw(c, a), 0);
  EXPECT_GT(CompareFaceRecordsForDraw(c, d), 0);  // both last: by order key
  EXPECT_LT(CompareFaceRecordsForDraw(e, b), 0);

  Ref<Shape> level = Triangles(2);
  ShapeSectionBuilder builder(nullptr, level);
  AutoArray<int32_t> bones, otherBones;
  otherBones.Add(3);
  EXPECT_EQ(builder.FindOrAdd(plain, bones), 0);
  EXPECT_EQ(builder.FindOrAdd(flagged, bones), 1);
  // A record is distinct by its properties together with its bones, so the same properties with
  // other bones get a new index.
  EXPECT_EQ(builder.FindOrAdd(plain, otherBones), 2);
  // This is another object than plain with equal contents; records are compared by value and index
  // 0 is found again.
  EXPECT_EQ(builder.FindOrAdd(WithFlags(0), bones), 0);
  builder.BuildOffsets();
  ASSERT_EQ(builder.Offsets().Size(), 3);
  // The two triangles fill 16 bytes, and the third entry gives that end.
  EXPECT_EQ(builder.Offsets()[2], 16);
}

TEST(ShapeSections, MaterialSettingsFollowTheEngineAndTheSelections) {
  DummyEngineScope scope;
  Ref<Shape> level = Triangles(2);
  AddTriangleSections(*level, {WithFlags(0, MaterialWithShader(VSNormalMap)), WithFlags(0, MaterialWithShader(VSWater))});
  level->CalculateMaterialSettings();
  EXPECT_FALSE(level->AreShadersSupported());
  EXPECT_TRUE(level->CanInstance());
  EXPECT_EQ(level->GetMaterialRenderBits(), 0u);

  Ref<Shape> selected = Triangles(1);
  selected->SetSingleSection(WithFlags(0));
  NamedSelection sel(RString("turret"));
  // A selection that needs sections of its own rules out instancing, even though the shaders are
  // supported.
  sel.SetNeedsSections(true);
  selected->AddNamedSel(sel);
  selected->CalculateMaterialSettings();
  EXPECT_TRUE(selected->AreShadersSupported());
  EXPECT_FALSE(selected->CanInstance());
}

TEST(ShapeSections, LevelWideSettersReachEverySection) {
  Ref<TexMaterial> material = new TexMaterial();
  Ref<Shape> level = Triangles(2);
  AddTriangleSections(*level, {WithFlags(1), WithFlags(2, material)});
  level->AddFlags(0x10);
  EXPECT_EQ(level->GetSection(0).Special(), 0x11u);
  EXPECT_EQ(level->GetSection(1).Special(), 0x12u);
  level->AndFlags(~0x1u);
  EXPECT_EQ(level->GetSection(0).Special(), 0x10u);
  level->SetSpecial(0x40);
  EXPECT_EQ(level->Special(), 0x40u);
  EXPECT_EQ(level->GetSection(1).Special(), 0x40u);
  level->SetDiffuseAll(Color(0.5f, 0.5f, 0.5f, 1));
  // The colour goes into the material and not into the section, so any other user of the same
  // material sees the change. Section 0 has no material at this point and is passed over.
  EXPECT_EQ(material->GetDiffuse().r, 0.5f);
  level->SetRenderFlagAll(3, true);
  EXPECT_TRUE(material->GetRenderFlag(3));
  level->SetMaterialAll(material);
  // Unlike the two setters before it, SetMaterialAll changes the sections, so section 0 now has a
  // material too.
  EXPECT_EQ(level->GetSection(0).GetMaterial(), material.GetRef());
}

namespace {
struct RenamingHook : DataNameFunctions {
  RString TextureName(const char *name) override {
    // An empty name tells the caller to load nothing; each other name is turned into one fixed
    // name, so the test can see which name was loaded.
    return std::string(name) == "data\\skip.tga" ? RString() : RString("data\\made.paa");
  }
};
} // namespace

TEST(ShapeBuilder, TextureByNameLoadsUnderTheHookName) {
  DummyEngineScope scope;
  RenamingHook hook;
  // The hook is a global pointer to a local object, so it must be reset before the test returns.
  // The names are resolved while the two records are constructed, which is why the reset can come
  // before the checks.
  SetDataNameFunctions(&hook);
  TextureByName made("data\\wall.tga");
  TextureByName skipped("data\\skip.tga");
  SetDataNameFunctions(nullptr);
  // The record keeps the name it was given; only the texture behind it is loaded under the name
  // from the hook.
  EXPECT_STREQ(made.name.Data(), "data\\wall.tga");
  ASSERT_TRUE(made.texture);
  EXPECT_STREQ(made.texture->GetName().Data(), "data\\made.paa");
  EXPECT_FALSE(skipped.texture);
}
