// The weapon animation sources of AI entity types: what "AnimationSources"
// makes of each "source", the old source name "reload", and the phases the
// reload, magazine change and revolving drum sources read from the weapon
// holder that carries their weapon.
#include <gtest/gtest.h>

#include <string>

#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAISources.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/entitySources.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"

namespace aisourcetest {

// The spellings "Reload" and "REVOLVING" check that case does not matter. "gun" has a weapon but
// no source, as the old style needs, and "Ghost" names a weapon that CfgWeapons lacks. Drum's
// count of 6 is the divisor of the drum phases, and Hollow's 0 tests the division. Dial's period
// of 4 makes a speed of 0.25.
const char *const GunnerConfig = R"(
class CfgAmmo { class Pellet { simulation = "shotBullet"; hit = 1; cost = 1; }; };
class CfgMagazines {
  class Drum { count = 6; ammo = "Pellet"; };
  class Hollow { count = 0; ammo = "Pellet"; };
};
class CfgWeapons {
  class W { type = 1; muzzles[] = {"this"}; magazines[] = {"Drum", "Hollow"}; modes[] = {"this"}; multiplier = 1; };
  class Other : W {};
};
class CfgVehicles {
  class Gunner {
    class AnimationSources {
      class Cock { source = "Reload"; weapon = "W"; };
      class Spin { source = "REVOLVING"; weapon = "W"; };
      class Swap { source = "reloadMagazine"; weapon = "W"; };
      class Dial { source = "user"; animPeriod = 4; initPhase = 0.5; };
      class Knob { source = "direct"; };
      class Odd { source = "bogus"; };
      class Ghost { source = "reload"; weapon = "Nowhere"; };
      class gun { weapon = "W"; };
    };
  };
  class Bare {};
};
)";

// An animation with a name and a source name, as a model holds them.
class NamedAnimation : public AnimationHideType {
public:
  NamedAnimation(const char *name, const char *source) {
    _name = RStringB(name);
    _source = RStringB(source);
  }
};

// An AI type of a class of the configuration, without a model; the test
// gives it the animations of its model.
class GunnerType : public EntityAITypePlain {
public:
  explicit GunnerType(const ParamEntryPtr &cls) : EntityAITypePlain(cls) {
    _shapeRef = 1;
    _scope = 1;
  }
  void AddAnimation(AnimationType *animation) { _animations.Add(animation); }
  // The count of user sources goes back to 0 first, so that Init numbers them from the start. Init
  // is given the type itself and makes one source for each animation added before.
  void InitSources() {
    _nUserSources = 0;
    _animSources.Init(*this, _animations);
  }
};

// An armed entity with its own weapons state and, when asked for, one
// turret's, walked in that order.
class GunnerEntity : public EntityAIFull {
public:
  GunnerEntity(EntityAIType *type, bool withTurret) : EntityAIFull(nullptr, type, CreateObjectId{}), _withTurret(withTurret) {}
  // Offers the entity's own weapons first and then the turret's, and stops as soon as the function
  // returns true. The order matters: a search for a weapon ends at the first holder that carries
  // it. The cast is needed because the context holds a pointer to weapons that may be changed.
  bool ForEachTurret(ITurretFunc &func) const override {
    auto *self = const_cast<GunnerEntity *>(this);
    TurretContext context;
    context._weapons = &self->_weaponsState;
    if (func(self, context)) return true;
    if (!_withTurret) return false;
    context._weapons = &self->turret;
    return func(self, context);
  }
  WeaponsState turret;

private:
  bool _withTurret;
};

