// Building entities: what construction sets, the landscape rows and house
// numbers, the replacement by a damaged type through the preloader, the
// ladder actions, the church bells by the game clock, the other overrides
// and the saved damaged building.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "El/ParamArchive/classDb.hpp"
#include "lib/Buildings/building.hpp"
#include "lib/Entities/vasiLights.hpp"
#include "lib/Entities/destructionEntities.hpp"
#include "lib/Entities/entityAnimator.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/objectClasses.hpp"
#include "lib/Entities/vehicleCreators.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Objects/damageResult.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/soundScene.hpp"
#include "tests/lib/Buildings/soundFixtures.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"
#include "tests/lib/archiveText.hpp"

namespace buildingentitytest {

// Builds entities from one small configuration and compares their state with what doubles of the
// network, the scene and the sound scene record. Tests take a type by name, give it a model of a
// few points, then drive the entity through damage, steps, actions or drawing. The names in this
// text tie everything together: hit points, ladder points and the plate selection must agree with
// the models and the expected reports. Some entries are deliberately unresolvable: hit_gone is
// listed but no HitPoints class defines it, and NoSuchRuin is no class at all. The type bank keeps
// hold of the configuration, so the fixture clears the bank before changing it.
const char *const BuildingEntityConfig = R"(
fontPlate = "plateFont";
class CfgVehicles {
  class Walker { scope = 2; simulation = "invisible"; };
  class House {
    scope = 2; simulation = "house"; destrType = 6;
    replaceDamaged = "HouseRuin"; replaceDamagedLimit = 0.5; replaceDamagedHitpoints[] = {"hit_gone", "hit_wall"};
    ladders[] = {{"lb", "lt"}};
    class HitPoints { class hit_wall { armor = 1; name = "wall"; }; class hit_roof { armor = 1; name = "roof"; }; };
  };
  class HouseRuin {
    scope = 2; simulation = "house"; replaceDamaged = "";
    class HitPoints { class hit_wall { armor = 1; name = "wall"; }; };
  };
  class LitHouse : House { class Reflectors { class Lamp {}; }; };
  class Hollow : House { replaceDamaged = "NoSuchRuin"; };
  class Tower : House { replaceDamaged = "TowerRuin"; };
  class TowerRuin {
    scope = 2; simulation = "church";
    class HitPoints { class hit_wall { armor = 1; name = "wall"; }; class hit_roof { armor = 1; name = "roof"; }; };
  };
  class NumberedHouse : House { class HouseNumbers { color[] = {1, 0, 0, 1}; name = "number"; }; };
  class Intact : House { replaceDamaged = ""; };
  class Chapel { scope = 2; simulation = "church"; };
  class Well { scope = 2; simulation = "fountain"; sound = "splash"; };
  class Land_home { scope = 2; simulation = "house"; };
  class Land_depot { scope = 2; simulation = "house"; transportAmmo = 100; };
  class Land_chapel { scope = 2; simulation = "church"; };
  class Land_well { scope = 2; simulation = "fountain"; sound = "splash"; };
  class Land_pole { scope = 2; simulation = "flagcarrier"; };
  class Land_pile { scope = 2; simulation = "collection"; };
  class Land_glide { scope = 2; simulation = "vasi"; };
  class Crate {
    scope = 2; simulation = "house"; showWeaponCargo = 1;
    class TransportWeapons { class Bare { weapon = "Stick"; count = 1; }; class Rifle { weapon = "Rifle"; count = 1; }; };
    class TransportMagazines { class Clips { magazine = "Clip"; count = 2; }; };
  };
  class OpenCrate : Crate { showWeaponCargo = 0; };
};
class CfgNonAIVehicles {
  class ProxyWeapon { scope = 2; simulation = "proxyweapon"; model = ""; };
  class ProxySecWeapon { scope = 2; simulation = "proxysecweapon"; model = ""; };
  class ProxyLamp { scope = 2; simulation = "alwaysshow"; model = ""; };
};
class CfgWeapons {
  class Rifle { scope = 2; model = "data\rifle"; selectionFireAnim = "flash"; muzzles[] = {}; };
  class Stick { scope = 2; model = ""; muzzles[] = {}; };
};
class CfgMagazines { class Clip { scope = 2; model = "data\clip"; count = 30; ammo = ""; }; };
class CfgSFX {
  class Church { smallBell[] = {"small.wss", 1, 1, 300}; largeBell[] = {"large.wss", 1, 1, 900}; };
};
)";

// A level of the points with named single-vertex selections.
Ref<Shape> BuildingLevel(const std::vector<Vector3P> &points,
                         const std::vector<std::pair<std::string, int>> &selections) {
  Ref<Shape> level = new Shape;
  // The points must exist before SetPos writes to them, so the level gets its full size first.
  EXPECT_TRUE(level->Resize(int(points.size())));
  for (size_t i = 0; i < points.size(); ++i) level->SetPos(int(i)) = points[i];
  // Each selection holds exactly one vertex, given as an index into the points above. That is
  // enough for a name to stand for a position, such as a ladder end.
  for (const auto &[name, vertex] : selections) {
    NamedSelection selection{RString(name.c_str())};
    short index = short(vertex);
    selection.Vertices().Set(&index, nullptr, 1);
    level->AddNamedSel(selection);
  }
  return level;
}

// A model whose visual level spans the two corners, with a memory level
// holding a ladder from (5, 0, 0) up to (5, 1, 0) when asked.
Ref<LODShapeWithShadow> BuildingModel(const char *name, const Vector3P &low, const Vector3P &high, bool ladder) {
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow;
  model->SetName(RString(name));
  model->AddShape(BuildingLevel({low, high}, {}), 1.0f);
  // The names match the ladders[] row {"lb", "lt"} of the House class: vertex 0 is the bottom end,
  // vertex 1 the top. The ladder stands at x = 5, outside a house spanning -2 to 2, and is only 1
  // m high, so a person can be near both ends at once. Without the flag the model has just its
  // visual level.
  if (ladder) model->AddShape(BuildingLevel({{5, 0, 0}, {5, 1, 0}}, {{"lb", 0}, {"lt", 1}}), 1e15f);
  return model;
}

