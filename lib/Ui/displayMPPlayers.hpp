#pragma once
// The players of a running multiplayer mission ("RscDisplayMPPlayers"): one
// row per connected player, coloured by the side he plays and blinking
// while he speaks; the mission's name, island, running time and time left;
// the selected player's details, squad and connection figures, and the
// buttons that kick, ban or mute him. Everything is rebuilt every frame
// from the network manager's records.
#include <cstdint>

#include "El/Math/color.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/Ui/uiDisplays.hpp"

struct PlayerIdentity;
struct SquadIdentity;

// The decimal text of min(value, 10^digits - 1); a value below the cap,
// negative ones included, is written as it is.
RString FormatCappedNumber(int digits, int32_t value);

// The size of the buffer a players row is formatted into.
inline constexpr int PlayerRowBufferSize = 256;
// "%d: %s" of the number and the name, cut so that it fits the row buffer;
// a cut never splits a UTF-8 character (the names come from other
// machines).
RString FormatPlayerRow(int32_t number, const RString &name);

// The text of the squad picture control: "\" followed by the local-settings
// path of "\squads\<nick>\<picture>" when that file exists; empty without a
// squad, without a picture, when a name would leave its folder (the names
// come from another player's identity) or when the file is missing.
RString SquadPictureText(const SquadIdentity *squad);

class DisplayMPPlayers : public Display {
public:
  static constexpr const char *Resource = "RscDisplayMPPlayers";
  enum : int32_t {
    IdcPlayers = 101, IdcName = 102, IdcFullName = 103, IdcEmail = 104, IdcIcq = 105, IdcRemark = 106,
    IdcSquadNick = 107, IdcSquadName = 108, IdcSquadId = 109, IdcSquadEmail = 110, IdcSquadWeb = 111,
    IdcSquadPicture = 112, IdcSquadTitle = 113, IdcKick = 114, IdcBan = 115, IdcMission = 116, IdcIsland = 117,
    IdcTime = 118, IdcMinPing = 119, IdcAvgPing = 120, IdcMaxPing = 121, IdcMinBandwidth = 122,
    IdcAvgBandwidth = 123, IdcMaxBandwidth = 124, IdcDesync = 125, IdcTimeLeft = 126, IdcMute = 127,
  };

  // Reads the colours of "CfgInGameUI" >> "MPTable"; with the load flag
  // (every opener sets it) loads the resource and fills the list and the
  // details. The display counts as an open interactive display while it
  // exists.
  explicit DisplayMPPlayers(bool load = true);
  ~DisplayMPPlayers() override;

  // The players key pressed, or a local client that is not in the running
  // mission (client state other than 10), acts as Cancel; the list is
  // rebuilt all the same, then the display's step.
  void OnSimulate(EntityAI *vehicle) override;
  // 114 kick, 115 ban, 127 mute act on the selected player, never on the
  // local one; others go to the framework.
  void OnButtonClicked(int32_t idc) override;
  // A new selection in 101 shows that player's details.
  void OnLBSelChanged(IControl *control, int32_t row) override;

  // The mission texts, then list 101 rebuilt, the same player selected
  // again (row 0 when he left) with the selection event.
  void UpdatePlayers();
  // The details, squad, connection figures and buttons of the selected
  // player; empty texts without one.
  void UpdatePlayerInfo();

  PackedColor GetColor() const { return _color; }
  PackedColor GetColorWest() const { return _colorWest; }
  PackedColor GetColorEast() const { return _colorEast; }
  PackedColor GetColorCiv() const { return _colorCiv; }
  PackedColor GetColorRes() const { return _colorRes; }

private:
  void UpdateMissionTexts();
  // The base colour of the identity's row: by the side of his role while
  // he is in the running mission, else _color.
  PackedColor RowColor(const PlayerIdentity &identity) const;
  // The identity of the selected row; null for none.
  const PlayerIdentity *SelectedIdentity() const;

  PackedColor _color, _colorWest, _colorEast, _colorCiv, _colorRes;
};
