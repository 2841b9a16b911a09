// The texture bank: animated names and groups, name checks, the unused
// cache, ready frames, the request list, and surfaces.
#include <gtest/gtest.h>

#include <cstring>

#include "El/ParamFile/paramFile.hpp"
#include "bankFixtures.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Engine/txtBank.hpp"

using banktest::DummyEngineScope;
using banktest::FrameLines;

// The number is the part after the first dot of the file name, and it must be all digits and
// followed by another dot. Anything else returns -1, so callers can tell a plain name from frame
// 0.
TEST(TxtBank, AnimatedNames) {
  FrameLines log;
  struct Case {
    const char *name;
    int number;
  };
  // The cases cover text after the number (fire.12.x gives 12), a procedural name, a dot in a
  // folder, a part that is not all digits, an empty part, and a name without a folder.
  const Case cases[] = {
      {"data\\a\\fire.03.paa", 3}, {"data\\a\\fire.12.x.paa", 12}, {"#(argb,8,8,3)color(1,1,1,1)", -1},
      {"data\\a\\fire.paa", -1},   {"data\\a.b\\fire.paa", -1},     {"data\\a\\fire.3a.paa", -1},
      {"data\\a\\fire..paa", -1},  {"fire.01.paa", -1},
  };
  for (const Case &c : cases) EXPECT_EQ(IsAnimatedName(c.name), c.number) << c.name;
  // Only near misses are logged: a part that starts like a number, and a numbered name that has no
  // folder.
  EXPECT_EQ(log.Count("log: Texture name data\\a\\fire.3a.paa looked like animated"), 1);
  EXPECT_EQ(log.Count("log: Bad texture name 'fire.01.paa'"), 1);
  AnimatedNameParts parts = SplitAnimatedName("data\\a.b\\fire.07.x.paa");
  // The prefix keeps its final dot and the suffix keeps its leading one, so a frame's name is
  // prefix, number and suffix joined together.
  EXPECT_STREQ(parts.prefix.Data(), "data\\a.b\\fire.");
  EXPECT_STREQ(parts.suffix.Data(), ".x.paa");
  EXPECT_EQ(parts.number, 7);
}

TEST(TxtBank, AnimatedGroupsStepDownAndShareThePrefix) {
  DummyEngineScope scope;
  for (int i = 0; i <= 5; ++i) scope.WriteTexture("data/a/fire.0" + std::to_string(i) + ".paa");
  // Loading frame 3 steps down to the first frame of the group and returns that one. The search
  // ends at 01 although file 00 exists, so the group holds 01 to 05, and index 4 is fire.05.
  Ref<Texture> first = GlobLoadTexture("data\\a\\fire.03.paa");
  ASSERT_TRUE(first);
  EXPECT_STREQ(first->GetName().Data(), "data\\a\\fire.01.paa");
  ASSERT_EQ(first->AnimationLength(), 5);
  EXPECT_STREQ(first->GetAnimationFrame(4)->GetName().Data(), "data\\a\\fire.05.paa");
  Ref<Texture> again = GlobLoadTexture("data\\a\\fire.05.paa");
  // Another frame of the same prefix joins the existing group; no second one is built.
  EXPECT_EQ(again->GetAnimation(), first->GetAnimation());

  // A separate scope is needed because the first one already has a group for this prefix. Asking
  // for 00 by name makes it the first frame, so the length is 6.
  DummyEngineScope other;
  for (int i = 0; i <= 5; ++i) other.WriteTexture("data/a/fire.0" + std::to_string(i) + ".paa");
  Ref<Texture> all = GlobLoadTexture("data\\a\\fire.00.paa");
  EXPECT_EQ(all->AnimationLength(), 6);
}

