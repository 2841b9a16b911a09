// Session records of any texts and numbers, as a search could answer
// them, sorted by every column in both directions: each sort keeps every
// session once, puts sessions with version problems after the others and
// leaves the rows in the column's order. The same records shown by the
// session browser: every row drawn by the list and the details panel
// filled for a row the input picks.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Engine/uiViewport.hpp"
#include "lib/Ui/sessionBrowser.hpp"

namespace {

// It makes itself the network manager instance for as long as it lives and puts the earlier one
// back when destroyed. In the target it is declared before the list and the browser, so it is
// destroyed after them and outlives everything that reads its records.
class FuzzSessionAnswer : public NetworkManager {
public:
  FuzzSessionAnswer() : _previous(NetworkManager::SetInstance(this)) {}
  ~FuzzSessionAnswer() override { NetworkManager::SetInstance(_previous); }
  bool Init(const RString &, int32_t, bool) override { return true; }
  // The records are appended and the array is not emptied first, so whatever the caller left in it
  // stays in front of them.
  void UpdateSessions(AutoArray<SessionInfo> &answer) override {
    for (int i = 0; i < found.Size(); ++i) answer.Add(found[i]);
  }
  AutoArray<SessionInfo> found;

private:
  NetworkManager *_previous;
};

// The browser's list and the panel's texts.
constexpr char FuzzBrowserConfig[] =
    "class RscDisplayMultiplayer { idd = 8; class controls {"
    " class List { idc = 102; type = 5; style = 0; x = 0.1; y = 0.1; w = 0.6; h = 0.8; sizeEx = 0.03;"
    " rowHeight = 0.04; colorText[] = {1, 1, 1, 1}; colorSelect[] = {1, 1, 0, 1}; autoScrollSpeed = -1;"
    " autoScrollDelay = 5; autoScrollRewind = 0; maxHistoryDelay = 1; columns[] = {0.3, 0.1, 0.2, 0.15, 0.1, 0.1}; };"
    " class T129 { type = 0; idc = 129; x = 0.7; y = 0; w = 0.2; h = 0.03; text = \"\"; };"
    " class T130 { type = 0; idc = 130; x = 0.7; y = 0; w = 0.2; h = 0.03; text = \"\"; };"
    " class T132 { type = 0; idc = 132; x = 0.7; y = 0; w = 0.2; h = 0.03; text = \"\"; };"
    " class T134 { type = 0; idc = 134; x = 0.7; y = 0; w = 0.2; h = 0.03; text = \"\"; };"
    " class T138 { type = 0; idc = 138; x = 0.7; y = 0; w = 0.2; h = 0.03; text = \"\"; };"
    " class T139 { type = 0; idc = 139; x = 0.7; y = 0; w = 0.2; h = 0.03; text = \"\"; };"
    " class T144 { type = 0; idc = 144; x = 0.7; y = 0; w = 0.2; h = 0.03; text = \"\"; };"
    " class T146 { type = 0; idc = 146; x = 0.7; y = 0; w = 0.2; h = 0.03; text = \"\"; };"
    " class T148 { type = 0; idc = 148; x = 0.7; y = 0; w = 0.2; h = 0.03; text = \"\"; };"
    " }; };"
    "class CfgMPGameTypes { class CTF { name = \"Capture\"; shortcut = \"CTF\"; }; };"
    "class CfgWorlds { class Isle { description = \"Green isle\"; }; };";

// It keeps the selection as a plain number without checking its range, so the target sees the very
// row that the container chose. The start value -1 fails the target's range check, which means a
// refresh or a sort has to set a selection even when no session was found.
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
  // It takes up to four bytes into a zeroed value, so a short rest still counts: with one byte 5
  // left, the result on a little-endian machine is 5. The copy also spares the input from having
  // to be aligned.
  int32_t Number() {
    int32_t value = 0;
    const size_t n = size < 4 ? size : 4;
    std::memcpy(&value, data, n);
    data += n, size -= n;
    return value;
  }
  // The first byte gives the length, cut to what follows it: a byte of 200 with ten bytes behind
  // it yields ten. The text passes through c_str() and so ends at the first zero byte, yet the
  // full length is consumed and the next field starts at the same place either way.
  RString Text() {
    // Here size still counts the length byte, hence size - 1. The test for an empty rest keeps
    // that subtraction from wrapping round.
    const size_t length = size ? std::min<size_t>(data[0], size - 1) : 0;
    if (size) ++data, --size;
    const RString text(std::string(reinterpret_cast<const char *>(data), length).c_str());
    data += length, size -= length;
    return text;
  }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzWithEngineConfigText(FuzzBrowserConfig, 0, [&] {
    FuzzSessionReader in{data, size};
    FuzzSessionAnswer network;
    // The first text of a record uses up at least its length byte, so the loop always moves on. A
    // record cut short by the end of the input is still added, with empty texts and zeros in its
    // remaining fields.
    while (in.size > 0 && network.found.Size() < 64) {
      SessionInfo session;
      session._address = in.Text(), session._name = in.Text(), session._gameType = in.Text();
      session._mission = in.Text();
      // One number feeds five yes-or-no fields. A value of 21 is 16 + 4 + 1, so it sets the bad
      // actual version, the bad mod and the dedicated mark, and leaves the password and the bad
      // required version unset.
      const int32_t flags = in.Number();
      session._badActualVersion = flags & 1, session._badRequiredVersion = flags & 2, session._badMod = flags & 4;
      session._password = flags & 8;
      session._gameState = in.Number(), session._numPlayers = in.Number(), session._ping = in.Number();
      session._lastTime = in.Number();
      session._platform = in.Text(), session._island = in.Text(), session._mod = in.Text();
      session._infoText = in.Text();
      session._language = in.Number(), session._difficulty = in.Number(), session._timeLeft = in.Number();
      session._actualVersion = in.Number(), session._requiredVersion = in.Number(), session._maxPlayers = in.Number();
      session._dedicated = flags & 16;
      network.found.Add(session);
    }
    FuzzSessionList list;
    list.Refresh(network);
    for (int32_t column = 0; column < CSessionsContainer::ColumnCount; ++column) {
      for (const bool ascending : {true, false}) {
        // The list is filled once, before the loops, so each sort starts from the order the
        // previous one left.
        list.Sort(column, ascending, true);
        // The list has one row more than it has sessions. With three sessions it has four rows,
        // and a selection from 0 to 3 passes the check below.
        const int32_t sessions = list.GetRowCount() - 1;
        if (sessions != network.found.Size()) std::abort();
        if (list.selected < 0 || list.selected > sessions) std::abort();
        // Comparing neighbours is enough for a consistent order. Equal rows pass, since only a
        // result above 0 counts as misplaced.
        for (int32_t row = 1; row < sessions; ++row)
          if (CompareSessions(list.GetSession(row - 1), list.GetSession(row), column, ascending) > 0) std::abort();
        (void)SessionRowAlpha(1.0f, list.GetSession(0)._lastTime, 12345u);
        (void)list.GetIcon(0);
      }
    }
    // The browser over the same answer.
    Ref<DisplayMultiplayer> browser = new DisplayMultiplayer(nullptr);
    // The cast gives null both for a missing control 102 and for one of another class, so a change
    // to the configuration above that loses the list stops the run here.
    auto *shown = dynamic_cast<C2DSessions *>(browser->GetCtrl(102));
    if (!shown) std::abort();
    UIViewport *viewport = GetUIViewport2D();
    const Control::Rect &at = shown->GetPosition();
    for (int32_t column = 0; column < CSessionsContainer::ColumnCount; ++column) {
      browser->OnButtonClicked(DisplayMultiplayer::SortButtons[column]);
      for (int32_t row = 0; row < shown->GetSize(); ++row)
        shown->DrawItem(viewport, 1.0f, row, row == shown->GetCurSel(), at.y, at);
      // The modulus is one more than the number of sessions, so the extra row can be chosen too.
      // With three sessions, columns 0 to 3 select rows 0, 3, 2 and 1.
      shown->SetCurSel(network.found.Size() ? (column * 7) % (network.found.Size() + 1) : 0);
      // The call takes no row, so the selection has to be set before it.
      browser->UpdateSessionInfo();
    }
  });
}