// A model whose visual triangle is the plate selection "number".
Ref<LODShapeWithShadow> NumberedModel() {
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow;
  model->SetName(RString("numbered"));
  Ref<Shape> visual = BuildingLevel({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {});
  Poly poly;
  poly.SetN(3);
  // Corner i of the polygon uses point i of the level, so the face covers the three points added
  // above.
  for (int i = 0; i < 3; ++i) poly.Set(i, i);
  visual->AddFaceOnly(poly);
  // The name must equal the name entry in the HouseNumbers class of NumberedHouse. The selection
  // lists the three vertices as well as face 0, which is why the face is added to the level before
  // it.
  NamedSelection number{RString("number")};
  short vertices[3] = {0, 1, 2};
  short face[1] = {0};
  number.Vertices().Set(vertices, nullptr, 3);
  number.Faces().Set(face, nullptr, 1);
  visual->AddNamedSel(number);
  model->AddShape(visual, 1.0f);
  return model;
}

// A crate model whose level holds five proxies at (i, 1, 0): a weapon, a
// lamp, a secondary weapon and two more weapons.
Ref<LODShapeWithShadow> CrateModel() {
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow;
  model->SetName(RString("crate"));
  Ref<Shape> level = BuildingLevel({{-1, 0, -1}, {1, 1, 1}}, {});
  // The last part of each path corresponds to ProxyWeapon, ProxyLamp or ProxySecWeapon in
  // CfgNonAIVehicles. The lamp sits between the weapons so that a wrongly counted proxy would
  // shift the items behind it.
  const char *const names[] = {"\\p\\weapon", "\\p\\lamp", "\\p\\secweapon", "\\p\\weapon", "\\p\\weapon"};
  for (int i = 0; i < 5; ++i) {
    Ref<ProxyObject> proxy = new ProxyObject;
    proxy->name = names[i];
    // The x coordinate equals the proxy's index, so the place of a drawn item tells which proxy it
    // went on.
    proxy->transform.SetPosition(Vector3P(float(i), 1, 0));
    proxy->id = i;
    level->AddProxy(proxy);
  }
  model->AddShape(level, 1.0f);
  return model;
}

// The scene double that answers the level choices the test lists (127 once
// they run out) and records the proxies it is handed.
class CargoScene : public SceneDouble {
public:
  int ObjectLevel(const LODShape *model, float distance2) const override {
    // The distance is recorded before the list is looked at, so questions answered with the
    // fallback 127 count as well. Answers are used up from the front: with {0, 2, 1} the third
    // question gets 1 and a fourth would get 127.
    asked.push_back(distance2);
    if (levels.empty()) return 127;
    const int level = levels.front();
    levels.erase(levels.begin());
    return level;
  }
  SortObject *AddProxyForDrawing(Object *proxy, Object *parent, int level, int parentLevel, int clipFlags,
                                 float distance2, const Matrix4P &transform, Object *root) override {
    // The item is held by a Ref in the record, so a test can still inspect it after drawing has
    // finished. The null result means the caller gets no sort entry for the proxy.
    shown.push_back(Shown{proxy, parent, level, parentLevel, clipFlags, transform.Position(), root});
    return nullptr;
  }
  struct Shown {
    Ref<Object> item;
    Object *parent;
    int level, parentLevel, clipFlags;
    Vector3P position;
    Object *root;
  };
  // Both lists change inside the const ObjectLevel, hence mutable.
  mutable std::vector<int> levels;
  mutable std::vector<float> asked;
  std::vector<Shown> shown;
};

// Puts the scene in place for the scope.
class CargoSceneUse {
public:
  // The old pointer is read in the initializer, before the body overwrites GScene; the destructor
  // puts it back. Copying is deleted because a second destructor would restore the scene once
  // more, possibly after another one was put in place.
  explicit CargoSceneUse(AbstractScene *scene) : _previous(GScene) { GScene = scene; }
  ~CargoSceneUse() { GScene = _previous; }
  CargoSceneUse(const CargoSceneUse &) = delete;
  CargoSceneUse &operator=(const CargoSceneUse &) = delete;

private:
  AbstractScene *_previous;
};

// An archive node that takes every value and class but one class name.
class RefusingEntry : public ClassEntry {
public:
  explicit RefusingEntry(std::string refused) : _refused(std::move(refused)) {}
  ClassEntry *AddClass(const char *name, bool) override {
    // A refused name gives null, which is how the saving code learns of the failure. Any other
    // class gets a new node with the same refused name, so the refusal holds at every depth and
    // not just at the top.
    return std::string(name) == _refused ? nullptr : new RefusingEntry(_refused);
  }
  // Arrays are never refused, even one bearing the refused name, but classes below them still are.
  ClassEntry *AddArray(const char *) override { return new RefusingEntry(_refused); }

private:
  std::string _refused;
};

// A person whose ladder operations and busy test the test sees.
class LadderPerson : public Person {
public:
  using Person::Person;
  bool CatchLadder(Object *building, int ladder, bool top) override {
    // The attempt is noted before the answer is given, so a refused boarding is recorded too. A
    // test can then tell a person who said no from a building that never asked.
    caught.push_back({ladder, top});
    return answer;
  }
  bool DropLadder(Object *building, int ladder) override {
    ++dropped;
    return answer;
  }
  // The default of -1 matches no ladder index, so the person starts off every ladder.
  bool IsOnThisLadder(const Object *building, int ladder) const override { return onLadder == ladder; }
  bool IsCursorActionDone(int32_t actionType, const Object *target) const override {
    // Only the one chosen action type counts as pending, and only when the building passes a
    // target; a null target gives false.
    return actionType == pendingType && target != nullptr;
  }
  std::vector<std::pair<int, bool>> caught;
  int dropped = 0;
  int onLadder = -1;
  int32_t pendingType = -1;
  bool answer = true;
};

// The network manager with the mode the test gives, recording what the
// buildings tell it.
class BuildingNetworkRecorder : public NetworkManager {
public:
  int32_t GetMode() const override { return mode; }
  void StaticObjectDestructed(Object *object, int32_t how) override { destructed.push_back({object, how}); }
  bool CreateVehicle(Entity *entity, int32_t list, const RString &name, int32_t index) override {
    // The entities pile up in a list, while list number, name and index hold just the last call.
    // Compare those only after checking that a single entity was created.
    created.push_back(entity);
    createdList = list;
    // A name without data is stored as an empty string, since a std::string cannot be built from
    // null. An expected "" therefore covers both a null and an empty name.
    createdName = name.Data() ? name.Data() : "";
    createdIndex = index;
    return true;
  }
  // An object that is no Object is recorded as null, so the size of the list still counts every
  // update.
  void UpdateObject(NetworkObject *object) override { updated.push_back(dynamic_cast<Object *>(object)); }
  int32_t mode = 0;
  std::vector<std::pair<Object *, int32_t>> destructed;
  std::vector<Entity *> created;
  int32_t createdList = 0, createdIndex = 0;
  std::string createdName;
  std::vector<Object *> updated;
};

// The sound scene that records the waves the churches open and keep.
class BellScene : public SoundScene {
public:
  struct Opened {
    std::string name;
    Vector3P position;
    float volume, frequency, distance;
    Object *source;
  };
  Ref<AbstractWave> OpenAndPlay(const char *name, Object *source, bool inside, const Vector3P &position,
                                const Vector3P &velocity, float volume, float frequency, float distance) override {
    // The request is noted and then passed on to the real sound scene, so the church receives the
    // wave that scene returns and goes on as usual.
    opened.push_back({name, position, volume, frequency, distance, source});
    return SoundScene::OpenAndPlay(name, source, inside, position, velocity, volume, frequency, distance);
  }
  void AddSound(AbstractWave *wave) override {
    ++kept;
    SoundScene::AddSound(wave);
  }
  // The call is only counted; no delay is applied to the wave.
  void AdjustForSoundDelay(AbstractWave *wave) override { ++delayed; }
  std::vector<Opened> opened;
  int kept = 0, delayed = 0;
};

// Shares one unit, one recording network and one bell scene per test. The teardown order matters:
// global pointers are put back first, then entities go, then types, then the shape cache. An
// entity needs its type and a type its model, so clearing in the other direction would pull these
// away from things still alive.
class BuildingEntityTest : public soundtest::SoundSourceTest {
protected:
  void SetUp() override {
    UseBuildingConfig();
    bellScene = std::make_unique<BellScene>();
    GSoundScene = bellScene.get();
    // SetInstance hands back the manager that was in place, which is kept so the teardown can
    // restore it.
    previousManager = NetworkManager::SetInstance(&network);
  }
  void TearDown() override {
    NetworkManager::SetInstance(previousManager);
    // The global goes back to the base fixture's scene before the bell scene is freed, so it never
    // points at a destroyed object.
    GSoundScene = scene.get();
    bellScene.reset();
    // The entities and types of the test go before the bank is cleared.
    world.Animals().Clear();
    world.SlowVehicles().Clear();
    world.VerySlowVehicles().Clear();
    // These references would keep the types alive past the clearing of the bank, and with them
    // their models, so they go first.
    types.clear();
    VehicleTypes().Clear();
    WeaponTypes().Clear();
    MagazineTypes().Clear();
    GShapes().ClearCache();
  }
  // The configuration with the type bank bound to it afresh.
  void UseBuildingConfig() {
    // The types are dropped while their configuration is still in place. Init comes last because
    // it has to find the new text.
    VehicleTypes().Clear();
    Use(BuildingEntityConfig);
    VehicleTypes().Init();
  }
  // The entity of the type, its model set up first.
  template <class T> Ref<T> Make(const char *typeName, LODShapeWithShadow *model) {
    Ref<EntityType> type = VehicleTypes().New(typeName);
    EXPECT_TRUE(type) << typeName;
    // EXPECT does not end the function, so an unknown type needs its own way out. Callers get an
    // empty Ref and are expected to assert on it.
    if (!type) return Ref<T>();
    if (model) {
      type->SetShape(model);
      // Each level is announced to the type after the shape is set and before the entity exists.
      // Hit points and ladder ends are looked up by name in the model, so an entity made without
      // this step would not find them.
      for (int level = 0; level < model->NLevels(); ++level) type->ShapeLoaded(model, level);
    }
    types.push_back(type);
    Ref<Entity> entity = NewVehicle(type);
    // An entity of another class than T gives an empty Ref, so the result also checks which class
    // the simulation entry led to.
    return Ref<T>(dynamic_cast<T *>(entity.GetRef()));
  }
  Ref<Building> House(const char *typeName = "House") {
    // The model is called "house" for every type made here, Tower and Hollow included, and the
    // expected reports quote that name. Its points span (-2, 0, -2) to (2, 4, 2), and it has the
    // ladder.
    return Make<Building>(typeName, BuildingModel("house", {-2, 0, -2}, {2, 4, 2}, true));
  }
  Ref<LadderPerson> Walker(const Vector3P &position) {
    Ref<EntityType> type = VehicleTypes().New("Walker");
    Ref<LadderPerson> person = new LadderPerson(nullptr, dynamic_cast<EntityAIType *>(type.GetRef()), CreateObjectId{});
    Matrix4P frame = MIdentity;
    frame.SetPosition(position);
    person->SetTransform(frame);
    // The link is set in both directions: a building is handed only the unit and reaches the
    // person through it. The fixture has one unit, so a new walker takes the place of the last one
    // in it.
    unit->SetPerson(person);
    person->SetUnit(unit);
    return person;
  }
  // Steps every preloader in the animals list once.
  void StepPreloaders() {
    // A preloader that has finished may remain in the list marked as deleted; it is passed over so
    // that it cannot replace a building twice. Entries of other classes fail the cast and are
    // skipped.
    EntitiesDistributed &animals = world.Animals();
    for (int i = 0; i < animals.Size(); ++i)
      if (auto *preloader = dynamic_cast<PreloadDamagedBuilding *>(animals[i].GetRef()))
        if (!preloader->IsDeleted()) preloader->Simulate(0.1f, SimulationImportance(0));
  }
  int LiveBuildingPreloaders() {
    // Only preloaders not yet marked as deleted count, since the list's plain size would include
    // finished ones.
    int count = 0;
    EntitiesDistributed &animals = world.Animals();
    for (int i = 0; i < animals.Size(); ++i)
      if (auto *preloader = dynamic_cast<PreloadDamagedBuilding *>(animals[i].GetRef()))
        if (!preloader->IsDeleted()) ++count;
    return count;
  }

  std::unique_ptr<BellScene> bellScene;
  BuildingNetworkRecorder network;
  NetworkManager *previousManager = nullptr;
  Ref<AIBrain> unit = new AIBrain;
  std::vector<Ref<EntityType>> types;
};

TEST_F(BuildingEntityTest, ConstructionSetsStepKindFlagsAndPathMarks) {
  // NewVehicle's "house" row gives a building (made a vehicle there).
  Ref<Building> made = House();
  ASSERT_TRUE(made);
  // The reference lets typeid look at the object's exact class. A dynamic_cast would also accept a
  // class derived from Building.
  const Object &madeObject = *made;
  EXPECT_EQ(typeid(madeObject), typeid(Building));
  // As the landscape makes it.
  Ref<BuildingType> houseType = dynamic_cast<BuildingType *>(VehicleTypes().New("House").GetRef());
  ASSERT_TRUE(houseType);
  Ref<Building> house = new Building(houseType->GetShape(), houseType, CreateObjectId{});
  EXPECT_TRUE(house->IsKindOf(BuildingClassToken));
  EXPECT_TRUE(house->IsKindOf(EntityAIClassToken));
  // The number is what the building reports as its object kind when it is made directly from the
  // type, without NewVehicle.
  EXPECT_EQ(house->GetObjectType(), 1);
  EXPECT_TRUE(house->GetFlags() & Object::FlagStatic);
  EXPECT_EQ(house->GetDestructType(), 1); // "destrType" 6 is stored as 1
  EXPECT_EQ(house->GetSimulationPrecision(), 0.5f);
  EXPECT_EQ(house->GetIPaths(), static_cast<IPaths *>(house.GetRef()));
  EXPECT_TRUE(house->GetHouseNumber().IsEmpty());

  Ref<Building> lit = Make<Building>("LitHouse", BuildingModel("lit", {0, 0, 0}, {1, 1, 1}, false));
  ASSERT_TRUE(lit);
  // LitHouse differs from House only by its Reflectors class, so the lamp alone brings the
  // precision from 0.5 down to 0.
  EXPECT_EQ(lit->GetSimulationPrecision(), 0.0f);

  Ref<Church> church = Make<Church>("Chapel", BuildingModel("chapel", {0, 0, 0}, {1, 1, 1}, false));
  ASSERT_TRUE(church);
  EXPECT_EQ(church->GetSimulationPrecision(), 10.0458f);
  EXPECT_EQ(church->GetDestructType(), 1);
  // The offset is not a fixed value, so only its range is checked: from 0 up to, but not
  // including, 1/1440 of a day, which is one minute.
  EXPECT_GE(church->GetClockOffset(), 0.0f);
  EXPECT_LT(church->GetClockOffset(), 1.0f / 1440.0f);

  Ref<Fountain> fountain = Make<Fountain>("Well", BuildingModel("well", {0, 0, 0}, {1, 1, 1}, false));
  ASSERT_TRUE(fountain);
  SoundObject *sound = fountain->GetSoundObject();
  ASSERT_TRUE(sound);
  EXPECT_STREQ(sound->GetName().Data(), "splash");
  EXPECT_TRUE(sound->IsPositional());
  EXPECT_TRUE(sound->IsRepeating());
  EXPECT_EQ(sound->GetTitleDistance(), 100.0f);
  EXPECT_EQ(sound->GetTitleSpeed(), -1.0f);
}

TEST_F(BuildingEntityTest, LandscapeRowsMakeBuildingsWithTheirHouseNumbers) {
  // The terrain puts its own configuration in place: the bank lets go of
  // the roots first.
  VehicleTypes().Clear();
  terraintest::TerrainLandscapeScope terrain;
  Landscape &land = terrain.Make(4, 16, 4.0f, [](int, int) { return 0.0f; });
  GLandscape = &land;
  UseBuildingConfig();
  // The position in this list becomes the house number. Object 4 is added fifth, at index 4, and
  // its plate text is "5", one more than the index.
  for (int i = 0; i < 5; ++i) land.NumberedObjects().Add(ObjectId::Static(1, 1, i));
  struct Case {
    // The file name selects the class: data\home.p3d leads to Land_home, data\well.p3d to
    // Land_well. The exact class is compared because a Church or Fountain is also made from a
    // building type and must not pass as a plain Building.
    const char *model;
    bool (*is)(const Object *);
  } cases[] = {
      {"data\\home.p3d", [](const Object *o) { return typeid(*o) == typeid(Building); }},
      {"data\\chapel.p3d", [](const Object *o) { return typeid(*o) == typeid(Church); }},
      {"data\\well.p3d", [](const Object *o) { return typeid(*o) == typeid(Fountain); }},
      {"data\\pole.p3d", [](const Object *o) { return typeid(*o) == typeid(ObjectPlain); }},
      {"data\\pile.p3d", [](const Object *o) { return typeid(*o) == typeid(ObjectPlain); }},
      {"data\\glide.p3d", [](const Object *o) { return typeid(*o) == typeid(VASILights); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.model);
    Ref<LODShapeWithShadow> model = new LODShapeWithShadow;
    model->SetName(RString(c.model));
    model->_className = RString("house");
    // Every case uses the same object id, the last of the numbered ones, so each numbered kind
    // must show the same "5".
    Ref<Object> object = NewLandscapeObject(model, CreateObjectId{3, ObjectId::Static(1, 1, 4)});
    ASSERT_TRUE(object);
    EXPECT_TRUE(c.is(object.GetRef()));
    // The pole and the pile come out as plain objects and carry no number, so both casts fail for
    // them and nothing more is checked.
    if (auto *building = dynamic_cast<Building *>(object.GetRef())) {
      EXPECT_STREQ(building->GetHouseNumber().Data(), "5");
    }
    if (auto *lights = dynamic_cast<VASILights *>(object.GetRef())) {
      EXPECT_STREQ(lights->GetHouseNumber().Data(), "5") << "approach lights are numbered too";
    }
  }
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow;
  model->SetName(RString("data\\home.p3d"));
  model->_className = RString("house");
  // This id was never added to the numbered objects, so the building is made normally but its
  // number stays empty.
  Ref<Object> unlisted = NewLandscapeObject(model, CreateObjectId{3, ObjectId::Static(2, 2, 9)});
  auto *building = dynamic_cast<Building *>(unlisted.GetRef());
  EXPECT_TRUE(building && building->GetHouseNumber().IsEmpty());
  EXPECT_TRUE(building && !building->MustBeSaved()) << "an untouched map building carries no state";
  GLandscape = nullptr;
  // The types go before the terrain takes its configuration away.
  unlisted.Free();
  VehicleTypes().Clear();
}

// A world's building of a class that gives supplies, as the converter makes
// it: an AI entity with a supply store, kept through a reduced archive.
TEST_F(BuildingEntityTest, AWorldBuildingOfASupplyClassKeepsItsStoreThroughAReducedArchive) {
  VehicleTypes().Clear();
  terraintest::TerrainLandscapeScope terrain;
  Landscape &land = terrain.Make(4, 16, 4.0f, [](int, int) { return 0.0f; });
  GLandscape = &land;
  UseBuildingConfig();
  // Each call makes a new entity with the same model and object id, as if the map were loaded
  // again. The second one starts without the name and stop flag that the archive has to bring
  // back.
  auto depot = [] {
    Ref<LODShapeWithShadow> model = new LODShapeWithShadow;
    model->SetName(RString("data\\depot.p3d"));
    model->_className = RString("house");
    return NewLandscapeObject(model, CreateObjectId{3, ObjectId::Static(1, 1, 4)});
  };
  Ref<Object> object = depot();
  EntityAI *building = CastToEntityAI(object.GetRef());
  ASSERT_TRUE(building);
  EXPECT_TRUE(dynamic_cast<Building *>(building));
  ASSERT_TRUE(building->GetSupply());
  // The store must point to its own entity. The same check after loading shows that the link is
  // made anew and does not lead back to the first building.
  EXPECT_EQ(building->GetSupply()->GetParent(), building);
  EXPECT_TRUE(building->MustBeSaved()) << "a supply store is state beyond the map";
  building->SetVarName("depot1");
  building->SetUserStopped(true);

  const std::string text = testsupport::ArchiveSaveText(*building, 0x10000);
  EXPECT_NE(text.find("class Supply"), std::string::npos) << text;
  EXPECT_NE(text.find("type=\"Land_depot\""), std::string::npos) << text;
  Ref<Object> again = depot();
  EntityAI *loaded = CastToEntityAI(again.GetRef());
  ASSERT_TRUE(loaded);
  ASSERT_EQ(testsupport::ArchiveLoadText(text, *loaded), LSOK) << text;
  ASSERT_TRUE(loaded->GetSupply());
  EXPECT_EQ(loaded->GetSupply()->GetParent(), loaded);
  EXPECT_STREQ(loaded->GetVarName().Data(), "depot1");
  EXPECT_TRUE(loaded->IsUserStopped());
  // Saving the loaded building must give the very same text, which catches a value that is written
  // but not read back even if no line above names it.
  EXPECT_EQ(testsupport::ArchiveSaveText(*loaded, 0x10000), text);

  GLandscape = nullptr;
  object.Free();
  again.Free();
  VehicleTypes().Clear();
}

TEST_F(BuildingEntityTest, ADamagedWallReplacesTheBuildingOnceTheTypeIsReady) {
  // The ruin's model is shifted: the replacement moves so that the boxes
  // coincide.
  Ref<Building> ruinModelHolder = Make<Building>("HouseRuin", BuildingModel("ruin", {-2, 0, -2}, {4, 4, 2}, false));
  // The holder keeps the ruin's type and model set up, so the preloader finds them ready at its
  // first step instead of having to wait.
  Ref<Building> house = House();
  ASSERT_TRUE(house && ruinModelHolder);
  house->SetNetworkId(NetworkId{1, 5});
  Matrix4P frame = MIdentity;
  // The quarter turn makes the shift between the two models depend on orientation. The middles of
  // the boxes are at x = 0 and x = 1, and the turn carries that difference of 1 from the x axis
  // onto the z axis. An offset added without rotating it would fail the position check.
  frame.SetRotationY(1.5707964f);
  frame.SetPosition(Vector3P(100, 0, 50));
  house->SetTransform(frame);
  house->SetLightOn(true);
  // The total damage is just under 1, so the house is damaged but not destroyed, and the value
  // must reappear on the ruin.
  house->SetDamageValue(0.95f);
  const int wall = house->GetType()->FindHitPoint("hit_wall");
  // The wall is set to exactly replaceDamagedLimit, 0.5, which is already enough to start the
  // replacement.
  house->SetHitPartDamage(nullptr, wall, 0.5f, false);
  lines.lines.clear();
  house->AfterDamage();
  // hit_gone stands first in the list and is reported as not found, yet the search goes on to
  // hit_wall. One bad name does not stop the replacement.
  EXPECT_EQ(lines.Count("report: Error: Hitpoint hit_gone listed in replaceDamagedHitpoints not found in the model house"), 1);
  ASSERT_TRUE(house->GetPreloader());
  EXPECT_EQ(LiveBuildingPreloaders(), 1);
  // The preloader is only a helper between two steps: it is not saved and has no network message
  // type.
  EXPECT_FALSE(house->GetPreloader()->MustBeSaved());
  EXPECT_EQ(house->GetPreloader()->GetNMType(0), -1);
  // A second hit while one waits starts nothing.
  house->AfterDamage();
  EXPECT_EQ(LiveBuildingPreloaders(), 1);

  StepPreloaders();
  // The step has done all its work: the house lets go of the preloader and holds the ruin instead.
  EXPECT_FALSE(house->GetPreloader());
  Object *damaged = house->GetDamagedBuilding();
  ASSERT_TRUE(damaged);
  auto *ruin = dynamic_cast<Building *>(damaged);
  ASSERT_TRUE(ruin);
  EXPECT_EQ(ruin->GetTotalDamage(), 0.95f);
  // Hit part damage is carried over by hit point name, since the two types need not have the same
  // indices.
  EXPECT_EQ(ruin->GetHit()[ruin->GetType()->FindHitPoint("hit_wall")], 0.5f);
  EXPECT_TRUE(ruin->IsLightOn());
  // Taking away the rotated centre of the old model and adding that of the new one keeps the
  // middle of the building in place while the origin moves.
  const Vector3P expected = house->Position() - frame.Orientation() * house->GetShape()->BoundingCenter() +
                            frame.Orientation() * ruin->GetShape()->BoundingCenter();
  EXPECT_NEAR(ruin->Position().Distance(expected), 0.0f, 1e-4f);
  EXPECT_NEAR((ruin->Orientation() * Vector3P(0, 0, 1)).Distance(frame.Orientation() * Vector3P(0, 0, 1)), 0.0f,
              1e-5f);
  // The house has hit_roof but HouseRuin defines only hit_wall, so this one part cannot be carried
  // over and is reported once.
  EXPECT_EQ(lines.Count("report: Error: Hitpoint hit_roof not found in the model ruin (original model house)"), 1);
  EXPECT_EQ(world.SlowVehicles().Size(), 1);
  ASSERT_EQ(network.created.size(), 1u);
  EXPECT_EQ(network.created[0], damaged);
  EXPECT_EQ(network.createdList, 6);
  EXPECT_EQ(network.createdName, "");
  EXPECT_EQ(network.createdIndex, -1);
  // The old building is set to full damage only after its 0.95 was handed to the ruin, which would
  // otherwise start out destroyed.
  EXPECT_EQ(house->GetTotalDamage(), 1.0f);
  // The house has creator 1, so the network hears of a destroyed static object and gets no object
  // update. Other creators take the opposite path.
  ASSERT_EQ(network.destructed.size(), 1u);
  EXPECT_EQ(network.destructed[0].first, house.GetRef());
  EXPECT_TRUE(network.updated.empty());
  EXPECT_TRUE(house->MustBeSaved());
  // The save names the damaged building after the entity's own keys.
  const std::string text = testsupport::ArchiveSaveText(*house);
  EXPECT_NE(text.find("class DamagedBuilding"), std::string::npos) << text;
  // Once replaced, nothing more happens.
  house->AfterDamage();
  EXPECT_EQ(LiveBuildingPreloaders(), 0);

  // The reset lets both go.
  house->ResetStatus();
  EXPECT_FALSE(house->GetDamagedBuilding());
}

TEST_F(BuildingEntityTest, ReplacementStartsOnlyWhereItMay) {
  struct Case {
    const char *type;
    int32_t creator, mode;
    bool local;
    float wall;
    bool starts;
  } cases[] = {
      {"House", 1, 0, true, 0.5f, true},    {"House", 1, 0, true, 0.49f, false}, {"House", 1, 1, true, 0.5f, false},
      {"House", 1, 2, true, 0.5f, true},    {"House", 2, 1, false, 0.5f, false}, {"House", 2, 1, true, 0.5f, true},
      {"Intact", 1, 0, true, 1.0f, false},
  };
  // The limit is inclusive: 0.5 starts and 0.49 does not. With creator 1, mode 1 prevents the
  // start while modes 0 and 2 allow it. With creator 2 in mode 1, being local decides. Intact has
  // an empty replaceDamaged, so even a fully damaged wall starts nothing.
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.type) + " creator " + std::to_string(c.creator) + " mode " + std::to_string(c.mode));
    Ref<Building> house = House(c.type);
    ASSERT_TRUE(house);
    network.mode = c.mode;
    house->SetNetworkId(NetworkId{c.creator, 5});
    house->SetLocal(c.local);
    house->SetHitPartDamage(nullptr, house->GetType()->FindHitPoint("hit_wall"), c.wall, false);
    house->AfterDamage();
    EXPECT_EQ(house->GetPreloader() != nullptr, c.starts);
    // The reset also ends a preloader that is still waiting, so a building set back is not
    // replaced by a step that comes later.
    house->ResetStatus();
    EXPECT_FALSE(house->GetPreloader());
  }
}