TEST(TxtBank, LookalikeAnimatedNameLoadsPlain) {
  DummyEngineScope scope;
  FrameLines log;
  // A name that only resembles an animated one is reported once and then loaded as an ordinary
  // texture without a group.
  Ref<Texture> t = GlobLoadTexture("data\\fire.ab.paa");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->GetAnimation(), nullptr);
  EXPECT_EQ(log.Count("log: Texture name data\\fire.ab.paa looked like animated"), 1);
}

TEST(TxtBank, BadCaseIsReportedAtLoadAndInitAndKept) {
  DummyEngineScope scope;
  FrameLines log;
  Ref<Texture> t = GlobLoadTexture("data\\Wall.paa");
  ASSERT_TRUE(t);
  EXPECT_STREQ(t->GetName().Data(), "data\\Wall.paa");
  // The name is checked twice, once on loading and once on initialisation, and each check adds a
  // report and an error. The whole list is compared, so the order and the text of the messages
  // must both stay the same.
  const std::vector<std::string> expected = {
      "report: Bad case in data\\Wall.paa", "error: Lib/txtBank(377) : Bad case in texture name",
      "report: Bad case in data\\Wall.paa", "error: Lib/txtBank(276) : Bad case in texture name"};
  EXPECT_EQ(log.lines, expected);
  // An empty or null name gives an empty reference.
  EXPECT_FALSE(GlobLoadTexture(""));
  EXPECT_FALSE(GlobLoadTexture(nullptr));
}

TEST(TxtBank, UnusedCacheKeepsNamedTexturesUntilFlushed) {
  DummyEngineScope scope;
  AbstractTextBank *bank = scope.Bank();
  EXPECT_EQ(bank->GetDebugName(), RString("TexCache"));
  EXPECT_FLOAT_EQ(bank->Priority(), 0.005f);
  {
    Ref<Texture> t = bank->Load("data\\a.paa");
    Ref<Texture> same = bank->Load("data\\a.paa");
    // While a reference is held, a second load of the name returns the same object.
    EXPECT_EQ(t.GetRef(), same.GetRef());
  }
  // Both references ended with the block above. The texture has a name, so it moves to the unused
  // cache, where its 80 bytes still count as controlled memory.
  EXPECT_EQ(bank->UnusedCount(2), 1);
  EXPECT_EQ(bank->MemoryControlled(), 80u);
  // A released texture is no longer handed out: its links were cleared.
  RefArray<Texture> listed;
  bank->ListTextures(listed);
  ASSERT_EQ(listed.Size(), 1);
  // The listing still has one entry for the texture, but that entry is empty, so code that walks
  // the list has to check each entry.
  EXPECT_FALSE(listed[0]);
  bank->FlushUnused();
  EXPECT_EQ(bank->UnusedCount(2), 0);
  EXPECT_EQ(bank->MemoryControlled(), 0u);

  // An unnamed texture is deleted at once.
  LLink<Texture> unnamed;
  {
    Ref<Texture> t(new TextureDummy());
    unnamed = t.GetRef();
  }
  EXPECT_TRUE(unnamed.IsNull());
  EXPECT_EQ(bank->UnusedCount(2), 0);
}

TEST(TxtBank, FreeOnDemandFreesOldestFirstAndListsAge) {
  DummyEngineScope scope;
  AbstractTextBank *bank = scope.Bank();
  // A plain pointer, so that the test itself does not hold the texture. After the texture has been
  // freed it serves only to identify the entry and must not be dereferenced.
  Texture *oldest = nullptr;
  {
    Ref<Texture> a = bank->Load("data\\a.paa");
    oldest = a.GetRef();
  }
  // Ageing comes before each new frame number. Texture a is released first and aged twice, b once,
  // which puts them in different lists: a is found in list 1 after the first round and in list 2
  // after the second.
  bank->AgeRecent();
  SetGlobalFrameNumber(1);
  { Ref<Texture> b = bank->Load("data\\b.paa"); }
  EXPECT_EQ(bank->UnusedListOf(oldest), 1);
  bank->AgeRecent();
  SetGlobalFrameNumber(2);
  EXPECT_EQ(bank->UnusedListOf(oldest), 2);
  EXPECT_EQ(bank->MemoryControlled(), 160u);
  // Two textures of 80 bytes are controlled, but only one of them counts as recent.
  EXPECT_EQ(bank->MemoryControlledRecent(), 80u);
  // Whole textures are freed, so a request for one byte returns 80. The oldest goes first: a is
  // then in no list (-1) and b remains.
  EXPECT_EQ(bank->Free(1), 80u);
  EXPECT_EQ(bank->UnusedListOf(oldest), -1);
  EXPECT_EQ(bank->UnusedCount(2), 1);
  EXPECT_EQ(bank->MemoryControlled(), 80u);
  EXPECT_EQ(bank->FreeAll(), 80u);
  EXPECT_EQ(bank->MemoryControlled(), 0u);
}

