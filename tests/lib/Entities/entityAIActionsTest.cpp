// In-game actions of AI entities: the actions an entity offers a unit
// (script and type user actions, lights, supply, healing, first aid,
// weapons and magazines), their texts, and carrying them out, with actions
// whose index or id the entity does not have.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "El/Evaluator/gameState.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/Commands/lineScript.hpp"
#include "lib/Engine/drawText.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionResources.hpp"
#include "lib/Ui/uiActions.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/support/tempDir.hpp"

namespace entityaiactions {

// Each weapon takes one kind of magazine, and only Flare has a use action. So a UseMagazine offer
// can come from Flare alone, while showSwitchAction lets both weapons be offered for switching.
const char *const WeaponsConfig = R"(
class CfgAmmo { class Round { simulation = "shotBullet"; hit = 1; }; };
class CfgMagazines {
  class Clip { count = 30; ammo = "Round"; displayName = "Clip"; };
  class Flare { count = 1; ammo = "Round"; displayName = "Flare"; useAction = 1; };
};
class CfgWeapons {
  class Rifle { type = 1; displayName = "Rifle"; muzzles[] = {"this"}; magazines[] = {"Clip"}; modes[] = {"this"};
                showSwitchAction = 1; };
  class Tube { type = 1; displayName = "Tube"; muzzles[] = {"this"}; magazines[] = {"Flare"}; modes[] = {"this"};
               showSwitchAction = 1; };
};
)";

// An AI type whose user actions, supply and flags the test sets.
class ActionType : public EntityAIType {
public:
  // There is no config entry to read from, so the fields are filled by hand. The display name
  // turns up in reports, as in "crate (Crate)".
  ActionType() : EntityAIType(ParamEntryPtr()) {
    _shapeRef = 1;
    _scope = 1;
    _displayName = "Crate";
  }
  bool IsAbstract() const override { return false; }
  // The returned reference points into the array, so a caller finishes with it before the next
  // Define, which may move the elements. The default radius of 100 keeps distance out of tests
  // that do not set it.
  UserTypeAction &Define(const char *name, const char *condition, float priority, float radius = 100) {
    UserTypeAction action;
    action.name = name;
    action.condition = condition;
    action.priority = priority;
    action.radius = radius;
    _userTypeActions.Add(action);
    return _userTypeActions[_userTypeActions.Size() - 1];
  }
  // The point is relative to the attendant: with (0, 0, 1), a person at z = -5 looking along +z
  // supplies at z = -4.
  void SetAttendant(const Vector3P &supplyPoint) {
    _flags[FlagAttendant] = true;
    _supplyPoint = supplyPoint;
  }
  void SetForceSupply() { _forceSupply = true; }
};

// An entity with weapons whose crew, lights and supply answers the test
// sets; its own weapons belong to the gunner, and what it fires and
// selects is recorded.
class ActingEntity : public EntityAIFull {
public:
  explicit ActingEntity(EntityAIType *type) : EntityAIFull(nullptr, type, CreateObjectId{}) {}
  AIBrain *DriverBrain() const override { return driver; }
  AIBrain *CommanderUnit() const override { return commander; }
  bool HasLights() const override { return lights; }
  // Rearm is added whatever the unit or flags, so its presence in a list shows only that the
  // entity asked for supply actions at all.
  void GetSupplyActions(AutoArray<UIAction> &actions, AIBrain *, bool) override {
    actions.Add(UIAction(new ActionBasic(ATRearm, this)));
  }
  bool FindTurretByGunner(const Object *who, TurretContext &context) const override {
    // Without the first test a null person would match a null gunner and be given the weapons.
    if (!gunner || who != gunner) return false;
    context._gunner = gunner;
    context._weapons = const_cast<WeaponsState *>(&_weaponsState);
    return true;
  }
  // Visits exactly one turret, even when its gunner is null, and passes on the functor's answer.
  // The casts are needed because the method is const while the context and the functor take
  // pointers that can modify.
  bool ForEachTurret(ITurretFunc &func) const override {
    TurretContext context;
    context._gunner = gunner;
    context._weapons = const_cast<WeaponsState *>(&_weaponsState);
    return func(const_cast<ActingEntity *>(this), context);
  }
  // Nothing is really fired. The slot and the target of one shot stand at the same index in the
  // two vectors, and a null target is recorded like any other.
  bool Fire(const TurretContext &, int slot, Object *target) override {
    fired.push_back(slot);
    firedAt.push_back(target);
    return true;
  }
  // Only records the request: the current weapon in the state stays as it was.
  void RequestSelectWeapon(const TurretContext &context, int slot) override { selected.push_back(slot); }
  void OnWeaponsChanged() override { ++weaponChanges; }
  // Shares one record with HealAction, so the order between the two kinds of call is kept. Both
  // answer true, which lets a test see that the entity's answer is what PerformAction returns.
  bool GetInAction(Person *, Action *action) override {
    asked.push_back(action->GetType());
    return true;
  }
  bool HealAction(Person *, Action *action) override {
    asked.push_back(action->GetType());
    return true;
  }
  std::vector<int> asked;
  AIBrain *driver = nullptr, *commander = nullptr;
  Person *gunner = nullptr;
  bool lights = false;
  std::vector<int> fired, selected;
  std::vector<Object *> firedAt;
  int weaponChanges = 0;
};

