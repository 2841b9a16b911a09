// The static entity entries that a world's class records make, and the
// persistence check of the squares a world file marks for simulation or
// sound.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "El/Common/timeManager.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "tests/lib/Landscape/objectListFixtures.hpp"
#include "tests/lib/Landscape/objectRecordWriter.hpp"

namespace {

using objlisttest::TestObject;
using objrecord::At;
using objrecord::WorldFileBuilder;

// Attach passes this one name both to the write and to builder.Hand, so the landscape is handed
// the file that was just built.
constexpr const char *PersistenceWorldName = "persist.wrp";

// An AI type whose "needs an entity" answer is its class's needsEntity.
class PersistenceTestType : public EntityAIType {
public:
  // The config value is read once here, and any nonzero needsEntity counts as true. Both
  // simulation answers below return it, so a type says yes to both or no to both.
  explicit PersistenceTestType(const ParamEntryPtr &cls)
      : EntityAIType(cls), _needsEntity(MemberInt(cls, "needsEntity") != 0) {}
  bool IsAbstract() const override { return false; }
  bool NeedsSimulationFirst() const override { return _needsEntity; }
  bool NeedsSimulationSecond() const override { return _needsEntity; }

private:
  bool _needsEntity;
};

// Goes into the Thing slot, so the kiosk and the mill, with simulation "thing", become
// PersistenceTestType, while the gull's "seagull" does not come through here.
EntityType *NewPersistenceTestType(const ParamEntryPtr &cls) { return new PersistenceTestType(cls); }

// The land classes of the models: a kiosk needs no entity, a mill does, a
// gull is not an AI type.
const char *const PersistenceVehicles = R"(
class CfgVehicles {
  class Land_kiosk { scope = 2; simulation = "thing"; needsEntity = 0; };
  class Land_mill { scope = 2; simulation = "thing"; needsEntity = 1; };
  class Land_gull { scope = 2; simulation = "seagull"; };
};
)";

// A persistence test queues records in builder, marks squares with SetBits, calls Attach and then
// runs VerifyPersistence. The entry tests skip all that and give CreateStaticEntities their
// records directly.
class LandPersistenceTest : public ::testing::Test {
protected:
  LandPersistenceTest() {
    SetGlobalFrameNumber(0);
    GGlobalBudget().NewFrame(1.0f);
    // The constructor table outlives the fixture, so the replaced entry is kept for the destructor
    // to put back. The swap comes before the types are set up from the parsed config.
    previousThing = RegisterTypeConstructor(TypeClassSlot::Thing, NewPersistenceTestType);
    const std::string text = worldtest::WorldConfigText({{"DefaultWorld", {}}}) + PersistenceVehicles;
    Pars().Clear();
    EXPECT_EQ(Pars().ParseText(text.c_str(), text.size(), "config.cpp"), LSOK);
    VehicleTypes().Clear();
    VehicleTypes().Init();
    // The fourth argument of builder.Object is an index into this list: 0 kiosk, 1 mill, 2
    // fountain, 3 rock. Reordering the names changes what every record means.
    builder.modelNames = {"data\\kiosk.p3d", "data\\mill.p3d", "data\\fountain.p3d", "data\\rock.p3d"};
    // A model class that the converter takes for one that needs simulation.
    fountain = GShapes().New("data\\fountain.p3d", 2);
    // The expected warning ends in this class name. The rock's model gets none, which is why its
    // log line shows class ''.
    fountain->_className = "fountain";
  }
  // Entries hold references to types and objects, so they go before the vehicle types are cleared.
  // The Thing constructor is restored last, once no test type is needed.
  ~LandPersistenceTest() override {
    land.StaticEntities().Clear();
    land.ReleaseObjectIndex();
    fountain = Ref<LODShapeWithShadow>();
    GGlobalBudget().NewFrame(0);
    VehicleTypes().Clear();
    RegisterTypeConstructor(TypeClassSlot::Thing, previousThing);
  }
  TypeConstructor previousThing = nullptr;

  // Call this after the last builder.Object, since Build writes the records gathered so far. A
  // failed assertion returns from this helper only, not from the calling test.
  void Attach() {
    scope.engineScope.dir.Write(PersistenceWorldName, builder.Build());
    ASSERT_TRUE(builder.Hand(land, PersistenceWorldName));
  }
  // Rows run along x, so square (2, 3) is element 3 * 16 + 2 = 50. Both coordinates must lie in 0
  // to 15; nothing checks them.
  void SetBits(int x, int z, uint8_t bits) { persistence[z * 16 + x] = bits; }
  std::string AllLines() const {
    std::string all;
    for (const std::string &line : lines.lines) all += line + "\n";
    return all;
  }
  // The debug name of the object with that world-file id in the square.
  std::string DebugName(int x, int z, int id) {
    // The handle keeps the square's list in use during the search, and the name is copied into the
    // returned string before the handle goes. An id that is not found gives an empty string.
    ObjectListUsed list = land.UseObjects(x, z);
    for (int i = 0; i < list.Size(); ++i)
      if (list[i]->GetId() == id) return list[i]->GetDebugName().Data();
    return "";
  }

