// Configuration value helpers over the global configuration.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "El/Common/crc32.hpp"
#include "El/Hooks/serviceHooks.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Framework/errorCapture.hpp"
#include "lib/Engine/mbcs.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "tests/support/debugCapture.hpp"

namespace {

using testsupport::DebugCapture;

// Clearing first keeps entries of an earlier text out of the new configuration. The assertion sits
// in a helper, so a parse failure is recorded and leaves the helper, but the calling test goes on.
void LoadPars(const char *text) {
  Pars().Clear();
  ASSERT_EQ(Pars().ParseText(text, strlen(text)), LSOK);
}

TEST(ValueHelpers, Colours) {
  LoadPars("a[]={1,0.5,0}; b[]={2,-1,0.5,0.25}; c[]={1,2}; d[]={1,2,3,4,5};");
  // Three elements leave alpha at 1, hence the leading FF, and 0.5 becomes 0x80. In b the 2 is
  // limited to FF and the -1 to 00, while the fourth element 0.25 gives the alpha 0x40.
  EXPECT_EQ(GetPackedColor(*(Pars() >> "a")).Value(), 0xFFFF8000u);
  EXPECT_EQ(GetPackedColor(*(Pars() >> "b")).Value(), 0x40FF0080u);
  for (const char *name : {"c", "d"}) {
    // Starting from 0 shows that a refused array still writes opaque white to the output instead
    // of leaving it alone.
    PackedColor packed(0u);
    EXPECT_FALSE(TryGetPackedColor(packed, *(Pars() >> name))) << name;
    EXPECT_EQ(packed.Value(), 0xFFFFFFFFu) << name;
    EXPECT_EQ(GetPackedColor(*(Pars() >> name)).Value(), 0xFFFFFFFFu) << name;
    Color color;
    EXPECT_FALSE(GetColor(color, *(Pars() >> name)));
    EXPECT_EQ(color, Color(1, 1, 1, 1));
  }
  EXPECT_EQ(GetColor(Pars() >> "a"), Color(1, 0.5f, 0, 1));
  Vector3P v;
  EXPECT_TRUE(GetVector(v, *(Pars() >> "a")));
  // Four elements are no vector. The x of 1 left by the call before is overwritten with 0, so a
  // failed read does not keep old coordinates.
  EXPECT_FALSE(GetVector(v, *(Pars() >> "b")));
  EXPECT_EQ(v.X(), 0.0f);
}

TEST(ValueHelpers, Sounds) {
  LoadPars("s3[]={\"shot\",1,1}; s4[]={\"shot\",1,1,500}; s2[]={\"shot\",1}; nested[]={{\"boom\",2,3}};");
  SoundPars pars;
  ASSERT_TRUE(LoadSoundPars(pars, *(Pars() >> "s3")));
  EXPECT_STREQ(pars.name.Data(), "shot.wss");
  EXPECT_EQ(pars.vol, 1.0f);
  EXPECT_EQ(pars.freq, 1.0f);
  // An array without a fourth value gets the distance 1000. With 500 given, the same listed volume
  // of 1 comes out as 0.5.
  EXPECT_EQ(pars.distance, 1000.0f);
  EXPECT_EQ(pars.volRnd, 0.05f);
  ASSERT_TRUE(LoadSoundPars(pars, *(Pars() >> "s4")));
  EXPECT_EQ(pars.distance, 500.0f);
  EXPECT_EQ(pars.vol, 0.5f);
  // The structure still holds the values of s4 here, so the empty name and zero frequency prove
  // that a failed load resets it.
  EXPECT_FALSE(LoadSoundPars(pars, *(Pars() >> "s2")));
  EXPECT_TRUE(pars.name.IsEmpty());
  EXPECT_EQ(pars.freq, 0.0f);
  // The entry's first element is itself an array, which loads like a top-level sound: volume 2,
  // then frequency 3.
  ASSERT_TRUE(LoadSoundPars(pars, (*(Pars() >> "nested"))[0]));
  EXPECT_STREQ(pars.name.Data(), "boom.wss");
  EXPECT_EQ(pars.freq, 3.0f);
}

// Raises an error message for every expression it evaluates.
struct FailingEvaluator : Evaluator {
  // The error goes to the capture active at the time, and the 0 returned lets the caller carry on
  // with a usable number.
  float EvaluateFloatChecked(const char *expression) override {
    // As the script evaluator reports a failed evaluation.
    if (GErrorCapture) GErrorCapture->Add(new ErrorInfo());
    return 0;
  }
};
struct FailingEvaluatorFunctions : EvaluatorFunctions {
  Evaluator *CreateEvaluator(GameVarSpace *, GameDataNamespace *, bool) override { return new FailingEvaluator; }
};

TEST(ValueHelpers, SoundErrorsBecomeOneLine) {
  FailingEvaluatorFunctions failing;
  EvaluatorFunctions *saved = GParamEvaluatorFunctions;
  // The replacement is a local object, so the saved pointer has to be back in place before the
  // test ends. It is restored ahead of the first ASSERT that follows the load, since that could
  // return early.
  GParamEvaluatorFunctions = &failing;
  LoadPars("bad[]={\"shot\",\"loud\",\"high\"};");
  DebugCapture log;
  ErrorCapture outer;
  SoundPars pars;
  EXPECT_TRUE(LoadSoundPars(pars, *(Pars() >> "bad")));
  GParamEvaluatorFunctions = saved;
  // The load keeps its errors to itself: the surrounding capture stays empty although evaluation
  // failed, and the load still reports success.
  EXPECT_TRUE(outer.IsEmpty());
  const std::string text = log.Text();
  const std::string line = "Error loading sound bad/";
  ASSERT_NE(text.find(line), std::string::npos) << text;
  // The first and the last match being at the same place proves that the line was logged once,
  // although both the volume and the frequency are bad.
  EXPECT_EQ(text.find(line), text.rfind(line)) << text;
  Pars().Clear();
}

TEST(ValueHelpers, SoundParsThroughTheArchive) {
  SoundPars saved;
  saved.name = "wind.wss";
  saved.vol = 0.5f;
  saved.freq = 2;
  saved.volRnd = 0.05f;
  ParamArchiveSave out(1);
  ASSERT_EQ(saved.Serialize(out), LSOK);
  QOStrStream stream;
  ASSERT_TRUE(out.SaveStream(stream));
  QIStrStream in(stream.Data(), stream.DataSize());
  ParamArchiveLoad ar(in);
  SoundPars loaded;
  ASSERT_EQ(loaded.Serialize(ar), LSOK);
  EXPECT_STREQ(loaded.name.Data(), "wind.wss");
  EXPECT_EQ(loaded.freq, 2.0f);

  DebugCapture log;
  const char partial[] = "version=1;name=\"x\";";
  // The size leaves out the literal's closing zero byte, so the archive sees just the text.
  QIStrStream partialIn(partial, sizeof partial - 1);
  ParamArchiveLoad partialAr(partialIn);
  // The text has a name but no vol, so loading stops there with LSNoEntry, and the log quotes the
  // statement that failed.
  EXPECT_EQ(loaded.Serialize(partialAr), LSNoEntry);
  EXPECT_TRUE(log.Has("Error in statement: ar.Serialize(\"vol\", vol, 1)")) << log.Text();
}

TEST(ValueHelpers, FontsAndWorlds) {
  LoadPars(
      "class CfgFonts { class English { title = \"serif\"; }; };\n"
      "class CfgWorlds { initWorld = \"Plain\"; class Plain { worldName = \"maps\\plain\"; }; class Hills { "
      "worldName = \"maps\\hills.wrp\"; }; };\n");
  const RString language = GLanguage;
  GLanguage = "English";
  FontID font = GetFontID("title");
  EXPECT_STREQ(font.name.Data(), "serif");
  EXPECT_EQ(font.languageId, GetLanguageId());
  font = GetFontID("missing");
  // A font without an entry keeps the requested name and gets language id 9 instead of the current
  // language.
  EXPECT_STREQ(font.name.Data(), "missing");
  EXPECT_EQ(font.languageId, 9);
  GLanguage = language;

  DebugCapture log;
  EXPECT_STREQ(GetWorldFileName("Hills").Data(), "maps\\hills.wrp");
  // An unknown world falls back to the one named by initWorld. Its worldName has no extension, so
  // .wrp is added, while Hills above keeps the one it has.
  EXPECT_STREQ(GetWorldFileName("Nowhere").Data(), "maps\\plain.wrp");
  LoadPars("class CfgWorlds { initWorld = \"Gone\"; };");
  EXPECT_TRUE(GetWorldFileName("Nowhere").IsEmpty());
  EXPECT_TRUE(log.Has("Lib/paramFileExt(197) : No world found")) << log.Text();
  Pars().Clear();
}

// Installs the CRC calculator for the length of a scope. The destructor puts the previous one back
// even when a failed assertion leaves the test early.
class CrcHook {
public:
  CrcHook() : _saved(GParamSumCalculatorFunctions) { GParamSumCalculatorFunctions = CRCSumCalculatorHook(); }
  ~CrcHook() { GParamSumCalculatorFunctions = _saved; }

private:
  SumCalculatorFunctions *_saved;
};

TEST(ValueHelpers, CheckValues) {
  CrcHook crc;
  LoadPars("class CfgA { access = 3; x = 5; s = \"ab\"; f[] = {1.5}; };\nclass CfgB { z = 2; };");
  // The protected class: its values' bytes in order, then its name.
  std::string bytes;
  // Numbers enter the sum as their four raw bytes and the string without its closing zero: 4 + 4 +
  // 2 + 4 bytes of values, then 4 of the class name, 18 in all.
  const int32_t access = 3, x = 5;
  const float f = 1.5f;
  bytes.append(reinterpret_cast<const char *>(&access), 4);
  bytes.append(reinterpret_cast<const char *>(&x), 4);
  bytes += "ab";
  bytes.append(reinterpret_cast<const char *>(&f), 4);
  bytes += "CfgA";
  CRCCalculator calculator;
  const int32_t expected = static_cast<int32_t>(calculator.CRC(bytes.data(), static_cast<int32_t>(bytes.size())));
  EXPECT_EQ(CalculateConfigCheckValue("cfg/CfgA"), expected);
  // The base of the path is matched without regard to case.
  EXPECT_EQ(CalculateConfigCheckValue("CFG/CfgA"), expected);

  DebugCapture log;
  // Without the base "cfg": the whole configuration, which holds only CfgA
  // as protected content.
  EXPECT_EQ(CalculateConfigCheckValue("CfgA"), expected);
  EXPECT_TRUE(log.Has("Invalid base in CfgA"));

  LoadPars("class CfgB { z = 2; };");
  // CfgB has no access entry and so adds nothing, which leaves the sum of zero bytes.
  const int32_t empty = static_cast<int32_t>(calculator.CRC("", 0));
  EXPECT_EQ(CalculateConfigCheckValue(""), empty);
  EXPECT_FALSE(ResolveConfigPath(""));
  Pars().Clear();
}

TEST(ValueHelpers, NoCalculatorGivesZero) {
  struct NoSum : SumCalculatorFunctions {
    SumCalculator *CreateSumCalculator() override { return nullptr; }
  } none;
  SumCalculatorFunctions *saved = GParamSumCalculatorFunctions;
  // This factory hands out no calculator, so the check value must come back as 0 with a logged
  // line. The global is reset before the local factory goes out of scope.
  GParamSumCalculatorFunctions = &none;
  DebugCapture log;
  EXPECT_EQ(CalculateConfigCheckValue("cfg/CfgA"), 0);
  EXPECT_TRUE(log.Has("Lib/paramFileExt(296) : sum")) << log.Text();
  GParamSumCalculatorFunctions = saved;
}

} // namespace