class EntityAISourcesTest : public typetest::TypeConfigTest {
protected:
  void SetUp() override {
    Use(GunnerConfig);
    type = new GunnerType(Pars() >> "CfgVehicles" >> "Gunner");
  }
  // The type is released before the banks and the configuration it was built from are cleared.
  void TearDown() override {
    type.Free();
    WeaponTypes().Clear();
    MagazineTypes().Clear();
    ClearTypesAndConfig();
  }
  // The reference keeps the animation alive during the call. The source name is passed separately,
  // and the type matches it against the members of "AnimationSources".
  Ref<AnimationSource> Source(GunnerType *on, const char *animation, const char *source) {
    Ref<AnimationType> named = new NamedAnimation(animation, source);
    return on->CreateAnimationSource(named, source);
  }
  static Ref<WeaponType> Weapon(const char *name) { return WeaponTypes().New(name); }
  // The weapon in the state with a magazine of the type in its slot, the
  // slot selected.
  static Magazine *Arm(WeaponsState &state, const char *weapon, const char *magazineType, int ammo) {
    // The slot count before adding is the index of the new weapon's first slot, so this also works
    // when the state already holds a weapon. The weapon must be added before the magazine can be
    // attached to its muzzle. Each call selects the new slot, so the weapon armed last is the
    // current one.
    const int first = state.CountSlots();
    state.AddWeapon(nullptr, Weapon(weapon));
    Ref<Magazine> magazine = new Magazine(MagazineTypes().New(magazineType));
    magazine->SetAmmo(ammo);
    state.AddMagazine(nullptr, magazine);
    state.AttachMagazine(state.GetSlot(first)._muzzle, magazine);
    state.SelectWeapon(nullptr, first, true);
    return magazine;
  }

  banktest::DummyEngineScope scope;
  entitytest::EntityLines lines;
  entitytest::WorldScope world;
  Ref<GunnerType> type;
};

TEST_F(EntityAISourcesTest, EachSourceValueMakesItsSource) {
  enum Kind { Reload, Revolving, ReloadMagazine, User, Direct };
  struct Case {
    const char *member;
    Kind kind;
    const char *name;  // the source's name
    const char *weapon;  // the weapon it follows ("" for no weapon source)
    const char *line;  // a line it writes ("" for none)
  };
  // Known sources are named after their member, but an unknown one falls back to a direct source
  // that carries the value itself, "bogus" instead of "Odd", and writes an error.
  const Case cases[] = {
      {"Cock", Reload, "Cock", "W", ""},
      {"Spin", Revolving, "Spin", "W", ""},
      {"Swap", ReloadMagazine, "Swap", "W", ""},
      {"Dial", User, "Dial", "", ""},
      {"Knob", Direct, "Knob", "", ""},
      {"Odd", Direct, "bogus", "", "error: Gunner: a - unknown animation source bogus (defined in AnimationSources::Odd)"},
      // A weapon of no class still makes the source.
      {"Ghost", Reload, "Ghost", "Nowhere", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.member);
    lines.lines.clear();
    Ref<AnimationSource> source = Source(type, "a", c.member);
    ASSERT_TRUE(source);
    AnimationSource *raw = source.GetRef();
    switch (c.kind) {
    case Reload: EXPECT_NE(dynamic_cast<AnimationSourceReload *>(raw), nullptr); break;
    case Revolving: EXPECT_NE(dynamic_cast<AnimationSourceRevolving *>(raw), nullptr); break;
    case ReloadMagazine: EXPECT_NE(dynamic_cast<AnimationSourceReloadMagazine *>(raw), nullptr); break;
    case User: EXPECT_NE(dynamic_cast<AnimationSourceUser *>(raw), nullptr); break;
    case Direct: EXPECT_NE(dynamic_cast<AnimationSourceDirect *>(raw), nullptr); break;
    }
    EXPECT_STREQ(source->GetName().Data() ? source->GetName().Data() : "", c.name);
    if (*c.weapon) {
      auto *weapon = dynamic_cast<AnimationSourceWeapon *>(raw);
      ASSERT_NE(weapon, nullptr);
      // The bank gives the same object for the same name, so comparing pointers is enough, even
      // for a weapon without a class.
      EXPECT_EQ(weapon->GetWeapon(), Weapon(c.weapon).GetRef());
      EXPECT_EQ(source->GetStateIndex(), -1) << "no phase slot";
    }
    if (*c.line) {
      EXPECT_TRUE(lines.Has(c.line)) << testing::PrintToString(lines.lines);
    } else {
      EXPECT_FALSE(lines.Has("unknown animation source")) << testing::PrintToString(lines.lines);
    }
  }
  // The user source reads its class as the entity type's own does.
  auto *dial = dynamic_cast<AnimationSourceUser *>(Source(type, "a", "Dial").GetRef());
  ASSERT_NE(dial, nullptr);
  EXPECT_EQ(dial->GetSpeed(), 0.25f);
  EXPECT_EQ(dial->GetInitPhase(), 0.5f);
}

