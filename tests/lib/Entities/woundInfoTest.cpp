// Wound textures: loading a definition, the per-level selections of a model
// (all sections or a named selection), applying them to an animation
// context with and without an override, the readiness of the textures and
// the protocol of the per-level counts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lib/Entities/woundFixtures.hpp"

using banktest::FrameLines;
using woundtest::SectionTextures;
using woundtest::WoundScope;

namespace {

// A null texture and a texture without name data both give "", so the string comparisons in the
// tests always get a text. The result points into the name's own storage and is valid only as long
// as that name is.
const char *TexName(Texture *texture) {
  return texture && texture->GetName().Data() ? texture->GetName().Data() : "";
}
const char *MatName(TexMaterial *material) {
  return material && material->GetName().Data() ? material->GetName().Data() : "";
}

// Copies the array into a vector, which gtest can compare and print as a whole. An empty array
// gives an empty vector.
std::vector<int> Sections(const AutoArray<int> &sections) {
  return std::vector<int>(sections.Data(), sections.Data() + sections.Size());
}

// The texture list is read in pairs of intact and wound, the material list in threes of intact,
// wound 1 and wound 2. The upper case "A" and "C" are deliberate input: the loaded names come out
// as "a.pac" and "c.pac".
const char *const StandardDamage =
    R"(class Damage { tex[] = {"A", "aw", "C", "cw"}; mat[] = {"m1", "m1d", "m1x"}; };)";

// The level of four sections: 0 texture a; 1 texture c; 2 texture a with
// material m1; 3 texture x; the selection "rest" holds sections 3 and 2.
struct LevelRig : WoundScope {
  // The base class is built first, so the engine and the texture files exist before the model and
  // the definition ask for textures, and they outlive both.
  LevelRig() : context(storage) {
    model.SetName(RString("data\\crate.p3d"));
    // Section 2 carries both a listed texture and a listed material, so it lands in a texture
    // selection and in a material selection. The false marks "rest" as not needing sections, which
    // the named selection test relies on for its report.
    AddLevel(model, {{"a", ""}, {"c", ""}, {"a", "m1"}, {"x", ""}}, {{"rest", {3, 2}, false}});
    info = Load(StandardDamage);
  }
  const Shape &Level() const { return *model.LevelShape(0); }
  LODShapeWithShadow model;
  Ref<WoundInfo> info;
  // The context is constructed on this storage, so the storage must stay declared before it:
  // members are built in declaration order and destroyed in reverse.
  AnimationContextStorage storage;
  AnimationContext context;
};

} // namespace

