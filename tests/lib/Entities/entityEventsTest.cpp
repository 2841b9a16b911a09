// Event handlers of entities: the event names, when an entity has a handler,
// the order in which own and default handlers run, their variables and
// results, handlers that change the list they run from, the arguments of
// the raisers, the value-returning raisers and the profiling scope.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "El/Common/perfLog.hpp"
#include "El/Evaluator/gameState.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/archiveText.hpp"

namespace entityevents {

const char *const EventsConfig = R"(
class CfgVehicles {
  class Base { AI_TYPE_KEYS; scope = 1; simulation = "thing"; };
  class Plain : Base {};
  class Handled : Base { class EventHandlers { HitPart = "hitPartDefault"; }; };
};
)";

// A type of the configuration whose default handlers and hit points the
// test sets.
class EventsType : public EntityAITypePlain {
public:
  using EntityAITypePlain::EntityAITypePlain;
  void HoldModelData() { _shapeRef = 1; }
  void AddHitPoint(const char *name) {
    HitPoint point;
    point.name = name;
    _hitPoints.Add(std::move(point));
  }
};

// The entity whose list the test commands change while it runs.
EntityAI *GEventsTestEntity = nullptr;

// "eventTestRemoveFirst" removes the first own "Killed" handler;
// "eventTestAppend" appends one that records "C".
GameValue EventsTestRemoveFirst(GameState *) {
  if (GEventsTestEntity && GEventsTestEntity->GetEventHandlers(EEKilled).Size() > 0)
    GEventsTestEntity->GetEventHandlers(EEKilled).Delete(0);
  return GameValue();
}
GameValue EventsTestAppend(GameState *) {
  if (GEventsTestEntity) GEventsTestEntity->GetEventHandlers(EEKilled).Add(RString("runs = runs + [\"C\"]"));
  return GameValue();
}

void RegisterEventsTestCommands() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  auto nular = [](const char *name, NularFunction function) {
    NularCommandRow row;
    row._name = name;
    RString lower(name);
    lower.Lower();
    row._lowerName = lower;
    row._operator = new NularOperator(function, GameNothing);
    GlobalGameState().NewNularOp(row);
  };
  nular("eventTestRemoveFirst", EventsTestRemoveFirst);
  nular("eventTestAppend", EventsTestAppend);
}

class EntityEvents : public typetest::TypeConfigTest {
protected:
  void SetUp() override {
    Use(EventsConfig);
    RegisterEventsTestCommands();
    ClearRuns();
  }
  void TearDown() override {
    GEventsTestEntity = nullptr;
    ClearTypesAndConfig();
  }
  Ref<EventsType> TypeOf(const char *name) {
    Ref<EventsType> type = typetest::LoadType<EventsType>(name);
    type->InitShape();
    type->HoldModelData();
    return type;
  }
  Ref<EntityAI> Make(EntityAIType *type) { return new EntityAI(nullptr, type, CreateObjectId{}); }
  GameDataNamespace *Mission() { return world.world.GetMissionNamespace(); }
  void ClearRuns() {
    GameArrayType empty;
    Mission()->VarSet("runs", GameValue(empty));
    Mission()->VarDelete("seen");
  }
  // The texts the handlers recorded into "runs".
  std::vector<std::string> Runs() {
    std::vector<std::string> out;
    GameValue runs;
    if (!Mission()->VarGet("runs", runs) || runs.GetType() != GameArray) return out;
    for (const GameValue &item : runs.GetArray()) out.push_back(item.GetString().Data());
    return out;
  }
  // A global of the mission namespace (lower-case name).
  GameValue Global(const char *name) { return entitytest::MissionGlobal(world.world, name); }
  static Object *ObjectOf(const GameValue &value) { return entitytest::ObjectOf(value); }
  static std::string Record(const char *name) { return std::string("runs = runs + [\"") + name + "\"]"; }

  entitytest::WorldScope world;
};

