/*
 * Builds the texts that describe a role or a unit, and draws the role list and the side buttons. A
 * list row holds only a role index: drawing, presses and tooltips look the role up again in the
 * network manager, so no role pointer outlives a call. PartAt is the one hit test behind presses
 * and tooltips, and it divides a row by the same share as DrawItem. The controls do not change
 * roles themselves: a press in the text area goes to the parent display, a press in the AI column
 * becomes a request to the network manager.
 */
#include "lib/Ui/multiplayerRoles.hpp"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "El/Stringtable/stringtable.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/turretContext.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Engine/uiViewport.hpp"
#include "lib/Network/fileTransferMessages.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/playerRole.hpp"
#include "lib/Ui/controlDrawing.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/Vehicles/turretType.hpp"

namespace {

// Data() may be null, and a std::string must not be built from a null pointer, so texts pass
// through here before they are joined.
std::string RoleText(const RString &text) { return text.Data() ? text.Data() : ""; }

// The text cut to at most limit bytes, never inside a UTF-8 character.
void RoleCutAtCharacter(std::string &text, size_t limit) {
  if (text.size() <= limit) return;
  // Steps back over UTF-8 continuation bytes (10xxxxxx). With the bytes C3 A9 and a limit of 1,
  // text[1] is a continuation byte, so end drops to 0 and the whole character goes. Reading
  // text[end] is in range because the text is longer than the limit.
  size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
}

// The cast matters: bytes of UTF-8 characters can be negative as char, and isalnum is undefined
// for such values.
bool RoleNameCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The driver's position of a type with turrets: the pilot for a type of
// the kind "Air"; empty for a type without turrets.
std::string RoleDriverPosition(const EntityAIType &type) {
  if (!type.HasTurrets()) return std::string();
  return RoleText(LocalizeStringByName(type.IsKindOf("Air") ? "STR_POSITION_PILOT" : "STR_POSITION_DRIVER"));
}

std::string RoleLeader(bool leads) { return leads ? RoleText(LocalizeStringByName("STR_POSITION_LEADER")) : ""; }

// "id vehicle position leader" joined as the row texts join them: the
// position with a space before it only when there is one.
std::string RoleJoin(const std::string &id, const char *separator, const std::string &vehicle,
                     const std::string &position, const std::string &leader) {
  // The leader text is appended without a separator, so a space before it has to come from the
  // localized string. The id "3" with ": ", "Truck" and "Driver" gives "3: Truck Driver"; without
  // a position it gives "3: Truck".
  std::string text = id + separator + vehicle;
  if (!position.empty()) text += " " + position;
  return text + leader;
}

const MissionHeader *RoleHeader() { return NetworkManager::GetInstance().GetMissionHeader(); }
// Without a mission header AI counts as allowed.
bool RoleAIDisabled() {
  const MissionHeader *header = RoleHeader();
  return header && header->disabledAI;
}

// The role a row's value names; null for a header row's value and for an
// index the roles no longer hold.
const PlayerRole *RoleOfValue(int32_t value) {
  // Tests the sign first, so the -1 of a header row never reaches the manager as an index.
  return value >= 0 ? NetworkManager::GetInstance().GetPlayerRole(value) : nullptr;
}

} // namespace

// ---- texts ----

RString ExpandRoleTemplate(const char *text, const RoleTemplateArgs &args) {
  std::string out;
  const char *at = text ? text : "";
  // The loop may go past the limit and leaves the exact cut to the end. Stopping at the limit
  // itself would not do: RoleCutAtCharacter leaves a text of exactly that size alone, so half a
  // character could remain at its end.
  while (*at && out.size() <= RoleTemplateLimit) {
    if (*at != '%') {
      out += *at++;
      continue;
    }
    ++at;
    if (*at == '%') {
      out += '%';
      ++at;
      continue;
    }
    // The name ends at the first other character, which is then copied as text: "%id, " takes "id"
    // and goes on at the comma. A "%" before a space or at the end of the template gives an empty
    // name, so the "%" itself disappears.
    const char *name = at;
    while (RoleNameCharacter(*at)) ++at;
    const std::string key(name, at);
    const RString *value = nullptr;
    if (stricmp(key.c_str(), "id") == 0) value = &args.id;
    else if (stricmp(key.c_str(), "vehicle") == 0) value = &args.vehicle;
    else if (stricmp(key.c_str(), "position") == 0) value = &args.position;
    else if (stricmp(key.c_str(), "leader") == 0) value = &args.leader;
    // One byte more than the limit is enough for the final cut to see where a character ends; a
    // longer argument would only cost memory.
    if (value) out += RoleText(*value).substr(0, RoleTemplateLimit + 1);
  }
  RoleCutAtCharacter(out, RoleTemplateLimit);
  return RString(out.c_str());
}