// A person that can supply (heal) others, and that drops the magazines the
// test gives it when it takes something.
class Medic : public Person {
public:
  using Person::Person;
  bool CanSupply(const EntityAI *) const override { return canSupply; }
  // Accepts any weapon and asks for the same magazines to be dropped each time, so the texts about
  // dropping depend only on what the test put in drops.
  bool CheckTakeWeapon(const WeaponType *, RefArray<Magazine> &toDrop) const override {
    for (const Ref<Magazine> &magazine : drops) toDrop.Add(magazine);
    return true;
  }
  bool CheckTakeMagazine(const MagazineType *, RefArray<Magazine> &toDrop) const override {
    for (const Ref<Magazine> &magazine : drops) toDrop.Add(magazine);
    return true;
  }
  // Records the type before answering, so refused actions are listed too. With handles at 0 the
  // entity gets its turn; any other value settles the action here.
  int PerformUserAction(int actionType, Object *) override {
    handled.push_back(actionType);
    return handles;
  }
  bool canSupply = false;
  int handles = 0;
  std::vector<int> handled;
  RefArray<Magazine> drops;
};

// Starts in daylight, at 0, and a test raises the value to bring on the night. The entity reads it
// through GScene, which the fixture points here.
class NightScene : public SceneDouble {
public:
  float GetMainLightNight() const override { return night; }
  float night = 0;
};

// An action that records the brain it processes with.
class RecordedAction : public Action {
public:
  // The type is there because the base needs one. Process does not look at it and does not touch
  // any lights.
  RecordedAction() : Action(ATLightOn) {}
  bool Process(AIBrain *unit) override {
    brains.push_back(unit);
    return true;
  }
  std::vector<AIBrain *> brains;
};

// Every test starts with one unit on foot, its person a Medic 5 m from the entity and facing it.
// The scene pointer, the current folder and the script folders are global, so they are replaced
// for the test and put back afterwards.
class EntityAIActionsTest : public typetest::TypeConfigTest {
protected:
  void SetUp() override {
    Use(WeaponsConfig);
    _previousScene = GScene;
    GScene = &scene;
    _previousFolder = Platform::CurrentFolder();
    // If this fails, SetUp ends here and the test body is skipped, but TearDown still runs and
    // must cope with entity and person being null.
    ASSERT_TRUE(Platform::SetCurrentFolder(dir.Path().string()));
    // The folder is relative, so it is found under the temporary folder made current just above.
    // WriteScript puts its files in the same place.
    ScriptFolders() = ScriptFolderSettings{RString("mission\\"), RString(), RString()};
    entity = new ActingEntity(type);
    personType->SetAttendant(Vector3P(0, 0, 1));
    person = new Medic(nullptr, personType, CreateObjectId{});
    // The link is set from both sides: actions reach the person through the unit, and the person
    // must know its unit as well.
    unit->SetPerson(person);
    person->SetUnit(unit);
    Place(Vector3P(0, 0, -5), Vector3P(0, 0, 1));
  }
  void TearDown() override {
    ScriptFolders() = ScriptFolderSettings();
    (void)Platform::SetCurrentFolder(_previousFolder);
    // The scene is a member of the fixture, so the global pointer must let go of it before the
    // fixture is destroyed.
    GScene = _previousScene;
    // The entity and the person go before the type banks and the config are cleared, because the
    // magazines they hold were made from types in those banks.
    entity = nullptr;
    person = nullptr;
    WeaponTypes().Clear();
    MagazineTypes().Clear();
    ClearTypesAndConfig();
  }
  // The unit's person at the position looking along the direction; the
  // entity stands at the origin looking along +z.
  void Place(const Vector3P &position, const Vector3P &direction) {
    Matrix4P frame = MIdentity;
    frame.SetDirectionAndUp(direction, VUp);
    frame.SetPosition(position);
    person->SetTransform(frame);
  }
  // With strict off the offers are those of an AI unit, for which neither reach nor facing counts.
  // With it on they are the player's.
  AutoArray<UIAction> Offered(bool strict = true) {
    AutoArray<UIAction> actions;
    entity->GetActions(actions, unit, true, strict);
    return actions;
  }
  // Keeps the order of the offers, so comparing with a list of names checks the order as well as
  // the content.
  static std::vector<std::string> Types(const AutoArray<UIAction> &actions) {
    std::vector<std::string> names;
    for (const UIAction &action : actions) names.push_back(GetUIActionTypeName(action.action->GetType()).Data());
    return names;
  }
  // The creator is fixed at 1, so the id alone tells magazines apart. A magazine action names its
  // magazine by both numbers: creator 1 and id 4 for the one made with id 4.
  static Ref<Magazine> NewMagazine(const char *type, int ammo, int id) {
    Ref<Magazine> magazine = new Magazine(MagazineTypes().New(type));
    magazine->SetAmmo(ammo);
    magazine->_creator = 1;
    magazine->_id = id;
    return magazine;
  }
  // The texts of the action as the actor reads them.
  std::vector<std::string> Texts(const Action &action, EntityAI *actor, bool *answer = nullptr) {
    ActionTextContext text;
    // The answer is kept apart from the texts, so a test can tell that an action was refused and
    // not merely that it had nothing to say.
    const bool added = entity->GetActionText(text, &action, actor);
    if (answer) *answer = added;
    std::vector<std::string> out;
    for (int i = 0; i < text.Size(); ++i) out.push_back(text.GetPlain(i).Data());
    return out;
  }
  // The gunner holds Rifle (slot 0, current) and Tube (slot 1) with the
  // magazines given.
  void Arm(std::initializer_list<Ref<Magazine>> magazines) {
    // Making the person the gunner is what lets FindTurretByGunner hand out the weapons. An actor
    // that is not the gunner gets none.
    entity->gunner = person;
    WeaponsState &state = entity->GetWeaponsState();
    for (const char *name : {"Rifle", "Tube"}) {
      Ref<WeaponType> weapon = WeaponTypes().New(name);
      // Slots are appended, in the order Rifle then Tube, so Arm is called once in a test. The
      // magazines are only carried: a test that needs one loaded sets the slot's magazine itself.
      entitytest::AddSlot(state, nullptr, weapon->GetMuzzles()[0], nullptr, weapon);
    }
    state._magazines.Clear();
    for (const Ref<Magazine> &magazine : magazines) state._magazines.Add(magazine);
    state._currentWeapon = 0;
  }
  void WriteScript(const std::string &name, const std::string &text) { dir.Write("mission/" + name, text); }