TEST_F(BuildingEntityTest, AnUncreatableTypeEndsThePreloaderAndALaterHitTriesAgain) {
  Ref<Building> house = House("Hollow");
  ASSERT_TRUE(house);
  house->SetNetworkId(NetworkId{2, 5});
  house->SetHitPartDamage(nullptr, house->GetType()->FindHitPoint("hit_wall"), 0.8f, false);
  house->AfterDamage();
  // The missing class is not noticed at the hit; the preloader starts as usual and fails only in
  // its step.
  ASSERT_TRUE(house->GetPreloader());
  lines.lines.clear();
  StepPreloaders();
  EXPECT_EQ(lines.Count("report: Cannot create the destructible building of type NoSuchRuin"), 1);
  EXPECT_FALSE(house->GetPreloader());
  EXPECT_FALSE(house->GetDamagedBuilding());
  EXPECT_EQ(LiveBuildingPreloaders(), 0);
  // The wall is still at 0.8, above the limit, and the failed attempt left neither a preloader nor
  // a ruin, so the next call may start again.
  house->AfterDamage();
  EXPECT_TRUE(house->GetPreloader());
}

TEST_F(BuildingEntityTest, APreloaderWhoseBuildingWentDeletesItself) {
  Ref<Building> house = House();
  ASSERT_TRUE(house);
  house->SetHitPartDamage(nullptr, house->GetType()->FindHitPoint("hit_wall"), 0.8f, false);
  house->AfterDamage();
  // A reference of its own is needed here, as the house that leads to the preloader is about to
  // go.
  Ref<PreloadDamagedBuilding> preloader = house->GetPreloader();
  ASSERT_TRUE(preloader);
  // This frees the building, which shows that the preloader does not keep it alive. The next step
  // must cope with a building that no longer exists.
  house.Free();
  preloader->Simulate(0.1f, SimulationImportance(0));
  EXPECT_TRUE(preloader->IsDeleted());
}