TEST_F(EntityAISourcesTest, TheOldReloadNameTakesTheWeaponOfTheAnimationsMember) {
  // No member is called "reload", so the animation's own name leads to the member "gun" and from
  // there to its weapon. The second spelling shows that case is ignored here too.
  type->AddAnimation(new NamedAnimation("gun", "reload"));
  type->AddAnimation(new NamedAnimation("gun", "RELOAD"));
  lines.lines.clear();
  type->InitSources();
  const AnimationSourceArray &sources = type->GetAnimationSources();
  ASSERT_EQ(sources.Size(), 2);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    auto *reload = dynamic_cast<AnimationSourceReload *>(sources[i].GetRef());
    ASSERT_NE(reload, nullptr);
    EXPECT_TRUE(reload->GetName().IsEmpty());
    EXPECT_EQ(reload->GetWeapon(), Weapon("W").GetRef());
  }
  // One report for each of the two animations.
  EXPECT_EQ(lines.Count("report: Old style reload used in config.cpp/CfgVehicles/Gunner/AnimationSources/"), 2)
      << testing::PrintToString(lines.lines);

  // A missing member is reported and gives a source of no weapon.
  lines.lines.clear();
  // There is no member "hammer" to take a weapon from. The source is still made, so callers get an
  // object with a null weapon and not a null source.
  Ref<AnimationSource> lost = Source(type, "hammer", "reload");
  ASSERT_NE(dynamic_cast<AnimationSourceReload *>(lost.GetRef()), nullptr);
  EXPECT_EQ(static_cast<AnimationSourceReload *>(lost.GetRef())->GetWeapon(), nullptr);
  int missing = 0;
  for (const std::string &line : lines.lines) missing += line.find("No entry") != std::string::npos;
  EXPECT_EQ(missing, 1) << testing::PrintToString(lines.lines);

  // Without "AnimationSources" the entity type decides.
  Ref<GunnerType> bare = new GunnerType(Pars() >> "CfgVehicles" >> "Bare");
  lines.lines.clear();
  Ref<AnimationSource> plain = Source(bare, "gun", "reload");
  ASSERT_NE(dynamic_cast<AnimationSourceDirect *>(plain.GetRef()), nullptr);
  EXPECT_STREQ(plain->GetName().Data(), "reload");
  EXPECT_TRUE(lines.Has("report: Bare: gun - unknown animation source reload")) << testing::PrintToString(lines.lines);
  EXPECT_FALSE(lines.Has("Old style"));
}

TEST_F(EntityAISourcesTest, PhasesFollowTheCurrentSlotOfTheWeapon) {
  enum Which { Reload, ReloadMagazine, Revolving };
  struct Case {
    const char *what;
    Which source;
    const char *magazineType;
    int ammo;
    float reload, reloadMagazine, reloadMagazineTotal;
    int32_t slotValue;
    int multiplier;
    float phase;
  };
  // The drum phase is the shots left plus the reload, over the magazine's count: 4 rounds half
  // reloaded give 4.5 / 6 = 0.75. With two rounds per shot, 5 rounds are 2.5 shots, and 2.5 + 1
  // over 6 is 0.583. A full drum would be 6 / 6 = 1 but wraps to 0. For the magazine change, 3 / 4
  // plus a slot value of 1 is cut to 1. A divisor of 0 gives a phase of 0.
  const Case cases[] = {
      {"reload", Reload, "Drum", 6, 0.4f, 0, 0, 0, 1, 0.4f},
      {"reload above 1", Reload, "Drum", 6, 1.3f, 0, 0, 0, 1, 1.0f},
      {"reload below 0", Reload, "Drum", 6, -0.2f, 0, 0, 0, 1, 0.0f},
      {"3 of 4 s left", ReloadMagazine, "Drum", 6, 0, 3, 4, 0, 1, 0.75f},
      {"the slot value adds, at most 1", ReloadMagazine, "Drum", 6, 0, 3, 4, 1, 1, 1.0f},
      {"a change of no length", ReloadMagazine, "Drum", 6, 0, 3, 0, 0, 1, 0.0f},
      {"4 of 6", Revolving, "Drum", 4, 0, 0, 0, 0, 1, 0.6666667f},
      {"4 of 6, half reloaded", Revolving, "Drum", 4, 0.5f, 0, 0, 0, 1, 0.75f},
      {"a full drum", Revolving, "Drum", 6, 0, 0, 0, 0, 1, 0.0f},
      {"two per shot", Revolving, "Drum", 5, 1, 0, 0, 0, 2, 0.5833333f},
      {"a count of 0", Revolving, "Hollow", 4, 0.5f, 0, 0, 0, 1, 0.0f},
      {"a multiplier of 0", Revolving, "Drum", 4, 0.5f, 0, 0, 0, 0, 0.0f},
  };
  // Indexed by Which, so the order here must match that enum.
  Ref<AnimationSource> sources[] = {new AnimationSourceReload(RStringB("r"), Weapon("W")),
                                    new AnimationSourceReloadMagazine(RStringB("m"), Weapon("W")),
                                    new AnimationSourceRevolving(RStringB("d"), Weapon("W"))};
  // The mode belongs to the weapon type, which all rows share. Every row therefore sets its own
  // multiplier, and the configured 1 is put back at the end.
  WeaponModeType *mode = Weapon("W")->GetMuzzles()[0]->_modes[0];
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh entity for each row starts with no weapons, which is why the armed slot is always
    // slot 0.
    Ref<GunnerEntity> entity = new GunnerEntity(type, false);
    WeaponsState &state = entity->GetWeaponsState();
    Magazine *magazine = Arm(state, "W", c.magazineType, c.ammo);
    magazine->_reload = c.reload;
    magazine->_reloadMagazine = c.reloadMagazine;
    magazine->_reloadMagazineTotal = c.reloadMagazineTotal;
    state.GetSlot(0)._attachValue = c.slotValue;
    mode->_mult = c.multiplier;
    const float phase = sources[c.source]->GetPhase(entity);
    EXPECT_FLOAT_EQ(phase, c.phase);
    EXPECT_TRUE(phase >= 0 && phase <= 1) << phase;
    // Setting the phase changes nothing.
    sources[c.source]->SetPhase(entity, 0.3f);
    EXPECT_EQ(sources[c.source]->GetPhase(entity), phase);
  }
  mode->_mult = 1;
}

