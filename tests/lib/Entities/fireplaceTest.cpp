// Fireplaces: made from the "fire" row, the actions offered to a unit and
// performing them on a local and a remote fireplace, the update message
// with its "burning" item and errors, the saved state and the effects step.
// Also the AI entity's action check, which knows no action of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "lib/Entities/fireplace.hpp"
#include "lib/Entities/vehicleCreators.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/uiActions.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/archiveText.hpp"

namespace fireplacetest {

// "Pit" becomes a Fireplace through its simulation "fire", while "Walker" supplies a type for
// persons. The light's expressions read the value "burning", so its colour and brightness show
// whether the state reached the effects. The entry "other" is a plain value among the effect
// classes and must not produce an effect.
const char *const FireConfig = R"(
class CfgVehicles {
  class Pit {
    scope = 2; simulation = "fire";
    class effects { class Flames { simulation = "light"; type = "FireGlow"; }; other = 1; };
  };
  class Walker { scope = 2; simulation = "invisible"; };
};
class CfgLights {
  class FireGlow {
    position[] = {"0", "1", "0"};
    diffuse[] = {"burning", "0.5", "0"};
    ambient[] = {"0", "0", "0"};
    brightness = "burning * 0.5";
  };
};
)";

// A person whose busy action the test sets.
class BusyPerson : public Person {
public:
  using Person::Person;
  // Reports the action as under way when the type matches and there is a target; the initial -1
  // matches neither of the two fire actions.
  bool IsCursorActionDone(int32_t actionType, const Object *target) const override {
    return actionType == pending && target;
  }
  int32_t pending = -1;
};

// The network manager that records what it is asked.
class FireNetworkRecorder : public NetworkManager {
public:
  // The request is noted and not passed on, so a remote fire stays as it was until a test delivers
  // an update message to it.
  void AskForInflameFire(Fireplace *fireplace, bool burning) override { asked.push_back({fireplace, burning}); }
  struct Ask {
    Fireplace *fireplace;
    bool burning;
  };
  std::vector<Ask> asked;
};

class FireplaceTest : public typetest::TypeConfigTest {
protected:
  void SetUp() override {
    Use(FireConfig);
    // SetInstance hands back the manager it replaces, which TearDown puts back so that later tests
    // do not reach this fixture's recorder.
    previousManager = NetworkManager::SetInstance(&network);
  }
  void TearDown() override {
    NetworkManager::SetInstance(previousManager);
    ClearTypesAndConfig();
  }
  // The cast yields null when the row did not make a Fireplace, which is why tests assert the
  // result before using it. The returned reference keeps the object alive after the local one
  // ends.
  Ref<Fireplace> Make() {
    Ref<Entity> entity = NewVehicle("Pit");
    return Ref<Fireplace>(dynamic_cast<Fireplace *>(entity.GetRef()));
  }
  // A person at the position looking along the direction, with its unit.
  Ref<BusyPerson> Walker(const Vector3P &position, const Vector3P &direction) {
    Ref<EntityType> type = VehicleTypes().New("Walker");
    Ref<BusyPerson> person = new BusyPerson(nullptr, dynamic_cast<EntityAIType *>(type.GetRef()), CreateObjectId{});
    // Direction and position are put into one frame and set together, so the person is placed and
    // turned in a single step.
    Matrix4P frame = MIdentity;
    frame.SetDirectionAndUp(direction, VUp);
    frame.SetPosition(position);
    person->SetTransform(frame);
    // The link is needed both ways: the fire is handed the unit and has to get from there to the
    // person's position and busy state. A further call gives the same unit a new person.
    unit->SetPerson(person);
    person->SetUnit(unit);
    return person;
  }
  // Starts from an empty list, so the result holds just what this fire added.
  AutoArray<UIAction> Offered(Fireplace &fire, AIBrain *who, bool strict = true) {
    AutoArray<UIAction> actions;
    fire.GetActions(actions, who, true, strict);
    return actions;
  }

  entitytest::EntityLines lines;
  entitytest::WorldScope world;
  FireNetworkRecorder network;
  NetworkManager *previousManager = nullptr;
  // One unit serves all rows of a test, so whatever a row changes on it has to be set again by the
  // next.
  Ref<AIBrain> unit = new AIBrain;
};