  // Members are destroyed in reverse order, so the collected lines outlast the world, the scene
  // and the entities declared after them.
  entitytest::EntityLines lines;
  entitytest::WorldScope world;
  NightScene scene;
  testsupport::TempDir dir;
  Ref<ActionType> type = new ActionType();
  Ref<ActionType> personType = new ActionType();
  Ref<ActingEntity> entity;
  Ref<Medic> person;
  Ref<AIBrain> unit = new AIBrain;

private:
  AbstractScene *_previousScene = nullptr;
  std::string _previousFolder;
};

// ---- script user actions -------------------------------------------------------------------

TEST_F(EntityAIActionsTest, ScriptUserActionsAreOfferedByPriorityLessAThousandthPerId) {
  // The four actions get ids 0 to 3. Only the last hides on use and shows no window, and the
  // shortcuts run from 10 to 13, so each offer can be traced to its action.
  for (int i = 0; i < 4; ++i) entity->AddUserAction("Open", "", GameValue(), 1.5f, i != 3, i == 3, 10 + i, "");
  // Removing the middle two shows that ids are not renumbered. The survivor with id 3 is second in
  // the list yet gets 1.5 - 3 * 0.001 = 1.497, where its position would have given 1.499.
  entity->RemoveUserAction(1);
  entity->RemoveUserAction(2);
  const AutoArray<UIAction> actions = Offered();
  ASSERT_EQ(actions.Size(), 2);
  EXPECT_EQ(actions[0].action->GetType(), ATUser);
  EXPECT_EQ(static_cast<const ActionIndex &>(*actions[0].action).GetIndex(), 0);
  EXPECT_EQ(static_cast<const ActionIndex &>(*actions[1].action).GetIndex(), 3);
  EXPECT_EQ(actions[0].priority, 1.5f);
  EXPECT_EQ(actions[1].priority, 1.497f);
  EXPECT_TRUE(actions[0].showWindow);
  EXPECT_FALSE(actions[0].hideOnUse);
  EXPECT_EQ(actions[0].shortcut, 10);
  EXPECT_FALSE(actions[1].showWindow);
  EXPECT_TRUE(actions[1].hideOnUse);
  EXPECT_EQ(actions[1].shortcut, 13);
}

TEST_F(EntityAIActionsTest, ConditionsSeeTheUnitsPersonAndTheTarget) {
  entity->AddUserAction("Always", "", GameValue(), 1, true, false, -1, "");
  entity->AddUserAction("Never", "", GameValue(), 1, true, false, -1, "false");
  // The condition stores what it was given in two globals and ends with true, because its last
  // value decides whether the action is offered.
  entity->AddUserAction("Seen", "", GameValue(), 1, true, false, -1, "seenThis = _this; seenTarget = _target; true");
  const AutoArray<UIAction> actions = Offered();
  ASSERT_EQ(actions.Size(), 2);
  // The refused action between the two still holds id 1, so the second offer has id 2.
  EXPECT_EQ(static_cast<const ActionIndex &>(*actions[1].action).GetIndex(), 2);
  EXPECT_EQ(entitytest::ObjectOf(entitytest::MissionGlobal(world.world, "seenthis")), person.GetRef());
  EXPECT_EQ(entitytest::ObjectOf(entitytest::MissionGlobal(world.world, "seentarget")), entity.GetRef());
}