RString FormatRoleDescription(const PlayerRole &role) {
  const char *vehicleName = role.vehicleType.Data() ? role.vehicleType.Data() : "";
  Ref<EntityType> found = VehicleTypes().New(vehicleName);
  // The cast gives null both for a type that was not found and for one that is no AI type. The
  // pointer is borrowed from found, which has to live as long as it is used.
  const EntityAIType *type = dynamic_cast<const EntityAIType *>(found.GetRef());
  if (!type) {
    LogDebugLine("Description of unexpected vehicle: %s", vehicleName);
    return RString();
  }
  std::string position;
  // An empty turret path means the driver's place. A path that leads to no turret of the type
  // leaves the position empty, and the joined text then omits it.
  if (role.turret.Size() > 0) {
    if (const TurretType *turret = type->GetTurretType(role.turret.Data(), role.turret.Size()))
      position = RoleText(turret->GetGunnerName());
  } else {
    position = RoleDriverPosition(*type);
  }
  const std::string vehicle = RoleText(type->GetDisplayName());
  const std::string leader = RoleLeader(role.leader);
  // Units are numbered from 1 for the reader: index 0 shows as "1". The index is widened before
  // the addition, so the largest 32-bit value cannot overflow.
  const std::string id = std::to_string(int64_t(role.unitIndex) + 1);
  // Whether the template or the fixed layout is used depends on the localized text, not on the raw
  // description.
  const RString description = LocalizeReference(role.description.Data() ? role.description.Data() : "");
  if (description.GetLength() > 0)
    return ExpandRoleTemplate(description.Data(),
                              RoleTemplateArgs{RString(id.c_str()), RString(vehicle.c_str()),
                                               RString(position.c_str()), RString(leader.c_str())});
  // The row text's buffer holds 512 characters, the terminator among them.
  std::string text = RoleJoin(id, ": ", vehicle, position, leader);
  RoleCutAtCharacter(text, 511);
  return RString(text.c_str());
}

RString FormatUnitDescription(const AIBrain *unit) {
  if (!unit) return RString();
  const EntityAI *vehicle = dynamic_cast<const EntityAI *>(unit->GetVehicle());
  const EntityAIType *type = vehicle ? vehicle->GetAIType() : nullptr;
  std::string position;
  // The commander is tested first and gets the driver's position; only other crew members are
  // looked up among the turrets. A unit that is neither keeps an empty position.
  if (vehicle && vehicle->GetCommanderBrain() == unit) {
    if (type) position = RoleDriverPosition(*type);
  } else if (const auto *crewed = dynamic_cast<const EntityAIFull *>(vehicle)) {
    TurretContext context;
    if (crewed->FindTurretByGunner(unit->GetPerson(), context) && context._turretType)
      position = RoleText(context._turretType->GetGunnerName());
  }
  const std::string name = type ? RoleText(type->GetDisplayName()) : std::string();
  std::string id;
  // Group "Alpha" and unit 3 give "Alpha 3". A unit without a group has an empty id, and its text
  // begins with the separator.
  if (const AIGroup *group = unit->GetGroup()) id = RoleText(group->GetName()) + " " + std::to_string(unit->GetUnitNumber());
  return RString(RoleJoin(id, " ", name, position, RoleLeader(unit->IsGroupLeader())).c_str());
}

// ---- the role list ----

