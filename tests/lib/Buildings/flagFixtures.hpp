#pragma once
// Flags and flag poles as the tests build them: a flag model with a fabric
// selection (and one without), a pole model with a flag proxy, their
// configuration with "CfgCloth" >> "flag", persons that keep the pole whose
// flag they carry, and a network manager that finds objects by their
// network id and records the flag-carrier notices.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "lib/Buildings/flag.hpp"
#include "lib/Buildings/flagCarrier.hpp"
#include "lib/Entities/vehicleCreators.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/Shape/editableModelWriter.hpp"

namespace flagtest {

// The cloth of the tests' configuration.
inline std::string FlagClothClass(const std::string &entries) {
  return "class CfgCloth { class flag { " + entries + " }; };\n";
}
inline const char *FlagClothEntries() {
  return "stepSize = 0.01; stretchCoef = 800; fricCoef = 2; windCoef = 1; gravCoef = 1; rowPoints = 4; "
         "colPoints = 6;";
}

inline const char *FlagTypesConfig() {
  return R"(
class CfgNonAIVehicles {
  class FlagCloth { scope = 2; simulation = "flag"; model = "data\flagcloth"; selectionFabric = "fabric"; };
  class Proxyflagcloth : FlagCloth {};
  class Proxybox { scope = 2; simulation = "alwaysshow"; model = "data\flagbare"; };
  class FlagBare { scope = 2; simulation = "flag"; model = "data\flagbare"; selectionFabric = "fabric"; };
  class DetectorKind { scope = 2; simulation = "detector"; };
  class DetectorFlagKind { scope = 2; simulation = "detectorflag"; };
};
class CfgVehicles {
  class Pole { scope = 2; simulation = "flagcarrier"; model = "data\pole"; takeSpeed = 7; };
};
)";
}

// A fabric of 3 x 2 points in the model's x-y plane (x 0.2 .. 1.2, y 0.5
// .. 0.9) and a triangle off it; with fabric, the selection "fabric" holds
// the fabric's points and faces.
inline std::string FlagModel(bool withFabric) {
  p3dwriter::Level level;
  level.resolution = 1;
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) level.points.push_back({0.2f + 0.5f * float(c), 0.5f + 0.4f * float(r), 0, 0});
  level.points.push_back({-0.3f, -1.0f, 0, 0});
  level.points.push_back({-0.1f, -1.0f, 0, 0});
  level.points.push_back({-0.2f, 1.5f, 0, 0});
  level.normals = {{0, 0, 1}};
  auto quad = [](int a, int b, int c, int d) {
    p3dwriter::Face face;
    face.corners = {{a, 0, 0, 0}, {b, 0, 1, 0}, {c, 0, 1, 1}, {d, 0, 0, 1}};
    return face;
  };
  level.faces = {quad(0, 1, 4, 3), quad(1, 2, 5, 4)};
  p3dwriter::Face pole;
  pole.corners = {{6, 0, 0, 0}, {7, 0, 1, 0}, {8, 0, 0, 1}};
  level.faces.push_back(pole);
  if (withFabric) level.tags = {p3dwriter::Selection("fabric", {1, 1, 1, 1, 1, 1, 0, 0, 0}, {1, 1, 0})};
  return p3dwriter::WriteFile("MLOD", {level});
}

// A triangle with a decoration proxy and then the flag proxy on it.
inline std::string PoleModel() {
  p3dwriter::Level visual = p3dwriter::Triangle();
  visual.resolution = 1;
  for (float height : {1.0f, 3.0f}) {
    visual.points.push_back({0, height, 0, 0});
    visual.points.push_back({1, height, 0, 0});
    visual.points.push_back({0, height, 1, 0});
  }
  p3dwriter::Face box, flag;
  box.corners = {{3, 0, 0, 0}, {4, 0, 1, 0}, {5, 0, 0, 1}};
  flag.corners = {{6, 0, 0, 0}, {7, 0, 1, 0}, {8, 0, 0, 1}};
  visual.faces.push_back(box);
  visual.faces.push_back(flag);
  visual.tags = {p3dwriter::Selection("proxy:\\data\\box.01", {0, 0, 0, 1, 1, 1, 0, 0, 0}, {0, 1, 0}),
                 p3dwriter::Selection("proxy:\\data\\flagcloth.01", {0, 0, 0, 0, 0, 0, 1, 1, 1}, {0, 0, 1})};
  return p3dwriter::WriteFile("MLOD", {visual});
}