TEST_F(EntityAISourcesTest, PhasesAreZeroUnlessTheWeaponIsInTheCurrentSlot) {
  Ref<AnimationSource> reload = new AnimationSourceReload(RStringB("r"), Weapon("W"));
  Ref<AnimationSource> drum = new AnimationSourceRevolving(RStringB("d"), Weapon("W"));
  Ref<GunnerEntity> entity = new GunnerEntity(type, true);
  WeaponsState &own = entity->GetWeaponsState();
  Arm(own, "W", "Drum", 4)->_reload = 0.4f;
  Arm(own, "Other", "Drum", 4)->_reload = 0.9f;
  // The second Arm selected its own slot, so "W" is carried but not current. Its reload of 0.4
  // must not show until slot 0 is selected.
  EXPECT_EQ(own.GetCurrentWeapon(), 1);
  EXPECT_EQ(reload->GetPhase(entity), 0.0f) << "the current slot holds another weapon";
  own.SelectWeapon(nullptr, 0, true);
  EXPECT_FLOAT_EQ(reload->GetPhase(entity), 0.4f);
  // A slot without a magazine.
  own.GetSlot(0)._magazine = nullptr;
  EXPECT_EQ(reload->GetPhase(entity), 0.0f);
  EXPECT_EQ(drum->GetPhase(entity), 0.0f);

  // The holder found is the first that carries the weapon: the turret here.
  Ref<GunnerEntity> turreted = new GunnerEntity(type, true);
  // The entity's own weapons come first in the walk but hold only "Other", so the search goes on
  // to the turret. Its 4 rounds plus a quarter of a reload make 4.25 of 6.
  Arm(turreted->GetWeaponsState(), "Other", "Drum", 4);
  Arm(turreted->turret, "W", "Drum", 4)->_reload = 0.25f;
  EXPECT_FLOAT_EQ(reload->GetPhase(turreted), 0.25f);
  EXPECT_FLOAT_EQ(drum->GetPhase(turreted), 4.25f / 6.0f);

  // An entity without weapon holders, a weapon no holder carries, and an
  // object that is no armed entity.
  Ref<EntityAIFull> unarmed = new EntityAIFull(nullptr, type, CreateObjectId{});
  Arm(unarmed->GetWeaponsState(), "W", "Drum", 4)->_reload = 0.4f;
  EXPECT_EQ(reload->GetPhase(unarmed), 0.0f);
  Ref<AnimationSource> ghost = Source(type, "a", "Ghost");
  EXPECT_EQ(ghost->GetPhase(entity), 0.0f);
  EXPECT_EQ(reload->GetPhase(nullptr), 0.0f);
}

} // namespace aisourcetest