TEST_F(FireplaceTest, TheFireRowMakesAnUnlitFireplaceWithItsEffects) {
  Ref<Fireplace> fire = Make();
  ASSERT_TRUE(fire);
  EXPECT_TRUE(fire->IsKindOf(FireplaceClassToken));
  EXPECT_TRUE(fire->IsKindOf(EntityAIClassToken));
  EXPECT_FALSE(fire->IsBurning());
  // The effects of the type's class "effects" over the kind-6 value
  // "burning": one light, off until the first burning step.
  const EntityEffects &effects = fire->GetEffects();
  EXPECT_EQ(effects.GetKind(), Fireplace::EffectsKind);
  EXPECT_EQ(effects.GetEntity(), fire.GetRef());
  // One, not two: the plain value "other" in the class makes no light.
  ASSERT_EQ(effects.GetLights().Size(), 1);
  const LightPoint &light = *effects.GetLights()[0].light;
  EXPECT_FALSE(light.IsOn());

  // The fire steps its effects at full intensity; they show only while it
  // burns.
  fire->Inflame(true);
  // The effects follow the burning state in the simulation step, so the light is read after a step
  // and not straight after Inflame.
  fire->Simulate(0.5f, SimulationImportance(0));
  EXPECT_TRUE(light.IsOn());
  // With "burning" at 1 the expressions give red 1, green 0.5 and blue 0; the alpha of 1 is not in
  // the configuration.
  EXPECT_EQ(light.GetDiffuse(), Color(1, 0.5f, 0, 1));
  // The expression gives 1 * 0.5 = 0.5 and the light holds 25, a factor of 50 between
  // configuration and light.
  EXPECT_FLOAT_EQ(light.GetBrightness(), 25);
  // The configured position (0, 1, 0) is in the fire's own frame and has to be carried into the
  // world by its transform.
  EXPECT_EQ(light.GetPosition(), fire->Transform().FastTransform(Vector3P(0, 1, 0)));
  fire->Inflame(false);
  fire->Simulate(0.5f, SimulationImportance(0));
  EXPECT_FALSE(light.IsOn());
}

TEST_F(FireplaceTest, ActionsOfferedToAUnit) {
  struct Case {
    const char *what;
    Vector3P position, direction;
    bool inVehicle;
    int32_t busy;
    bool burning, strict;
    int32_t offered; // ATNone: nothing
  };
  const Vector3P north(0, 0, 1), south(0, 0, -1);
  // The first two rows bracket the 5 m reach. The following refusals stand at 2 m, well within it,
  // and break one condition each. The last row is 50 m away and looks away from the fire, so
  // without the strict flag neither distance nor direction counts.
  const Case cases[] = {
      {"4.9 m in front", Vector3P(0, 0, -4.9f), north, false, -1, false, true, ATFireInflame},
      {"5.1 m in front", Vector3P(0, 0, -5.1f), north, false, -1, false, true, ATNone},
      {"behind him", Vector3P(0, 0, -2), south, false, -1, false, true, ATNone},
      {"in a vehicle", Vector3P(0, 0, -2), north, true, -1, false, true, ATNone},
      {"busy lighting", Vector3P(0, 0, -2), north, false, ATFireInflame, false, true, ATNone},
      {"busy putting out", Vector3P(0, 0, -2), north, false, ATFirePutDown, false, true, ATNone},
      {"burning", Vector3P(0, 0, -2), north, false, -1, true, true, ATFirePutDown},
      {"far, not strict", Vector3P(0, 0, 50), north, false, -1, false, false, ATFireInflame},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Ref<Fireplace> fire = Make();
    ASSERT_TRUE(fire);
    fire->Inflame(c.burning);
    Ref<BusyPerson> person = Walker(c.position, c.direction);
    person->pending = c.busy;
    // The unit just has to be inside something, and a second fireplace will do as the vehicle.
    Ref<Fireplace> car = c.inVehicle ? Make() : Ref<Fireplace>();
    // Set for each row, with an empty reference for the rows on foot, because the unit keeps its
    // vehicle from row to row.
    unit->SetInVehicle(car);
    const AutoArray<UIAction> actions = Offered(*fire, unit, c.strict);
    if (c.offered == ATNone) {
      EXPECT_EQ(actions.Size(), 0);
      continue;
    }
    ASSERT_EQ(actions.Size(), 1);
    ASSERT_TRUE(actions[0].action);
    EXPECT_EQ(actions[0].action->GetType(), c.offered);
    EXPECT_EQ(actions[0].action->GetTarget(), fire.GetRef());
  }
  Ref<Fireplace> fire = Make();
  // Without a unit nothing is offered, although the fire itself could be lit.
  EXPECT_EQ(Offered(*fire, nullptr).Size(), 0);
}

