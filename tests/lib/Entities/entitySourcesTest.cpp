// Animation sources of entity types: the source a type makes for a source
// name (its "AnimationSources", the built-in names, user and direct
// sources), sources shared between animations, and how user, direct and hit
// sources read and move an entity's phases.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "lib/Entities/entitySources.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"

namespace sourcetest {

const char *const LeverConfig = R"(
class CfgVehicles {
  class Lever {
    simulation = "mark";
    class AnimationSources {
      class Handle { source = "Hit"; hitpoint = "HitHandle"; };
      class HandleRaw { source = "hit"; hitpoint = "hithandle"; raw = 1; };
      class Missing { source = "hit"; hitpoint = "HitNowhere"; };
      class Reload { source = "reload"; };
      class user { source = "hit"; hitpoint = "HitHandle"; };
      class Slow { animPeriod = 2; initPhase = 0.25; };
      class Quick { animPeriod = 0; };
    };
  };
  class Plain { simulation = "mark"; };
};
)";

// An animation with a name and a source name.
class NamedAnimation : public AnimationHideType {
public:
  NamedAnimation(const char *name, const char *source) {
    _name = RStringB(name);
    _source = RStringB(source);
  }
};

// An entity that counts the animations started on it.
class LeverEntity : public entitytest::OpenEntity {
public:
  using OpenEntity::OpenEntity;
  void OnAnimationStarted() override { ++started; }
  int started = 0;
};

class EntitySourcesTest : public typetest::TypeConfigTest {
protected:
  void SetUp() override {
    Use(LeverConfig);
    type = new entitytest::TestType();
    type->Load(Pars() >> "CfgVehicles" >> "Lever", "");
    type->AddHitPoint("HitHandle");
  }
  void TearDown() override {
    type.Free();
    ClearTypesAndConfig();
  }
  Ref<AnimationSource> Source(const char *animation, const char *source) {
    Ref<AnimationType> named = new NamedAnimation(animation, source);
    return type->CreateAnimationSource(named, source);
  }

  Ref<entitytest::TestType> type;
};

TEST_F(EntitySourcesTest, TheTypeMakesTheSourceItsNameAsksFor) {
  enum Kind { User, Direct, Hit, Damage, Time };
  struct Case {
    const char *animation, *source;
    Kind kind;
    const char *name;   // the source's name
    int slot;           // its phase slot
    const char *line;   // a line it reports ("" for none)
  };
  const Case cases[] = {
      // A class of "AnimationSources" comes first, unless "::" skips it.
      {"Slow", "user", Hit, "user", -1, ""},
      {"Slow", "::user", User, "Slow", 0, ""},
      {"Quick", "::user", User, "Quick", 0, ""},
      {"Nothing", "::user", Direct, "User0", 0, "warning: Animation source Nothing not found in "},
      {"A", "Handle", Hit, "Handle", -1, ""},
      {"A", "Reload", Direct, "reload", 0,
       "error: Lever: A - unknown animation source reload (defined in AnimationSources::Reload)"},
      {"A", "direct", Direct, "", 0, "report: Lever: A - Anonymous direct sources are no longer supported"},
      {"A", "wheel", Direct, "wheel", 0, "report: Lever: A - unknown animation source wheel"},
      {"A", "Damage", Damage, "", -1, ""},
      {"A", "time", Time, "time", -1, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.animation) + " " + c.source);
    type->SetPhaseSlots(0);
    entitytest::EntityLines lines;
    Ref<AnimationSource> source = Source(c.animation, c.source);
    ASSERT_TRUE(source);
    switch (c.kind) {
    case User: EXPECT_NE(dynamic_cast<AnimationSourceUser *>(source.GetRef()), nullptr); break;
    case Direct: EXPECT_NE(dynamic_cast<AnimationSourceDirect *>(source.GetRef()), nullptr); break;
    case Hit: EXPECT_NE(dynamic_cast<AnimationSourceHit *>(source.GetRef()), nullptr); break;
    case Damage: EXPECT_NE(dynamic_cast<AnimationSourceMemberFunc *>(source.GetRef()), nullptr); break;
    case Time: EXPECT_NE(dynamic_cast<AnimationSourceTime *>(source.GetRef()), nullptr); break;
    }
    EXPECT_STREQ(source->GetName().Data() ? source->GetName().Data() : "", c.name);
    EXPECT_EQ(source->GetStateIndex(), c.slot);
    EXPECT_EQ(type->GetPhaseSlotCount(), c.slot + 1);
    if (*c.line) {
      EXPECT_TRUE(lines.Has(c.line)) << (lines.lines.empty() ? "" : lines.lines[0]);
    } else {
      EXPECT_TRUE(lines.lines.empty()) << lines.lines[0];
    }
  }
  // "animPeriod" 2 gives half speed, 0 counts as 1.
  auto *slow = dynamic_cast<AnimationSourceUser *>(Source("Slow", "::user").GetRef());
  ASSERT_NE(slow, nullptr);
  EXPECT_EQ(slow->GetSpeed(), 0.5f);
  EXPECT_EQ(slow->GetInitPhase(), 0.25f);
  auto *quick = dynamic_cast<AnimationSourceUser *>(Source("Quick", "::user").GetRef());
  ASSERT_NE(quick, nullptr);
  EXPECT_EQ(quick->GetSpeed(), 1.0f);
}