TEST_F(EntityAIActionsTest, ScriptUserActionsNeedTheEntityNearAndInFrontUnlessItIsTheUnitsVehicle) {
  entity->AddUserAction("Open", "", GameValue(), 1, true, false, -1, "");
  struct Case {
    Vector3P position, direction;
    bool strict, inside;
    size_t offered;
  };
  // Looking along -z from a negative z turns the person's back to the entity. Strict offers work
  // at 5 m but not at 11 m, and not with the back turned. The last two cases fail both conditions
  // and are still offered, once for not being strict and once for being in the vehicle.
  const Case cases[] = {
      {{0, 0, -5}, {0, 0, 1}, true, false, 1},   {{0, 0, -11}, {0, 0, 1}, true, false, 0},
      {{0, 0, -5}, {0, 0, -1}, true, false, 0},  {{0, 0, -11}, {0, 0, -1}, false, false, 1},
      {{0, 0, -11}, {0, 0, -1}, true, true, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.position.Z() << " " << c.direction.Z() << " " << c.strict);
    Place(c.position, c.direction);
    // Set in every round, also to null, since the unit is the same one throughout.
    unit->SetInVehicle(c.inside ? entity.GetRef() : nullptr);
    EXPECT_EQ(size_t(Offered(c.strict).Size()), c.offered);
  }
}

// ---- type user actions ---------------------------------------------------------------------

TEST_F(EntityAIActionsTest, TypeUserActionsKeepTheirRadiusForPlayersAndOnlyForPlayerFromAI) {
  // The radius is 2 and the person will stand 3 m away, so a strict list must leave this action
  // out. The next one has the default radius and stays in reach.
  UserTypeAction &near = type->Define("Open", "true", 2, 2);
  near.showWindow = true;
  near.shortcut = 36;
  type->Define("Knock", "true", 2).onlyForPlayer = true;
  type->Define("Never", "false", 2);
  Place(Vector3P(0, 0, -3), Vector3P(0, 0, 1));
  // The player (check flag set) is 3 m from the first action's point.
  AutoArray<UIAction> player = Offered(true);
  ASSERT_EQ(player.Size(), 1);
  EXPECT_EQ(player[0].action->GetType(), ATUserType);
  EXPECT_EQ(static_cast<const ActionIndex &>(*player[0].action).GetIndex(), 1);
  // The thousandth comes from the action's index in the type, 1, and not from its place in the
  // list, which is 0.
  EXPECT_EQ(player[0].priority, 2.0f - 0.001f);
  // An AI unit at any distance, but not the player's own.
  Place(Vector3P(0, 0, -300), Vector3P(0, 0, 1));
  AutoArray<UIAction> ai = Offered(false);
  ASSERT_EQ(ai.Size(), 1);
  EXPECT_EQ(static_cast<const ActionIndex &>(*ai[0].action).GetIndex(), 0);
  // Index 0 takes nothing off the priority.
  EXPECT_EQ(ai[0].priority, 2.0f);
  EXPECT_TRUE(ai[0].showWindow);
  EXPECT_EQ(ai[0].shortcut, 36);
}

TEST_F(EntityAIActionsTest, TypeUserActionsByNameRunWithThis) {
  // The names differ only in case, and the lookup ignores case. The first match wins, so the
  // second statement must never run.
  type->Define("Open", "true", 1).statement = "ranFirst = this";
  type->Define("OPEN", "true", 1).statement = "ranSecond = this";
  type->Define("Shut", "false", 1);
  // A name the type does not have counts as disabled, just like one whose condition is false.
  EXPECT_TRUE(entity->IsTypeUserActionDisabled("nosuch"));
  EXPECT_FALSE(entity->IsTypeUserActionDisabled("open"));
  EXPECT_TRUE(entity->IsTypeUserActionDisabled("Shut"));
  entity->RunTypeUserAction("open");
  EXPECT_EQ(entitytest::ObjectOf(entitytest::MissionGlobal(world.world, "ranfirst")), entity.GetRef());
  EXPECT_FALSE(entitytest::HasMissionGlobal(world.world, "ransecond"));
  // Nothing is expected of this call except that it returns.
  entity->RunTypeUserAction("nosuch");
}

// ---- lights, destruction, supply, healing --------------------------------------------------

TEST_F(EntityAIActionsTest, TheDriverSwitchesTheLightsAtNight) {
  entity->lights = true;
  entity->driver = unit;
  EXPECT_TRUE(Offered().Size() == 0) << "daylight";
  scene.night = 0.5f;
  EXPECT_EQ(Types(Offered()), std::vector<std::string>{"LightOn"});
  ASSERT_TRUE(entity->PerformAction(Ref<Action>(new ActionBasic(ATLightOn, entity)), unit));
  EXPECT_TRUE(entity->IsLightOn());
  scene.night = 0;
  // The lights are still on from the action just performed, so in daylight the offer is to switch
  // them off.
  EXPECT_EQ(Types(Offered()), std::vector<std::string>{"LightOff"});
  ASSERT_TRUE(entity->PerformAction(Ref<Action>(new ActionBasic(ATLightOff, entity)), unit));
  EXPECT_FALSE(entity->IsLightOn());
  // It is night and the lights are off, so the missing driver is the only thing that can hold the
  // offer back.
  entity->driver = nullptr;
  scene.night = 0.5f;
  EXPECT_EQ(Offered().Size(), 0) << "not the driver";
}

