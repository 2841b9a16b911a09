#pragma once
// The role list and the side buttons of the multiplayer set-up displays,
// and the texts that name a role.
//
// C2DMPRoles (list type 5) lists the roles of one side: every row's value
// is a role index (a role row) or -1 (a group header row). A row splits
// into the text area (the left 0.87 of the rows' width, without the scroll
// bar) and the AI column (the rest), which switches the role's AI on or
// off. C2DMPSideButton (type 11) shows a side's picture, its name and how
// many of its roles are taken.
#include <cstdint>

#include "Es/Strings/rString.hpp"
#include "lib/Ui/buttons.hpp"
#include "lib/Ui/listBox.hpp"

class AIBrain;
class PlayerRole;

// The texts a role's description template may name.
struct RoleTemplateArgs {
  RString id, vehicle, position, leader;
};

// The template with its placeholders replaced: "%%" gives one "%"; "%"
// followed by a run of letters, digits and "_" names an argument ("id",
// "vehicle", "position", "leader", in any case); any other name gives
// nothing. Templates come from mission files: the text is copied, never
// used as a format, and the result is cut (at a character) to at most
// RoleTemplateLimit bytes.
inline constexpr size_t RoleTemplateLimit = 4096;
RString ExpandRoleTemplate(const char *text, const RoleTemplateArgs &args);

// The text of a role row: the role's description template expanded, else
// "unit: vehicle position leader" in a 512-character buffer. A vehicle that
// is no AI entity type gives an empty text and the log line "Description
// of unexpected vehicle: %s".
RString FormatRoleDescription(const PlayerRole &role);
// The same kind of text for a unit of the running mission: its group's
// name and number as the id, its vehicle (or person) and its position
// there.
RString FormatUnitDescription(const AIBrain *unit);

class C2DMPRoles : public CListBox {
public:
  // The share of the rows' width given to the text area.
  static constexpr float TextAreaShare = 0.87f;

  // The list keys and "colorBackground", "colorPlayer", "colorAI",
  // "colorNobody", the pictures "disabledAI" and "enabledAI". With
  // aiToggleForbidden the AI column does not switch.
  C2DMPRoles(ControlsContainer *parent, int32_t idc, const ParamEntry &cls, bool aiToggleForbidden);
  ~C2DMPRoles() override;

  // The row's background and selection as the list draws them; a role row
  // then shows its description at the top (0.4 of the row high), its
  // occupant below (from 0.4, 0.5 of the row high) and the AI picture in
  // the AI column unless the mission disables AI; a header row its call
  // sign at 0.4 of the row, across it. A row whose role is gone shows its
  // text only.
  void DrawItem(UIViewport *viewport, float alpha, int row, bool selected, float top, const Rect &rect) override;
  // In the text area: selects the role row under the point (a header
  // passes on to the next role row) and reports it to the display as a
  // double click. In the AI column: switches the role's AI. A press below
  // the rows or on a row whose role is gone does nothing.
  void OnLButtonDown(float x, float y) override;
  // Only ends a scroll-bar action: the press chose the row.
  void OnLButtonUp(float x, float y) override;
  // The second press of a double click acts as a press.
  void OnLButtonDblClick(float x, float y) override { OnLButtonDown(x, y); }
  // The scroll bar follows the mouse while its thumb or an arrow is held.
  void OnMouseHold(float x, float y, bool active = true) override;
  // Over the AI column of a role: the hint to enable or disable its AI;
  // elsewhere over the rows the control's own tooltip.
  void DrawTooltip(float x, float y) override;

  // The row under the point; -1 outside the rows, below the last row and
  // on the scroll bar.
  int RowAt(float x, float y) const {
    int row;
    return PartAt(x, y, row) == RowPart::None ? -1 : row;
  }
  bool IsAIToggleForbidden() const { return _aiToggleForbidden; }
  void SetAIToggleForbidden(bool forbidden) { _aiToggleForbidden = forbidden; }
  PackedColor GetColorBackground() const { return _colorBackground; }
  PackedColor GetColorPlayer() const { return _colorPlayer; }
  PackedColor GetColorAI() const { return _colorAI; }
  PackedColor GetColorNobody() const { return _colorNobody; }
  Texture *GetPictureAIOff() const { return _pictureAIOff.GetRef(); }
  Texture *GetPictureAIOn() const { return _pictureAIOn.GetRef(); }

private:
  enum class RowPart { None, Text, AIColumn };
  // The part of the row under the point and the row (below the last row:
  // none).
  RowPart PartAt(float x, float y, int &row) const;
  bool ScrollBarActive() const;

  PackedColor _colorBackground{0u};
  PackedColor _colorPlayer{0xFFFFFFFFu};
  PackedColor _colorAI{0xFFFFFFFFu};
  PackedColor _colorNobody{0xFFFFFFFFu};
  Ref<Texture> _pictureAIOff, _pictureAIOn;
  bool _aiToggleForbidden;
  RString _ownTooltip;
};

class C2DMPSideButton : public CActiveText {
public:
  // The active-text keys and "colorShade", "colorDisabled",
  // "pictureWidth", "pictureHeight", "textHeight" and "sideDisabled"; the
  // state word 0 and the scale kept; "picture" resolved as a picture name,
  // lower-cased and loaded with usage hint 3. Side 0 East, 1 West,
  // 2 Resistance, 3 Civilian.
  C2DMPSideButton(ControlsContainer *parent, int32_t idc, const ParamEntry &cls, int32_t side, float scale = 1);
  // Releases the "sideDisabled" texture, then the active text.
  ~C2DMPSideButton() override;

  // The frame while selected, the side's picture centred at the top, the
  // name at the bottom and "taken/playable" of the side's roles at the top.
  void Draw(UIViewport *viewport, float alpha) override;

  int32_t GetSide() const { return _side; }
  bool IsSelected() const { return _selected; }
  void SetSelected(bool selected) { _selected = selected; }
  Texture *GetSidePicture() const { return _sidePicture.GetRef(); }
  Texture *GetPictureDisabled() const { return _pictureDisabled.GetRef(); }
  PackedColor GetColorShade() const { return _colorShade; }
  PackedColor GetColorDisabled() const { return _colorDisabled; }
  float GetPictureWidth() const { return _pictureWidth; }
  float GetPictureHeight() const { return _pictureHeight; }
  float GetTextHeight() const { return _textHeight; }
  // The word the role lobby's handlers keep the button's state in.
  int32_t GetState() const { return _state; }
  void SetState(int32_t state) { _state = state; }
  float GetButtonScale() const { return _buttonScale; }

private:
  Ref<Texture> _sidePicture;
  int32_t _state = 0;
  PackedColor _colorShade{0u};
  PackedColor _colorDisabled{0xFFFFFFFFu};
  float _pictureWidth = 0, _pictureHeight = 0, _textHeight = 0;
  float _buttonScale = 1;
  Ref<Texture> _pictureDisabled;
  int32_t _side;
  bool _selected = false;
};
