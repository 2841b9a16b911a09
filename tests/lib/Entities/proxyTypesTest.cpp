// Typed objects and proxies: the proxy weapon and crew types the factory
// registers, the non-AI creators, and the typed objects an entity type
// builds for the proxies of its model levels.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Entities/objectClasses.hpp"
#include "lib/Entities/objectTyped.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/proxyTypes.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Entities/vehicleCreators.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "tests/lib/Shape/editableModelWriter.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"

namespace {

// Checks how configuration classes become entity types, and those types objects, from the text
// below up to the proxies of a model level. The fixture parses this text into the shared
// configuration, starts the type table and writes one model file, so a test can name a class and
// look at what comes back. Messages land in a shared line list, which a test clears just before
// the step whose lines it counts. The last test builds its model by hand and has the type fill its
// proxy buffer level by level.
const char *const ProxyTestConfig = R"(
class CfgVehicles {
  class Lorry { scope = 2; simulation = "thing"; };
};
class CfgNonAIVehicles {
  class Carrier { simulation = "mark"; };
  class ProxyGunner { simulation = "proxycrew"; crewPosition = 3; model = "data\crewman"; };
  class Seat { simulation = "proxycrew"; };
  class ProxyLamp { simulation = "alwayshide"; model = "data\crewman"; };
  class Pole { simulation = "alwaysshow"; model = "data\crewman"; };
  class Rifle { simulation = "proxyweapon"; };
  class Launcher { simulation = "proxySecWeapon"; };
  class Pistol { simulation = "proxyhandgun"; };
  class Pack { simulation = "proxyinventoryold"; };
  class Glasses { simulation = "proxyweapon"; inventoryType = "goggles"; };
  class Pocket { simulation = "proxyhandgun"; inventoryType = "pocket"; };
  class Mast { simulation = "flag"; };
  class Odd { simulation = "wobble"; };
};
)";

// The line list is made before the engine scope and destroyed after it. Both outlive the
// destructor's body, which empties the shared tables while the engine scope is still there.
class ProxyTypesTest : public ::testing::Test {
protected:
  // Clearing first drops what an earlier test may have left in the shared configuration, and the
  // type table starts only once the new text is in. Lines written by this setup are dropped at the
  // end.
  ProxyTypesTest() {
    Pars().Clear();
    const std::string text = ProxyTestConfig;
    EXPECT_EQ(Pars().ParseText(text.c_str(), text.size(), "config.cpp"), LSOK);
    VehicleTypes().Init();
    // A model whose box is off its origin, so its bounding centre is not
    // zero.
    p3dwriter::Level visual = p3dwriter::Grid(2, 2);
    // LevelProxiesBecomeTypedObjects needs this offset: with a centre of zero, a proxy object
    // whose position was not shifted would still look right.
    for (p3dwriter::Point &p : visual.points) p.y = 1;
    scope.dir.Write("data/crewman.p3d", p3dwriter::WriteFile("MLOD", {visual}));
    lines.lines.clear();
  }
  ~ProxyTypesTest() override {
    VehicleTypes().Clear();
    Pars().Clear();
    GShapes().ClearCache();
  }

  banktest::FrameLines lines;
  banktest::DummyEngineScope scope;
};

