// Building paths: a model whose paths and memory levels hold points, faces
// and selections taken from the input (among them the numbered entrance,
// position and user-action names and the ladder ends), and a building class
// whose "ladders" entry has any shape; the type is set up on the model, its
// levels are loaded and unloaded, and the path queries of an entity that
// carries it are asked.
#include <cstdint>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "fuzz/fuzzBytes.hpp"
#include "lib/Buildings/buildingType.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Shape/shape.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

// Adds to the byte reader what building levels needs: small finite coordinates and a test for the
// end of the input.
class PathFuzzBytes : public FuzzBytes {
public:
  using FuzzBytes::FuzzBytes;
  // Maps a byte to -16 through 15.875 in steps of 0.125, all exact in a float: byte 200 gives 72 *
  // 0.125 = 9. No NaN or infinity can come from here.
  float Coordinate() { return float(int(Byte()) - 128) * 0.125f; }
  bool Empty() const { return !More(); }
};

// Shared by the selections of a level and the items of "ladders", so a ladder can name a selection
// that the model really has.
const char *const FuzzSelectionNames[] = {"In1", "In2", "In3", "Pos1", "Pos2", "ActionBegin1", "ActionBegin2",
                                          "ActionEnd1", "ActionEnd2", "lt", "lb", "top", "bottom"};

Ref<Shape> FuzzLevel(PathFuzzBytes &in, bool withFaces) {
  Ref<Shape> level = new Shape;
  const int points = in.Byte() % 24;
  // A level that cannot be resized goes back without faces, tables or selections, and the bytes
  // for them stay unread.
  if (!level->Resize(points)) return level;
  for (int i = 0; i < points; ++i) level->SetPos(i) = Vector3P(in.Coordinate(), in.Coordinate(), in.Coordinate());
  // The indices below are taken modulo the point count, so a level of zero points must not get
  // here.
  if (withFaces && points > 0) {
    const int faces = in.Byte() % 16;
    for (int f = 0; f < faces; ++f) {
      Poly poly;
      // Zero up to and including MaxFaceVertices, so empty, one-point and two-point faces occur,
      // and a face may repeat a point.
      const int n = in.Byte() % (MaxFaceVertices + 1);
      poly.SetN(n);
      for (int i = 0; i < n; ++i) poly.Set(i, in.Byte() % points);
      level->AddFaceOnly(poly);
    }
  }
  // Point tables: sometimes, each entry any value the table can hold.
  if (points > 0 && in.Byte() % 4 == 0) {
    // The count is independent of the number of points. Entries here run from -8 to 247 and in the
    // second table from -8 to 31, while point indices end at 22 at most, so both negative and too
    // large entries occur.
    const int count = in.Byte() % 32;
    for (int i = 0; i < count; ++i) level->PointToVertex().Add(int16_t(int(in.Byte()) - 8));
    for (int i = 0; i < points; ++i) level->VertexToPoint().Add(int16_t(int(in.Byte() % 40) - 8));
  }
  const int selections = in.Byte() % 8;
  // The test of points guards the modulo below. Names are drawn with repetition, so one level can
  // hold two selections of the same name.
  for (int s = 0; s < selections && points > 0; ++s) {
    NamedSelection selection{RString(FuzzSelectionNames[in.Byte() % std::size(FuzzSelectionNames)])};
    std::vector<short> vertices(in.Byte() % 5);
    for (short &v : vertices) v = short(in.Byte() % points);
    selection.Vertices().Set(vertices.data(), nullptr, int(vertices.size()));
    level->AddNamedSel(selection);
  }
  return level;
}