C2DMPRoles::C2DMPRoles(ControlsContainer *parent, int32_t idc, const ParamEntry &cls, bool aiToggleForbidden)
    : CListBox(parent, idc, cls), _aiToggleForbidden(aiToggleForbidden) {
  ControlReadColor(cls, "colorBackground", _colorBackground);
  ControlReadColor(cls, "colorPlayer", _colorPlayer);
  ControlReadColor(cls, "colorAI", _colorAI);
  ControlReadColor(cls, "colorNobody", _colorNobody);
  _pictureAIOff = UiLoadClassTexture(cls, "disabledAI");
  _pictureAIOn = UiLoadClassTexture(cls, "enabledAI");
  // DrawTooltip replaces the control's tooltip while the mouse is over the AI column, so the
  // configured text is kept to be put back.
  _ownTooltip = GetTooltip();
}

C2DMPRoles::~C2DMPRoles() = default;

// While this holds, the mouse belongs to the scroll bar: a press or release goes to the bar and
// the tooltip is left as it was.
bool C2DMPRoles::ScrollBarActive() const {
  const ScrollBar &bar = GetScrollBar();
  return bar.IsDragging() || bar.IsPressedMin() || bar.IsPressedMax();
}

C2DMPRoles::RowPart C2DMPRoles::PartAt(float x, float y, int &row) const {
  // Set before the first return, so the caller has a defined row even when the point is on no
  // part.
  row = -1;
  if (!IsInside(x, y)) return RowPart::None;
  const ScrollBar &bar = GetScrollBar();
  if (bar.IsShown() && bar.IsInside(x, y)) return RowPart::None;
  // The offset counts rows from the top of the visible area. With row 4 at the top, an offset of
  // 2.3 gives 6.3 and so row 6.
  const float r = RowOffset(y);
  if (!RowOffsetVisible(r)) return RowPart::None;
  // The row under the point; a point below the last row is on none.
  const float under = std::floor(r + GetTopRow());
  // The range is checked on the floored float before the conversion to int; a plain cast would
  // turn -0.5 into row 0.
  if (under < 0 || under >= float(GetSize())) return RowPart::None;
  row = int(under);
  const Rect &at = GetPosition();
  float width = at.w * GetScale();
  if (bar.IsShown()) width -= GetWidthScrollBar() * GetScale();
  // With the rows starting at 0.1 and 0.5 wide, the AI column begins at 0.1 + 0.87 * 0.5 = 0.535.
  return x < at.x + TextAreaShare * width ? RowPart::Text : RowPart::AIColumn;
}

void C2DMPRoles::OnLButtonDown(float x, float y) {
  ScrollBar &bar = GetScrollBar();
  if (ScrollBarActive()) {
    // A press that arrives during a scroll-bar action only ends that action; it selects nothing.
    bar.OnLButtonUp(x, y);
    return;
  }
  // The scroll bar scrolls a read-only list too; a press on it chooses no
  // row.
  if (bar.IsShown() && bar.IsInside(x, y)) {
    // The bar gets the list's top row before it handles the press, and the list takes the bar's
    // position afterwards, so both agree whichever of them moved last.
    bar.SetPos(GetTopRow());
    bar.OnLButtonDown(x, y);
    SetTopRow(bar.GetPos());
    return;
  }
  if (IsReadOnly()) return;
  int row;
  const RowPart part = PartAt(x, y, row);
  if (part == RowPart::None) return;
  if (part == RowPart::Text) {
    // A header passes the press on to the next role row, at most to the
    // last row.
    while (GetValue(row) < 0 && row < GetSize() - 1) ++row;
    if (GetValue(row) >= 0 && !RoleOfValue(GetValue(row))) return;
    // Selected before the display is told, so its handler finds the row as the current selection.
    SetCurSel(row, true);
    if (ControlsContainer *parent = GetParent()) parent->OnLBDblClick(GetIDC(), row);
    return;
  }
  if (RoleAIDisabled() || _aiToggleForbidden) return;
  const int32_t index = GetValue(row);
  const PlayerRole *role = RoleOfValue(index);
  if (!role) return;
  // Only the AI bit goes out: the lock and the other bits are dropped.
  const int32_t flags = (role->flags & PlayerRole::PRFEnabledAI) ? 0 : PlayerRole::PRFEnabledAI;
  // The occupant is passed back unchanged. The picture follows the role's flags, which DrawItem
  // reads again at each draw.
  NetworkManager::GetInstance().AssignPlayer(index, role->player, flags);
}