TEST_F(EntityAIActionsTest, ADestroyedEntityOffersOnlyUserActionsAndLightsAndSupplyNeedsAFriend) {
  type->SetForceSupply();
  // The entity is made anew after the type is changed, because the one from SetUp was built while
  // the type had no forced supply.
  entity = new ActingEntity(type);
  entity->AddUserAction("Open", "", GameValue(), 1, true, false, -1, "");
  entity->lights = true;
  entity->driver = unit;
  entity->SetSide(TWest);
  unit->SetSide(TWest);
  // Half damage is what makes healing possible. With the sides equal, all four kinds of offer then
  // appear at once.
  entity->SetDamage(0.5f);
  person->canSupply = true;
  scene.night = 1;
  EXPECT_EQ(Types(Offered()), (std::vector<std::string>{"User", "LightOn", "Rearm", "HealSoldier"}));
  // Only the supply offer depends on the side: a medic may still heal an enemy.
  unit->SetSide(TEast);
  EXPECT_EQ(Types(Offered()), (std::vector<std::string>{"User", "LightOn", "HealSoldier"})) << "an enemy";
  // Death takes away healing too, although the damage and the medic are unchanged.
  entity->SetDead(true);
  EXPECT_EQ(Types(Offered()), (std::vector<std::string>{"User", "LightOn"}));
}

TEST_F(EntityAIActionsTest, AttendantsHealTheWoundedAndGiveFirstAidToTheUnconscious) {
  // The entity is not the attendant's vehicle: the attendant must be able
  // to supply it.
  entity->SetDamage(0.25f);
  // The entity is wounded, but a person that cannot supply it is offered nothing.
  EXPECT_EQ(Offered().Size(), 0);
  person->canSupply = true;
  AutoArray<UIAction> heal = Offered();
  ASSERT_EQ(Types(heal), std::vector<std::string>{"HealSoldier"});
  // The person stands at z = -5 looking along +z and its supply point is 1 m ahead, so -5 + 1 =
  // -4.
  EXPECT_EQ(heal[0].position, Vector3P(0, 0, -4)) << "the attendant's supply point";
  Ref<AIBrain> commander = new AIBrain;
  entity->commander = commander;
  // First aid looks at the life state of the entity's commander, not at that of the unit giving
  // it.
  commander->SetLifeState(LifeUnconscious);
  EXPECT_EQ(Types(Offered()), std::vector<std::string>{"HealSoldier"}) << "5 m is too far for first aid";
  Place(Vector3P(0, 0, -2), Vector3P(0, 0, 1));
  AutoArray<UIAction> aid = Offered();
  ASSERT_EQ(Types(aid), (std::vector<std::string>{"HealSoldier", "FirstAid"}));
  // First aid is placed at the person's own position. The supply point would be at z = -1.
  EXPECT_EQ(aid[1].position, Vector3P(0, 0, -2));
  Place(Vector3P(0, 0, -5), Vector3P(0, 0, 1));
  EXPECT_EQ(Types(Offered(false)), (std::vector<std::string>{"HealSoldier", "FirstAid"})) << "no reach for AI";
  unit->SetInVehicle(entity);
  EXPECT_EQ(Offered().Size(), 0) << "not on foot";
  unit->SetInVehicle(nullptr);
  // The two causes are removed separately: the damage for healing, the life state for first aid.
  entity->SetDamage(0);
  commander->SetLifeState(LifeAlive);
  EXPECT_EQ(Offered().Size(), 0);
}

// ---- weapons and magazines -----------------------------------------------------------------

TEST_F(EntityAIActionsTest, TheGunnerIsOfferedOtherMuzzlesAndMagazinesWithAUseAction) {
  // The third magazine is an empty Flare. It has a use action like the second, but without rounds
  // it must not be offered.
  Arm({NewMagazine("Clip", 30, 1), NewMagazine("Flare", 1, 2), NewMagazine("Flare", 0, 3)});
  // The Flare with id 2 is already loaded in the Tube and is offered all the same.
  entity->GetWeaponsState().GetSlot(1)._magazine = entity->GetWeaponsState()._magazines[1];
  AutoArray<UIAction> actions = Offered();
  ASSERT_EQ(Types(actions), (std::vector<std::string>{"SwitchWeapon", "UseMagazine"}));
  // Slot 0 is the current weapon, so only slot 1 is something to switch to.
  EXPECT_EQ(static_cast<const ActionWeaponIndex &>(*actions[0].action).GetSlot(), 1);
  EXPECT_EQ(actions[0].priority, 0.0f - 0.01f);
  EXPECT_EQ(static_cast<const ActionMagazine &>(*actions[1].action).GetId(), 2);
  // This priority is higher than that of the switch before it, so the list is not sorted by
  // priority.
  EXPECT_EQ(actions[1].priority, 0.0f - 0.0001f);
  entity->gunner = nullptr;
  EXPECT_EQ(Offered().Size(), 0) << "no weapon holder of the unit";
}

// ---- texts ---------------------------------------------------------------------------------