TEST_F(EntityEvents, TheEnumerationMatchesTheNameTable) {
  EXPECT_EQ(int(EEHitPart), 18);
  EXPECT_STREQ(EntityEventNames()[EEHitPart].name.Data(), "HitPart");
  EXPECT_STREQ(EntityEventNames()[EEAnimStateChanged].name.Data(), "AnimStateChanged");
  EXPECT_EQ(EntityEventFromName("AnimStateChanged"), 30);
  Ref<EventsType> type = TypeOf("Handled");
  EXPECT_STREQ(type->GetDefaultEventHandler(EEHitPart).Data(), "hitPartDefault");
  EXPECT_TRUE(type->GetDefaultEventHandler(EEHit).IsEmpty());
}

TEST_F(EntityEvents, AnEventHasAHandlerWithAnOwnTextOrATypeDefault) {
  Ref<EventsType> plain = TypeOf("Plain");
  Ref<EntityAI> entity = Make(plain);
  EXPECT_FALSE(entity->HasEventHandler(EEHit));
  // Without a handler the raiser does not open the handlers' scope at all.
  PerfCounters &timing = GTimingCounters();
  entity->OnEvent(EEKilled, GameValue());
  const int scope = timing.Find("entEH");
  ASSERT_GE(scope, 0);
  EXPECT_STREQ(timing.Slot(scope).category, "*");
  timing.Frame(30, 0.01f, 10);
  entity->OnEventObjectNumber(EEHit, entity, 0.5f);
  timing.Frame(30, 0.01f, 10);
  EXPECT_EQ(timing.GetLastCount(scope), 0);
  entity->OnEvent(EEHit, GameValue());
  timing.Frame(30, 0.01f, 10);
  EXPECT_EQ(timing.GetLastCount(scope), 1);

  plain->SetDefaultEventHandler(EEHit, "x = 1");
  EXPECT_TRUE(entity->HasEventHandler(EEHit));
  plain->SetDefaultEventHandler(EEHit, RString());
  entity->GetEventHandlers(EEHit).Add(RString("x = 2"));
  EXPECT_TRUE(entity->HasEventHandler(EEHit));

  // The profiling name of an event.
  entity->SetVarName("tank1");
  EXPECT_STREQ(entity->EventScopeName(EEKilled).Data(), "tank1:Killed");
}

// The handler test reads an event bit before the own list: the bits follow
// every way a list changes, and a default text whose block has room but no
// text is no handler.
TEST_F(EntityEvents, TheHandlerTestFollowsEveryChangeOfTheLists) {
  Ref<EventsType> plain = TypeOf("Plain");
  Ref<EntityAI> entity = Make(plain);
  const EntityAI &view = *entity;
  auto handled = [&] {
    std::vector<int> events;
    for (int event = 0; event < EntityEventCount; ++event)
      if (view.HasEventHandler(EntityEvent(event))) events.push_back(event);
    return events;
  };
  using Events = std::vector<int>;
  EXPECT_EQ(handled(), Events{});

  entity->GetEventHandlers(EEHit).Add(RString("x = 1"));
  Entity &base = *entity;
  base.GetEventHandlerList(EEAnimStateChanged)->Add(RString("x = 2"));
  EXPECT_EQ(handled(), (Events{EEHit, EEAnimStateChanged}));
  entity->GetEventHandlers(EEHit).Delete(0);
  EXPECT_EQ(handled(), (Events{EEAnimStateChanged}));
  entity->ResetStatus();
  EXPECT_EQ(handled(), Events{});

  // Lists handed out (or walked) and left empty are still no handlers.
  (void)entity->GetEventHandlers(EEKilled);
  entity->OnEvent(EEGetIn, GameValue());
  EXPECT_EQ(handled(), Events{});

  RString room;
  room.SetPart(nullptr, 8);
  ASSERT_NE(room.GetRef(), nullptr);
  plain->SetDefaultEventHandler(EEFuel, room);
  EXPECT_EQ(handled(), Events{});
  plain->SetDefaultEventHandler(EEFuel, "x = 3");
  EXPECT_EQ(handled(), Events{EEFuel});
}