// One integer carries both meanings: Rifle, Launcher and Pistol give 0, 1 and 2, Pack gives -1,
// and a class with an inventoryType gives the container's constant, whatever its simulation.
// Pocket shows it: as a hand gun proxy alone it would give 2, but its unknown container name gives
// InventoryNotFound and one report line.
TEST_F(ProxyTypesTest, WeaponProxyKindsAndInventoryContainers) {
  struct Case {
    const char *name;
    int kind;
    const char *line; // null: nothing reported
  } cases[] = {
      {"Rifle", 0, nullptr},
      {"Launcher", 1, nullptr},
      {"Pistol", 2, nullptr},
      {"Pack", -1, nullptr},
      {"Glasses", ProxyWeaponType::InventoryGoggles, nullptr},
      {"Pocket", ProxyWeaponType::InventoryNotFound, "report: Inventory container proxy type 'pocket' is unknown."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    lines.lines.clear();
    Ref<EntityType> type = VehicleTypes().New(c.name);
    ASSERT_NE(dynamic_cast<ProxyWeaponType *>(type.GetRef()), nullptr);
    EXPECT_EQ(type->GetWeaponProxyKind(), c.kind);
    EXPECT_GT(type->GetScope(), 0);
    if (c.line) EXPECT_EQ(lines.Count(c.line), 1);
    else EXPECT_TRUE(lines.lines.empty()) << lines.lines[0];
  }
  EXPECT_EQ(ProxyWeaponType::InventoryNotFound, int(0x80000000u));
}

TEST_F(ProxyTypesTest, CrewPositionIsReadByMemberAccess) {
  Ref<EntityType> gunner = VehicleTypes().New("ProxyGunner");
  auto *crew = dynamic_cast<ProxyCrewType *>(gunner.GetRef());
  ASSERT_NE(crew, nullptr);
  EXPECT_EQ(crew->GetCrewPosition(), 3);
  EXPECT_FALSE(crew->IsAbstract());
  // Only Seat's own lines may count below. It has no crewPosition, so the value falls back to 0
  // and the missing entry is named by its path.
  lines.lines.clear();
  Ref<EntityType> seat = VehicleTypes().New("Seat");
  EXPECT_EQ(static_cast<ProxyCrewType *>(seat.GetRef())->GetCrewPosition(), 0);
  EXPECT_TRUE(lines.Has("No entry 'config.cpp/CfgNonAIVehicles/Seat.crewPosition'.")) << testing::PrintToString(lines.lines);
}

TEST_F(ProxyTypesTest, CreatorsByName) {
  // The AI entity's class is not linked in here: its row makes nothing.
  const EntityCreator previousThing = RegisterEntityCreator(EntityCreatorSlot::Thing, nullptr);
  struct Case {
    const char *name;
    enum { None, Typed, TypedHidden, Crew, Entity } made;
    const char *line; // null: nothing written
  } cases[] = {
      {"Pole", Case::Typed, nullptr},
      {"Rifle", Case::Typed, nullptr},
      {"Pack", Case::Typed, nullptr},
      {"ProxyLamp", Case::TypedHidden, nullptr},
      {"ProxyGunner", Case::Crew, nullptr},
      {"Mast", Case::Entity, nullptr}, // the flag entity
      {"Lorry", Case::None, nullptr}, // an AI entity
      {"Nowhere", Case::None, nullptr},
      {"Odd", Case::None, "log: Unknown vehicle simulation wobble: type Odd"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The type is fetched before the lines are cleared, so what loading it writes is left out of
    // the comparison. Holding it also lets the object's type be compared by address; the None rows
    // do not touch it.
    Ref<EntityType> type = VehicleTypes().New(c.name);
    lines.lines.clear();
    Ref<Object> object = NewNonAIVehicle(c.name);
    switch (c.made) {
    case Case::None: EXPECT_TRUE(object.IsNull()); break;
    case Case::Typed:
    case Case::TypedHidden: {
      auto *typed = dynamic_cast<ObjectTyped *>(object.GetRef());
      ASSERT_NE(typed, nullptr);
      EXPECT_EQ(typed->GetType(), type.GetRef());
      EXPECT_TRUE(typed->IsKindOf(ObjectTypedClassToken));
      if (c.made == Case::TypedHidden) EXPECT_EQ(typed->GetShape(), nullptr);
      else EXPECT_EQ(typed->GetShape(), type->GetShape());
      break;
    }
    case Case::Crew: {
      auto *crew = dynamic_cast<ProxyCrew *>(object.GetRef());
      ASSERT_NE(crew, nullptr);
      EXPECT_TRUE(crew->IsKindOf(ProxyCrewClassToken));
      EXPECT_TRUE(crew->IsKindOf(EntityClassToken));
      EXPECT_EQ(crew->GetType(), type.GetRef());
      EXPECT_NE(crew->GetShape(), nullptr);
      break;
    }
    case Case::Entity: {
      const Entity *entity = AsEntity(object.GetRef());
      ASSERT_NE(entity, nullptr);
      EXPECT_EQ(entity->GetType(), type.GetRef());
      break;
    }
    }
    std::string all;
    // Lines with "Unrecognized" are dropped and the rest must match in full, so the Odd row allows
    // its one log line and the other rows allow none.
    for (const std::string &l : lines.lines)
      if (l.find("Unrecognized") == std::string::npos) all += l + "\n";
    EXPECT_EQ(all, c.line ? std::string(c.line) + "\n" : std::string());
  }
  // The creator table is not a member of the fixture, so the former Thing row is put back by hand
  // for later tests.
  RegisterEntityCreator(EntityCreatorSlot::Thing, previousThing);
}

// The type keeps its model only while something counts it: the count is 0 before the object is
// made, 1 while it lives, and 0 with a null shape once its last reference is freed.
TEST_F(ProxyTypesTest, TemporaryTypedObjectHoldsOneModelReference) {
  Ref<EntityType> type = VehicleTypes().New("Pole");
  EXPECT_EQ(type->GetShapeRefCount(), 0);
  Ref<Object> object = CreateTempNonAIVehicle("Pole");
  ASSERT_NE(dynamic_cast<ObjectTyped *>(object.GetRef()), nullptr);
  EXPECT_EQ(object->GetObjectType(), Object::Temporary);
  EXPECT_EQ(type->GetShapeRefCount(), 1);
  ASSERT_NE(type->GetShape(), nullptr);
  EXPECT_EQ(object->GetShape(), type->GetShape());
  object.Free();
  EXPECT_EQ(type->GetShapeRefCount(), 0);
  EXPECT_EQ(type->GetShape(), nullptr);
}

// ---- proxies of a type's model ----

// A level with the proxies (name, bone) placed along x.
Ref<Shape> ProxyTestLevel(const std::vector<std::pair<const char *, int>> &proxies) {
  Ref<Shape> level = new Shape;
  EXPECT_TRUE(level->Resize(3));
  level->TexCoord(0).Init(0, 0, 1, 1);
  const Vector3P points[3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
  for (int i = 0; i < 3; ++i) {
    level->SetPos(i) = points[i];
    level->SetNormal(i, Vector3P(0, 1, 0));
    level->TexCoord(0).SetUV(i, 0, 0);
  }
  level->AddFaceOnly(Poly{0, 1, 2});
  level->SetSingleSection(SectionProperties());
  for (int i = 0; i < int(proxies.size()); ++i) {
    Ref<ProxyObject> proxy = new ProxyObject;
    proxy->name = RString(proxies[size_t(i)].first);
    // Ids and indices do not coincide: the second proxy has id 2 and index 11, so an entry that
    // mixed up the two fields would fail in the test below.
    proxy->id = i + 1;
    proxy->index = 10 + i;
    proxy->bone = proxies[size_t(i)].second;
    Matrix4P transform;
    transform.SetRotationY(0.5f * float(i));
    transform.SetPosition(Vector3P(float(4 * i), 2, 0));
    proxy->transform = transform;
    proxy->invTransform = transform.InverseGeneral();
    level->AddProxy(proxy);
  }
  level->RecalculateFaceFlags();
  level->CalculateMinMax();
  return level;
}

TEST_F(ProxyTypesTest, LevelProxiesBecomeTypedObjects) {
  Ref<EntityType> carrier = VehicleTypes().New("Carrier");
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow;
  model->SetName(RString("data\\carrier.p3d"));
  model->AddShape(ProxyTestLevel({{"data\\gunner", 7}, {"data\\lamp", -1}, {"data\\nothing here", 2}}), 1.0f);
  model->AddShape(ProxyTestLevel({}), 2.0f);
  carrier->SetShape(model);
  lines.lines.clear();
  carrier->InitLevelProxyObjects(0);
  carrier->InitLevelProxyObjects(1);
  ProxyObjectTypedBuffer *buffer = carrier->GetProxyObjects();
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(buffer->Size(), 2);
  EXPECT_DOUBLE_EQ(buffer->GetMemoryUsed(), 2.0 * sizeof(RefArray<ProxyObjectTyped>));
  ASSERT_EQ(carrier->GetProxyCount(0), 3);
  EXPECT_EQ(carrier->GetProxyCount(1), 0);
  EXPECT_EQ(carrier->GetProxyCount(5), 0);
  EXPECT_FALSE(lines.Has("Cannot create proxy object"));

  // "...\gunner" finds the class ProxyGunner without case: a crew entity.
  auto *crew = dynamic_cast<ProxyCrew *>(carrier->GetProxy(0, 0));
  ASSERT_NE(crew, nullptr);
  EXPECT_EQ(crew->GetObjectType(), Object::Temporary);
  // "alwayshide": a typed object without a model.
  auto *lamp = dynamic_cast<ObjectTyped *>(carrier->GetProxy(0, 1));
  ASSERT_NE(lamp, nullptr);
  EXPECT_EQ(lamp->GetShape(), nullptr);
  // No class: the landscape object of its model, plain even though the
  // model file is missing.
  Object *plain = carrier->GetProxy(0, 2);
  ASSERT_NE(plain, nullptr);
  const Object &plainObject = *plain;
  // typeid through a reference to a polymorphic object gives its dynamic type, so a class derived
  // from ObjectPlain would fail here where a dynamic_cast would let it pass.
  EXPECT_EQ(typeid(plainObject), typeid(ObjectPlain));
  ASSERT_NE(plain->GetShape(), nullptr);
  EXPECT_STREQ(plain->GetShape()->GetName(), "data\\nothing here.p3d");

  const Shape *level = model->LevelShape(0);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const ProxyObject &proxy = *level->Proxies()[i];
    const ProxyObjectTyped *entry = buffer->Get(0, i);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->id, proxy.id);
    EXPECT_EQ(entry->selection, proxy.index);
    EXPECT_EQ(entry->name, proxy.name);
    Object *object = carrier->GetProxy(0, i);
    EXPECT_EQ(object->GetDestructType(), Object::DestructNo);
    const LODShapeWithShadow *shape = object->GetShape();
    // The object stands where the proxy's transform puts the centre of its model, not at the
    // proxy's own origin. The lamp has no shape, so the zero vector is used and it stays at the
    // proxy's position, (4, 2, 0).
    const Vector3P expected = proxy.transform.FastTransform(shape ? shape->_boundingCenter : VZero);
    EXPECT_LT(object->GetPosition().Distance(expected), 1e-5f);
    EXPECT_EQ(object->Orientation(), proxy.transform.Orientation());
    // The entry holds the object's final transform, with the shift by the centre already in it,
    // and not a copy of the proxy's.
    EXPECT_EQ(entry->transform, object->Transform());
    EXPECT_EQ(carrier->GetProxyBone(0, i), proxy.bone);
  }
  // The crew model's centre is off its origin, so its position moved.
  EXPECT_GT(crew->GetShape()->_boundingCenter.SquareSize(), 0.1f);
  EXPECT_EQ(carrier->GetProxy(0, 3), nullptr);
  // Past the last proxy or level the bone is -1, which is also the lamp's own bone, so -1 alone
  // does not tell whether a proxy exists.
  EXPECT_EQ(carrier->GetProxyBone(0, 3), -1);
  EXPECT_EQ(carrier->GetProxyBone(6, 0), -1);

  carrier->DeinitLevelProxyObjects(0);
  EXPECT_EQ(carrier->GetProxyCount(0), 0);
  // Building again replaces what the level held.
  carrier->InitLevelProxyObjects(0);
  carrier->InitLevelProxyObjects(0);
  EXPECT_EQ(carrier->GetProxyCount(0), 3);
  // The pointer fetched before the rebuilding is still the type's own buffer: clearing it here is
  // seen through the carrier's count.
  buffer->Clear();
  EXPECT_EQ(carrier->GetProxyCount(0), 0);
  EXPECT_EQ(buffer->Size(), 0);
}

} // namespace