TEST(TxtBank, ReadyFrameIsTheNearestReadyOneLowerOnTies) {
  DummyEngineScope scope;
  // Declared before the group and the frames, so it is destroyed after them.
  banktest::ReadyFramesBank bank;
  AnimatedTexture *group = new AnimatedTexture(&bank);
  Ref<AnimatedTexture> hold(group);
  std::vector<Ref<Texture>> frames;
  for (int i = 0; i < 8; ++i) {
    frames.push_back(bank.Load(("data\\f." + std::to_string(i) + ".paa").c_str()));
    group->Add(frames.back().GetRef());
  }
  // With 2 and 6 ready, frame 4 is two steps from both and takes the lower. Frame 5 is one step
  // from 6 and three from 2, so it takes 6.
  bank.ready = {frames[2].GetRef(), frames[6].GetRef()};
  EXPECT_EQ(frames[0]->GetReadyFrame(4), frames[2].GetRef());
  EXPECT_EQ(frames[0]->GetReadyFrame(6), frames[6].GetRef());
  EXPECT_EQ(frames[0]->GetReadyFrame(5), frames[6].GetRef());
  bank.ready.clear();
  // When no frame is ready the requested one is returned, so the caller still gets a texture.
  EXPECT_EQ(frames[0]->GetReadyFrame(3), frames[3].GetRef());
  // The frames are detached from the group before the locals are destroyed.
  for (auto &f : frames) f->SetAnimation(nullptr);
}

TEST(TxtBank, RequestListHoldsEachTextureOnceWithOneReference) {
  DummyEngineScope scope;
  AbstractTextBank *bank = scope.Bank();
  Ref<Texture> t = bank->Load("data\\a.paa");
  EXPECT_EQ(t->RefCounter(), 1);
  // Two requests for one texture leave a single queue entry, which holds one reference: the
  // counter goes from 1 to 2, not 3. The usage values 2 and 1 are combined to 3.
  t->PrepareMipmapLevel(4.0f, 1.0f, 2);
  t->PrepareMipmapLevel(8.0f, 1.0f, 1);
  EXPECT_TRUE(t->IsQueued());
  EXPECT_EQ(t->RefCounter(), 2);
  EXPECT_EQ(t->UsageFlags(), 3);
  // Starts at -1 so that a written 0 can be told from a value left untouched.
  float quality = -1;
  EXPECT_FALSE(t->PrepareForArea(8.0f, 1.0f, 0, &quality));
  EXPECT_FLOAT_EQ(quality, 0.0f);
  // Draining empties the queue and gives back its reference.
  bank->DrainRequests();
  EXPECT_FALSE(t->IsQueued());
  EXPECT_EQ(t->RefCounter(), 1);
  // Once the loaded measure reaches the wanted 8, the call succeeds without queueing anything. The
  // quality pointer may be null.
  t->SetLoadedMeasure(8.0f);
  EXPECT_TRUE(t->PrepareForArea(8.0f, 1.0f, 0, nullptr));
  EXPECT_FALSE(t->IsQueued());
}