// Runs each text through a fresh scope and compares the surviving records. Incomplete groups at
// the end are dropped with a report: three textures give one pair and lose "c", four materials
// give one triple and lose "m4". The plain array form yields textures only.
TEST(WoundInfoLoad, DefinitionForms) {
  struct Case {
    const char *text;
    // A pair has a single wound texture, which serves both damage levels. The loop below therefore
    // compares the first two names and then checks that both wounds are the same.
    std::vector<std::vector<std::string>> textures; // {intact, wound 1, wound 2}
    std::vector<std::vector<std::string>> materials;
    // An empty list is a check too: such a case must produce neither an array size report nor a
    // missing entry report.
    std::vector<std::string> lines; // texts some report line holds
  } cases[] = {
      {StandardDamage,
       {{"a.pac", "aw.pac", "aw.pac"}, {"c.pac", "cw.pac", "cw.pac"}},
       {{"m1", "m1d", "m1x"}},
       {}},
      {R"(Damage[] = {"A", "aw"};)", {{"a.pac", "aw.pac", "aw.pac"}}, {}, {}},
      {R"(class Damage { tex[] = {"a", "b", "c"}; mat[] = {}; };)",
       {{"a.pac", "b.pac", "b.pac"}},
       {},
       {"Damage.tex not even"}},
      {R"(class Damage { tex[] = {"a", "b"}; mat[] = {"m1", "m2", "m3", "m4"}; };)",
       {{"a.pac", "b.pac", "b.pac"}},
       {{"m1", "m2", "m3"}},
       {"Damage.mat not multiply of 3"}},
      // An intact texture or material that does not load skips its record
      // only; items that are no names are read as their text.
      {R"(class Damage { tex[] = {"", "b", {"n"}, "b", "c", "cw"}; mat[] = {"", "m2", "m3", "M1", "M2", "M3"}; };)",
       {{"c.pac", "cw.pac", "cw.pac"}},
       {{"m1", "m2", "m3"}},
       {}},
      {R"(class Damage { tex[] = {"a", "aw"}; };)", {{"a.pac", "aw.pac", "aw.pac"}}, {}, {"No entry '"}},
      {R"x(class Damage { tex[] = {"\Data\A", "data\a.paa", "#Proc(1)", "x"}; mat[] = {}; };)x",
       {{"data\\a.pac", "data\\a.paa", "data\\a.paa"}, {"#proc(1)", "x.pac", "x.pac"}},
       {},
       {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    WoundScope scope;
    // Must exist before the definition is loaded, because the reports to be checked are made
    // during loading.
    FrameLines lines;
    Ref<WoundInfo> info = scope.Load(c.text);
    const AutoArray<WoundRecord<Texture>> &textures = info->GetTextures();
    // Stops the test on a different size, since the loop indexes the expected names by the loaded
    // records and would otherwise read past their end.
    ASSERT_EQ(textures.Size(), int(c.textures.size()));
    for (int i = 0; i < textures.Size(); ++i) {
      EXPECT_STREQ(TexName(textures[i].intact), c.textures[size_t(i)][0].c_str());
      EXPECT_STREQ(TexName(textures[i].wound1), c.textures[size_t(i)][1].c_str());
      EXPECT_EQ(textures[i].wound1, textures[i].wound2);
    }
    const AutoArray<WoundRecord<TexMaterial>> &materials = info->GetMaterials();
    ASSERT_EQ(materials.Size(), int(c.materials.size()));
    for (int i = 0; i < materials.Size(); ++i) {
      EXPECT_STREQ(MatName(materials[i].intact), c.materials[size_t(i)][0].c_str());
      EXPECT_STREQ(MatName(materials[i].wound1), c.materials[size_t(i)][1].c_str());
      EXPECT_STREQ(MatName(materials[i].wound2), c.materials[size_t(i)][2].c_str());
    }
    for (const std::string &line : c.lines) EXPECT_TRUE(lines.Has(line)) << line << " in " << ::testing::PrintToString(lines.lines);
    if (c.lines.empty()) {
      EXPECT_FALSE(lines.Has("Array ") || lines.Has("No entry"));
    }
    // Loading leaves no spare capacity, even where records were skipped: in the case with empty
    // intact names three texture pairs are read and one is kept.
    EXPECT_EQ(textures.MaxSize(), textures.Size());
    EXPECT_EQ(materials.MaxSize(), materials.Size());
    EXPECT_EQ(info->IsEmpty(), c.textures.empty() && c.materials.empty());
  }
}

// An empty selection name selects the definition that covers the whole level. Each record then
// collects its sections in ascending order: record a gets 0 and 2, record c gets 1, and section 3
// with texture x belongs to none.
TEST(WoundTextureSelections, EveryLevelSectionInRecordAndSectionOrder) {
  LevelRig rig;
  WoundTextureSelections selections;
  selections.Init(&rig.model, rig.info, RString());
  ASSERT_NE(dynamic_cast<const WoundTextureSelectionsBasicDef *>(selections.GetDefinition()), nullptr);
  EXPECT_EQ(dynamic_cast<const WoundTextureSelectionsNameDef *>(selections.GetDefinition()), nullptr);
  selections.InitLevel(&rig.model, 0);
  const AutoArray<WoundTextureSelection<Texture>> &textures = selections.TextureSelections(0);
  ASSERT_EQ(textures.Size(), 2);
  EXPECT_EQ(Sections(textures[0].GetSections()), (std::vector<int>{0, 2}));
  EXPECT_STREQ(TexName(textures[0].GetIntact()), "a.pac");
  EXPECT_STREQ(TexName(textures[0].GetWound(1)), "aw.pac");
  EXPECT_EQ(Sections(textures[1].GetSections()), (std::vector<int>{1}));
  EXPECT_STREQ(TexName(textures[1].GetIntact()), "c.pac");
  const AutoArray<WoundTextureSelection<TexMaterial>> &materials = selections.MaterialSelections(0);
  ASSERT_EQ(materials.Size(), 1);
  EXPECT_EQ(Sections(materials[0].GetSections()), (std::vector<int>{2}));
  EXPECT_STREQ(MatName(materials[0].GetIntact()), "m1");
  // The list of a level is trimmed to its size once it has been filled.
  EXPECT_EQ(textures.MaxSize(), textures.Size());
  // Damage levels other than 1 and 2 name no replacement.
  EXPECT_EQ(textures[0].GetWound(0), nullptr);
  EXPECT_EQ(textures[0].GetWound(3), nullptr);

  // A level where nothing carries a listed texture or material.
  LODShapeWithShadow bare;
  rig.AddLevel(bare, {{"x", ""}, {"", "other"}});
  WoundTextureSelections none;
  none.Init(&bare, rig.info, RString());
  none.InitLevel(&bare, 0);
  EXPECT_EQ(none.TextureSelections(0).Size(), 0);
  EXPECT_EQ(none.MaterialSelections(0).Size(), 0);
  ShapeUsedLock lock(&bare, 0);
  // Even at damage level 1 the context must not copy the sections when both lists are empty, so a
  // model without listed textures costs no copies.
  none.Apply(rig.context, &bare, 0, 1, -1);
  EXPECT_FALSE(rig.context.AreSectionsCopied());
}

// The first name is the wanted selection and the second the fallback. The rig's level has no
// "damage", so its sections come from "rest"; the later models cover a level with the first name
// and a level with neither.
TEST(WoundTextureSelections, NamedSelectionKeepsItsOrderAndIsCheckedOnce) {
  LevelRig rig;
  FrameLines lines;
  WoundTextureSelections selections;
  selections.Init(&rig.model, rig.info, RString("damage"), RString("rest"));
  const auto *def = dynamic_cast<const WoundTextureSelectionsNameDef *>(selections.GetDefinition());
  ASSERT_NE(def, nullptr);
  // The definition keeps the first name even though this level ends up using the fallback.
  EXPECT_STREQ(def->GetSelection().Data(), "damage");
  selections.InitLevel(&rig.model, 0);
  // Section 3 carries x, which no record lists: only section 2 remains.
  ASSERT_EQ(selections.TextureSelections(0).Size(), 1);
  EXPECT_EQ(Sections(selections.TextureSelections(0)[0].GetSections()), (std::vector<int>{2}));
  ASSERT_EQ(selections.MaterialSelections(0).Size(), 1);
  // One initialisation fills both the texture list and the material list from "rest", yet the
  // selection is reported once, not once per list.
  EXPECT_EQ(lines.Count("report: Selection missing in CfgModels"), 1);
  EXPECT_TRUE(lines.Has("\"rest\","));
  EXPECT_TRUE(rig.model.IsSelectionUsed("rest"));

  // A selection of several texture records keeps the selection's order.
  LODShapeWithShadow mixed;
  // Walking 2, 1, 0 gives record a the sections 2 and 0 and record c the section 1. Sorted order
  // would give 0 and 2, so the test tells the two apart.
  rig.AddLevel(mixed, {{"a", ""}, {"c", ""}, {"a", ""}}, {{"damage", {2, 1, 0}}});
  WoundTextureSelections ordered;
  ordered.Init(&mixed, rig.info, RString("damage"), RString("rest"));
  ordered.InitLevel(&mixed, 0);
  ASSERT_EQ(ordered.TextureSelections(0).Size(), 2);
  EXPECT_EQ(Sections(ordered.TextureSelections(0)[0].GetSections()), (std::vector<int>{2, 0}));

  // Neither name in the level: empty lists and no report.
  LODShapeWithShadow other;
  rig.AddLevel(other, {{"a", ""}}, {{"elsewhere", {0}}});
  // The report about "rest" from the first part is still held here and would make the final check
  // fail.
  lines.lines.clear();
  WoundTextureSelections missing;
  missing.Init(&other, rig.info, RString("damage"), RString("rest"));
  missing.InitLevel(&other, 0);
  EXPECT_EQ(missing.TextureSelections(0).Size(), 0);
  EXPECT_EQ(missing.MaterialSelections(0).Size(), 0);
  EXPECT_FALSE(lines.Has("report:") || lines.Has("error:")) << ::testing::PrintToString(lines.lines);
}

// Levels 1 and 2 share the wound texture and differ only in the material, m1d against m1x. Levels
// 0, 3 and -1 have no replacement, so the intact names must remain.
TEST(WoundTextureSelections, ApplyPutsTheDamageLevelOnContextCopies) {
  struct Case {
    int damageLevel;
    std::vector<std::string> textures;
    const char *material; // of section 2
  } cases[] = {
      {1, {"aw.pac", "cw.pac", "aw.pac", "x.pac"}, "m1d"},
      {2, {"aw.pac", "cw.pac", "aw.pac", "x.pac"}, "m1x"},
      {0, {"a.pac", "c.pac", "a.pac", "x.pac"}, "m1"},
      {3, {"a.pac", "c.pac", "a.pac", "x.pac"}, "m1"},
      {-1, {"a.pac", "c.pac", "a.pac", "x.pac"}, "m1"},
  };
  LevelRig rig;
  WoundTextureSelections selections;
  selections.Init(&rig.model, rig.info, RString());
  selections.InitLevel(&rig.model, 0);
  ShapeUsedLock lock(&rig.model, 0);
  // The selections are initialised once and applied repeatedly, but each case gets its own
  // context, so replacements of one damage level cannot show up in the next.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.damageLevel);
    AnimationContextStorage storage;
    AnimationContext context(storage);
    selections.Apply(context, &rig.model, 0, c.damageLevel, -1);
    EXPECT_EQ(SectionTextures(context, rig.Level()), c.textures);
    // The context holds sections of its own only after they were copied; until then the level's
    // sections are the ones in effect. The cast gives both branches the same type, so the
    // reference binds without making a copy.
    const SectionProperties &section2 =
        context.AreSectionsCopied() ? context.Section(2) : static_cast<const SectionProperties &>(rig.Level().GetSection(2));
    EXPECT_STREQ(MatName(section2.GetMaterial()), c.material);
    // The model's own sections keep their textures.
    AnimationContextStorage fresh;
    // A context that nothing was applied to shows the level's own sections, which proves that the
    // replacements went into the copies of the other context alone.
    AnimationContext untouched(fresh);
    EXPECT_EQ(SectionTextures(untouched, rig.Level()), (std::vector<std::string>{"a.pac", "c.pac", "a.pac", "x.pac"}));
    EXPECT_STREQ(MatName(rig.Level().GetSection(2).GetMaterial()), "m1");
  }
}

TEST(WoundTextureSelections, OverrideReplacesTheMatchedTexture) {
  LevelRig rig;
  WoundTextureSelections selections;
  selections.Init(&rig.model, rig.info, RString());
  selections.InitLevel(&rig.model, 0);
  ShapeUsedLock lock(&rig.model, 0);
  Ref<Texture> a = rig.Tex("a"), r = rig.Tex("r");
  {
    AnimationContextStorage storage;
    AnimationContext context(storage);
    // The override goes by the intact texture: sections 0 and 2 have a and get r instead of aw,
    // while section 1 has c and still gets cw. Materials are not affected and follow the damage
    // level as usual.
    selections.ApplyWithOverride(context, &rig.model, 0, 1, a, r, -1);
    EXPECT_EQ(SectionTextures(context, rig.Level()), (std::vector<std::string>{"r.pac", "cw.pac", "r.pac", "x.pac"}));
    EXPECT_STREQ(MatName(context.Section(2).GetMaterial()), "m1d");
  }
  AnimationContextStorage storage;
  AnimationContext context(storage);
  // With a null replacement the match on a has no effect and the wound texture of the record is
  // used.
  selections.ApplyWithOverride(context, &rig.model, 0, 1, a, nullptr, -1);
  EXPECT_EQ(SectionTextures(context, rig.Level()), (std::vector<std::string>{"aw.pac", "cw.pac", "aw.pac", "x.pac"}));
}

TEST(WoundTextureSelections, TexturesNotReadyWaitForTheBank) {
  LevelRig rig;
  // The sections' texture areas, which the readiness test asks for.
  for (int s = 0; s < 4; ++s) {
    // Sections 0 to 3 get the areas 2, 4, 6 and 8. Record a covers sections 0 and 2, so its
    // largest area is 6, and the 8 of section 3 must not count because no record lists its
    // texture.
    rig.model.LevelShape(0)->GetSection(s).SetAreaOTex(0, 2.0f * float(s + 1));
    rig.model.LevelShape(0)->GetSection(s).SetAreaOTex(1, 1.0f);
  }
  WoundTextureSelections selections;
  selections.Init(&rig.model, rig.info, RString());
  selections.InitLevel(&rig.model, 0);
  Ref<Texture> aw = rig.Tex("aw"), cw = rig.Tex("cw");
  // A loaded measure far above any need here makes cw ready at once, so the same call shows one
  // record waiting and another applied.
  cw->SetLoadedMeasure(1e9f);
  ShapeUsedLock lock(&rig.model, 0);
  {
    AnimationContextStorage storage;
    AnimationContext context(storage);
    // The last argument is the distance that scales the need; the tests that are not about
    // readiness pass -1. While aw is not ready, sections 0 and 2 keep their intact texture and aw
    // is queued for loading.
    selections.Apply(context, &rig.model, 0, 1, 100);
    EXPECT_EQ(SectionTextures(context, rig.Level())[0], "a.pac");
    EXPECT_EQ(SectionTextures(context, rig.Level())[2], "a.pac");
    EXPECT_EQ(SectionTextures(context, rig.Level())[1], "cw.pac");
    EXPECT_TRUE(aw->IsQueued());
    // The largest area of sections 0 and 2 (6) at the distance asked.
    EXPECT_FLOAT_EQ(aw->NeededMeasure(), 600.0f);
  }
  // Loading exactly the needed measure is enough. The same call on a new context then puts aw on.
  aw->SetLoadedMeasure(aw->NeededMeasure());
  AnimationContextStorage storage;
  AnimationContext context(storage);
  selections.Apply(context, &rig.model, 0, 1, 100);
  EXPECT_EQ(SectionTextures(context, rig.Level())[0], "aw.pac");
  EXPECT_EQ(SectionTextures(context, rig.Level())[2], "aw.pac");
  // The material's textures were asked through the material: it has none
  // that need loading, so it is on.
  EXPECT_STREQ(MatName(context.Section(2).GetMaterial()), "m1d");
}

// The count of a level goes up with each initialisation and down with each release, and applying
// requires it to be above zero. Each block uses new selections, so counts and lists start empty.
TEST(WoundTextureSelections, ProtocolBreachesAreReportedAndReadNothing) {
  LevelRig rig;
  ShapeUsedLock lock(&rig.model, 0);
  {
    FrameLines lines;
    WoundTextureSelections selections;
    selections.Init(&rig.model, rig.info, RString());
    selections.DeinitLevel(&rig.model, 0);
    EXPECT_EQ(lines.Count("error: lib/wounds(190) : Assertion failed '_initCount[level]>0'"), 1);
    // A release without an initialisation is reported but leaves the count at 0 rather than -1, so
    // the next initialisation brings it to 1.
    EXPECT_EQ(selections.InitCount(0), 0);
    // The breach is not reported a second time by the next initialisation.
    selections.InitLevel(&rig.model, 0);
    EXPECT_FALSE(lines.Has("_initCount[level]>=0"));
    EXPECT_EQ(selections.InitCount(0), 1);
  }
  {
    FrameLines lines;
    WoundTextureSelections selections;
    selections.Init(&rig.model, rig.info, RString());
    selections.InitLevel(&rig.model, 0);
    selections.DeinitLevel(&rig.model, 0);
    AnimationContextStorage storage;
    AnimationContext context(storage);
    // The count is back at 0, so both ways of applying report once under their own place and leave
    // the context without copies.
    selections.Apply(context, &rig.model, 0, 1, -1);
    selections.ApplyWithOverride(context, &rig.model, 0, 1, nullptr, nullptr, -1);
    EXPECT_EQ(lines.Count("error: lib/wounds(401) : Assertion failed '_initCount[level]>0'"), 1);
    EXPECT_EQ(lines.Count("error: lib/wounds(428) : Assertion failed '_initCount[level]>0'"), 1);
    EXPECT_FALSE(context.AreSectionsCopied());
  }
  {
    FrameLines lines;
    WoundTextureSelections selections;
    selections.Init(&rig.model, rig.info, RString());
    selections.InitLevel(&rig.model, 0);
    selections.InitLevel(&rig.model, 0);
    // A second initialisation appends to the lists instead of replacing them: two texture records,
    // each added twice, make 4.
    EXPECT_EQ(selections.TextureSelections(0).Size(), 4);
    selections.DeinitLevel(&rig.model, 0);
    EXPECT_EQ(selections.InitCount(0), 1);
    // One release lowers the count from 2 to 1 but already empties the lists. Applying afterwards
    // passes the count check without a report and finds nothing to replace.
    EXPECT_EQ(selections.TextureSelections(0).Size(), 0);
    AnimationContextStorage storage;
    AnimationContext context(storage);
    selections.Apply(context, &rig.model, 0, 1, -1);
    EXPECT_FALSE(lines.Has("Assertion")) << ::testing::PrintToString(lines.lines);
    EXPECT_FALSE(context.AreSectionsCopied());
  }
  {
    WoundTextureSelections selections;
    selections.Init(&rig.model, rig.info, RString());
    selections.InitLevel(&rig.model, 0);
    selections.ClearLevels();
    // Clearing drops the lists only; the count stays at 1, so it no longer tells whether a level
    // has any selections.
    EXPECT_EQ(selections.TextureSelections(0).Size(), 0);
    EXPECT_EQ(selections.MaterialSelections(0).Size(), 0);
    EXPECT_EQ(selections.InitCount(0), 1);
    // A second Init keeps the counts of the levels that remain.
    selections.Init(&rig.model, rig.info, RString("rest"));
    EXPECT_EQ(selections.InitCount(0), 1);
  }
}

TEST(WoundTextureSelections, LevelsOutsideTheTablesChangeNothing) {
  // A level far beyond the shape's levels (the model layer holds at most
  // MaxLODLevels), and every call before any Init.
  LevelRig rig;
  FrameLines lines;
  ShapeUsedLock lock(&rig.model, 0);
  AnimationContextStorage storage;
  AnimationContext context(storage);
  WoundTextureSelections before;
  // Without a preceding Init there is no table entry for the level, so this call counts nothing
  // and the Apply below reports the breach.
  before.InitLevel(&rig.model, 0);
  before.Apply(context, &rig.model, 0, 1, -1);
  EXPECT_EQ(lines.Count("error: lib/wounds(401) : Assertion failed '_initCount[level]>0'"), 1);

  WoundTextureSelections selections;
  selections.Init(&rig.model, rig.info, RString());
  EXPECT_EQ(selections.NLevels(), rig.model.NLevels());
  // Two levels above the model's single level and one below zero. An initialisation there must not
  // raise a count, and the readers answer with 0 and an empty list instead of indexing the tables.
  for (int level : {35, MaxLODLevels, -1}) {
    selections.InitLevel(&rig.model, level);
    selections.Apply(context, &rig.model, level, 1, -1);
    selections.ApplyWithOverride(context, &rig.model, level, 2, nullptr, nullptr, -1);
    selections.DeinitLevel(&rig.model, level);
    EXPECT_EQ(selections.InitCount(level), 0);
    EXPECT_EQ(selections.TextureSelections(level).Size(), 0);
  }
  EXPECT_FALSE(context.AreSectionsCopied());
}
