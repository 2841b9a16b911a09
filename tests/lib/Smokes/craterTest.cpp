// Craters and hit marks: construction and the effect factors, the step,
// the placement on a vehicle and following it, creation messages 73 and 74
// with the checks of a peer's figures, the saved state and the list link.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <regex>
#include <cstring>
#include <vector>
#include <string>

#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/impactEntities.hpp"
#include "lib/Entities/vehicleCreators.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Smokes/crater.hpp"
#include "lib/Smokes/particleSourceTypes.hpp"
#include "tests/lib/Smokes/particleFixtures.hpp"
#include "tests/lib/archiveText.hpp"

namespace cratertest {

// Stands for a value that was never filled in, and serves with CraterInf as a figure that a
// receiver has to refuse.
constexpr float CraterNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float CraterInf = std::numeric_limits<float>::infinity();

// An effect type whose one light shows the five start values as its
// colours: diffuse (intensity, interval, fireIntensity), ambient
// (fireInterval, lifeTime, 0).
const char *const CraterConfig = R"(
class CfgLights {
  class Show { color[] = {"intensity", "interval", "fireIntensity"}; ambient[] = {"fireInterval", "lifeTime", "0"}; brightness = "1"; };
};
class CraterFx {
  class L { simulation = "light"; type = "Show"; intensity = 1; interval = 1; lifeTime = 1; position[] = {0, 0, 0}; };
};
)";

// The world that finds the test's vehicle by its identity.
class CraterWorld : public particletest::ParticleWorld {
public:
  SoftLink<Object> FindObject(const ObjectId &id) override {
    // The key is the encoded identity, the same form under which the fixture enters its vehicle,
    // so a loaded mark can find that vehicle again. Any identity not entered goes on to the base
    // world. The map holds plain pointers and keeps nothing alive.
    auto found = objects.find(id.Encode());
    if (found != objects.end()) return SoftLink<Object>(found->second);
    return World::FindObject(id);
  }
  std::map<int32_t, Object *> objects;
};

// The network manager that knows the receiver's copies by network id.
class CraterNetwork : public NetworkManager {
public:
  Object *GetObject(const NetworkId &id) const override {
    // Only the id part of the network id is looked up. NetworkId{1, 5} is therefore found under
    // key 5, and an id without an entry gives null.
    auto found = copies.find(id.id);
    return found != copies.end() ? found->second : nullptr;
  }
  std::map<int32_t, Object *> copies;
};

// Pairs a message with the format of the same type number. A context gets a plain pointer to the
// message, so this object has to outlive its contexts. Sending and then receiving through two
// contexts of one object makes the receiver read exactly what the sender wrote.
struct CraterMessage {
  explicit CraterMessage(int32_t type) : message(CreateNetworkMessage(type)), format(GetNetworkMessageFormat(type)) {}
  NetworkMessageContext Context(NetworkMessageClass cls, bool sending) {
    return NetworkMessageContext(message.get(), format, cls, sending);
  }
  std::unique_ptr<NetworkMessage> message;
  const NetworkMessageFormat *format;
};