TEST_F(EntitySourcesTest, ATypeWithoutTheirClassesMakesDirectSources) {
  Ref<entitytest::TestType> plain = new entitytest::TestType();
  plain->Load(Pars() >> "CfgVehicles" >> "Plain", "");
  entitytest::EntityLines lines;
  // "user" looks for "AnimationSources" and the animation's class in it.
  Ref<AnimationType> animation = new NamedAnimation("Flap", "user");
  Ref<AnimationSource> user = plain->CreateAnimationSource(animation, "user");
  ASSERT_NE(dynamic_cast<AnimationSourceDirect *>(user.GetRef()), nullptr);
  EXPECT_STREQ(user->GetName().Data(), "User0");
  EXPECT_TRUE(lines.Has("No entry"));
  EXPECT_TRUE(lines.Has("Animation source Flap not found in "));
  // A type of no class makes them without a word.
  lines.lines.clear();
  Ref<entitytest::TestType> bare = new entitytest::TestType();
  Ref<AnimationSource> anonymous = bare->CreateAnimationSource(animation, "user");
  EXPECT_STREQ(anonymous->GetName().Data(), "User0");
  Ref<AnimationSource> wheel = bare->CreateAnimationSource(animation, "wheel");
  EXPECT_STREQ(wheel->GetName().Data(), "wheel");
  EXPECT_EQ(wheel->GetStateIndex(), 1);
  EXPECT_TRUE(lines.lines.empty());
}

TEST_F(EntitySourcesTest, AnimationsNamingOneSourceShareItAndItsSlot) {
  type->AddAnimation(new NamedAnimation("a1", "wheel"));
  type->AddAnimation(new NamedAnimation("a2", "Wheel"));
  type->AddAnimation(new NamedAnimation("a3", "Handle"));
  type->AddAnimation(new NamedAnimation("a4", "Handle"));
  type->AddAnimation(new NamedAnimation("Slow", "::user"));
  entitytest::EntityLines lines;
  type->InitSources();
  const AnimationSourceArray &sources = type->GetAnimationSources();
  ASSERT_EQ(sources.Size(), 5);
  EXPECT_EQ(sources[0].GetRef(), sources[1].GetRef());
  EXPECT_EQ(sources[2].GetRef(), sources[3].GetRef());
  EXPECT_NE(dynamic_cast<AnimationSourceHit *>(sources[2].GetRef()), nullptr);
  EXPECT_EQ(sources[0]->GetStateIndex(), 0);
  EXPECT_EQ(sources[4]->GetStateIndex(), 1);
  EXPECT_EQ(type->GetPhaseSlotCount(), 2);
}