// Before it reads the entity, the handler test asks whether any entity or
// type holds the event at all. Every write of an entity's lists or a type's
// default texts keeps those holder counts in step, and the answer stays the
// one the lists and texts give. The events followed here are held by no
// fixture of this program, so a write that failed to count would make the
// test answer "no handler" for a list that has one.
TEST_F(EntityEvents, TheHolderCountsFollowEveryWriteOfTheListsAndDefaults) {
  int32_t before[EntityEventCount];
  for (int event = 0; event < EntityEventCount; ++event) before[event] = EntityEventHolders::Count(event);
  for (EntityEvent event : {EETurnIn, EEAttachTo, EELoadOutChanged}) ASSERT_EQ(before[event], 0) << event;
  auto added = [&](int event) { return EntityEventHolders::Count(event) - before[event]; };
  // The holders added, event by event, against the ones the step expects.
  auto addedAre = [&](std::vector<std::pair<EntityEvent, int>> expected) {
    for (int event = 0; event < EntityEventCount; ++event) {
      int want = 0;
      for (const auto &[held, count] : expected)
        if (held == event) want = count;
      EXPECT_EQ(added(event), want) << event;
    }
  };
  // The answer from the lists and texts alone.
  auto agree = [](const EntityAI &entity) {
    const EntityAIType *type = entity.GetAIType();
    for (int event = 0; event < EntityEventCount; ++event) {
      const bool slow = entity.GetEventHandlers(event).Size() > 0 ||
                        (type && !type->GetDefaultEventHandler(event).IsEmpty());
      EXPECT_EQ(entity.HasEventHandler(EntityEvent(event)), slow) << event;
    }
  };

  Ref<EventsType> plain = TypeOf("Plain");
  Ref<EntityAI> first = Make(plain);
  Ref<EntityAI> second = Make(plain);
  addedAre({});

  // Lists handed out for change, through both accessors, counted once.
  first->GetEventHandlers(EETurnIn).Add(RString("x = 1"));
  Entity &base = *first;
  base.GetEventHandlerList(EEAttachTo)->Add(RString("x = 2"));
  (void)first->GetEventHandlers(EEAttachTo);
  addedAre({{EETurnIn, 1}, {EEAttachTo, 1}});
  agree(*first);
  agree(*second);
  EXPECT_TRUE(first->HasEventHandler(EETurnIn));
  EXPECT_FALSE(second->HasEventHandler(EETurnIn));

  // An emptied list may stay counted, and still answers from the list.
  first->GetEventHandlers(EETurnIn).Delete(0);
  agree(*first);

  // Saving settles the lists left empty; loading counts only the lists
  // that come back with texts.
  const std::string text = testsupport::ArchiveSaveText(*first);
  addedAre({{EEAttachTo, 1}});
  Ref<EntityAI> loaded = Make(plain);
  ASSERT_EQ(testsupport::ArchiveLoadText(text, *loaded), LSOK) << text;
  addedAre({{EEAttachTo, 2}});
  agree(*loaded);
  EXPECT_TRUE(loaded->HasEventHandler(EEAttachTo));

  // A walk of an entity without own texts leaves its answer as it was.
  second->OnEvent(EELoadOutChanged, GameValue());
  agree(*second);
  EXPECT_FALSE(second->HasEventHandler(EELoadOutChanged));

  // Cleared lists and entities that go give their holders back.
  loaded->ResetStatus();
  agree(*loaded);
  first = nullptr;
  loaded = nullptr;
  second->ResetStatus();
  addedAre({});

  // Default texts: a text holds, a block without text and no block do not,
  // and writing the same kind twice counts once.
  RString room;
  room.SetPart(nullptr, 8);
  plain->SetDefaultEventHandler(EETurnIn, "x = 3");
  plain->SetDefaultEventHandler(EETurnIn, "x = 4");
  addedAre({{EETurnIn, 1}});
  agree(*second);
  EXPECT_TRUE(second->HasEventHandler(EETurnIn));
  plain->SetDefaultEventHandler(EETurnIn, room);
  addedAre({});
  agree(*second);
  plain->SetDefaultEventHandler(EEAttachTo, "x = 5");
  plain->SetDefaultEventHandler(EEAttachTo, RString());
  addedAre({});

  // A type that goes gives its defaults' holders back.
  Ref<EventsType> bare = new EventsType(ParamEntryPtr());
  bare->SetDefaultEventHandler(EELoadOutChanged, "x = 6");
  addedAre({{EELoadOutChanged, 1}});
  bare = nullptr;
  addedAre({});

  // A type loaded with a default holds it (a released type of the
  // configuration stays in the types' cache, so it keeps holding).
  const int32_t hitPartBefore = EntityEventHolders::Count(EEHitPart);
  Ref<EventsType> handled = TypeOf("Handled");
  EXPECT_EQ(EntityEventHolders::Count(EEHitPart), hitPartBefore + 1);
  Ref<EntityAI> third = Make(handled);
  agree(*third);
  EXPECT_TRUE(third->HasEventHandler(EEHitPart));
}