// Installs its own world and network manager for each test and puts the previous ones back
// afterwards. The config and the effect types are shared by the whole program, so both the
// constructor and the destructor clear them.
class CraterTest : public particletest::ParticleTest {
protected:
  // Members are initialised in the order of their declaration, so network already exists when its
  // address is handed to SetInstance. It has to stay declared above _previousManager.
  CraterTest() : _previousWorld(GWorld), _previousManager(NetworkManager::SetInstance(&network)) {
    GWorld = &craterWorld;
    EffectsSourceTypes().Clear();
    Pars().Clear();
    const std::string text = CraterConfig;
    // An ASSERT macro returns from its function with a value and cannot be used in a constructor,
    // hence EXPECT here.
    EXPECT_EQ(Pars().ParseText(text.c_str(), text.size(), "config.cpp"), LSOK);
    craterType = VehicleTypes().New("#crater");
    markType = VehicleTypes().New("#crateronvehicle");
    vehicle = new entitytest::OpenEntity(nullptr, type, CreateObjectId{31, ObjectId::Vehicle(31)});
    // The vehicle stands at (10, 0, 0) without rotation, so a model position becomes a world
    // position by adding 10 to x: (1, 2, 0) lies at (11, 2, 0).
    Matrix4P frame = MIdentity;
    frame.SetPosition(Vector3P(10, 0, 0));
    vehicle->SetTransform(frame);
    craterWorld.objects[vehicle->GetObjectIdRaw().Encode()] = vehicle;
  }
  ~CraterTest() override {
    // Members are destroyed only after this body, when GWorld already points back to the previous
    // world. Clearing the references first lets go of the vehicle and the types while the test's
    // own world and manager are still installed.
    vehicle = nullptr;
    craterType = markType = nullptr;
    EffectsSourceTypes().Clear();
    Pars().Clear();
    NetworkManager::SetInstance(_previousManager);
    GWorld = _previousWorld;
  }
  static EffectValueContext Unset() { return EffectValueContext(0, CraterNaN); }
  // The effects' time comes before the crater's own time, and both are floats, so a swap compiles.
  // MakeCrater("CraterFx", 0.5f, 8, 2) has effects for 0.5, a life of 8 and size 2.
  Ref<Crater> MakeCrater(const RString &effects, float effectsTimeToLive, float timeToLive, float size) {
    return new Crater(MIdentity, nullptr, craterType, effects, Unset(), effectsTimeToLive, timeToLive, size);
  }
  // The position and direction are in the vehicle's model coordinates. The default size is 2 and
  // not 1, so that a test can tell a scaled axis from a unit one.
  Ref<CraterOnVehicle> MakeMark(const Vector3P &pos, const Vector3P &dir, float size = 2) {
    return new CraterOnVehicle(nullptr, markType, RString(), Unset(), 0.1f, 20, size, vehicle, pos, dir);
  }
  // Counts the captured log lines that contain the text anywhere. Expecting exactly 1 catches a
  // missing report as well as a doubled one.
  int Reported(const std::string &text) const {
    return int(std::count_if(lines.lines.begin(), lines.lines.end(),
                             [&](const std::string &l) { return l.find(text) != std::string::npos; }));
  }
  // Allows for rounding in the transforms. Near 51, the largest coordinate compared here,
  // neighbouring floats are about 4e-6 apart, so the limit of 1e-5 leaves room for only a few
  // rounding steps.
  static void ExpectNear(const Vector3P &actual, const Vector3P &expected, const char *what) {
    EXPECT_LT(actual.Distance(expected), 1e-5f) << what << ": " << actual.X() << ", " << actual.Y() << ", "
                                                << actual.Z();
  }

  CraterWorld craterWorld;
  CraterNetwork network;
  Ref<EntityType> craterType, markType;
  Ref<entitytest::OpenEntity> vehicle;

private:
  World *_previousWorld;
  NetworkManager *_previousManager;
};

// ---- construction and effects ----