// One item of "ladders": a name, a number or an array of up to three
// items, nested twice at most.
std::string FuzzLadderItem(PathFuzzBytes &in, int depth) {
  // Values 2 and 3 both choose an array, so half of the byte values ask for nesting.
  switch (in.Byte() % 4) {
  case 0: return std::string("\"") + FuzzSelectionNames[in.Byte() % std::size(FuzzSelectionNames)] + "\"";
  case 1: return std::to_string(int(in.Byte()));
  default: {
    // Ends the recursion: the caller starts at depth 1, so an array there may hold items of depth
    // 2, and an array asked for at depth 2 becomes this name instead.
    if (depth >= 2) return "\"lt\"";
    std::string text = "{";
    const int n = in.Byte() % 4;
    for (int i = 0; i < n; ++i) {
      if (i > 0) text += ",";
      text += FuzzLadderItem(in, depth + 1);
    }
    return text + "}";
  }
  }
}

class FuzzBuilding : public Entity, public IPaths {
public:
  // The number of positions is read once, here, so the type needs its model and loaded levels
  // before an entity is made.
  explicit FuzzBuilding(BuildingType *type)
      : Entity(nullptr, type, CreateObjectId{}), IPaths(type->GetPositions().Size()) {}
  // The cast holds because the constructor accepts nothing but a BuildingType.
  const BuildingType *GetType() const override { return static_cast<const BuildingType *>(Entity::GetType()); }
  const Entity *GetObject() const override { return this; }
  using IPaths::GetPosition;
  using Object::GetPosition;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  // The frame is a local of this call, so the global pointer has to be put back before returning.
  GFrameFunctions = &frame;
  PathFuzzBytes in(data, size);
  std::string ladders;
  const int items = in.Byte() % 5;
  for (int i = 0; i < items; ++i) {
    if (i > 0) ladders += ",";
    ladders += FuzzLadderItem(in, 1);
  }
  const std::string config = "class CfgVehicles { class House { scope = 2; simulation = \"house\"; ladders[] = {" +
                             ladders + "}; ActionBegin1 = \"go\"; class HouseNumbers { name = \"lt\"; }; }; };";
  if (Pars().ParseText(config.c_str(), config.size(), "config.cpp") == LSOK) {
    VehicleTypes().Init();
    Ref<EntityType> type = VehicleTypes().New("House");
    if (BuildingType *building = dynamic_cast<BuildingType *>(type.GetRef())) {
      Ref<LODShapeWithShadow> model = new LODShapeWithShadow;
      model->SetName(RString("fuzz"));
      const uint8_t levels = in.Byte();
      // Bits 0 and 1 choose the optional levels and the last level is always added, so the model
      // has one to three levels.
      if (levels & 1) model->AddShape(FuzzLevel(in, true), 4e15f);
      if (levels & 2) model->AddShape(FuzzLevel(in, false), 1e15f);
      model->AddShape(FuzzLevel(in, true), 1.0f);
      building->SetShape(model);
      for (int level = 0; level < model->NLevels(); ++level) building->ShapeLoaded(model, level);
      {
        // The inner block drops this reference before the levels are unloaded.
        Ref<FuzzBuilding> entity = new FuzzBuilding(building);
        Vector3P found;
        // Runs one past both ends: with 3 path points it asks for -1, 0, 1, 2 and 3.
        for (int i = -1; i <= building->GetPathPoints().Size(); ++i) (void)entity->GetPosition(i);
        (void)entity->FindNearestEntrance(Vector3P(in.Coordinate(), 0, in.Coordinate()), found);
        (void)entity->FindNearestPosition(Vector3P(in.Coordinate(), 0, in.Coordinate()), found);
        (void)entity->FindNearestPoint(Vector3P(in.Coordinate(), 0, in.Coordinate()), found, 1e6f);
        (void)building->FindNearestPathPoint(Vector3P(0, 0, 0), found);
        (void)entity->GetEntrance(int(in.Byte()) - 2);
        (void)entity->GetPointIndex(int(in.Byte()) - 2);
      }
      for (int level = 0; level < model->NLevels(); ++level) building->ShapeUnloaded(model, level);
    }
  }
  // Reached also when parsing or the type cast fails, because these globals outlive the call and
  // would carry one input's classes into the next.
  VehicleTypes().Clear();
  Pars().Clear();
  GShapes().ClearCache();
  GFrameFunctions = previousFrame;
  return 0;
}