TEST_F(EntitySourcesTest, UserAndDirectSourcesMoveTheEntitysPhases) {
  type->AddAnimation(new NamedAnimation("Slow", "::user"));
  type->AddAnimation(new NamedAnimation("a", "wheel"));
  type->InitSources();
  const AnimationSourceArray &sources = type->GetAnimationSources();
  AnimationSource *user = sources[0];
  AnimationSource *direct = sources[1];
  Ref<LeverEntity> entity = new LeverEntity(nullptr, type);
  // "initPhase" starts both phases.
  const EntityAnimationState *state = entity->GetAnimationState(0);
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->_phase, 0.25f);
  EXPECT_EQ(state->_phaseWanted, 0.25f);

  // Setting writes the wanted phase and starts the animation.
  user->SetPhase(entity, 1.0f);
  EXPECT_EQ(state->_phaseWanted, 1.0f);
  EXPECT_EQ(entity->started, 1);
  // At speed 0.5 one second moves half way; a negative step moves nothing
  // but still moves.
  EXPECT_TRUE(user->Simulate(entity, 1.0f));
  EXPECT_FLOAT_EQ(user->GetPhase(entity), 0.75f);
  EXPECT_TRUE(user->Simulate(entity, -1.0f));
  EXPECT_FLOAT_EQ(user->GetPhase(entity), 0.75f);
  EXPECT_TRUE(entity->AnimateSources(1.0f));
  EXPECT_EQ(user->GetPhase(entity), 1.0f);
  EXPECT_FALSE(entity->AnimateSources(1.0f));
  // Within 1e-6 the phase snaps to the wanted one and stops.
  entity->GetAnimationState(0)->_phase = 0.9999995f;
  EXPECT_FALSE(user->Simulate(entity, 0.0f));
  EXPECT_EQ(user->GetPhase(entity), 1.0f);

  // A direct source reads the wanted phase at once.
  direct->SetPhase(entity, 0.4f);
  EXPECT_EQ(entity->started, 2);
  EXPECT_EQ(direct->GetPhase(entity), 0.4f);
  EXPECT_EQ(entity->GetAnimationState(1)->_phase, 0.0f);
  EXPECT_FALSE(direct->Simulate(entity, 1.0f));
  // An object that is no entity of the type reads 0 and changes nothing.
  Ref<LeverEntity> bare = new LeverEntity(nullptr, new entitytest::TestType());
  direct->SetPhase(bare, 0.5f);
  EXPECT_EQ(direct->GetPhase(bare), 0.0f);
  EXPECT_EQ(bare->started, 0);
}

TEST_F(EntitySourcesTest, HitAndDamageSourcesReadTheEntitysDamage) {
  Ref<LeverEntity> entity = new LeverEntity(nullptr, type);
  entity->SetDamageValue(0.9f);
  entity->SetHitPartDamage(nullptr, 0, 0.2f, false);
  entitytest::EntityLines lines;
  EXPECT_NEAR(Source("a", "Handle")->GetPhase(entity), 0.5f, 1e-6);
  EXPECT_EQ(Source("a", "HandleRaw")->GetPhase(entity), 0.2f);
  Ref<AnimationSource> missing = Source("a", "Missing");
  EXPECT_TRUE(lines.lines.empty());
  EXPECT_EQ(missing->GetPhase(entity), 0.0f);
  EXPECT_EQ(missing->GetPhase(entity), 0.0f);
  EXPECT_EQ(lines.Count("report: class HitPoints::HitNowhere not found in Lever"), 2);
  // Setting a hit source's phase changes nothing.
  Source("a", "Handle")->SetPhase(entity, 1.0f);
  EXPECT_EQ(entity->GetHit()[0], 0.2f);
  // The total damage capped at 1.
  Ref<AnimationSource> damage = Source("a", "damage");
  EXPECT_FLOAT_EQ(damage->GetPhase(entity), 0.9f);
  entity->SetDamageValue(1.5f);
  EXPECT_EQ(damage->GetPhase(entity), 1.0f);
}

} // namespace sourcetest
