// The cameras' save form: the keys and defaults of the parameters and
// their flags, the holder's state over the entity's, the construction
// camera's keys with their defaults, and the statements failed transfers
// report.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "El/QStream/qstream.hpp"
#include "tests/lib/Buildings/cameraFixtures.hpp"
#include "tests/lib/archiveText.hpp"

namespace camerasavetest {

using cameratest::CameraTest;

// A plain, case-sensitive substring search. A short key also matches inside a longer one ("camFov"
// is found in "camFovMax"), so the callers add the value, the "=" or the "class" where the
// difference matters.
bool HasCameraKey(const std::string &text, const std::string &key) {
  return text.find(key) != std::string::npos;
}

class CameraSaveTest : public CameraTest {};

TEST_F(CameraSaveTest, ParametersSaveWhatDiffersFromTheirDefaultsAndNoTarget) {
  CameraHolder::Pars pars;
  pars._camFovMax = 1.5f;
  pars._target.SetPosition(Vector3P(1, 2, 3));
  const std::string text = testsupport::ArchiveSaveText(pars);
  // This key is written although the test never touched it: a fresh Pars holds 0.7, while a
  // missing key loads as 0. What decides about saving is the value a load would fill in, not the
  // value of a new object.
  EXPECT_TRUE(HasCameraKey(text, "camFov=0.69999999;")) << text;
  EXPECT_TRUE(HasCameraKey(text, "camFovMax=1.5")) << text;
  for (const char *key : {"camPos", "camFovMin", "camFocusDistance", "camFocusBlur", "pos", "target"})
    EXPECT_FALSE(HasCameraKey(text, key)) << key << "\n" << text;

  // Missing keys load the defaults; the target stays as it was.
  CameraHolder::Pars loaded;
  // These values differ from the load defaults on purpose, so a load that merely skipped the
  // missing keys would show up below.
  loaded._camPos = Vector3P(4, 5, 6);
  loaded._camFocusDistance = 9;
  loaded._target.SetPosition(Vector3P(7, 8, 9));
  EXPECT_EQ(testsupport::ArchiveLoadText("version=1;", loaded), LSOK);
  EXPECT_EQ(loaded._camPos, VZero);
  EXPECT_FLOAT_EQ(loaded._camFov, 0);
  EXPECT_FLOAT_EQ(loaded._camFovMin, 0);
  EXPECT_FLOAT_EQ(loaded._camFovMax, 0);
  EXPECT_FLOAT_EQ(loaded._camFocusDistance, -1);
  EXPECT_FLOAT_EQ(loaded._camFocusBlur, 1);
  EXPECT_EQ(loaded._target._pos, Vector3P(7, 8, 9));

  CameraHolder::Set flags;
  // The target flag is set like the others, yet it must not appear in the text. The "=1" in the
  // keys below keeps camFov apart from camFovMinMax.
  flags._camPos = flags._camFov = flags._camFovMinMax = flags._target = flags._focus = true;
  const std::string flagText = testsupport::ArchiveSaveText(flags);
  for (const char *key : {"camPos=1", "camFov=1", "camFovMinMax=1", "camFocus=1"})
    EXPECT_TRUE(HasCameraKey(flagText, key)) << key << "\n" << flagText;
  EXPECT_FALSE(HasCameraKey(flagText, "target")) << flagText;
}

TEST_F(CameraSaveTest, AScriptCameraKeepsItsParametersAcrossASave) {
  Ref<CameraVehicle> camera = Vehicle(Vector3P(500, 50, 500));
  camera->SetManual(true);
  // There is no Commit in this test: the new position stays a pending parameter, and the entity
  // itself remains at (500, 50, 500). The load must bring back both, each in its own place.
  camera->SetPos(Vector3P(510, 40, 520));
  camera->SetFocus(12, 0.5f);
  camera->PrepareFov(0.25f);
  const std::string text = testsupport::ArchiveSaveText(*camera);
  for (const char *key : {"manual=1", "class setPars", "class preparedPars", "class set", "class prep"})
    EXPECT_TRUE(HasCameraKey(text, key)) << key << "\n" << text;

  Ref<CameraVehicle> loaded = Vehicle(Vector3P(0, 0, 0));
  EXPECT_EQ(testsupport::ArchiveLoadText(text, *loaded), LSOK) << text;
  EXPECT_TRUE(loaded->IsManual());
  EXPECT_EQ(loaded->Position(), Vector3P(500, 50, 500));
  EXPECT_EQ(loaded->GetSetPars()._camPos, Vector3P(510, 40, 520));
  EXPECT_TRUE(loaded->GetSetFlags()._camPos);
  EXPECT_TRUE(loaded->GetSetFlags()._focus);
  EXPECT_FALSE(loaded->GetSetFlags()._camFov);
  EXPECT_FLOAT_EQ(loaded->GetSetPars()._camFocusDistance, 12);
  EXPECT_FLOAT_EQ(loaded->GetPreparedPars()._camFov, 0.25f);
  // PrepareFov marks the range as well as the single value, and both belong to the prepared set,
  // not to the set one, whose _camFov stays false.
  EXPECT_TRUE(loaded->GetPreparedFlags()._camFovMinMax);
}

TEST_F(CameraSaveTest, TheConstructionCameraRestoresItsLimitsAndTarget) {
  Ref<CameraContruct> camera = Construct(Vector3P(500, 13, 500));
  camera->SetTarget(Vector3P(505, 3, 540));
  camera->Commit(0);
  std::string text = testsupport::ArchiveSaveText(*camera);
  EXPECT_FALSE(HasCameraKey(text, "radiusConstr")) << text;
  EXPECT_FALSE(HasCameraKey(text, "maxhalConstr")) << text;
  EXPECT_TRUE(HasCameraKey(text, "camCenter[]={500,13,500}")) << text;
  EXPECT_TRUE(HasCameraKey(text, "pos[]={505,3,540}")) << text;

  // Missing limits load as 50 and 20.
  Ref<CameraContruct> loaded = Construct(Vector3P(0, 0, 0));
  // Limits other than 50 and 20 are put in first, so the checks prove that the load resets them
  // and does not just leave them alone.
  loaded->SetConstructLimits(80, 12);
  EXPECT_EQ(testsupport::ArchiveLoadText(text, *loaded), LSOK) << text;
  EXPECT_FLOAT_EQ(loaded->GetConstructRadius(), 50);
  EXPECT_FLOAT_EQ(loaded->GetConstructMaxHAL(), 20);
  EXPECT_EQ(loaded->GetConstructCenter(), Vector3P(500, 13, 500));
  EXPECT_EQ(loaded->GetCurrentTarget()._pos, Vector3P(505, 3, 540));

  loaded->SetConstructLimits(80, 12);
  const std::string limits = testsupport::ArchiveSaveText(*loaded);
  EXPECT_TRUE(HasCameraKey(limits, "radiusConstr=80")) << limits;
  EXPECT_TRUE(HasCameraKey(limits, "maxhalConstr=12")) << limits;

}

// The text without the class of that name (one without classes inside).
std::string WithoutCameraClass(std::string text, const std::string &name) {
  const size_t start = text.find("class " + name);
  if (start == std::string::npos) return text;
  // The class is taken to end at the first "};" after its name, which is why nothing inside it may
  // end that way. The + 2 removes those two characters too. A name that is not found returns the
  // text unchanged.
  const size_t end = text.find("};", start);
  return text.erase(start, end + 2 - start);
}

TEST_F(CameraSaveTest, AFailingTransferReportsItsStatementAndItsCaller) {
  // Keys with a default load it when missing; the parameter classes have
  // none, and their absence fails the holder and the camera built on it.
  Ref<CameraContruct> camera = Construct();
  const std::string text = WithoutCameraClass(testsupport::ArchiveSaveText(*camera), "setPars");
  ASSERT_FALSE(HasCameraKey(text, "setPars")) << text;
  banktest::FrameLines &log = terrain.frameLines;
  // Emptied after the save, so that the counts below cover the load alone.
  log.lines.clear();
  Ref<CameraContruct> loaded = Construct();
  EXPECT_EQ(testsupport::ArchiveLoadText(text, *loaded), LSNoEntry);
  // The failure is reported once at each level on its way out: first the holder's statement for
  // the class, then the camera's call of its base.
  EXPECT_EQ(log.Count("report: Error in statement: ar.Serialize(\"setPars\",_setPars,1)"), 1);
  EXPECT_EQ(log.Count("report: Error in statement: base::Serialize(ar)"), 1);
  // The transfer stops at the first failure, so the statement for the prepared parameters is never
  // reached.
  EXPECT_FALSE(log.Has("preparedPars"));
}

TEST_F(CameraSaveTest, AVectorThatIsNotFiniteFailsItsKeyAndEveryCaller) {
  Ref<CameraContruct> camera = Construct(Vector3P(500, 13, 500));
  camera->SetPos(Vector3P(510, 40, 520));
  camera->SetTarget(Vector3P(505, 3, 540));
  // A commit over one second with no step after it leaves the centre at (-1, -1, -1), the text the
  // first case looks for. An immediate commit would have put it at the camera's position, as in
  // the limits test above.
  camera->Commit(1);
  camera->SetPos(Vector3P(510, 40, 520));
  const std::string text = testsupport::ArchiveSaveText(*camera);
  struct Case {
    const char *saved, *broken;
    std::vector<const char *> statements;
  };
  // 1e39 is past the largest float, about 3.4e38, so the component does not stay finite. Each case
  // breaks another component, x, y or z, and lists the statements from the failing key outwards:
  // one, two and three levels deep.
  const Case cases[] = {
      {"camCenter[]={-1,-1,-1}", "camCenter[]={1e39,-1,-1}",
       {"::Serialize(ar, \"camCenter\", _constructCenter, 1, VZero )"}},
      {"pos[]={505,3,540}", "pos[]={505,1e39,540}",
       {"::Serialize(ar, \"pos\", _pos, 1, VZero )", "_target.Serialize(ar)"}},
      {"camPos[]={510,40,520}", "camPos[]={510,40,-1e39}",
       {"::Serialize(ar, \"camPos\", _camPos, 1, VZero )", "ar.Serialize(\"setPars\",_setPars,1)",
        "base::Serialize(ar)"}},
  };
  banktest::FrameLines &log = terrain.frameLines;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.saved);
    const size_t at = text.find(c.saved);
    // The fragment must occur exactly once. Otherwise the replacement could damage another key of
    // the same text, and the expected statements would belong to the wrong place.
    ASSERT_NE(at, std::string::npos) << text;
    ASSERT_EQ(text.find(c.saved, at + 1), std::string::npos) << "one place only\n" << text;
    std::string broken = text;
    broken.replace(at, std::strlen(c.saved), c.broken);
    log.lines.clear();
    Ref<CameraContruct> loaded = Construct();
    EXPECT_NE(testsupport::ArchiveLoadText(broken, *loaded), LSOK);
    for (const char *statement : c.statements)
      EXPECT_EQ(log.Count(std::string("report: Error in statement: ") + statement), 1) << statement;
  }
}

} // namespace camerasavetest
