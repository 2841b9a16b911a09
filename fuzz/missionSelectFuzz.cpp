// Mission selection by path and by name over any text: answers true or
// false without reading or writing outside the names.
#include <cstddef>
#include <cstdint>
#include <string>

#include "lib/Ui/missionSelect.hpp"
#include "lib/Ui/missionSession.hpp"

namespace {
struct Session : MissionSessionFunctions {
  size_t total = 0;
  void SetMission(RString world, RString mission, RString subfolder, RString, RString, bool) override {
    total += world.GetLength() + mission.GetLength() + subfolder.GetLength();
  }
  void SetCampaign(bool, RString folder, bool) override { total += folder.GetLength(); }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Session session;
  SetMissionSession(&session);
  // Names are zero-terminated texts: the input up to its first zero byte.
  std::string text(reinterpret_cast<const char *>(data), size);
  text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
  static_cast<void>(SelectMissionByPath(RString(text.c_str())));
  static_cast<void>(SelectMission(RString(text.c_str())));
  return 0;
}
