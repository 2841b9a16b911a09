#pragma once
// The session's players as the game-pad screens show them: CPlayers, a list
// of the players ordered by their mission statistics (score, higher first;
// deaths, fewer first; then the name without case), with the voice and
// friend state icons and the side colours its drawing uses; and the
// players display ("RscDisplayPlayers") that holds it as control 101.
#include <cstdint>
#include <functional>

#include "El/Math/color.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Ui/listBox.hpp"
#include "lib/Ui/uiDisplays.hpp"

class Texture;

// One player of the list: the name with the squad tag, the player's id in
// the session and the figures of his statistics row (0 without one).
struct PlayersListRow {
  RString name;
  int32_t player = 0;
  int32_t score = 0;
  int32_t deaths = 0;
};

// Whether row a comes before row b: score higher first, then deaths lower
// first, then the names compared with ASCII case folding.
bool PlayersListRowBefore(const PlayersListRow &a, const PlayersListRow &b);

class CPlayers : public CListBox {
public:
  // The icons of the voice and friend states, in this order.
  enum Icon : int { IconMuted, IconVoiceOn, IconVoiceTv, IconInviteReceived, IconInviteSent, IconOnline, IconCount };
  static const char *const IconNames[IconCount];

  // The list part, the six icons loaded through the texture bank, the
  // default row colour (the list's "colorText") and the side colours
  // "colorWest", "colorEast", "colorCiv", "colorRes" with their
  // "colorSelect..." forms; then one row per identity the network client
  // holds (none without a client), sorted, and row 0 selected when there is
  // one.
  CPlayers(ControlsContainer *parent, int32_t idc, const ParamEntry &cls);
  ~CPlayers() override;

  // As many rows as players; each row's text is the player's name.
  int GetSize() const override { return _rows.Size(); }
  RString GetText(int index) const override;

  const AutoArray<PlayersListRow> &GetRows() const { return _rows; }
  Texture *GetIcon(Icon icon) const { return _icons[icon].GetRef(); }
  PackedColor GetDefaultColor() const { return _colorDefault; }
  PackedColor GetColorWest() const { return _colorWest; }
  PackedColor GetColorEast() const { return _colorEast; }
  PackedColor GetColorCiv() const { return _colorCiv; }
  PackedColor GetColorRes() const { return _colorRes; }
  PackedColor GetColorSelectWest() const { return _colorSelectWest; }
  PackedColor GetColorSelectEast() const { return _colorSelectEast; }
  PackedColor GetColorSelectCiv() const { return _colorSelectCiv; }
  PackedColor GetColorSelectRes() const { return _colorSelectRes; }

private:
  void FillRows();

  AutoArray<PlayersListRow> _rows;
  Ref<Texture> _icons[IconCount];
  PackedColor _colorDefault{0xFFFFFFFFu};
  PackedColor _colorWest{0xFFFFFFFFu}, _colorEast{0xFFFFFFFFu}, _colorCiv{0xFFFFFFFFu}, _colorRes{0xFFFFFFFFu};
  PackedColor _colorSelectWest{0xFFFFFFFFu}, _colorSelectEast{0xFFFFFFFFu}, _colorSelectCiv{0xFFFFFFFFu},
      _colorSelectRes{0xFFFFFFFFu};
};

// The game-pad players display: control 101 is always a CPlayers, the
// structured text of 102 is kept. With a close test, every frame the test
// answers true ends the display with exit code 2 (when none is set).
class DisplayXPlayers : public Display {
public:
  static constexpr const char *Resource = "RscDisplayPlayers";
  enum : int32_t { IdcPlayers = 101, IdcInfo = 102 };
  using CloseTest = std::function<bool()>;

  explicit DisplayXPlayers(CloseTest closeTest = CloseTest());
  ~DisplayXPlayers() override;

  Control *OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) override;
  void OnSimulate(EntityAI *vehicle) override;

  CPlayers *GetPlayers() const;
  Control *GetInfo() const { return _info.GetRef(); }

private:
  CloseTest _closeTest;
  Ref<Control> _info;
};