TEST_F(BuildingEntityTest, LadderActionsByDistanceToTheEnds) {
  Ref<Building> house = House();
  ASSERT_TRUE(house);
  // The ladder runs from (5, 0, 0) to (5, 1, 0): within 2 m of both ends
  // only boarding at the bottom is offered.
  struct Case {
    // The distances decide. At y = -1.5 the bottom is 1.5 m away and the top 2.5 m, so only
    // boarding upwards fits; at y = 2.5 it is the reverse. At y = 0.5 both are 0.5 m away and the
    // bottom wins. At x = 9 both are at least 4 m away.
    Vector3P at;
    int32_t type; // ATNone: nothing offered
    int position;
  } cases[] = {
      {{5, -1.5f, 0}, ATLadderOnUp, 0}, {{5, 2.5f, 0}, ATLadderOnDown, 1}, {{5, 0.5f, 0}, ATLadderOnUp, 0},
      {{9, 0, 0}, ATNone, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.at[1]);
    Ref<LadderPerson> person = Walker(c.at);
    // The person is busy with boarding at the top in every case, so the pending mark must appear
    // on that action alone and not on boarding at the bottom.
    person->pendingType = ATLadderOnDown;
    AutoArray<UIAction> actions;
    house->GetActions(actions, unit, true, true);
    if (c.type == ATNone) {
      EXPECT_EQ(actions.Size(), 0);
      continue;
    }
    ASSERT_EQ(actions.Size(), 1);
    auto *action = dynamic_cast<ActionLadderPos *>(actions[0].action.GetRef());
    ASSERT_TRUE(action);
    EXPECT_EQ(action->GetType(), c.type);
    EXPECT_EQ(action->GetLadderPos(), c.position);
    EXPECT_EQ(action->GetLadder(), 0);
    EXPECT_EQ(actions[0].position, house->GetLadderPos(0, c.position == 1));
    EXPECT_EQ(actions[0].pending, c.type == ATLadderOnDown);
  }
  EXPECT_EQ(house->GetLadderPos(0, false), Vector3P(5, 0, 0));
  EXPECT_EQ(house->GetLadderPos(0, true), Vector3P(5, 1, 0));

  // On the ladder: only leaving it; a destroyed building offers no boarding.
  Ref<LadderPerson> climber = Walker(Vector3P(5, 0, 0));
  // The climber stands right at the bottom end, where boarding would be offered otherwise. Being
  // on ladder 0 must take precedence over the distance.
  climber->onLadder = 0;
  AutoArray<UIAction> actions;
  house->GetActions(actions, unit, true, true);
  ASSERT_EQ(actions.Size(), 1);
  EXPECT_EQ(actions[0].action->GetType(), ATLadderOff);
  climber->onLadder = -1;
  house->SetDamageValue(1.0f);
  actions.Clear();
  house->GetActions(actions, unit, true, true);
  EXPECT_EQ(actions.Size(), 0);
  // Not the unit's own actions: none.
  house->SetDamageValue(0.0f);
  // The damage is back at 0 and the climber is off the ladder next to it, so the false argument is
  // the only reason left for an empty list.
  house->GetActions(actions, unit, false, true);
  EXPECT_EQ(actions.Size(), 0);
}