TEST_F(CraterTest, ConstructionSetsTheAnimationAndFades) {
  Ref<Crater> crater = MakeCrater(RString(), 0, 20, 1);
  // The animation runs through once in the crater's life: 1 / 20 = 0.05. A life of 0 has no such
  // quotient and gets the fixed speed 100000, as checked below.
  EXPECT_FLOAT_EQ(crater->GetAnimationSpeed(), 0.05f);
  EXPECT_FLOAT_EQ(crater->GetFadeIn(), 0.1f);
  EXPECT_FLOAT_EQ(crater->GetFadeOut(), 12);
  EXPECT_EQ(crater->GetEffects().GetEntity(), nullptr) << "no effects type: no effects";
  EXPECT_EQ(MakeCrater(RString(), 0, 0, 1)->GetAnimationSpeed(), 100000.0f);
  crater->SetAlpha(0.4f);
  EXPECT_EQ(crater->GetAlpha(), 0.4f);

  // The creator rows.
  Ref<Object> row = NewNonAIVehicle(craterType);
  // The entity is made from its type alone, so the figures below are the creator's defaults and
  // not values passed by the test.
  auto *made = dynamic_cast<Crater *>(row.GetRef());
  ASSERT_NE(made, nullptr);
  EXPECT_FLOAT_EQ(made->GetTimeToLive(), 20);
  EXPECT_EQ(made->GetSize(), 1);
  EXPECT_FLOAT_EQ(made->GetEffectsTimeToLive(), 0.1f);
  EXPECT_TRUE(made->GetEffectsType().IsEmpty());
  Ref<Object> markRow = NewNonAIVehicle(markType);
  auto *mark = dynamic_cast<CraterOnVehicle *>(markRow.GetRef());
  ASSERT_NE(mark, nullptr);
  // A mark made from its type has no vehicle yet. It gets one later, for example when a saved
  // state is loaded into it.
  EXPECT_EQ(mark->GetVehicle(), nullptr);
}

TEST_F(CraterTest, EffectsStartWithFactorsOfTheSize) {
  // The config sets each effect figure to 1, so the light's colours show the factors themselves.
  // For size 2 these are 60 x 2 = 120, 1.8 x 2 = 3.6, 30 x 2 = 60 and 0.9 x 2 = 1.8, while the
  // life factor is the effects' time, 5. In the second case the interval factor is max(0.0018,
  // 0.00005) = 0.0018.
  struct Case {
    float size, effectsTimeToLive;
    Color diffuse, ambient;
  } cases[] = {
      {2, 5, Color(120, 3.6f, 60, 1), Color(1.8f, 5, 0, 1)},
      // The interval factor is max(1.8 x 0.001, min(0.05, 0.1) x 0.001).
      {0.001f, 0.05f, Color(0.06f, 0.0018f, 0.03f, 1), Color(0.0009f, 0.05f, 0, 1)},
  };
  for (const Case &c : cases) {
    Ref<Crater> crater = MakeCrater("CraterFx", c.effectsTimeToLive, 20, c.size);
    ASSERT_EQ(crater->GetEffects().GetLights().Size(), 1);
    const LightPoint &light = *crater->GetEffects().GetLights()[0].light;
    // The fourth part is the alpha. It is expected to be 1 in both colours, although the config
    // gives only three parts.
    for (int i = 0; i < 4; ++i) {
      EXPECT_FLOAT_EQ((&light.GetDiffuse().r)[i], (&c.diffuse.r)[i]) << c.size << " diffuse " << i;
      EXPECT_FLOAT_EQ((&light.GetAmbient().r)[i], (&c.ambient.r)[i]) << c.size << " ambient " << i;
    }
    EXPECT_EQ(crater->GetEffects().GetEntity(), crater.GetRef());
  }
}

// ---- the step ----