  objlisttest::SquareListScope<> scope;
  Landscape &land = *scope.land;
  banktest::FrameLines lines;
  // The side of 16 must agree with the 16 x 16 persistence grid and the factor in SetBits.
  WorldFileBuilder builder{16};
  Ref<LODShapeWithShadow> fountain;
  AutoArray<uint8_t> persistence = [] {
    AutoArray<uint8_t> grid;
    grid.Resize(16 * 16);
    for (uint8_t &bits : grid) bits = 0;
    return grid;
  }();
};

// ---- static entity entries ----

TEST_F(LandPersistenceTest, ClassRecordsOfAITypesThatNeedNoEntityBecomeEntries) {
  AutoArray<StaticClassRecord> records;
  auto add = [&records](const char *cls, const ObjectId &id, const Vector3P &position) {
    records.Add(StaticClassRecord{RString(cls), RString("data\\any.p3d"), position, id});
  };
  // Of the five records only the two kiosks qualify: the mill needs an entity, the gull is no AI
  // type and Land_absent has no class in the config. The survivors keep their record order.
  add("Land_kiosk", ObjectId::Static(1, 2, 3), Vector3P(60, 4, 110));
  add("Land_mill", ObjectId::Static(2, 2, 0), Vector3P(110, 0, 110));
  add("Land_gull", ObjectId::Static(3, 2, 0), Vector3P(160, 0, 110));
  add("Land_absent", ObjectId::Static(4, 2, 0), Vector3P(210, 0, 110));
  add("Land_kiosk", ObjectId::Static(5, 6, 7), Vector3P(260, 1, 310));
  land.CreateStaticEntities(records);

  const StaticEntityList &entries = land.StaticEntities();
  ASSERT_EQ(entries.Size(), 2);
  EXPECT_EQ(entries.Capacity(), 2) << "reserved for every record, then trimmed";
  const ObjectId ids[] = {ObjectId::Static(1, 2, 3), ObjectId::Static(5, 6, 7)};
  const Vector3P positions[] = {Vector3P(60, 4, 110), Vector3P(260, 1, 310)};
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(entries[i].id.Encode(), ids[i].Encode());
    EXPECT_EQ(entries[i].position, positions[i]);
    ASSERT_NE(entries[i].type.GetRef(), nullptr);
    EXPECT_STREQ(entries[i].type->GetName().Data(), "Land_kiosk");
    EXPECT_EQ(entries[i].object.GetRef(), nullptr) << "resolved by the world later";
  }
  EXPECT_EQ(lines.Count("log: Non-AI type Land_gull"), 1) << AllLines();
  EXPECT_FALSE(lines.Has("Non-AI type Land_mill"));
}

TEST_F(LandPersistenceTest, ReleasingTheEntriesKeepsThemAndTheResetEmptiesThem) {
  AutoArray<StaticClassRecord> records;
  records.Add(StaticClassRecord{RString("Land_kiosk"), RString("data\\kiosk.p3d"), Vector3P(10, 0, 10),
                                ObjectId::Static(0, 0, 1)});
  land.CreateStaticEntities(records);
  Ref<Object> object = new TestObject(nullptr, ObjectId::Vehicle(4), Object::TypeVehicle);
  // This entry has an object and no type, the reverse of the one made from a record, so the
  // release is checked on both kinds of reference.
  land.StaticEntities().Add(object, nullptr, Vector3P(1, 2, 3));
  ASSERT_EQ(land.StaticEntities().Size(), 2);

  land.DestroyCaches();
  const StaticEntityList &entries = land.StaticEntities();
  ASSERT_EQ(entries.Size(), 2);
  EXPECT_EQ(entries[0].type.GetRef(), nullptr);
  EXPECT_EQ(entries[1].object.GetRef(), nullptr);
  // One reference left means the local variable is the sole owner, so the entry really let go of
  // the object.
  EXPECT_EQ(object->RefCounter(), 1);
  land.InitCaches();

  // Setting dimensions is the reset: the two emptied entries that outlived DestroyCaches disappear
  // here.
  ASSERT_TRUE(land.SetDimensions(8, 8, 8, 8, 50));
  EXPECT_EQ(land.StaticEntities().Size(), 0);
}