// A person that keeps the pole whose flag it carries, as soldiers do.
class FlagPerson : public Person {
public:
  using Person::Person;
  EntityAI *GetFlagCarrier() const override { return _carrier.GetLink(); }
  void SetFlagCarrier(EntityAI *carrier) override {
    _carrier = SoftLink<EntityAI>(carrier);
    told.push_back(carrier);
  }
  std::vector<EntityAI *> told;

private:
  SoftLink<EntityAI> _carrier;
};

// The AI type of the test persons: no configuration, no model.
class FlagPersonType : public EntityAIType {
public:
  FlagPersonType() : EntityAIType(ParamEntryPtr()) {
    _shapeRef = 1;
    _scope = 1;
  }
  bool IsAbstract() const override { return false; }
};

// Finds the persons by network id and records the flag-carrier notices.
class FlagNetwork : public NetworkManager {
public:
  FlagNetwork() : _previous(NetworkManager::SetInstance(this)) {}
  ~FlagNetwork() override { NetworkManager::SetInstance(_previous); }
  void SetFlagCarrier(Person *person, EntityAI *carrier) override { notices.emplace_back(person, carrier); }
  Object *GetObject(const NetworkId &id) const override {
    for (Object *object : objects)
      if (object->GetNetworkId() == id) return object;
    return nullptr;
  }
  std::vector<Object *> objects;
  std::vector<std::pair<Person *, EntityAI *>> notices;

private:
  NetworkManager *_previous;
};

// The models, the configuration, a camera beside the poles and the doubles.
class FlagTest : public typetest::TypeConfigTest {
protected:
  void SetUp() override {
    engine.dir.Write("data/flagcloth.p3d", FlagModel(true));
    engine.dir.Write("data/flagcloth.cfg", "class CfgModels { class flagcloth { sections[] = {\"fabric\"}; }; };");
    engine.dir.Write("data/flagbare.p3d", FlagModel(false));
    engine.dir.Write("data/pole.p3d", PoleModel());
    engine.WriteTexture("data\\red.paa");
    engine.WriteTexture("data\\blue.paa");
    UseFlagConfig(FlagClothEntries());
    previousScene = GScene;
    previousView = GViewDistance;
    scene.camera = Vector3P(0, 0, 0);
    GScene = &scene;
    GViewDistance = 1000;
    Glob().time = 100000;
  }
  void TearDown() override {
    people.clear();
    GScene = previousScene;
    GViewDistance = previousView;
    Glob().time = 0;
    ClearTypesAndConfig();
    GShapes().ClearCache();
  }
  void UseFlagConfig(const std::string &cloth) { Use(FlagClothClass(cloth) + FlagTypesConfig()); }

  Ref<FlagCarrier> Pole() {
    Ref<Entity> made = NewVehicle("Pole");
    Ref<FlagCarrier> pole = dynamic_cast<FlagCarrier *>(made.GetRef());
    EXPECT_NE(pole.GetRef(), nullptr);
    return pole;
  }
  // A person on foot of the side, with a brain and a network id.
  FlagPerson *Person(int side, const Vector3P &position = Vector3P(0, 0, 0)) {
    Ref<FlagPerson> person = new FlagPerson(nullptr, personType, CreateObjectId{});
    Ref<AIBrain> brain = new AIBrain;
    brain->SetSide(side);
    brain->SetPerson(person);
    person->SetUnit(brain);
    person->SetPosition(position);
    person->SetNetworkId(NetworkId{2, int32_t(people.size()) + 10});
    network.objects.push_back(person);
    people.push_back(person);
    brains.push_back(brain);
    return person;
  }

  banktest::DummyEngineScope engine;
  banktest::FrameLines lines;
  entitytest::WorldScope world;
  SceneDouble scene;
  FlagNetwork network;
  Ref<FlagPersonType> personType = new FlagPersonType;
  std::vector<Ref<FlagPerson>> people;
  std::vector<Ref<AIBrain>> brains;
  AbstractScene *previousScene = nullptr;
  float previousView = 0;
};

} // namespace flagtest