// While a few entities and no type hold an event, the handler test answers
// the other entities from the holders it knows; past that many, or with a
// holding type, it reads each entity. Every step of this walk (holders
// coming and going in and out of the known places, a type taking the event
// and giving it back) must leave every entity's answer the one its lists
// and type give.
TEST_F(EntityEvents, TheHandlerTestAgreesWithTheListsForAnyNumberOfHoldingEntities) {
  const EntityEvent event = EETurnIn;
  ASSERT_EQ(EntityEventHolders::Count(event), 0);
  Ref<EventsType> plain = TypeOf("Plain");
  std::vector<Ref<EntityAI>> entities;
  for (int i = 0; i < 8; ++i) entities.push_back(Make(plain));
  auto agree = [&](const char *step) {
    for (size_t i = 0; i < entities.size(); ++i) {
      if (!entities[i]) continue;
      const EntityAI &entity = *entities[i];
      const bool slow =
          entity.GetEventHandlers(event).Size() > 0 || !plain->GetDefaultEventHandler(event).IsEmpty();
      EXPECT_EQ(entity.HasEventHandler(event), slow) << step << ", entity " << i;
    }
  };
  auto hold = [&](size_t i) { entities[i]->GetEventHandlers(event).Add(RString("x = 1")); };
  auto give = [&](size_t i) { entities[i]->ResetStatus(); };

  agree("nobody holds");
  hold(0);
  agree("one holds");
  for (size_t i = 1; i <= EntityEventHolders::KnownEntities; ++i) hold(i);
  agree("more hold than are known");
  for (size_t i = 0; i < EntityEventHolders::KnownEntities; ++i) give(i);
  agree("only a holder that came past the known places is left");
  hold(6);
  agree("a new holder takes a freed place beside the unknown one");
  give(EntityEventHolders::KnownEntities);
  agree("the unknown holder gave its list back");
  plain->SetDefaultEventHandler(event, "x = 2");
  agree("the type holds too");
  plain->SetDefaultEventHandler(event, RString());
  agree("the type gave it back");
  entities[6] = nullptr;
  agree("the last holder went");
  EXPECT_EQ(EntityEventHolders::Count(event), 0);
  hold(7);
  agree("a holder after all had gone");
  give(7);
  EXPECT_EQ(EntityEventHolders::Count(event), 0);
}

TEST_F(EntityEvents, OwnHandlersRunBeforeTheDefaultAndResultsTakeTheLastValue) {
  Ref<EventsType> type = TypeOf("Plain");
  type->SetDefaultEventHandler(EEKilled, (Record("d") + "; \"d\"").c_str());
  Ref<EntityAI> entity = Make(type);
  entity->GetEventHandlers(EEKilled).Add(RString((Record("o1") + "; _x = 1; seenx1 = _x; \"o1\"").c_str()));
  entity->GetEventHandlers(EEKilled).Add(RString((Record("o2") + "; seenx2 = isNil \"_x\"; seen = _this; \"o2\"").c_str()));

  entity->OnEvent(EEKilled, GameValue(7.0f));
  EXPECT_EQ(Runs(), (std::vector<std::string>{"o1", "o2", "d"}));
  EXPECT_FLOAT_EQ(Global("seenx1").GetScalar(), 1.0f);
  EXPECT_TRUE(Global("seenx2").GetBool());
  EXPECT_FLOAT_EQ(Global("seen").GetScalar(), 7.0f);

  ClearRuns();
  const GameValue result = entity->OnEventWithResult(EEKilled, GameValue("arg"));
  EXPECT_EQ(Runs(), (std::vector<std::string>{"d", "o1", "o2"}));
  EXPECT_STREQ(result.GetString().Data(), "o2");
  EXPECT_STREQ(Global("seen").GetString().Data(), "arg");

  // An error in one handler is reported; the others still run.
  ClearRuns();
  entity->GetEventHandlers(EEKilled)[0] = RString((Record("o1") + "; 1 + \"a\"").c_str());
  banktest::FrameLines lines;
  entity->OnEvent(EEKilled, GameValue());
  EXPECT_EQ(Runs(), (std::vector<std::string>{"o1", "o2", "d"}));
  EXPECT_FALSE(lines.lines.empty());
}