TEST_F(BuildingEntityTest, PerformingLadderActionsBoardsAndLeaves) {
  Ref<Building> house = House();
  ASSERT_TRUE(house);
  Ref<LadderPerson> person = Walker(Vector3P(5, 0, 0));
  // All five types are accepted whatever the distance to the ladder; the distance matters in
  // GetActions alone.
  for (int32_t type : {ATLadderUp, ATLadderDown, ATLadderOnDown, ATLadderOnUp, ATLadderOff})
    EXPECT_TRUE(house->CheckAction(type, unit)) << type;
  // The last argument is the end of the ladder, 1 for the top and 0 for the bottom. It reaches
  // CatchLadder as the top flag.
  Ref<ActionLadderPos> top = new ActionLadderPos(ATLadderOnDown, house, 0, 1);
  Ref<ActionLadderPos> bottom = new ActionLadderPos(ATLadderOnUp, house, 0, 0);
  // The person's answer becomes the result of the action, so a refusal must come back as false.
  // The attempt is recorded all the same, which is why two entries are expected below.
  person->answer = false;
  EXPECT_FALSE(house->PerformAction(top, unit));
  person->answer = true;
  EXPECT_TRUE(house->PerformAction(bottom, unit));
  ASSERT_EQ(person->caught.size(), 2u);
  EXPECT_EQ(person->caught[0], std::make_pair(0, true));
  EXPECT_EQ(person->caught[1], std::make_pair(0, false));
  Ref<ActionLadder> off = new ActionLadder(ATLadderOff, house, 0);
  EXPECT_TRUE(house->PerformAction(off, unit));
  EXPECT_EQ(person->dropped, 1);
  house->SetDamageValue(1.0f);
  // On a destroyed building the action counts as done, but the person is not asked: the record
  // still holds the two earlier attempts.
  EXPECT_TRUE(house->PerformAction(bottom, unit));
  EXPECT_EQ(person->caught.size(), 2u);
}