TEST_F(FireplaceTest, PerformingLightsALocalFireAndAsksTheOwnerOfARemoteOne) {
  Ref<Fireplace> fire = Make();
  ASSERT_TRUE(fire);
  // Both actions pass the check on the same unlit fire, so the check goes by the kind of action
  // and not by whether the fire burns.
  EXPECT_TRUE(fire->CheckAction(ATFireInflame, unit));
  EXPECT_TRUE(fire->CheckAction(ATFirePutDown, unit));
  Ref<Action> light = new ActionBasic(ATFireInflame, fire);
  Ref<Action> putOut = new ActionBasic(ATFirePutDown, fire);
  ASSERT_TRUE(light->Process(unit));
  EXPECT_TRUE(fire->IsBurning());
  ASSERT_TRUE(putOut->Process(unit));
  EXPECT_FALSE(fire->IsBurning());
  // A local fire changes its state at once and sends no request.
  EXPECT_TRUE(network.asked.empty());

  Ref<Fireplace> remote = Make();
  // From here this fire belongs to another machine, so performing the action must end in a request
  // and leave the state alone.
  remote->SetLocal(false);
  ASSERT_TRUE((Ref<Action>(new ActionBasic(ATFireInflame, remote)))->Process(unit));
  EXPECT_FALSE(remote->IsBurning());
  ASSERT_EQ(network.asked.size(), 1u);
  EXPECT_EQ(network.asked[0].fireplace, remote.GetRef());
  EXPECT_TRUE(network.asked[0].burning);

  // The owner's update lights the remote copy.
  fire->Inflame(true);
  const NetworkMessageFormat *format = GetNetworkMessageFormat(NMTUpdateFireplace);
  ASSERT_NE(format, nullptr);
  std::unique_ptr<NetworkMessage> message = CreateNetworkMessage(NMTUpdateFireplace);
  // The last argument gives the direction: true writes the fire's state into the message, false
  // reads it out. Both contexts share the one message, so what the owner wrote is what the remote
  // copy reads.
  NetworkMessageContext send(message.get(), format, NMCUpdateGeneric, true);
  ASSERT_EQ(fire->TransferMsg(send), TMOK);
  NetworkMessageContext receive(message.get(), format, NMCUpdateGeneric, false);
  ASSERT_EQ(remote->TransferMsg(receive), TMOK);
  EXPECT_TRUE(remote->IsBurning());
}

TEST_F(FireplaceTest, TheAIEntityKnowsNoActionOfItsOwn) {
  Ref<Entity> walker = NewVehicle("Walker");
  auto *entity = CastToEntityAI(walker.GetRef());
  ASSERT_NE(entity, nullptr);
  // The base check refuses the action and reports it by name.
  EXPECT_FALSE(entity->CheckAction(ATFireInflame, unit));
  EXPECT_EQ(lines.Count("report: Unknown action FireInflame"), 1);
  Ref<Fireplace> fire = Make();
  // An action that the fireplace does not know ends in the same report as on a plain entity, so it
  // gets no silent refusal.
  EXPECT_FALSE(fire->CheckAction(ATLightOn, unit));
  EXPECT_EQ(lines.Count("report: Unknown action LightOn"), 1);
  AutoArray<UIAction> actions;
  entity->GetActions(actions, unit, true, true);
  EXPECT_EQ(actions.Size(), 0);
  EXPECT_FALSE(entity->IsLightOn());
  entity->SetLightOn(true);
  EXPECT_TRUE(entity->IsLightOn());
  EXPECT_EQ(entity->GetBurnableContent(), 0.0f);
}

TEST_F(FireplaceTest, TheUpdateMessageCarriesBurningAfterTheAIItems) {
  Ref<Fireplace> fire = Make();
  ASSERT_TRUE(fire);
  // The numbers are written out on purpose: a renumbering of the message types would fail here
  // even if sender and receiver still agreed.
  EXPECT_EQ(fire->GetNMType(NMCUpdateGeneric), 137);
  EXPECT_EQ(fire->GetNMType(NMCCreate), 65);
  EXPECT_EQ(fire->GetNMType(NMCUpdatePosition), 67);
  EXPECT_EQ(fire->GetNMType(NMCUpdateDamage), 121);

  const NetworkMessageFormat *format = GetNetworkMessageFormat(NMTUpdateFireplace);
  const NetworkMessageFormat *ai = GetNetworkMessageFormat(NMTUpdateVehicleAI);
  ASSERT_NE(format, nullptr);
  ASSERT_NE(ai, nullptr);
  // The fireplace's update carries the AI update's items, then its own.
  ASSERT_EQ(format->Size(), ai->Size() + 1);
  for (int i = 0; i < ai->Size(); ++i) EXPECT_EQ((*format)[i].name, (*ai)[i].name) << i;
  // The base items fill indices 0 to Size() - 1, so the first index after them is the fireplace's
  // own item.
  const NetworkFormatItem &burning = (*format)[ai->Size()];
  EXPECT_STREQ(burning.name.Data(), "burning");
  EXPECT_EQ(burning.type, NDTBool);
  EXPECT_EQ(burning.compression, NCTNone);
  EXPECT_EQ(std::get<bool>(burning.defaultValue), false);
  EXPECT_EQ(burning.errorType, NetworkErrorType::NotEqual);
  // A differing flag counts as one whole error, so with this coefficient a wrong state weighs 100,
  // the value expected further down.
  EXPECT_EQ(burning.errorCoef, 100.0f);

  fire->Inflame(true);
  std::unique_ptr<NetworkMessage> message = CreateNetworkMessage(NMTUpdateFireplace);
  NetworkMessageContext send(message.get(), format, NMCUpdateGeneric, true);
  ASSERT_EQ(fire->TransferMsg(send), TMOK);
  auto *update = dynamic_cast<NetworkMessageUpdateFireplace *>(message.get());
  ASSERT_NE(update, nullptr);
  EXPECT_TRUE(update->burning);

  // The errors: the state against the message, and two messages.
  EXPECT_EQ(fire->CalculateError(send), 0.0f);
  fire->Inflame(false);
  EXPECT_EQ(fire->CalculateError(send), 100.0f);
  NetworkMessageUpdateFireplace older;
  // The side is copied so that the two messages differ in the burning flag alone; otherwise its
  // difference could add to the 100.
  older.targetSide = update->targetSide;
  EXPECT_EQ(update->CalculateError(older), 100.0f);
  older.burning = true;
  EXPECT_EQ(update->CalculateError(older), 0.0f);
}