TEST_F(EntityAIActionsTest, TakeTextsNameTheWeaponOrMagazineWhatIsDroppedAndWhatIsLeft) {
  type->SetForceSupply();
  entity = new ActingEntity(type);
  // Forced: the type has no room of its own.
  entity->GetSupply()->AddWeaponCargo(WeaponTypes().New("Rifle"), 2, true);
  entity->GetSupply()->AddMagazineCargo(NewMagazine("Flare", 1, 7), true);
  // The rounds differ, 30 and 5, to show that the texts group magazines by type and not by how
  // full they are.
  person->drops.Add(NewMagazine("Clip", 30, 1));
  person->drops.Add(NewMagazine("Clip", 5, 2));
  person->drops.Add(NewMagazine("Flare", 1, 3));
  // Without an actor there is nobody to drop anything, so the list of dropped magazines is missing
  // and only the name and the number left remain.
  EXPECT_EQ(Texts(ActionWeapon(ATTakeWeapon, entity, "Rifle"), nullptr),
            (std::vector<std::string>{"Rifle", " (2 left)"}));
  // Taking a weapon names each dropped magazine in turn, while taking a magazine, below, counts
  // them by type: two Clips become "2 x Clip".
  EXPECT_EQ(Texts(ActionWeapon(ATTakeDropWeapon, entity, "Rifle"), person),
            (std::vector<std::string>{"Rifle", "Clip, Clip, Flare", " (2 left)"}));
  EXPECT_EQ(Texts(ActionMagazineType(ATTakeDropMagazine, entity, "Flare"), person),
            (std::vector<std::string>{"Flare", "2 x Clip, 1 x Flare", " (1 left)"}));
  // Starts as true so that the false checked below can only come from the call.
  bool answer = true;
  EXPECT_TRUE(Texts(ActionWeapon(ATTakeWeapon, entity, "Tube"), nullptr, &answer).empty());
  EXPECT_FALSE(answer);
  // The report prints a pointer whose value can vary between runs, so the text before it and the
  // name after it are looked for separately.
  EXPECT_TRUE(lines.Has("report: Action TakeWeapon - bad weapon 0x"));
  EXPECT_TRUE(lines.Has(" Tube"));
  EXPECT_TRUE(Texts(ActionMagazineType(ATTakeMagazine, entity, "Clip"), nullptr).empty());
  EXPECT_TRUE(lines.Has("report: Action TakeMagazine - bad magazine 0x0 Clip"));
}

TEST_F(EntityAIActionsTest, UserTextsAreStructuredAndUnknownActionsAreReported) {
  entity->AddUserAction("<t>Open</t> the lid", "", GameValue(), 1, true, false, -1, "");
  UserTypeAction &defined = type->Define("Open", "true", 1);
  // A type action gives two texts, this one and then the default. The tags are parsed as markup
  // and do not appear in the plain text.
  defined.displayName = "Open <t>now</t>";
  defined.displayNameDefault = "Open";
  EXPECT_EQ(Texts(ActionIndex(ATUser, entity, 0), person), std::vector<std::string>{"Open the lid"});
  EXPECT_TRUE(Texts(ActionIndex(ATUser, entity, 99), person).empty());
  EXPECT_EQ(Texts(ActionIndex(ATUserType, entity, 0), person), (std::vector<std::string>{"Open now", "Open"}));
  ActionTextContext text;
  entity->GetActionText(text, Ref<Action>(new ActionIndex(ATUser, entity, 0)), person);
  ASSERT_EQ(text.Size(), 1);
  // The plain text alone would not show whether the markup was parsed into a structure, so the
  // kind of node is checked as well.
  EXPECT_STREQ(text.GetText(0)->GetTypeName(), "NodeStructured");
  bool answer = true;
  EXPECT_TRUE(Texts(ActionIndex(ATUserType, entity, 7), person, &answer).empty());
  EXPECT_FALSE(answer);
  EXPECT_EQ(lines.Count("report: Unknown action UserType"), 1);
  // An action type the entity has no text for is refused and reported in the same way as a bad
  // index.
  EXPECT_TRUE(Texts(ActionBasic(ATLand, entity), person, &answer).empty());
  EXPECT_FALSE(answer);
  EXPECT_EQ(lines.Count("report: Unknown action Land"), 1);
}

TEST_F(EntityAIActionsTest, WeaponTextsOfTheActorsHolder) {
  // Three Clips are carried and the text below says "2". It counts magazines, not the 42 rounds in
  // them, and does not count all three.
  Arm({NewMagazine("Clip", 30, 1), NewMagazine("Clip", 12, 2), NewMagazine("Clip", 0, 3), NewMagazine("Flare", 1, 4)});
  entity->GetWeaponsState().GetSlot(0)._magazine = entity->GetWeaponsState()._magazines[0];
  EXPECT_EQ(Texts(ActionWeaponIndex(ATUseWeapon, entity, person, 0), person),
            (std::vector<std::string>{"Rifle", "2"}));
  EXPECT_EQ(Texts(ActionWeaponIndex(ATSwitchWeapon, entity, person, 1), person), std::vector<std::string>{"Tube"});
  // Hiding a weapon names no slot, hence -1. The text falls back on the current weapon, which Arm
  // set to slot 0.
  EXPECT_EQ(Texts(ActionWeaponIndex(ATHideWeapon, entity, person, -1), person), std::vector<std::string>{"Rifle"})
      << "the current weapon";
  EXPECT_EQ(Texts(ActionMagazine(ATUseMagazine, entity, person, 1, 4), person),
            (std::vector<std::string>{"Flare", "1"}));
  struct Case {
    Ref<Action> action;
    EntityAI *actor;
    const char *report;
  };
  // Each case breaks one link: an actor that is not the gunner, a slot beyond the two that exist,
  // a null target, and a creator and id that no carried magazine has.
  const Case cases[] = {
      {new ActionWeaponIndex(ATUseWeapon, entity, person, 0), entity, "report: Action UseWeapon - wrong weapon system"},
      {new ActionWeaponIndex(ATUseWeapon, entity, person, 9), person, "report: Action UseWeapon - wrong weapon 9"},
      {new ActionWeaponIndex(ATSwitchWeapon, nullptr, person, 0), person, "report: Action SwitchWeapon - wrong target"},
      {new ActionMagazine(ATUseMagazine, entity, person, 5, 6), person,
       "report: Action UseMagazine - wrong magazine 5:6"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.report);
    bool answer = true;
    EXPECT_TRUE(Texts(*c.action, c.actor, &answer).empty());
    EXPECT_FALSE(answer);
    // Exactly one report per case also shows that no earlier case produced the same line.
    EXPECT_EQ(lines.Count(c.report), 1);
  }
}