TEST_F(CraterTest, TheStepRunsEffectsAndSmokeAndThePrecisionRuleDeletes) {
  Ref<Crater> crater = MakeCrater("CraterFx", 0.5f, 2, 1);
  // A reference into the crater's own array, so the checks below see the state after each step.
  // The light starts with 1 x 0.5 = 0.5 to live, and the first step of 0.2 leaves 0.3. The
  // animation moves by 0.2 / 2 = 0.1.
  const LightEffect &light = crater->GetEffects().GetLights()[0];
  crater->Simulate(0.2f, 1);
  EXPECT_FLOAT_EQ(light.timeToLive, 0.3f) << "the effect source was stepped";
  EXPECT_FLOAT_EQ(crater->GetAnimation(), 0.1f) << "the smoke was stepped";
  EXPECT_FALSE(crater->IsMarkedForDelete());

  // The effects end first; the crater goes on until its fade has run out.
  crater->Simulate(0.4f, 1);
  // The light had 0.3 left and the step took 0.4, so it was released. Its entry stays in the array
  // and reads null.
  EXPECT_FALSE(light.light);
  EXPECT_FALSE(crater->IsMarkedForDelete()) << "the effects' end does not end the crater";
  // The bound of 40 steps covers a time of 8, four times the crater's life of 2. A crater that
  // never ends thus fails the next check instead of hanging the test.
  for (int i = 0; i < 40 && !crater->IsMarkedForDelete(); ++i) crater->Simulate(0.2f, 1);
  EXPECT_TRUE(crater->IsMarkedForDelete()) << "the smoke's fade-out ends it";

  Ref<Crater> far = MakeCrater("CraterFx", 0.5f, 2, 1);
  // The second argument alone differs from the first step above: with 1 the crater stayed, with 2
  // it is marked for deletion. The checks that follow show that the effects and the smoke still
  // got this step.
  far->Simulate(0.2f, 2);
  EXPECT_TRUE(far->IsMarkedForDelete());
  EXPECT_FLOAT_EQ(far->GetEffects().GetLights()[0].timeToLive, 0.3f) << "still stepped once";
  EXPECT_FLOAT_EQ(far->GetAnimation(), 0.1f);
}

// ---- on a vehicle ----

TEST_F(CraterTest, AMarkIsPlacedOnTheVehicleAndFollowsIt) {
  // pos and dir are given in model coordinates, the other three are expected in the world. The
  // position is only moved by the vehicle's 10, whereas both axes are unit vectors multiplied by
  // the size 2. A normal of (0, 1, 0) is parallel to the vehicle's up and cannot be paired with
  // it, so the vehicle's forward axis gives (0, 0, 2).
  struct Case {
    Vector3P pos, dir;
    Vector3P placed, direction, up;
  } cases[] = {
      {Vector3P(1, 2, 0), Vector3P(1, 0, 0), Vector3P(11, 2, 0), Vector3P(2, 0, 0), Vector3P(0, 2, 0)},
      // A normal along the vehicle's up: the up axis is the direction.
      {Vector3P(0, 1, 0), Vector3P(0, 1, 0), Vector3P(10, 1, 0), Vector3P(0, 2, 0), Vector3P(0, 0, 2)},
      // A direction of zero length takes (0, 1, 0).
      {Vector3P(0, 1, 0), Vector3P(0, 0, 0), Vector3P(10, 1, 0), Vector3P(0, 2, 0), Vector3P(0, 0, 2)},
  };
  for (const Case &c : cases) {
    Ref<CraterOnVehicle> mark = MakeMark(c.pos, c.dir);
    ExpectNear(mark->Position(), c.placed, "placed");
    ExpectNear(mark->Transform().Direction(), c.direction, "direction");
    ExpectNear(mark->Transform().DirectionUp(), c.up, "up");
    EXPECT_TRUE(mark->IsKindOf(CraterClassToken));
    EXPECT_TRUE(mark->IsKindOf(CraterOnVehicleClassToken));
  }

  Ref<CraterOnVehicle> mark = MakeMark(Vector3P(1, 2, 0), Vector3P(1, 0, 0));
  vehicle->SetPosition(Vector3P(20, 0, 0));
  // Moving the vehicle does not move the mark by itself, the new place is worked out in this call:
  // 20 + 1 = 21.
  mark->UpdatePosition();
  ExpectNear(mark->Position(), Vector3P(21, 2, 0), "followed");
  // The world's map does not own the vehicle. It is emptied before the reference is dropped, so
  // that no lookup can return a destroyed object.
  craterWorld.objects.clear();
  vehicle = nullptr;
  mark->UpdatePosition();
  ExpectNear(mark->Position(), Vector3P(21, 2, 0), "no vehicle: stays");
  EXPECT_FALSE(MakeCrater(RString(), 0, 1, 1)->IsKindOf(CraterOnVehicleClassToken));
}

// ---- messages ----