void C2DMPRoles::OnLButtonUp(float x, float y) {
  if (ScrollBarActive()) GetScrollBar().OnLButtonUp(x, y);
}

void C2DMPRoles::OnMouseHold(float x, float y, bool active) { CListBox::OnMouseHold(x, y, active); }

void C2DMPRoles::DrawTooltip(float x, float y) {
  int row;
  if (!ScrollBarActive() && !IsReadOnly()) {
    const RowPart part = PartAt(x, y, row);
    const PlayerRole *role = part == RowPart::AIColumn && !RoleAIDisabled() ? RoleOfValue(GetValue(row)) : nullptr;
    // The hint names what a press would do, not the present state. Header rows and rows whose role
    // is gone have no role here and fall back to the control's own tooltip.
    if (role)
      SetTooltip(LocalizeStringByName((role->flags & PlayerRole::PRFEnabledAI) ? "STR_TOOLTIP_DISABLE_AI"
                                                                                : "STR_TOOLTIP_ENABLE_AI"));
    else if (part != RowPart::None)
      SetTooltip(_ownTooltip);
  }
  CListBox::DrawTooltip(x, y);
}

void C2DMPRoles::DrawItem(UIViewport *viewport, float alpha, int row, bool selected, float top, const Rect &rect) {
  const int32_t value = GetValue(row);
  // Drawn first, because the texts and the picture lie on top of the background; it also yields
  // the text colour for this row.
  const PackedColor textColor = DrawRowSelection(viewport, alpha, row, selected, top, rect);
  const float rowH = GetRowHeight() * GetScale();
  const float textX = rect.x + 0.008f;
  TextDrawAttr attr;
  attr.font = GetFont();
  // Sets size and colour in the shared attr at each call. The clip width keeps a long description
  // or name out of the AI column.
  const auto draw = [&](const RString &text, float y, float size, float clipWidth, PackedColor color) {
    attr.size = size, attr.color = color;
    viewport->DrawText(Point2DFloat(textX, y), Rect2D(rect.x, rect.y, clipWidth, rect.h), attr, color,
                       text.Data() ? text.Data() : "");
  };
  if (value < 0) {
    draw(GetText(row), top + 0.4f * rowH, 0.5f * rowH, rect.w, textColor);
    return;
  }
  const float textWidth = TextAreaShare * rect.w;
  draw(GetText(row), top, 0.4f * rowH, textWidth, textColor);
  const PlayerRole *role = RoleOfValue(value);
  if (!role) return;
  // Three outcomes follow: a player the manager knows shows by name, an AI role with its AI bit
  // clear shows STR_PLAYER_NONE, and the rest, a player without an identity among them, show
  // STR_PLAYER_AI.
  const PlayerIdentity *identity =
      role->player != PlayerRole::AIPlayer ? NetworkManager::GetInstance().FindIdentity(role->player) : nullptr;
  const bool ai = (role->flags & PlayerRole::PRFEnabledAI) != 0;
  if (identity)
    draw(identity->GetName(), top + 0.4f * rowH, 0.5f * rowH, textWidth, _colorPlayer.ModAlpha(alpha));
  else if (role->player == PlayerRole::AIPlayer && !ai)
    draw(LocalizeStringByName("STR_PLAYER_NONE"), top + 0.4f * rowH, 0.5f * rowH, textWidth,
         _colorNobody.ModAlpha(alpha));
  else
    draw(LocalizeStringByName("STR_PLAYER_AI"), top + 0.4f * rowH, 0.5f * rowH, textWidth, _colorAI.ModAlpha(alpha));
  if (RoleAIDisabled()) return;
  const Rect2D column = ControlPixelRect(rect.x + textWidth, top, rect.w - textWidth, rowH);
  ControlQuad(viewport, column, ControlPixelRect(rect.x, rect.y, rect.w, rect.h),
              GetColorPicture().ModAlpha(alpha), (ai ? _pictureAIOn : _pictureAIOff).GetRef());
}

