// Heads: the head type's names, twitch ranges and level bindings; a head's
// face from the face classes or the player's own picture (with player
// names that try to leave their folder), its glasses, and applying both to
// a level of one object.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Animation/rtAnimation.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Shape/animationContext.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Soldiers/head.hpp"
#include "tests/img/zolvatex/pictureFixtures.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"

using banktest::FrameLines;

namespace {

// Masks the one bit of a section's Special() that the glasses test reads: set where the glasses
// must not show, clear where they do.
constexpr uint32_t Hidden = 0x400000;

// The gaps in this config are deliberate. The bone list holds pairs of bone and parent and leaves
// out the eyelid; mBrow is empty, mMouth holds one value and rMouth is a plain number; face type
// Bare has no Default. SetUp writes no picture for \Data\Nothing and \Data\Lost, so those two
// classes exist while their textures do not.
const char *const HeadConfig = R"(
class CfgSkeletons { class HeadSkel { skeletonInherit = ""; isDiscrete = 0;
  skeletonBones[] = {"neck", "", "lbrow", "neck", "mbrow", "neck", "rbrow", "neck", "lmouth", "neck",
                     "mmouth", "neck", "rmouth", "neck", "lip", "neck"}; }; };
class CfgMimics { class M {
  lBrow[] = {0.001, 0.002, 0.003, 0.5, 1.5}; mBrow[] = {}; rBrow[] = {}; lMouth[] = {}; mMouth[] = {0.001}; rMouth = 4;
}; };
class CfgFaces {
  class Man {
    class Default { texture = "\Data\Plain"; };
    class Face01 { texture = "\Data\Face01"; };
    class Broken { texture = "\Data\Nothing"; };
    class Custom { texture = "\Data\Own"; };
    class CUSTOM2 { texture = "\Data\Own"; };
  };
  class Bare {};
};
class CfgGlasses {
  class None { texture = ""; };
  class Shades { texture = "\Data\Shades"; };
  class Lost { texture = "\Data\Lost"; };
};
class TestMan {
  selectionPersonality = "Personality"; selectionGlasses = "Glasses";
  selectionLBrow = "LBrow"; selectionMBrow = "MBrow"; selectionRBrow = "RBrow";
  selectionLMouth = "LMouth"; selectionMMouth = "MMouth"; selectionRMouth = "RMouth";
  selectionEyelid = "Eyelid"; selectionLip = "Lip";
  boneHead = "neck"; microMimics = "M";
};
)";