TEST_F(CraterTest, MessageClassesAndTheFormatOfTheCraterItems) {
  Ref<Crater> crater = MakeCrater(RString(), 0, 20, 1);
  Ref<CraterOnVehicle> mark = MakeMark(Vector3P(1, 2, 0), Vector3P(1, 0, 0));
  EXPECT_EQ(crater->GetNMType(NMCCreate), 73);
  EXPECT_EQ(mark->GetNMType(NMCCreate), 74);
  // The elements of a braced list in a range-for must share one type, so the mark is cast to its
  // base class. The -1 below stands for message classes that neither kind of crater has.
  for (Crater *c : {crater.GetRef(), static_cast<Crater *>(mark.GetRef())}) {
    EXPECT_EQ(c->GetNMType(NMCUpdateGeneric), -1);
    EXPECT_EQ(c->GetNMType(NMCUpdateDamage), -1);
    EXPECT_EQ(c->GetNMType(NMCUpdatePosition), 67);
  }
  const NetworkMessageFormat *format = GetNetworkMessageFormat(NMTCreateCrater);
  ASSERT_NE(format, nullptr);
  // Indices are counted from the last inherited item. New items in the base leave this test valid,
  // whereas reordering or inserting one among the crater's items fails it. The mark's three items
  // follow directly, from base + 6 to base + 8.
  const int base = format->FindItem("hierParent");
  const char *items[] = {"timeToLive", "size", "effectsType", "effectsTimeToLive", "alpha"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(format->FindItem(items[i]), base + 1 + i) << items[i];
  EXPECT_EQ(format->Size(), base + 6);
  const NetworkMessageFormat *onVehicle = GetNetworkMessageFormat(NMTCreateCraterOnVehicle);
  ASSERT_NE(onVehicle, nullptr);
  const char *more[] = {"vehicle", "pos", "dir"};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(onVehicle->FindItem(more[i]), base + 6 + i) << more[i];

  CraterMessage defaults(NMTCreateCraterOnVehicle);
  // A new message carries its own defaults, which are not all those of the creator:
  // effectsTimeToLive is 0 here but 0.1 in a crater made from its type.
  const auto &data = dynamic_cast<const NetworkMessageCreateCraterOnVehicle &>(*defaults.message);
  EXPECT_EQ(data.timeToLive, 20);
  EXPECT_EQ(data.size, 1);
  EXPECT_TRUE(data.effectsType.IsEmpty());
  EXPECT_EQ(data.effectsTimeToLive, 0);
  EXPECT_EQ(data.alpha, 1);
  EXPECT_EQ(data.vehicle, NetworkId{});
  EXPECT_EQ(data.pos, Vector3P(0, 0, 0));
  EXPECT_EQ(data.dir, Vector3P(0, 1, 0));
}

TEST_F(CraterTest, ACraterTravelsInMessage73) {
  Ref<Crater> original = MakeCrater("CraterFx", 0.5f, 8, 2);
  original->SetAlpha(0.7f);
  CraterMessage message(NMTCreateCrater);
  auto send = message.Context(NMCCreate, true);
  ASSERT_EQ(original->TransferMsg(send), TMOK);
  // Refers to the message itself and not to a copy, so each change made through it below is what
  // the next receiving context reads.
  auto &data = dynamic_cast<NetworkMessageCreateCrater &>(*message.message);
  EXPECT_STREQ(data.type.Data(), "#crater");
  EXPECT_EQ(data.timeToLive, 8);
  EXPECT_EQ(data.size, 2);
  EXPECT_STREQ(data.effectsType.Data(), "CraterFx");
  EXPECT_EQ(data.effectsTimeToLive, 0.5f);
  EXPECT_EQ(data.alpha, 0.7f);

  auto receive = message.Context(NMCCreate, false);
  Ref<Entity> copy = Crater::CreateFromMessage(receive);
  auto *crater = dynamic_cast<Crater *>(copy.GetRef());
  ASSERT_NE(crater, nullptr);
  EXPECT_EQ(crater->GetTimeToLive(), 8);
  // The speed is not an item of the message. The receiver derives it from the life: 1 / 8 = 0.125.
  // The effects are likewise started anew from the received type, time and size, which is why the
  // lights' colours match.
  EXPECT_FLOAT_EQ(crater->GetAnimationSpeed(), 0.125f);
  EXPECT_EQ(crater->GetAlpha(), 0.7f);
  EXPECT_EQ(crater->GetSize(), 2);
  ASSERT_EQ(crater->GetEffects().GetLights().Size(), 1);
  EXPECT_EQ(crater->GetEffects().GetLights()[0].light->GetDiffuse(),
            original->GetEffects().GetLights()[0].light->GetDiffuse());

  // A peer's figures that are not numbers make no crater.
  for (float NetworkMessageCreateCrater::*item :
       {&NetworkMessageCreateCrater::timeToLive, &NetworkMessageCreateCrater::size,
        &NetworkMessageCreateCrater::effectsTimeToLive, &NetworkMessageCreateCrater::alpha}) {
    for (float bad : {CraterNaN, CraterInf}) {
      // The good figures are kept and put back after each try, so every refused message has
      // exactly one bad figure.
      NetworkMessageCreateCrater saved = data;
      data.*item = bad;
      auto refused = message.Context(NMCCreate, false);
      EXPECT_EQ(Crater::CreateFromMessage(refused), nullptr);
      data = saved;
    }
  }
  // An entity of another kind is no crater.
  data.type = "#dynamicsound";
  auto other = message.Context(NMCCreate, false);
  EXPECT_EQ(Crater::CreateFromMessage(other), nullptr);
}

TEST_F(CraterTest, AMarkTravelsInMessage74AndLandsOnTheReceiversVehicle) {
  // The sender writes this network id in place of the vehicle, and the receiver looks it up in the
  // network manager.
  vehicle->SetNetworkId(NetworkId{1, 5});
  Ref<CraterOnVehicle> original = MakeMark(Vector3P(1, 2, 0), Vector3P(1, 0, 0));
  CraterMessage message(NMTCreateCraterOnVehicle);
  auto send = message.Context(NMCCreate, true);
  ASSERT_EQ(original->TransferMsg(send), TMOK);
  auto &data = dynamic_cast<NetworkMessageCreateCraterOnVehicle &>(*message.message);
  EXPECT_STREQ(data.type.Data(), "#crateronvehicle");
  EXPECT_EQ(data.size, 2);
  EXPECT_EQ(data.vehicle, (NetworkId{1, 5}));
  EXPECT_EQ(data.pos, Vector3P(1, 2, 0));
  EXPECT_EQ(data.dir, Vector3P(1, 0, 0));

  // The receiver's own copy of the vehicle stands elsewhere.
  Ref<entitytest::OpenEntity> copyOfVehicle = new entitytest::OpenEntity(nullptr, type);
  Matrix4P frame = MIdentity;
  frame.SetPosition(Vector3P(50, 0, 0));
  copyOfVehicle->SetTransform(frame);
  // Entered under 5, the id part of {1, 5}. The message carries the model position (1, 2, 0), so
  // on this copy the mark has to land at (51, 2, 0) and not at (11, 2, 0) on the sender's vehicle.
  network.copies[5] = copyOfVehicle;
  auto receive = message.Context(NMCCreate, false);
  Ref<Entity> copy = Crater::CreateFromMessage(receive);
  auto *mark = dynamic_cast<CraterOnVehicle *>(copy.GetRef());
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(mark->GetVehicle(), copyOfVehicle.GetRef());
  ExpectNear(mark->Position(), Vector3P(51, 2, 0), "placed on the copy");
  ExpectNear(mark->Transform().Direction(), Vector3P(2, 0, 0), "direction");

  // A position that is not finite makes no mark; a zero direction takes
  // the default.
  data.pos = Vector3P(CraterInf, 0, 0);
  auto infinite = message.Context(NMCCreate, false);
  EXPECT_EQ(Crater::CreateFromMessage(infinite), nullptr);
  data.pos = Vector3P(1, 2, 0);
  // Unlike an infinite position, a zero direction is not refused. It is replaced by (0, 1, 0),
  // which the size 2 turns into a world direction of (0, 2, 0).
  data.dir = Vector3P(0, 0, 0);
  auto zero = message.Context(NMCCreate, false);
  Ref<Entity> upright = Crater::CreateFromMessage(zero);
  auto *uprightMark = dynamic_cast<CraterOnVehicle *>(upright.GetRef());
  ASSERT_NE(uprightMark, nullptr);
  EXPECT_EQ(uprightMark->GetModelDirection(), Vector3P(0, 1, 0));
  ExpectNear(uprightMark->Transform().Direction(), Vector3P(0, 2, 0), "default direction");
}

TEST_F(CraterTest, AMessageOfTheWrongClassIsReported) {
  Ref<Crater> crater = MakeCrater(RString(), 0, 20, 1);
  CraterMessage vehicleMessage(NMTCreateVehicle);
  auto context = vehicleMessage.Context(NMCCreate, true);
  (void)crater->TransferMsg(context);
  // The report quotes the failed check word for word. This text ends in "Crater *>" and the mark's
  // in "CraterOnVehicle *>", so neither count can pick up the other's line although the log is not
  // cleared in between.
  EXPECT_EQ(Reported("dynamic_cast<NetworkMessageCreateCrater *>(ctx.GetNetworkMessage())"), 1)
      << ::testing::PrintToString(lines.lines);
  Ref<CraterOnVehicle> mark = MakeMark(Vector3P(0, 0, 0), Vector3P(0, 1, 0));
  // A plain crater's message is not enough for a mark, which needs the derived class for its
  // vehicle, position and direction.
  CraterMessage craterMessage(NMTCreateCrater);
  auto markContext = craterMessage.Context(NMCCreate, true);
  (void)mark->TransferMsg(markContext);
  EXPECT_EQ(Reported("dynamic_cast<NetworkMessageCreateCraterOnVehicle *>(ctx.GetNetworkMessage())"), 1);
}

// ---- saved state ----

TEST_F(CraterTest, ACraterRoundTripsItsKeys) {
  Ref<Crater> original = MakeCrater("CraterFx", 0.5f, 8, 2);
  const std::string text = testsupport::ArchiveSaveText(*original);
  for (const char *key : {"\neffectsType=\"CraterFx\";", "\neffectsTimeToLive=0.5;", "\nsize=2;", "\nclass effects"})
    EXPECT_NE(text.find(key), std::string::npos) << key << text;
  // Built with other figures on purpose, so every match below must come from the archive.
  Ref<Crater> loaded = MakeCrater(RString(), 0, 1, 1);
  ASSERT_EQ(testsupport::ArchiveLoadText(text, *loaded), LSOK) << text;
  EXPECT_STREQ(loaded->GetEffectsType().Data(), "CraterFx");
  EXPECT_EQ(loaded->GetEffectsTimeToLive(), 0.5f);
  EXPECT_EQ(loaded->GetSize(), 2);
  EXPECT_EQ(loaded->GetTimeToLive(), 8);
  EXPECT_FLOAT_EQ(loaded->GetFadeOut(), original->GetFadeOut());
}

TEST_F(CraterTest, AMarkSavesItsAttachmentFirstAndIsPlacedAgain) {
  Ref<CraterOnVehicle> original = MakeMark(Vector3P(1, 2, 0), Vector3P(1, 0, 0));
  const std::string text = testsupport::ArchiveSaveText(*original);
  // The attachment has to stand before the crater's own keys in the text.
  EXPECT_LT(text.find("class Entity"), text.find("\nsize=")) << text;
  EXPECT_LT(text.find("pos[]="), text.find("\nsize="));

  // Only the type is given. The vehicle is found through its identity in the test's world, and the
  // mark is placed once both passes are done. A direction of length 2 shows that the loaded size
  // was used for this.
  Ref<CraterOnVehicle> loaded = new CraterOnVehicle(markType);
  ASSERT_EQ(testsupport::ArchiveLoadText(text, *loaded), LSOK) << text;
  EXPECT_EQ(loaded->GetVehicle(), vehicle.GetRef());
  ExpectNear(loaded->Position(), Vector3P(11, 2, 0), "placed after the second pass");
  ExpectNear(loaded->Transform().Direction(), Vector3P(2, 0, 0), "scaled by the size");

  // A zero direction loads as the default one.
  const std::string zero = std::regex_replace(text, std::regex("dir\\[\\]=\\{[^}]*\\}"), "dir[]={0,0,0}");
  Ref<CraterOnVehicle> upright = new CraterOnVehicle(markType);
  ASSERT_EQ(testsupport::ArchiveLoadText(zero, *upright), LSOK) << zero;
  EXPECT_EQ(upright->GetModelDirection(), Vector3P(0, 1, 0));
}

TEST_F(CraterTest, FailedTransfersReportTheirStatements) {
  const std::string crater = testsupport::ArchiveSaveText(*MakeCrater("CraterFx", 0.5f, 8, 2));
  const std::string mark = testsupport::ArchiveSaveText(*MakeMark(Vector3P(1, 2, 0), Vector3P(1, 0, 0)));
  // Each case renames one key in a good save, so that the load misses it. The statements are those
  // expected in the log, once each. An error inside the crater's part of a mark is reported twice
  // on its way out: by the size and then by the mark's call for that part.
  struct Case {
    bool onVehicle;
    const char *from, *to;
    std::vector<const char *> statements;
  } cases[] = {
      {false, "\nanimation=", "\nanimationX=", {"base::Serialize(ar)"}},
      {false, "\neffectsTimeToLive=", "\neffectsTimeToLiveX=", {CraterSaveText::EffectsTimeToLive}},
      {false, "\nsize=", "\nsizeX=", {CraterSaveText::Size}},
      {false, "\nclass effects", "\nclass effectsX", {CraterSaveText::Effects}},
      {true, "\npos[]=", "\nposX[]=", {CraterSaveText::Attachment}},
      {true, "\nsize=", "\nsizeX=", {CraterSaveText::Size, CraterSaveText::Crater}},
  };
  for (const Case &c : cases) {
    std::string text = c.onVehicle ? mark : crater;
    const size_t at = text.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.from;
    text.replace(at, std::strlen(c.from), c.to);
    // Without this, reports from an earlier case would be counted again, as the size statement
    // occurs in two cases.
    lines.lines.clear();
    // Both branches of the conditional must have one type, so the new mark is wrapped in a
    // Ref<Crater> first.
    Ref<Crater> loaded = c.onVehicle ? Ref<Crater>(new CraterOnVehicle(markType)) : MakeCrater(RString(), 0, 1, 1);
    EXPECT_EQ(testsupport::ArchiveLoadText(text, *loaded), LSNoEntry) << c.from;
    for (const char *statement : c.statements)
      EXPECT_EQ(Reported(statement), 1) << c.from << " " << statement << ::testing::PrintToString(lines.lines);
  }
}

// ---- the list link ----

TEST_F(CraterTest, ADestroyedCraterLeavesItsList) {
  TListBidir<Crater> list;
  Ref<Crater> first = MakeCrater(RString(), 0, 1, 1);
  Ref<Crater> second = MakeCrater(RString(), 0, 1, 1);
  list.Insert(first);
  list.Insert(second);
  // The list does not keep its members alive: dropping the only reference destroys the crater,
  // which unlinks itself. With one crater left, the check holds whichever end Insert uses.
  first = nullptr;
  EXPECT_EQ(list.First(), second.GetRef());
  second = nullptr;
  EXPECT_TRUE(list.Empty());
}

} // namespace cratertest