TEST(TxtBank, MipBiasSetsTheQualityFactor) {
  DummyEngineScope scope;
  scope.Bank()->SetMipBias(1.0f);
  // One level of bias halves both sides, which leaves a quarter of the texels.
  EXPECT_NEAR(scope.Bank()->GetQualityFactor(), 0.25f, 1e-6f);
}

// ---- surfaces ----

TEST(Surfaces, FilesMatch) {
  struct Case {
    const char *pattern, *name;
    bool match;
  };
  // A tail of six question marks matches either nothing or exactly six characters: road and
  // roadxxxxxx pass, roads and roadxx do not. The tail of two needs both characters. Letters are
  // compared with case, and an empty pattern does not match a.
  const Case cases[] = {
      {"road??????", "road", true},   {"road??????", "roads", false}, {"road??????", "roadxx", false}, {"road??????", "roadxxxxxx", true},
      {"tx_*", "tx_grass", true},     {"Tx_*", "tx_grass", false},    {"tx_??", "tx_ab", true},
      {"tx_??", "tx_a", false},       {"", "a", false},               {"abc", "abc", true},
      {"????????????", "a", false},
  };
  for (const Case &c : cases) EXPECT_EQ(SurfaceFilesMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
  std::string longPattern(255, 'a');
  longPattern += "??????";
  EXPECT_TRUE(SurfaceFilesMatch(longPattern.c_str(), std::string(255, 'a').c_str()));
  // One more letter takes the part before the question marks from 255 to 256 characters, and the
  // same kind of match now fails.
  longPattern = "a" + longPattern;
  EXPECT_FALSE(SurfaceFilesMatch(longPattern.c_str(), std::string(256, 'a').c_str()));
}

namespace {
// Class A matches by a path pattern and B by a file pattern, while C takes what neither matches.
// Five has one probability too many and no names; Named has fewer names than probabilities.
const char SurfacesConfig[] =
    "class CfgSurfaces {\n"
    " class A { pattern = \"data\\tx_*\"; rough = 0.1; dust = 0.2; soundEnviron = \"rock\"; impact = \"hitRock\";"
    " isWater = 0; character = \"Five\"; soundHit = \"Metal_Plate\"; bulletPenetrability = 500; };\n"
    " class B { files = \"tx_??????\"; rough = 0.3; dust = 0; soundEnviron = \"Road\"; impact = \"\"; isWater = 1;"
    " character = \"Named\"; soundHit = \"squeak\"; };\n"
    " class C { files = \"def*\"; rough = 0; dust = 0; soundEnviron = \"empty\"; impact = \"\"; isWater = 0; };\n"
    "};\n"
    "class CfgSurfaceCharacters {\n"
    " class Five { probability[] = {0.1, 0.2, 0.3, 0.1, 0.1}; };\n"
    " class Named { probability[] = {0.5, 0.25}; names[] = {\"Tall\"}; };\n"
    "};\n";
} // namespace

TEST(Surfaces, LoadedFromTheConfigurationAndMatchedToTextures) {
  DummyEngineScope scope;
  FrameLines log;
  // The size leaves out the terminating zero of the array.
  ASSERT_EQ(Pars().ParseText(SurfacesConfig, sizeof SurfacesConfig - 1, "config.cpp"), LSOK);
  AbstractTextBank *bank = scope.Bank();
  bank->LoadSurfaces();
  ASSERT_EQ(bank->Surfaces().Size(), 3);
  SurfaceInfo *a = bank->Surfaces()[0].GetRef();
  SurfaceInfo *b = bank->Surfaces()[1].GetRef();
  SurfaceInfo *c = bank->Surfaces()[2].GetRef();
  EXPECT_STREQ(a->_name.Data(), "#A");
  EXPECT_STREQ(a->_pattern.Data(), "data\\tx_*");
  EXPECT_STREQ(b->_filesPattern.Data(), "tx_??????");

  // The path pattern includes the folder, while the file pattern sees only the bare name:
  // tx_grass1 has six characters after tx_ and so fits B in any folder. The extension takes no
  // part in either.
  EXPECT_EQ(bank->FindSurfaceForTexture("data\\tx_grass.paa"), a);
  EXPECT_EQ(bank->FindSurfaceForTexture("other\\tx_grass1.paa"), b);
  EXPECT_EQ(bank->FindSurfaceForTexture("other\\plain.paa"), c);

  // Clutter cut to four with default names, cumulative probabilities.
  ASSERT_EQ(a->_clutter.Size(), 4);
  EXPECT_STREQ(a->_clutter[3].name.Data(), "type4");
  // Each entry adds its own probability to the sum so far: 0.1 + 0.2 + 0.3 + 0.1 = 0.7. The fifth
  // value is dropped.
  EXPECT_FLOAT_EQ(a->_clutter[3].probability, 0.7f);
  EXPECT_EQ(a->_clutter[0].index, -1);
  EXPECT_EQ(log.Count("report: Too many clutter types in config.cpp/CfgSurfaceCharacters/Five/ (5>4)"), 1);
  EXPECT_EQ(log.Count("report: Default clutter names TypeX used for config.cpp/CfgSurfaceCharacters/Five/"), 1);
  // A shorter names array leaves the rest empty.
  ASSERT_EQ(b->_clutter.Size(), 2);
  // Clutter names are stored in lower case, so Tall becomes tall.
  EXPECT_STREQ(b->_clutter[0].name.Data(), "tall");
  EXPECT_STREQ(b->_clutter[1].name.Data(), "");
  EXPECT_EQ(log.Count("report: Clutter names value count different in config.cpp/CfgSurfaceCharacters/Named/ (1!=2)"), 1);

  EXPECT_EQ(a->_hitSound, HitMetal);
  // An unknown sound name is reported and becomes HitNone; the surface itself is still loaded.
  EXPECT_EQ(b->_hitSound, HitNone);
  EXPECT_EQ(log.Count("report: Unknown hit sound type in config.cpp/CfgSurfaces/B/"), 1);
  EXPECT_FLOAT_EQ(a->_bulletFactor, 2000.0f);
  EXPECT_FLOAT_EQ(b->_terrainClutterFactor, 1.0f);
  EXPECT_FLOAT_EQ(a->GetGroundWeight(1), 1.0f);
  EXPECT_FLOAT_EQ(b->GetGroundWeight(5), 1.0f);
  EXPECT_FLOAT_EQ(b->GetGroundWeight(6), 0.0f);
  EXPECT_FLOAT_EQ(c->GetGroundWeight(0), 0.0f);

  // Names compared without case; an unknown one is built and kept.
  EXPECT_EQ(bank->GetSurfaceInfo("#a"), a);
  SurfaceInfo *rock = bank->GetSurfaceInfo("#rock");
  EXPECT_EQ(bank->GetSurfaceInfo("#Rock"), rock);
  // The configuration is global, so it is emptied for the tests that follow.
  Pars().Clear();
}

TEST(Surfaces, WithoutADefaultClassTheGlobalDefaultSurface) {
  DummyEngineScope scope;
  SurfaceInfo *s = scope.Bank()->FindSurfaceForTexture("data\\plain.paa");
  EXPECT_EQ(s, GlobalDefaultSurface());
  EXPECT_EQ(s->_roughness, 0.0f);
  EXPECT_EQ(s->_hitSound, 0);
  // The log starts here so that it covers only the lookup of the missing file.
  FrameLines log;
  SurfaceInfo *file = scope.Bank()->GetSurfaceInfo("data\\missing.surface");
  EXPECT_EQ(log.Count("report: Cannot load surface info data\\missing.surface"), 1);
  // A file that cannot be read still yields a surface object, with a time stamp of zero, so the
  // caller gets no null pointer.
  EXPECT_EQ(file->_timeStamp, 0u);
}