// ---- the side button ----

C2DMPSideButton::C2DMPSideButton(ControlsContainer *parent, int32_t idc, const ParamEntry &cls, int32_t side,
                                 float scale)
    : CActiveText(parent, idc, cls), _buttonScale(scale), _side(side) {
  ControlReadColor(cls, "colorShade", _colorShade);
  ControlReadColor(cls, "colorDisabled", _colorDisabled);
  _pictureWidth = ControlReadFloat(cls, "pictureWidth");
  _pictureHeight = ControlReadFloat(cls, "pictureHeight");
  _textHeight = ControlReadFloat(cls, "textHeight");
  _pictureDisabled = UiLoadClassTexture(cls, "sideDisabled");

  RString picture = FindPicture(ControlReadText(cls, "picture"));
  picture.Lower();
  // Without an engine, a texture bank or a picture name the side picture stays null, and Draw
  // leaves it out.
  AbstractTextBank *bank = GEngine ? GEngine->TextBank() : nullptr;
  if (bank && !picture.IsEmpty()) _sidePicture = bank->Load(picture.Data());
  if (_sidePicture) _sidePicture->SetUsageHint(3);
}

C2DMPSideButton::~C2DMPSideButton() { _pictureDisabled = Ref<Texture>(); }

void C2DMPSideButton::Draw(UIViewport *viewport, float alpha) {
  if (!viewport) return;
  // Disabled wins over the mouse: a disabled button does not light up under the pointer.
  const PackedColor color =
      (!IsEnabled() ? _colorDisabled : IsMouseOver() ? GetActiveColor() : GetTextColor()).ModAlpha(alpha);
  const Rect &at = GetPosition();
  const float s = GetScale();
  const float w = at.w * s, h = at.h * s;
  if (_selected) {
    const Rect2D frame = ControlPixelRect(*this);
    ControlOutline(viewport, frame.x, frame.y, frame.w, frame.h, color);
  }
  // The configured sizes are shares of the button. A button 0.2 wide with a picture width of 0.5
  // gets a box 0.1 wide, starting 0.05 from its left edge.
  const Rect2D pictureBox = ControlPixelRect(at.x + (w - _pictureWidth * w) * 0.5f, at.y, _pictureWidth * w,
                                             _pictureHeight * h);
  const PackedColor white = PackedColor(0xFFFFFFFFu).ModAlpha(alpha);
  if (_sidePicture) ControlQuad(viewport, pictureBox, white, _sidePicture.GetRef());

  TextDrawAttr attr;
  attr.font = GetFont();
  attr.size = _textHeight * h;
  attr.color = color;
  const Rect2D clip(at.x, at.y, w, h);
  // Measures with attr, so font and size must be set before the first call.
  const auto centred = [&](const char *text, float y) {
    const float width = viewport->GetTextWidth(attr, text);
    viewport->DrawText(Point2DFloat(at.x + (w - width) * 0.5f, y), clip, attr, color, text);
  };
  const RString name = GetText();
  centred(name.Data() ? name.Data() : "", at.y + h - attr.size);

  // Counted anew at each draw. One player, one AI role with its AI on and one with it off give
  // "1/2": the last is not playable.
  int taken = 0, playable = 0;
  const NetworkManager &network = NetworkManager::GetInstance();
  for (int i = 0; i < network.NPlayerRoles(); ++i) {
    const PlayerRole *role = network.GetPlayerRole(i);
    // Roles of side 9 are counted on the button of side 3.
    if (!role || (role->side == 9 ? 3 : role->side) != _side) continue;
    if (role->player != PlayerRole::AIPlayer) ++taken, ++playable;
    else if (role->flags & PlayerRole::PRFEnabledAI) ++playable;
  }
  // A side without playable roles shows no count instead of "0/0".
  if (playable > 0) {
    char count[32];
    std::snprintf(count, sizeof count, "%d/%d", taken, playable);
    centred(count, at.y);
  }
  // Drawn last, so that it lies over the side picture.
  if (!IsEnabled() && _sidePicture && _pictureDisabled)
    ControlQuad(viewport, pictureBox, white, _pictureDisabled.GetRef());
}