// ---- carrying out --------------------------------------------------------------------------

TEST_F(EntityAIActionsTest, UserActionScriptsStartByExtensionWithTheirArgument) {
  // The capitals show that the extension is compared without regard to case: this script must
  // still count among the VM scripts.
  WriteScript("open.ZXF", "x = 1;");
  WriteScript("open.zxs", "x = 1\n");
  entity->AddUserAction("Open", "open.ZXF", GameValue(), 1, true, false, -1, "");
  entity->AddUserAction("Open", "open.zxs", GameValue(RString("lid")), 1, true, false, -1, "");
  entity->AddUserAction("Silent", "", GameValue(), 1, true, false, -1, "");
  EXPECT_TRUE(entity->PerformAction(Ref<Action>(new ActionIndex(ATUser, entity, 0)), unit));
  // The two extensions run in different ways, so the counters are checked separately: zxf raises
  // the first, zxs the second.
  EXPECT_EQ(world.world.GetScriptVMCount(), 1);
  EXPECT_EQ(world.world.GetScriptCount(), 0);
  EXPECT_TRUE(entity->PerformAction(Ref<Action>(new ActionIndex(ATUser, entity, 1)), unit));
  ASSERT_EQ(world.world.GetScriptCount(), 1);
  const GameValue &argument = static_cast<Script *>(world.world.GetScript(0))->GetArgument();
  // The script receives the target, the person acting, the id of the action and the argument given
  // when the action was added. The id is 1 because this action was added second.
  ASSERT_EQ(argument.GetArray().Size(), 4);
  EXPECT_EQ(entitytest::ObjectOf(argument.GetArray()[0]), entity.GetRef());
  EXPECT_EQ(entitytest::ObjectOf(argument.GetArray()[1]), person.GetRef());
  EXPECT_EQ(argument.GetArray()[2].GetScalar(), 1.0f);
  EXPECT_STREQ(argument.GetArray()[3].GetString().Data(), "lid");
  EXPECT_TRUE(entity->PerformAction(Ref<Action>(new ActionIndex(ATUser, entity, 2)), unit));
  // An action without a script still succeeds, and the two scripts started before remain the only
  // ones.
  EXPECT_EQ(world.world.GetScriptVMCount() + world.world.GetScriptCount(), 2) << "no script named";
}

TEST_F(EntityAIActionsTest, ScriptsOutsideTheScriptFoldersAreRefused) {
  // The files do exist, one level above the script folder, so the refusal comes from the path and
  // not from a missing file.
  dir.Write("x.zxs", "x = 1\n");
  dir.Write("x.zxf", "x = 1;");
  entity->AddUserAction("Up", "..\\x.zxs", GameValue(), 1, true, false, -1, "");
  entity->AddUserAction("Up", "..\\x.zxf", GameValue(), 1, true, false, -1, "");
  // The answer of the call is left open. What matters is one report for each path and that nothing
  // was started.
  for (int id = 0; id < 2; ++id) entity->PerformAction(Ref<Action>(new ActionIndex(ATUser, entity, id)), unit);
  EXPECT_EQ(lines.Count("report: Invalid path (only relative paths supported): '..\\x.zxs'"), 1);
  EXPECT_EQ(lines.Count("report: Invalid path (only relative paths supported): '..\\x.zxf'"), 1);
  EXPECT_EQ(world.world.GetScriptVMCount() + world.world.GetScriptCount(), 0);
}

TEST_F(EntityAIActionsTest, ThePersonHandlesGettingInAndHealingBeforeTheEntity) {
  // First aid stands last because ActingEntity does not answer it itself. When the person declines
  // too, it is the only one of the five that fails.
  const int32_t types[] = {ATGetInCargo, ATMoveToDriver, ATDropWeapon, ATHealSoldier, ATFirstAid};
  const auto perform = [&](int32_t type) {
    return entity->PerformAction(Ref<Action>(new ActionBasic(UIActionType(type), entity)), unit);
  };
  for (int32_t type : types) EXPECT_EQ(perform(type), type != ATFirstAid) << type;
  // The person is asked about all five, in order, even though it declines each one.
  EXPECT_EQ(person->handled, std::vector<int>(std::begin(types), std::end(types)));
  EXPECT_EQ(entity->asked, (std::vector<int>{ATGetInCargo, ATMoveToDriver, ATDropWeapon, ATHealSoldier}));
  person->handles = 1;
  for (int32_t type : types) EXPECT_TRUE(perform(type)) << type;
  // Still the four from the first round: once the person says it handled an action, the entity is
  // no longer asked.
  EXPECT_EQ(entity->asked.size(), 4u) << "the person's answer decides";
}