// The clock at hours:minutes:seconds of the day, through whole ticks.
void BellClock(int hours, int minutes, int seconds) {
  // The time becomes a fraction of the day: 3:57:30 is 14250 s of 86400, about 0.1649.
  const double day = (hours * 3600.0 + minutes * 60.0 + seconds) / 86400.0;
  // The sum is made in double and rounded to a whole tick; the clock takes the time as a fraction
  // of a year in float, where small errors could shift a bell minute.
  const double ticks = std::round(day * Clock::TicksPerDay);
  Glob().clock.SetTime(float(ticks / Clock::TicksPerYear), 0, 1985);
}

TEST_F(BuildingEntityTest, ChurchBellsFollowTheClock) {
  Ref<Church> church = Make<Church>("Chapel", BuildingModel("chapel", {0, 0, 0}, {1, 1, 1}, false));
  ASSERT_TRUE(church);
  // The church's own offset of up to a minute is removed, so the bell times below hold exactly.
  church->SetClockOffset(0);
  Matrix4P frame = MIdentity;
  frame.SetPosition(Vector3P(10, 0, 20));
  church->SetTransform(frame);
  // 3:57:30 game time is 4:01:30 bell time: the full hour is set and waits.
  BellClock(3, 57, 30);
  // A single call at the full hour sets both counters and plays nothing, because the strokes wait
  // until bell minute 3 has passed.
  church->Sound(false, 0.1f);
  EXPECT_EQ(church->GetSmallStrokes(), 4);
  EXPECT_EQ(church->GetLargeStrokes(), 4);
  EXPECT_TRUE(bellScene->opened.empty());
  // After minute 3 of the bell time the strokes sound, small ones first,
  // 2 s apart.
  BellClock(4, 0, 30);
  // Bell time is now 4:04:30. Eight strokes 2 s apart need 16 s, which is 8 * 20 calls of 0.1 s.
  for (int i = 0; i < 8 * 20; ++i) church->Sound(false, 0.1f);
  ASSERT_EQ(bellScene->opened.size(), 8u);
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(bellScene->opened[i].name, i < 4 ? "small.wss" : "large.wss");
    EXPECT_EQ(bellScene->opened[i].position, Vector3P(10, 0, 20));
    EXPECT_EQ(bellScene->opened[i].volume, 1.0f);
    EXPECT_EQ(bellScene->opened[i].frequency, 1.0f);
    EXPECT_EQ(bellScene->opened[i].source, church.GetRef());
  }
  // The fifth stroke is the first of the large bell, so its distance must be the 900 of largeBell
  // and not the 300 of smallBell.
  EXPECT_EQ(bellScene->opened[4].distance, 900.0f);
  // Each stroke opens a wave of its own, which is handed to the scene to keep and adjusted for
  // sound delay once.
  EXPECT_EQ(bellScene->kept, 8);
  EXPECT_EQ(bellScene->delayed, 8);
  EXPECT_EQ(church->GetSmallStrokes(), 0);
  EXPECT_EQ(church->GetLargeStrokes(), 0);

  // The quarters by bell minute (game time 4 minutes earlier).
  struct Case {
    int hours, minutes;
    int small;
  } cases[] = {{0, 14, 1}, {0, 15, 1}, {0, 29, 2}, {0, 30, 2}, {0, 44, 3}, {0, 45, 0}, {0, 46, 3}, {0, 20, 0}};
  // Four minutes later these are bell minutes 18, 19, 33, 34, 48, 49, 50 and 24. The first two set
  // one stroke, the next two set two, and 48 and 50 set three. Minute 49 sets nothing although its
  // neighbours do, and 24 belongs to no quarter.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.minutes);
    // Strokes left from the last case would hide what this one sets, so the counters start from
    // zero each time.
    church->ResetStatus();
    BellClock(c.hours, c.minutes, 30);
    church->Sound(false, 0.1f);
    EXPECT_EQ(church->GetSmallStrokes(), c.small);
    EXPECT_EQ(church->GetLargeStrokes(), 0);
  }
  // A destroyed church rings nothing and keeps its counters.
  church->ResetStatus();
  BellClock(1, 57, 30);
  church->Sound(false, 0.1f);
  // At bell time 2:01:30 the large bell gets the hour, 2, while the small bell gets 4 at any full
  // hour, as the check further down shows.
  EXPECT_EQ(church->GetLargeStrokes(), 2);
  church->SetDamageValue(1.0f);
  const size_t before = bellScene->opened.size();
  BellClock(2, 10, 0);
  // Bell time is 2:14, past the waiting minutes, and 100 calls cover 10 s. An intact church would
  // have sounded several strokes by now.
  for (int i = 0; i < 100; ++i) church->Sound(false, 0.1f);
  EXPECT_EQ(bellScene->opened.size(), before);
  EXPECT_EQ(church->GetSmallStrokes(), 4);
  EXPECT_EQ(church->GetLargeStrokes(), 2);
  // The reset clears the strokes.
  church->ResetStatus();
  EXPECT_EQ(church->GetSmallStrokes(), 0);
  EXPECT_EQ(church->GetLargeStrokes(), 0);
}