TEST_F(FireplaceTest, AnUpdateOfAnotherClassAndAnErrorThatIsNotFiniteAreReported) {
  Ref<Fireplace> fire = Make();
  ASSERT_TRUE(fire);
  fire->Inflame(true);
  // The base class's message has no burning item. The fire must turn it down and keep its own
  // state, not fall back to a default.
  std::unique_ptr<NetworkMessage> plain = CreateNetworkMessage(NMTUpdateVehicleAI);
  NetworkMessageContext wrong(plain.get(), GetNetworkMessageFormat(NMTUpdateVehicleAI), NMCUpdateGeneric, false);
  EXPECT_EQ(fire->TransferMsg(wrong), TMBadMessage);
  EXPECT_TRUE(fire->IsBurning());
  // The logged text is the failed cast expression itself, so rewording that expression in the code
  // changes what is expected here.
  EXPECT_TRUE(lines.Has("dynamic_cast<NetworkMessageUpdateFireplace *>(ctx.GetNetworkMessage())"));

  std::unique_ptr<NetworkMessage> damage = CreateNetworkMessage(NMTUpdateDamageVehicleAI);
  ASSERT_NE(damage, nullptr);
  // The bad value goes in through the damage message and has to come out of the error sum. It is
  // reported but still returned, so the caller gets NaN and not a replaced value.
  dynamic_cast<NetworkMessageUpdateDamageObject &>(*damage).dammage = std::numeric_limits<float>::quiet_NaN();
  NetworkMessageContext broken(damage.get(), GetNetworkMessageFormat(NMTUpdateDamageVehicleAI), NMCUpdateDamage,
                               false);
  // Drops the lines logged so far, so that the count below covers this one call.
  lines.lines.clear();
  EXPECT_TRUE(std::isnan(fire->CalculateError(broken)));
  EXPECT_EQ(lines.Count("error: Lib/fireplace(125) : Assertion failed '_finite(error)'"), 1);
}

TEST_F(FireplaceTest, BurningSavesAndLoadsAfterTheEntityKeys) {
  Ref<Fireplace> fire = Make();
  ASSERT_TRUE(fire);
  // An unlit fire writes no key at all, since false is the default.
  EXPECT_EQ(testsupport::ArchiveSaveText(*fire).find("burning"), std::string::npos);
  fire->Inflame(true);
  const std::string text = testsupport::ArchiveSaveText(*fire);
  const size_t burning = text.find("burning=1");
  ASSERT_NE(burning, std::string::npos) << text;
  // Starts unlit, so it can burn afterwards only if the key was read.
  Ref<Fireplace> loaded = Make();
  ASSERT_EQ(testsupport::ArchiveLoadText(text, *loaded), LSOK);
  EXPECT_TRUE(loaded->IsBurning());

  // A missing key loads the default.
  fire->Inflame(false);
  const std::string unlit = testsupport::ArchiveSaveText(*fire);
  // The loaded fire is still burning here and the text has no key. Loading must set the default
  // actively; leaving the field untouched would keep the fire alight.
  ASSERT_EQ(testsupport::ArchiveLoadText(unlit, *loaded), LSOK);
  EXPECT_FALSE(loaded->IsBurning());
}

} // namespace fireplacetest