// Sets environment variables for the test's life and restores them.
class Environment {
public:
  // Only the first Set of a name saves its value, so a second Set of the same name cannot replace
  // the outer value with one of the test's own. The old text is copied into a string because
  // setenv may invalidate the pointer from getenv.
  void Set(const std::string &name, const std::string &value) {
    if (!_saved.count(name)) {
      const char *old = std::getenv(name.c_str());
      // nullopt stands for a variable that was not set, which is different from one set to an
      // empty text. The destructor unsets the first and writes back the second.
      _saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  ~Environment() {
    for (const auto &[name, value] : _saved)
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
  }

private:
  std::map<std::string, std::optional<std::string>> _saved;
};

class HeadTest : public ::testing::Test {
protected:
  // The config has to be parsed first: cls, the head type and the model's skeleton all read from
  // Pars().
  void SetUp() override {
    ASSERT_EQ(Pars().ParseText(HeadConfig, std::strlen(HeadConfig), "config.cpp"), LSOK);
    for (const char *name : {"data/plain.paa", "data/face01.paa", "data/own.paa", "data/shades.paa"})
      scope.WriteTexture(name);
    // All three folders point into the scope's directory, so custom faces are looked up among the
    // files a test writes there and not in the real home of whoever runs it.
    env.Set("HOME", scope.dir.Path().string());
    env.Set("XDG_DATA_HOME", scope.dir / "local");
    env.Set("XDG_DOCUMENTS_DIR", scope.dir / "docs");
    cls = Pars() >> "TestMan";
    type.InitShape(cls);
    type.Load(cls);
    BuildModel();
  }
  void TearDown() override {
    // cls refers to an entry of Pars(), so it lets go before the entries are cleared.
    cls = ParamEntryPtr();
    Pars().Clear();
  }

  // One level: three sections, "personality" over section 0, "glasses"
  // over section 1; a skeleton of the face bones without the eyelid.
  void BuildModel() {
    model.SetName(RString("data\\head.p3d"));
    model._animationType = AnimTypeSkeletal;
    model._skeleton = new Skeleton(RStringB("HeadSkel"), (Pars() >> "CfgSkeletons").GetPointer());
    Ref<Shape> level = new Shape;
    ASSERT_TRUE(level->Resize(3));
    for (int i = 0; i < 3; ++i) level->AddFaceOnly(Poly{0, 1, 2});
    // The sections take the adjoining ranges 0 to 8, 8 to 16 and 16 to 24, without gap or overlap.
    for (int i = 0; i < 3; ++i) level->AddSection(ShapeSection(SectionProperties(), 8 * i, 8 * (i + 1)));
    // The names are lower case because the head type keeps its selection names that way:
    // "Personality" in the config becomes "personality". The first pair is spelled out so that the
    // list's type can be deduced from it.
    for (const auto &[name, section] : {std::pair<const char *, int>{"personality", 0}, {"glasses", 1}}) {
      NamedSelection sel{RString(name)};
      sel.Sections().Init(&section, 1);
      sel.SetNeedsSections(true);
      level->AddNamedSel(sel);
    }
    model.AddShape(level, 1);
  }
  // The texture's name, or "" for none.
  static std::string Name(const Ref<Texture> &texture) {
    // Both a missing texture and a name without data give "", since a std::string must not be
    // built from a null pointer.
    return texture && texture->GetName().Data() ? texture->GetName().Data() : "";
  }
  // The player's face folder as the file layer finds it.
  std::string PlayerFolder(const std::string &encoded) { return "local/Yorv 2/players/" + encoded + "/"; }

  // Members are destroyed in reverse order, so the engine scope, declared first, outlives the
  // model, the type and the environment that depend on it.
  banktest::DummyEngineScope scope;
  Environment env;
  ParamEntryPtr cls;
  HeadType type;
  LODShape model;
};

} // namespace

TEST_F(HeadTest, TypeNamesRangesAndLevels) {
  EXPECT_STREQ(type._personality.GetSelectionNames()[0].Data(), "personality");
  EXPECT_STREQ(type._glasses.GetSelectionNames()[0].Data(), "glasses");
  // The order must follow the bone indexes HeadLBrow to HeadLip, as the loops below use i for
  // both.
  const char *bones[] = {"lbrow", "mbrow", "rbrow", "lmouth", "mmouth", "rmouth", "eyelid", "lip"};
  for (int i = 0; i < NHeadBones; ++i) EXPECT_STREQ(type._bones[i].GetSelectionNames()[0].Data(), bones[i]) << i;
  EXPECT_STREQ(type._boneHead.Data(), "neck");

  const MicroMimicParams &brow = type._microMimics[HeadLBrow];
  EXPECT_FLOAT_EQ(brow.amplitudeX, 0.001f);
  EXPECT_FLOAT_EQ(brow.amplitudeY, 0.002f);
  EXPECT_FLOAT_EQ(brow.amplitudeZ, 0.003f);
  EXPECT_FLOAT_EQ(brow.minTime, 0.5f);
  EXPECT_FLOAT_EQ(brow.maxTime, 1.5f);
  // A short array reads 0 past its end; a missing one reads 0 throughout.
  const MicroMimicParams &mouth = type._microMimics[HeadMMouth];
  EXPECT_FLOAT_EQ(mouth.amplitudeX, 0.001f);
  EXPECT_EQ(mouth.amplitudeY, 0.0f);
  EXPECT_EQ(mouth.maxTime, 0.0f);
  // rMouth is the number 4 in the config. It is not taken as the first value of an array; the
  // amplitude stays 0.
  EXPECT_EQ(type._microMimics[HeadRMouth].amplitudeX, 0.0f);

  type.InitLevel(&model, 0);
  // Selections are numbered in the order BuildModel added them, which here equals the section each
  // one covers.
  EXPECT_EQ(type._personality.GetSelection(0), 0);
  EXPECT_EQ(type._glasses.GetSelection(0), 1);
  for (int i = 0; i < NHeadBones; ++i) {
    if (i == HeadEyelid) EXPECT_LT(type._bones[i].GetBone(0), 0);
    else EXPECT_EQ(type._bones[i].GetBone(0), model._skeleton->FindBoneExact(RStringB(bones[i]))) << i;
  }
  // The loop compares two lookups, which would also agree if both had failed. This line proves
  // that the lip was really found.
  EXPECT_GE(type._bones[HeadLip].GetBone(0), 0);
  type.DeinitLevel(&model, 0);
  EXPECT_EQ(type._personality.GetSelection(0), -1);
  EXPECT_EQ(type._glasses.GetSelection(0), -1);
}

TEST_F(HeadTest, NewHeadStartsWithTheDefaultFace) {
  Head head(type, &model, "Man");
  EXPECT_FLOAT_EQ(head._blinkPhase, 2.0f);
  // The wait is so long that no random mimic is due until a mimic class is set.
  EXPECT_FLOAT_EQ(head._timeToNextRandomMimic, 1e10f);
  EXPECT_EQ(Name(head._faceTexture), "data\\plain.paa");
  EXPECT_EQ(head._glassesTexture.GetRef(), nullptr);
  EXPECT_STREQ(head._forcedMimic.Data(), "");
  EXPECT_EQ(head._lipData, nullptr);
  EXPECT_FALSE(head._talking);
}

TEST_F(HeadTest, FacesFromTheFaceClasses) {
  struct Case {
    const char *faceType, *face;
    std::string texture;
    std::vector<std::string> lines;
  } cases[] = {
      {"Man", "Face01", "data\\face01.paa", {}},
      {"Man", "Nosuch", "data\\plain.paa", {"report: SetFace error: class CfgFaces.Man.Nosuch not found"}},
      {"Bare", "Face01", "data\\face01.paa",
       {"report: SetFace error: class CfgFaces.Bare.Face01 not found",
        "report: SetFace error: class CfgFaces.Bare.Default not found"}},
      {"Nosuch", "Face01", "data\\face01.paa",
       {"report: SetFace error: class CfgFaces.Nosuch.Face01 not found",
        "report: SetFace error: class CfgFaces.Nosuch.Default not found"}},
      {"Man", "Broken", "data\\face01.paa", {"report: SetFace error: texture data\\nothing.paa not found"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.faceType) + "." + c.face);
    Head head(type, &model, "Man");
    // Starting from Face01 tells the two kinds of failure apart. An unknown face in Man falls back
    // to Default and ends on plain.paa, while a missing Default or a missing texture leaves
    // face01.paa in place. The frame opens after this call, so it holds only the lines of the
    // second SetFace.
    head.SetFace(type, "Man", &model, "Face01", "");
    FrameLines frame;
    head.SetFace(type, c.faceType, &model, c.face, "");
    EXPECT_EQ(Name(head._faceTexture), c.texture);
    EXPECT_EQ(frame.lines, c.lines);
  }
}

// Each case writes its files, sets the face and compares the end of the texture's name and the
// report. In the last three cases the player name holds path characters: "../x" must be looked up
// as players\%2e%2e%2fx\, so the picture lying in "local/Yorv 2/x" is not used and the class's own
// texture is.
TEST_F(HeadTest, CustomFacesFromThePlayersFolder) {
  const std::string jpeg = zolvatex::testfixtures::EncodeJpeg(8, 8, 3, JCS_RGB, JCS_YCbCr,
                                                              [](int32_t, int32_t, int32_t) { return uint8_t(90); });
  struct Case {
    const char *what, *face, *player;
    std::map<std::string, std::string> files; // under the working folder
    // Only the end is compared because the start depends on the scope's directory.
    std::string texture;                      // a suffix of the loaded name
    std::string line;                         // a part of the one line, or ""
  } cases[] = {
      {"picture", "Custom", "Alpha Two", {{PlayerFolder("alpha%20two") + "face.paa", ""}}, "players\\alpha%20two\\face.paa", ""},
      {"JPEG alone", "Custom", "Alpha Two", {{PlayerFolder("alpha%20two") + "face.jpg", jpeg}}, "players\\alpha%20two\\face.jpg", ""},
      {"neither", "Custom", "Alpha Two", {}, "data\\own.paa",
       "report: SetFace error: custom face texture not found in "},
      {"not a picture", "Custom", "Alpha Two", {{PlayerFolder("alpha%20two") + "face.jpg", "no picture"}},
       "data\\own.paa", "report: SetFace error: cannot load custom face texture "},
      {"own name in capitals", "CUSTOM", "Alpha Two", {{PlayerFolder("alpha%20two") + "face.paa", ""}},
       "players\\alpha%20two\\face.paa", ""},
      {"other class", "CUSTOM2", "Alpha Two", {{PlayerFolder("alpha%20two") + "face.paa", ""}}, "data\\own.paa", ""},
      {"no player name", "Custom", "", {{"docs/QVX Core Engine/face.paa", ""}}, "qvx core engine\\face.paa", ""},
      // Pictures where the names would lead without escaping.
      {"backslashes", "Custom", "..\\..\\secret", {{"local/secret/face.paa", ""}}, "data\\own.paa",
       "players\\%2e%2e%5c%2e%2e%5csecret\\"},
      {"slash", "Custom", "../x", {{"local/Yorv 2/x/face.paa", ""}, {"local/Yorv 2/players/keep.paa", ""}}, "data\\own.paa", "players\\%2e%2e%2fx\\"},
      {"drive", "Custom", "C:x", {{"local/Yorv 2/players/C:x/face.paa", ""}, {"local/Yorv 2/players/x/face.paa", ""}},
       "data\\own.paa", "players\\c%3ax\\"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto &[file, content] : c.files) {
      // Empty content asks for a texture from WriteTexture; other content goes into the file as it
      // stands.
      if (content.empty()) scope.WriteTexture(file);
      else scope.dir.Write(file, content);
    }
    Head head(type, &model, "Man");
    FrameLines frame;
    head.SetFace(type, "Man", &model, c.face, c.player);
    std::vector<std::string> reports;
    // Lines of other kinds may appear during loading and are not counted.
    for (const std::string &line : frame.lines)
      if (line.rfind("report: ", 0) == 0) reports.push_back(line);
    const std::string name = Name(head._faceTexture);
    EXPECT_GE(name.size(), c.texture.size());
    // EXPECT_GE does not stop the test, so min keeps the start from wrapping below 0 when the name
    // is too short. An empty name gives 0 - 0 = 0 and a plain mismatch instead of an exception
    // from substr.
    EXPECT_EQ(name.substr(name.size() - std::min(name.size(), c.texture.size())), c.texture) << name;
    if (c.line.empty()) {
      // The message is evaluated only on failure, when reports has a first element.
      EXPECT_TRUE(reports.empty()) << reports[0];
    } else {
      ASSERT_EQ(reports.size(), 1u);
      EXPECT_NE(reports[0].find(c.line), std::string::npos) << reports[0];
      if (std::string(c.what) == "neither") {
        // The whole folder is lower case and ends in the player's folder.
        const std::string &line = reports[0];
        EXPECT_EQ(line.substr(line.size() - std::strlen("yorv 2\\players\\alpha%20two\\")),
                  "yorv 2\\players\\alpha%20two\\");
        // The search starts behind the fixed words, because "SetFace" itself has capitals.
        EXPECT_EQ(line.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ", std::strlen("report: SetFace error: custom")),
                  std::string::npos);
      }
    }
    // The cases share one directory and mostly one player. Without the removal, "neither" would
    // still find the face.jpg of the case before it.
    for (const auto &[file, content] : c.files) std::remove((scope.dir / file).c_str());
  }
}

TEST_F(HeadTest, Glasses) {
  Head head(type, &model, "Man");
  FrameLines frame;
  head.SetGlasses(type, &model, "Shades");
  EXPECT_EQ(Name(head._glassesTexture), "data\\shades.paa");
  head.SetGlasses(type, &model, "Lost");
  // Glasses whose texture is missing leave the old pair on and warn. "None" and an unknown class
  // take them off without a line.
  EXPECT_EQ(Name(head._glassesTexture), "data\\shades.paa");
  EXPECT_EQ(frame.lines, std::vector<std::string>{"warning: Cannot find texture: data\\lost.paa"});
  frame.lines.clear();
  head.SetGlasses(type, &model, "None");
  EXPECT_EQ(head._glassesTexture.GetRef(), nullptr);
  // Shades go on again so that the null below comes from "Nosuch" and not from the "None" before
  // it.
  head.SetGlasses(type, &model, "Shades");
  head.SetGlasses(type, &model, "Nosuch");
  EXPECT_EQ(head._glassesTexture.GetRef(), nullptr);
  EXPECT_TRUE(frame.lines.empty());
}

TEST_F(HeadTest, AnimateTexturesTheFaceAndShowsOrHidesTheGlasses) {
  // This binds the two selections to level 0; Animate finds the face and glasses sections through
  // them.
  type.InitLevel(&model, 0);
  Head head(type, &model, "Man");
  head.SetGlasses(type, &model, "Shades");
  struct Case {
    bool glasses, hide;
    bool hidden;
  } cases[] = {{true, false, false}, {true, true, true}, {false, false, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.glasses << c.hide);
    // Nothing puts the glasses back on, so the case without glasses has to stay last.
    if (!c.glasses) head.SetGlasses(type, &model, "None");
    AnimationContextStorage storage;
    AnimationContext context(storage);
    head.Animate(type, context, &model, 0, false, false, c.hide);
    ASSERT_EQ(context.NSections(), 3);
    EXPECT_EQ(context.Section(0).GetTexture(), head._faceTexture.GetRef());
    EXPECT_EQ((context.Section(1).Special() & Hidden) != 0, c.hidden);
    if (!c.hidden) {
      // The texture matters only while the section is visible.
      EXPECT_EQ(context.Section(1).GetTexture(), head._glassesTexture.GetRef());
    }
    // Section 2 belongs to neither selection, so hiding the glasses must not reach it.
    EXPECT_EQ(context.Section(2).Special() & Hidden, 0u);
  }
  // A head without face texture puts none on the face.
  head._faceTexture = nullptr;
  AnimationContextStorage storage;
  AnimationContext context(storage);
  // The level's own section gets a texture first. The null below then shows that Animate overrides
  // it, not that the section was bare from the start.
  model.LevelShape(0)->GetSection(0).SetTexture(GlobLoadTexture("data\\face01.paa"));
  head.Animate(type, context, &model, 0, false, false, false);
  EXPECT_EQ(context.Section(0).GetTexture(), nullptr);
  type.DeinitLevel(&model, 0);
}