TEST_F(BuildingEntityTest, TheStepSetsTheLightsAndAnimationsStartOneAnimator) {
  Ref<Building> house = House();
  ASSERT_TRUE(house);
  // One second is longer than the house's step of 0.5 s, so the call is sure to run a simulation
  // step, and it is the step that sets the light.
  house->SimulateSteps(1.0f, SimulationImportance(0));
  EXPECT_TRUE(house->IsLightOn());
  house->SetDamageValue(1.0f);
  house->SimulateSteps(1.0f, SimulationImportance(0));
  EXPECT_FALSE(house->IsLightOn());

  // The count is taken relative to the current size, since only the growth caused by the
  // animations matters.
  const int before = world.Animals().Size();
  house->OnAnimationStarted();
  house->OnAnimationStarted();
  EXPECT_EQ(world.Animals().Size(), before + 1);
  EXPECT_TRUE(house->IsAnimatorRunning());
  // Finishing clears the running mark, so a later animation could start an animator again.
  house->OnAnimationFinished();
  EXPECT_FALSE(house->IsAnimatorRunning());
  // A church is always stepped: it needs no animator.
  Ref<Church> church = Make<Church>("Chapel", BuildingModel("chapel", {0, 0, 0}, {1, 1, 1}, false));
  church->OnAnimationStarted();
  EXPECT_EQ(world.Animals().Size(), before + 1);
}

TEST_F(BuildingEntityTest, TheDamagedBuildingIsSavedAsAReference) {
  Ref<Building> house = House();
  ASSERT_TRUE(house);
  // No damaged building: the key is not written; a loaded building has no
  // preloader.
  const std::string text = testsupport::ArchiveSaveText(*house);
  EXPECT_EQ(text.find("DamagedBuilding"), std::string::npos) << text;
  house->SetHitPartDamage(nullptr, house->GetType()->FindHitPoint("hit_wall"), 0.8f, false);
  // A preloader is put in place first, so that the load has something to remove. The text was
  // saved before the hit and knows nothing of it.
  house->AfterDamage();
  ASSERT_TRUE(house->GetPreloader());
  EXPECT_EQ(testsupport::ArchiveLoadText(text, *house), LSOK);
  EXPECT_FALSE(house->GetPreloader());
  EXPECT_FALSE(house->GetDamagedBuilding());
}

TEST_F(BuildingEntityTest, ReplacementListsAndAnnouncesByStepAndOwner) {
  struct Case {
    const char *type;
    int32_t creator;
    bool verySlow, staticReport;
  } cases[] = {{"House", 1, false, true}, {"House", 2, false, false}, {"Tower", 2, true, false}};
  // HouseRuin needs its model for the two House cases. TowerRuin gets none here and the Tower is
  // still replaced.
  Ref<Building> ruinModelHolder = Make<Building>("HouseRuin", BuildingModel("ruin", {-2, 0, -2}, {4, 4, 2}, false));
  // The step length of the replacement picks the list: TowerRuin is a church with its long step
  // and goes to the very slow vehicles, HouseRuin to the slow ones. The creator picks the message:
  // creator 1 reports a destroyed static object, creator 2 sends an update of the old building.
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.creator));
    network.destructed.clear();
    network.updated.clear();
    // The replacements of earlier cases remain in the lists, so each case compares sizes before
    // and after.
    const int slow = world.SlowVehicles().Size(), verySlow = world.VerySlowVehicles().Size();
    Ref<Building> house = House(c.type);
    ASSERT_TRUE(house);
    house->SetNetworkId(NetworkId{c.creator, 5});
    house->SetHitPartDamage(nullptr, house->GetType()->FindHitPoint("hit_wall"), 0.7f, false);
    house->AfterDamage();
    StepPreloaders();
    ASSERT_TRUE(house->GetDamagedBuilding());
    EXPECT_EQ(world.VerySlowVehicles().Size() - verySlow, c.verySlow ? 1 : 0);
    EXPECT_EQ(world.SlowVehicles().Size() - slow, c.verySlow ? 0 : 1);
    EXPECT_EQ(network.destructed.size(), c.staticReport ? 1u : 0u);
    // Exactly one of the two messages goes out in each case, never both and never neither.
    ASSERT_EQ(network.updated.size(), c.staticReport ? 0u : 1u);
    if (!c.staticReport) {
      EXPECT_EQ(network.updated[0], house.GetRef());
    }
  }
}

TEST_F(BuildingEntityTest, OtherOverrides) {
  Ref<Building> house = House();
  ASSERT_TRUE(house);
  // A hit changes nothing.
  DamageResult result;
  house->HitBy(result, nullptr, 0.5f, house->Position());
  EXPECT_EQ(house->GetTotalDamage(), 0.0f);
  // The destruction effects start the timed effect of the damage state at
  // once and mark the object destroyed.
  Ref<DestructionEffects> effects = new DestructionEffects();
  // The explosion lies far ahead, so the very low time found afterwards can only come from
  // DestroyEffects.
  effects->SetExplosionTime(100000);
  house->SetDestructionEntity(effects);
  EXPECT_FALSE(house->GetIsDestroyed());
  house->DestroyEffects(nullptr, 1.0f, 0.05f, 0.1f);
  EXPECT_TRUE(house->GetIsDestroyed());
  EXPECT_LT(effects->GetExplosionTime(), -2000000000);
  // Heavy above 10000 kg of model mass.
  const std::pair<float, bool> masses[] = {{0.0f, false}, {10000.0f, false}, {10000.5f, true}};
  // The limit itself is not heavy: 10000 gives false, and 10000.5, which a float holds exactly,
  // gives true.
  for (auto [mass, heavy] : masses) {
    house->GetShape()->_mass = mass;
    EXPECT_EQ(house->IsHeavy(), heavy) << mass;
  }
}

TEST_F(BuildingEntityTest, PlatesOfTheDrawnLevelShowTheHouseNumber) {
  Ref<Building> house = Make<Building>("NumberedHouse", NumberedModel());
  ASSERT_TRUE(house);
  Matrix4P frame = MIdentity;
  frame.SetPosition(Vector3P(3, 0, 4));
  // No number: nothing drawn.
  house->DrawHouseNumbers(0, frame);
  EXPECT_TRUE(camera.plates.empty());
  // The number counts from 0 and the plate from 1, so 11 is drawn as "12".
  house->SetHouseNumber(11);
  house->DrawHouseNumbers(0, frame);
  // Neither 127 nor -1 is a level that can be drawn, so these two calls add no plate and one
  // remains in total.
  house->DrawHouseNumbers(127, frame);
  house->DrawHouseNumbers(-1, frame);
  ASSERT_EQ(camera.plates.size(), 1u);
  EXPECT_EQ(camera.plates[0].text, "12");
  EXPECT_EQ(camera.plates[0].frame.Position(), Vector3P(3, 0, 4));
}