TEST_F(EntityEvents, AHandlerThatChangesItsListChangesTheWalk) {
  Ref<EventsType> type = TypeOf("Plain");
  type->SetDefaultEventHandler(EEKilled, Record("d").c_str());
  Ref<EntityAI> entity = Make(type);
  GEventsTestEntity = entity;
  struct Case {
    const char *what;
    std::vector<std::string> handlers;
    std::vector<std::string> runs;
  };
  const Case cases[] = {
      // The size is read again: after A removed itself, B stands at index 0
      // and the walk has passed it.
      {"removes itself", {Record("A") + "; eventTestRemoveFirst", Record("B")}, {"A", "d"}},
      {"appends", {Record("A") + "; eventTestAppend"}, {"A", "C", "d"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ClearRuns();
    AutoArray<RString> &list = entity->GetEventHandlers(EEKilled);
    list.Clear();
    // Texts made here, so the list holds their only reference while it
    // runs.
    for (const std::string &text : c.handlers) list.Add(RString(text.c_str()));
    entity->OnEvent(EEKilled, GameValue());
    EXPECT_EQ(Runs(), c.runs);
  }
}

TEST_F(EntityEvents, TheRaisersBuildTheirArguments) {
  Ref<EventsType> type = TypeOf("Plain");
  type->AddHitPoint("engine");
  Ref<EntityAI> entity = Make(type);
  Ref<EntityAI> other = Make(type);
  entity->SetDamage(0.9f);
  entity->SetHitPartDamage(nullptr, 0, 0.3f, false);
  // The expected arguments after the entity: a bool, number, text or the
  // other entity.
  struct Arg {
    enum Kind { Bool, Number, Text, Other } kind;
    float number;
    const char *text;
  };
  struct Case {
    EntityEvent event;
    void (*raise)(EntityAI &entity, EntityAI &other);
    std::vector<Arg> args;
  };
  const Case cases[] = {
      {EEEngine, [](EntityAI &e, EntityAI &) { e.OnEventBool(EEEngine, true); }, {{Arg::Bool, 1, nullptr}}},
      {EELandedTouchDown, [](EntityAI &e, EntityAI &) { e.OnEventNumber(EELandedTouchDown, 2); },
       {{Arg::Number, 2, nullptr}}},
      {EEAnimDone, [](EntityAI &e, EntityAI &) { e.OnEventText(EEAnimDone, "move1"); }, {{Arg::Text, 0, "move1"}}},
      {EEGetIn, [](EntityAI &e, EntityAI &o) { e.OnEventTextObject(EEGetIn, "driver", &o); },
       {{Arg::Text, 0, "driver"}, {Arg::Other, 0, nullptr}}},
      {EEDammaged, [](EntityAI &e, EntityAI &) { e.OnDammagedEvent(0); },
       {{Arg::Text, 0, "engine"}, {Arg::Number, 0.5f, nullptr}}},
      {EEHit, [](EntityAI &e, EntityAI &o) { e.OnEventObjectNumber(EEHit, &o, 0.25f); },
       {{Arg::Other, 0, nullptr}, {Arg::Number, 0.25f, nullptr}}},
      {EEKilled, [](EntityAI &e, EntityAI &o) { e.OnEventObject(EEKilled, &o); }, {{Arg::Other, 0, nullptr}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(EntityEventNames()[c.event].name.Data());
    Mission()->VarDelete("seen");
    entity->GetEventHandlers(c.event).Add(RString("seen = _this"));
    c.raise(*entity, *other);
    const GameValue seen = Global("seen");
    ASSERT_EQ(seen.GetType(), GameArray);
    const GameArrayType &array = seen.GetArray();
    ASSERT_EQ(array.Size(), int(c.args.size()) + 1);
    EXPECT_EQ(ObjectOf(array[0]), entity.GetRef());
    for (size_t i = 0; i < c.args.size(); ++i) {
      const Arg &arg = c.args[i];
      const GameValue &value = array[int(i) + 1];
      switch (arg.kind) {
      case Arg::Bool:
        EXPECT_EQ(value.GetType(), GameBool);
        EXPECT_EQ(value.GetBool(), arg.number != 0);
        break;
      case Arg::Number:
        EXPECT_EQ(value.GetType(), GameScalar);
        EXPECT_NEAR(value.GetScalar(), arg.number, 1e-6);
        break;
      case Arg::Text: EXPECT_STREQ(value.GetString().Data(), arg.text); break;
      case Arg::Other: EXPECT_EQ(ObjectOf(value), other.GetRef()); break;
      }
    }
  }
  // "Init" hands the entity alone.
  entity->GetEventHandlers(EEInit).Add(RString("seen = _this"));
  entity->OnEventThis(EEInit);
  EXPECT_EQ(ObjectOf(Global("seen")), entity.GetRef());
}

TEST_F(EntityEvents, ValueReturningRaisersTakeOnlyTheirKindOfResult) {
  Ref<EventsType> type = TypeOf("Plain");
  Ref<EntityAI> entity = Make(type);
  Ref<EntityAI> source = Make(type);
  AutoArray<RString> &damage = entity->GetEventHandlers(EEHandleDamage);
  damage.Add(RString("seen = _this; 0.3"));
  EXPECT_FLOAT_EQ(entity->OnHandleDamageEvent("engine", 0.4f, source, "ammo1"), 0.3f);
  const GameValue seen = Global("seen");
  ASSERT_EQ(seen.GetType(), GameArray);
  ASSERT_EQ(seen.GetArray().Size(), 5);
  EXPECT_EQ(ObjectOf(seen.GetArray()[0]), entity.GetRef());
  EXPECT_STREQ(seen.GetArray()[1].GetString().Data(), "engine");
  EXPECT_FLOAT_EQ(seen.GetArray()[2].GetScalar(), 0.4f);
  EXPECT_EQ(ObjectOf(seen.GetArray()[3]), source.GetRef());
  EXPECT_STREQ(seen.GetArray()[4].GetString().Data(), "ammo1");

  struct DamageCase {
    const char *last;
    float damage;
  };
  // A result that is no finite number (nothing, a text, a division by
  // zero, an overflow, the difference of two) lets the incoming damage pass.
  const DamageCase damageCases[] = {{"0.3", 0.3f},
                                    {"", 0.4f},
                                    {"\"a\"", 0.4f},
                                    {"1/0", 0.4f},
                                    {"-1/0", 0.4f},
                                    {"1e30 * 1e30", 0.4f},
                                    {"-1e30 * 1e30", 0.4f},
                                    {"(1e30 * 1e30) - (1e30 * 1e30)", 0.4f}};
  for (const DamageCase &c : damageCases) {
    SCOPED_TRACE(c.last);
    damage.Clear();
    damage.Add(RString("0.9"));
    damage.Add(RString(c.last));
    const float result = entity->OnHandleDamageEvent("engine", 0.4f, source, "ammo1");
    EXPECT_TRUE(std::isfinite(result));
    EXPECT_FLOAT_EQ(result, c.damage);
  }

  struct BoolCase {
    const char *first, *last;
    bool result;
  };
  const BoolCase boolCases[] = {{"false", "true", true}, {"false", "1", false}, {"true", "", false}};
  for (EntityEvent event : {EEHandleHeal, EEHandleIdentity}) {
    for (const BoolCase &c : boolCases) {
      SCOPED_TRACE(std::string(EntityEventNames()[event].name.Data()) + " " + c.first + " " + c.last);
      AutoArray<RString> &list = entity->GetEventHandlers(event);
      list.Clear();
      list.Add(RString(c.first));
      list.Add(RString(c.last));
      const bool result = event == EEHandleHeal ? entity->OnHandleHealEvent(source, true) : entity->OnHandleIdentityEvent();
      EXPECT_EQ(result, c.result);
    }
  }
}

} // namespace entityevents
