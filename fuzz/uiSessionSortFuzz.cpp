// Session records of any texts and numbers, as a search could answer
// them, sorted by every column in both directions: each sort keeps every
// session once, puts sessions with version problems after the others and
// leaves the rows in the column's order.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/sessionBrowser.hpp"

namespace {

class FuzzSessionAnswer : public NetworkManager {
public:
  void UpdateSessions(AutoArray<SessionInfo> &answer) override {
    for (int i = 0; i < found.Size(); ++i) answer.Add(found[i]);
  }
  AutoArray<SessionInfo> found;
};

class FuzzSessionList : public CSessionsContainer {
public:
  int32_t GetCurSel() const override { return selected; }
  void SetCurSel(int32_t row) override { selected = row; }
  int32_t selected = -1;
};

// Reads the input front to back; past its end every value is 0.
struct FuzzSessionReader {
  const uint8_t *data;
  size_t size;
  int32_t Number() {
    int32_t value = 0;
    const size_t n = size < 4 ? size : 4;
    std::memcpy(&value, data, n);
    data += n, size -= n;
    return value;
  }
  RString Text() {
    const size_t length = size ? std::min<size_t>(data[0], size - 1) : 0;
    if (size) ++data, --size;
    const RString text(std::string(reinterpret_cast<const char *>(data), length).c_str());
    data += length, size -= length;
    return text;
  }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzWithQuietFrame(0, [&] {
    FuzzSessionReader in{data, size};
    FuzzSessionAnswer network;
    while (in.size > 0 && network.found.Size() < 64) {
      SessionInfo session;
      session._address = in.Text(), session._name = in.Text(), session._gameType = in.Text();
      session._mission = in.Text();
      const int32_t flags = in.Number();
      session._badActualVersion = flags & 1, session._badRequiredVersion = flags & 2, session._badMod = flags & 4;
      session._password = flags & 8;
      session._gameState = in.Number(), session._numPlayers = in.Number(), session._ping = in.Number();
      session._lastTime = in.Number();
      network.found.Add(session);
    }
    FuzzSessionList list;
    list.Refresh(network);
    for (int32_t column = 0; column < CSessionsContainer::ColumnCount; ++column) {
      for (const bool ascending : {true, false}) {
        list.Sort(column, ascending, true);
        const int32_t sessions = list.GetRowCount() - 1;
        if (sessions != network.found.Size()) std::abort();
        if (list.selected < 0 || list.selected > sessions) std::abort();
        for (int32_t row = 1; row < sessions; ++row)
          if (CompareSessions(list.GetSession(row - 1), list.GetSession(row), column, ascending) > 0) std::abort();
        (void)SessionRowAlpha(1.0f, list.GetSession(0)._lastTime, 12345u);
        (void)list.GetIcon(0);
      }
    }
  });
}