// ---- persistence verification ----

TEST_F(LandPersistenceTest, MarkedSquaresAreCheckedAndAnEntityTypeKeepsItsList) {
  // (1, 1): simulation, but no record's type needs an entity.
  builder.Object(1, 1, 1, 0, At(60, 0, 60));
  builder.Object(1, 1, 2, 3, At(70, 0, 70));
  SetBits(1, 1, 1);
  // (2, 3): sound; the mill keeps the list.
  builder.Object(2, 3, 3, 3, At(110, 0, 160));
  builder.Object(2, 3, 4, 1, At(120, 0, 170));
  SetBits(2, 3, 2);
  // (3, 2): the mill's record cannot become an object; the fountain is a
  // wrong guess, which also keeps the square from the late detection.
  builder.Object(3, 2, 10, 1, At(160, 20000, 110));
  builder.Object(3, 2, 11, 2, At(170, 0, 120));
  SetBits(3, 2, 1);
  // (4, 4): the mill's record cannot become an object, the rock is all that
  // is left.
  builder.Object(4, 4, 6, 1, At(210, 20000, 210));
  builder.Object(4, 4, 7, 3, At(220, 0, 220));
  // 1 | 16 is 17, the number the late detection line must report as its reasons. Bit 1 alone gets
  // the square checked.
  SetBits(4, 4, 1 | 16);
  // Squares without the simulation or sound bit are never looked at.
  builder.Object(5, 5, 8, 1, At(260, 0, 260));
  // 4 | 8 has neither bit 1 nor bit 2, so the mill here, which would otherwise keep a list, is not
  // considered. Square (6, 6) covers the case of no bits at all.
  SetBits(5, 5, 4 | 8);
  builder.Object(6, 6, 9, 1, At(310, 0, 310));
  Attach();

  land.VerifyPersistence(persistence);

  EXPECT_EQ(land.GetObjectList(1, 1), nullptr) << "records checked, no list made";
  EXPECT_EQ(land.GetObjectList(5, 5), nullptr);
  EXPECT_EQ(land.GetObjectList(6, 6), nullptr);
  ObjectListFull *kept = land.GetObjectList(2, 3);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->GetUsed(), 1) << "one use beyond any handle";
  { ObjectListUsed again = land.UseObjects(2, 3); }
  // Taking and dropping a handle must bring the count back to 1, not to 0, so the list stays after
  // its last user leaves.
  EXPECT_EQ(kept->GetUsed(), 1);

  const std::string wrong =
      "log: Warning: " + DebugName(3, 2, 11) + ": Kovelized guessed persistence wrong, class fountain";
  EXPECT_EQ(lines.Count(wrong), 1) << AllLines();
  int guesses = 0, late = 0;
  for (const std::string &line : lines.lines) {
    guesses += line.find("Kovelized guessed persistence wrong") != std::string::npos;
    late += line.find("Late no persistence detection") != std::string::npos;
  }
  // The exact totals show that no other square logs either message: the guess comes from (3, 2)
  // alone and the late detection from (4, 4) alone.
  EXPECT_EQ(guesses, 1) << AllLines();
  EXPECT_EQ(late, 1) << AllLines();
  const std::string lateLine = "log: Late no persistence detection, kovelize reasons 17 - simulation house";
  const std::string rockLine = "log: " + DebugName(4, 4, 7) + ", class ''";
  // Stays -1 if the line is missing, which the assertion below catches before the index is used.
  // The rock's line must follow directly, as it lists what is left in the square.
  int at = -1;
  for (int i = 0; i < int(lines.lines.size()); ++i)
    if (lines.lines[i] == lateLine) at = i;
  ASSERT_GE(at, 0) << AllLines();
  ASSERT_LT(at + 1, int(lines.lines.size()));
  EXPECT_EQ(lines.lines[at + 1], rockLine);
}

TEST_F(LandPersistenceTest, AWorldWithoutRecordsReadsNothing) {
  Attach();
  // 3 sets both the simulation and the sound bit, so every square qualifies for the check and only
  // the lack of records keeps the lists from being made.
  for (uint8_t &bits : persistence) bits = 3;
  land.VerifyPersistence(persistence);
  for (int z = 0; z < 16; ++z)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(land.GetObjectList(x, z), nullptr) << x << "," << z;
  EXPECT_FALSE(lines.Has("persistence"));
}

} // namespace