TEST_F(BuildingEntityTest, AShownCargoFillsTheWeaponProxiesInOrder) {
  CargoScene cargoScene;
  // Declared after the scene it points to, this is destroyed before it, so GScene is put back
  // while the scene still exists.
  CargoSceneUse use(&cargoScene);
  Ref<Building> crate = Make<Building>("Crate", CrateModel());
  ASSERT_TRUE(crate && crate->GetSupply());
  const Supply &cargo = *crate->GetSupply();
  // The store unfolds the counts of the configuration: one Stick and one Rifle in the order of
  // their classes, and two separate magazines from the single Clips entry.
  ASSERT_EQ(cargo.GetWeaponCargoSize(), 2);
  ASSERT_EQ(cargo.GetMagazineCargoSize(), 2);
  EXPECT_EQ(cargo.GetMagazineCargo(1)->GetAmmo(), 30) << "full magazines";
  ASSERT_EQ(crate->GetProxyCount(0), 5);
  // The shown cargo keeps its models loaded; the stick has none.
  Ref<WeaponType> rifle = cargo.GetWeaponCargo(1);
  Ref<MagazineType> clip = cargo.GetMagazineCargo(0)->GetType();
  EXPECT_EQ(cargo.GetWeaponCargo(0)->GetModel(), nullptr);
  ASSERT_TRUE(rifle->GetModel() && clip->GetModel());
  // Users are counted per item in the cargo and not per type: one rifle gives 1, two clips give 2.
  EXPECT_EQ(rifle->GetShapeUsers(), 1);
  EXPECT_EQ(clip->GetModelUsers(), 2);

  Matrix4P frame = MIdentity;
  frame.SetPosition(Vector3P(10, 0, 20));
  crate->SetTransform(frame);
  Ref<SortObject> entry = new SortObject;
  // The squared distance and the clip flags are taken from this entry: 400 must come back in each
  // level question, and 7 with each shown proxy.
  entry->distance2 = 400;
  entry->_clipFlags = 7;
  // The rifle goes on proxy 0 and the clips on proxies 2 and 3 (the lamp
  // is no weapon proxy); proxy 4 stays empty. A level of 127 or below 0
  // shows nothing on that proxy.
  struct Case {
    std::vector<int> levels;
    std::vector<int> proxies, shownLevels;
  } cases[] = {{{0, 2, 1}, {0, 2, 3}, {0, 2, 1}}, {{127, 3, -1}, {2}, {3}}};
  // In the second case the rifle gets 127 and the last clip -1, so only the first clip is shown,
  // on proxy 2 at level 3.
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.levels));
    cargoScene.levels = c.levels;
    cargoScene.asked.clear();
    cargoScene.shown.clear();
    crate->DrawProxies(nullptr, 0, crate->Transform(), DefaultDrawParameters, entry);
    // Three questions are asked in both cases, one per item with a model. A hidden item still uses
    // up its proxy; the next item does not move forward into its place.
    EXPECT_EQ(cargoScene.asked, (std::vector<float>{400, 400, 400}));
    ASSERT_EQ(cargoScene.shown.size(), c.proxies.size());
    for (size_t k = 0; k < c.proxies.size(); ++k) {
      const CargoScene::Shown &shown = cargoScene.shown[k];
      const bool isRifle = c.proxies[k] == 0;
      auto *item = dynamic_cast<DroppedWeaponObject *>(shown.item.GetRef());
      ASSERT_TRUE(item);
      EXPECT_EQ(item->GetShape(), isRifle ? rifle->GetModel() : clip->GetModel());
      // Only the rifle has a fire animation, whose sections the drawn object refers to. Such an
      // object counts as animated; a clip does not.
      EXPECT_EQ(item->GetSections(), isRifle ? &rifle->GetFireAnimation() : nullptr);
      EXPECT_EQ(item->IsAnimated(0), isRifle ? 1 : 0);
      EXPECT_FALSE(item->CanBeInstanced(0, 400, DefaultDrawParameters));
      EXPECT_EQ(shown.level, c.shownLevels[k]);
      EXPECT_EQ(shown.parentLevel, 0);
      EXPECT_EQ(shown.clipFlags, 7);
      EXPECT_EQ(shown.parent, crate.GetRef());
      EXPECT_EQ(shown.root, crate.GetRef());
      // The crate stands at x = 10 and proxy i lies at x = i within it, so a clip on proxy 3 is
      // drawn at x = 13.
      EXPECT_EQ(shown.position, Vector3P(10.0f + float(c.proxies[k]), 1, 20));
      EXPECT_EQ(item->Position(), shown.position);
    }
  }

  // A type that does not show its cargo leaves its weapon proxies empty,
  // although the same weapon types have models now.
  Ref<Building> open = Make<Building>("OpenCrate", CrateModel());
  ASSERT_TRUE(open && open->GetSupply());
  EXPECT_EQ(clip->GetModelUsers(), 2) << "the open crate uses no model";
  // Levels are supplied although none should be used. Empty records then mean that nothing was
  // asked, and not that the scene answered 127.
  cargoScene.levels = {0, 0, 0};
  cargoScene.asked.clear();
  cargoScene.shown.clear();
  open->DrawProxies(nullptr, 0, open->Transform(), DefaultDrawParameters, entry);
  EXPECT_TRUE(cargoScene.asked.empty());
  EXPECT_TRUE(cargoScene.shown.empty());

  // The crate's store gives its model uses back when the crate goes.
  crate = nullptr;
  // The local references keep both types alive beyond the crate, so the counts can still be read.
  // At zero users the rifle also lets go of its model.
  EXPECT_EQ(rifle->GetShapeUsers(), 0);
  EXPECT_EQ(rifle->GetModel(), nullptr);
  EXPECT_EQ(clip->GetModelUsers(), 0);
}

TEST_F(BuildingEntityTest, AFailingDamagedBuildingTransferReportsItsStatement) {
  Ref<Building> ruinModelHolder = Make<Building>("HouseRuin", BuildingModel("ruin", {-2, 0, -2}, {4, 4, 2}, false));
  Ref<Building> house = House();
  ASSERT_TRUE(house && ruinModelHolder);
  house->SetHitPartDamage(nullptr, house->GetType()->FindHitPoint("hit_wall"), 0.8f, false);
  house->AfterDamage();
  StepPreloaders();
  // The failure can only be provoked with a damaged building in place, because without one its key
  // is not written at all.
  ASSERT_TRUE(house->GetDamagedBuilding());
  // The archive takes everything but the damaged building's class.
  ParamArchiveSave ar(1);
  ParamArchive refusing;
  // The refusing node becomes the root of the sub archive, so the refusal strikes as soon as the
  // building opens the class for its ruin.
  ar.SetupSubArchive(new RefusingEntry("DamagedBuilding"), refusing);
  lines.lines.clear();
  EXPECT_NE(house->Serialize(refusing), LSOK);
  // The report holds the failing statement as text. Renaming the key or the member in Serialize,
  // or changing the last argument, changes this line as well.
  EXPECT_EQ(lines.Count("report: Error in statement: ar.SerializeRef(\"DamagedBuilding\", _damagedBuilding, 1)"), 1)
      << testing::PrintToString(lines.lines);
  // The same archive taking every class saves the building.
  ParamArchive accepting;
  ar.SetupSubArchive(new RefusingEntry("none"), accepting);
  // No class is called "none", so nothing is refused. The same building now saves, which leaves
  // the refused class as the only cause of the failure above.
  EXPECT_EQ(house->Serialize(accepting), LSOK);
}

} // namespace buildingentitytest