TEST_F(EntityAIActionsTest, TypeUserActionsRunTheirStatementWithThis) {
  type->Define("Open", "true", 1).statement = "opened = this";
  EXPECT_TRUE(entity->PerformAction(Ref<Action>(new ActionIndex(ATUserType, entity, 0)), unit));
  EXPECT_EQ(entitytest::ObjectOf(entitytest::MissionGlobal(world.world, "opened")), entity.GetRef());
}

TEST_F(EntityAIActionsTest, AnIndexOrIdTheEntityDoesNotHaveOnlyReports) {
  // With two actions defined the valid indices are 0 and 1, so 7 and -1 miss on either side. If a
  // bad index reached either statement, "opened" would exist.
  type->Define("Open", "true", 1).statement = "opened = 1";
  type->Define("Shut", "true", 1).statement = "opened = 2";
  entity->AddUserAction("Open", "open.zxs", GameValue(), 1, true, false, -1, "");
  WriteScript("open.zxs", "x = 1\n");
  entity->SetVarName("crate");
  // The last action has the user type but is an ActionBasic, which carries no index. It must be
  // recognised by its class before an index is read from it, and it accounts for the third
  // UserType report.
  const Ref<Action> actions[] = {new ActionIndex(ATUserType, entity, 7), new ActionIndex(ATUserType, entity, -1),
                                 new ActionIndex(ATUser, entity, 99), new ActionBasic(ATUserType, entity)};
  for (const Ref<Action> &action : actions) EXPECT_FALSE(entity->PerformAction(action, unit));
  EXPECT_EQ(lines.Count("report: crate (Crate): Unknown action UserType, target crate"), 3);
  EXPECT_EQ(lines.Count("report: crate (Crate): Unknown action User, target crate"), 1);
  EXPECT_FALSE(entitytest::HasMissionGlobal(world.world, "opened"));
  EXPECT_EQ(world.world.GetScriptCount(), 0);
  // A null target must not stop the report: the entity names itself as before and writes <null>
  // for the target.
  EXPECT_FALSE(entity->PerformAction(Ref<Action>(new ActionBasic(ATLand, nullptr)), unit));
  EXPECT_EQ(lines.Count("report: crate (Crate): Unknown action Land, target <null>"), 1);
}

TEST_F(EntityAIActionsTest, WeaponActionsFireSelectAndUseMagazines) {
  Arm({NewMagazine("Clip", 30, 1), NewMagazine("Flare", 1, 2)});
  EXPECT_TRUE(entity->PerformAction(Ref<Action>(new ActionWeaponIndex(ATUseWeapon, entity, person, 0)), unit));
  EXPECT_EQ(entity->fired, std::vector<int>{0});
  EXPECT_EQ(entity->firedAt, std::vector<Object *>{nullptr});
  EXPECT_TRUE(entity->PerformAction(Ref<Action>(new ActionWeaponIndex(ATSwitchWeapon, entity, person, 1)), unit));
  // The request reaches the entity with the slot named in the action, and the weapons are reported
  // as changed once.
  EXPECT_EQ(entity->selected, std::vector<int>{1});
  EXPECT_EQ(entity->weaponChanges, 1);
  Ref<Magazine> flare = entity->GetWeaponsState()._magazines[1];
  // Set to a value other than zero so that the reset on loading can be seen below.
  flare->_reload = 1;
  EXPECT_TRUE(entity->PerformAction(Ref<Action>(new ActionMagazine(ATUseMagazine, entity, person, 1, 2)), unit));
  // Slot 0 is the Rifle, which takes only Clips, so the Flare ends up in slot 1.
  EXPECT_EQ(entity->GetWeaponsState().GetSlot(1)._magazine.GetRef(), flare.GetRef()) << "the first accepting slot";
  EXPECT_EQ(flare->_reload, 0.0f);
  // Using a magazine loads it and fires its slot at once, which adds 1 after the earlier shot from
  // slot 0.
  EXPECT_EQ(entity->fired, (std::vector<int>{0, 1}));
  // No carried magazine has id 99, so the action fails before anything is loaded or fired.
  EXPECT_FALSE(entity->PerformAction(Ref<Action>(new ActionMagazine(ATUseMagazine, entity, person, 1, 99)), unit));
  EXPECT_EQ(entity->fired.size(), 2u);
}

TEST_F(EntityAIActionsTest, ActionsPerformThemselvesWithTheBrain) {
  Ref<RecordedAction> action = new RecordedAction();
  // Unlike PerformAction, which answers by the type of the action, this call lets the action carry
  // itself out and passes it the unit's brain.
  EXPECT_TRUE(entity->PerformActionWith(action, unit));
  EXPECT_EQ(action->brains, std::vector<AIBrain *>{unit.GetRef()});
}

} // namespace entityaiactions
