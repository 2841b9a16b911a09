/*
 * Prints the player's service record as text lines and a ruled kills table, worked out afresh from
 * the world and GStats on each draw. The constructor reads only the font, size and colour. Draw
 * stacks everything downward in units of one scaled text height, so a line added near the top
 * shifts all that follows it.
 */
#include "lib/Ui/warrant.hpp"

#include <cmath>

#include "El/Stringtable/stringtable.hpp"
#include "Es/Strings/numberFormat.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiStats.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/font.hpp"
#include "lib/Ui/controlDrawing.hpp"
#include "lib/World/world.hpp"

CWarrant::CWarrant(ControlsContainer *parent, int32_t idc, const ParamEntry &cls) : Control(parent, Type, cls) {
  _idc = idc;
  _font = ControlLoadFont(cls, "font");
  _size = ControlReadFloat(cls, "sizeEx");
  ControlReadColor(cls, "color", _color);
}

CWarrant::~CWarrant() = default;

namespace {
// The player's brain when the real player has one with a unit.
const AIBrain *WarrantPlayerUnit() {
  // A missing world, player, brain or unit gives null, and Draw then leaves out the group number.
  const Object *player = GWorld ? GWorld->GetRealPlayer() : nullptr;
  const AIBrain *brain = player ? GWorld->GetControllingBrain(const_cast<Object *>(player)) : nullptr;
  return brain && const_cast<AIBrain *>(brain)->GetUnit() ? brain : nullptr;
}
} // namespace

void CWarrant::Draw(UIViewport *viewport, float alpha) {
  if (!GEngine) return;
  const float scale = GetScale();
  const float l = _size * scale;
  const Rect &p = GetPosition();
  const float x0 = p.x, y0 = p.y, w = p.w;
  TextDrawAttr attr;
  attr.size = l;
  attr.font = _font;
  attr.color = _color.ModAlpha(alpha);
  auto text = [&](float x, float y, const RString &line) { GEngine->DrawText(x, y, attr, line.Data() ? line.Data() : ""); };

  text(x0, y0, FormatSingleString(LocalizeStringByName("STR_MAIN_RANK").Data(), LocalizeStringByName("STR_PRIVATE").Data()));
  text(x0, y0 + l, FormatSingleString("Assignement: %s", "infantry"));
  float y = y0 + 3 * l;
  if (const AIBrain *unit = WarrantPlayerUnit()) {
    text(x0, y0 + 2 * l, FormatSingleInteger("Number in group: %d", unit->GetUnitNumber()));
    y = y0 + 4 * l;
  }
  const AIStatsCampaign &stats = GStats._campaign;
  text(x0, y, FormatSingleInteger("In combat: %d minutes", int32_t(std::lround(stats._inCombat / 60))));
  text(x0, y + 2 * l, RString("Kills:"));

  // Five columns of 0.2 fill the control's width, the first for the row names. A row is one text
  // height with 0.2 above and below.
  const float top = y + 3 * l, column = 0.2f * w, row = 1.4f * l;
  auto centred = [&](int c, int r, const char *line) {
    const float width = GEngine->GetTextWidth(attr, line);
    text(x0 + column * c + (column - width) / 2, top + row * r + 0.2f * l, RString(line));
  };
  const char *const columns[] = {"Infantry", "Mobile", "Armored", "Air"};
  const char *const rows[] = {"Enemies", "Friends", "Civilians"};
  for (int c = 0; c < 4; ++c) centred(c + 1, 0, columns[c]);
  for (int r = 0; r < 3; ++r) centred(0, r + 1, rows[r]);

  // The layout is in screen fractions, but the grid lines are handed over in pixels.
  const float pw = float(GEngine->Width2D()), ph = float(GEngine->Height2D());
  const float bottom = top + 4 * row;
  auto line = [&](float ax, float ay, float bx, float by) {
    GEngine->DrawLine(Line2D{ax * pw, ay * ph, bx * pw, by * ph}, attr.color, attr.color, Rect2DClipUnlimited);
  };
  // The top line starts after the first column and the left edge below the first row, leaving the
  // corner cell open.
  line(x0 + column, top, x0 + w, top);
  for (int r = 1; r <= 4; ++r) line(x0, top + row * r, x0 + w, top + row * r);
  line(x0, top + row, x0, bottom);
  for (int c = 1; c <= 5; ++c) line(x0 + column * c, top, x0 + column * c, bottom);

  // Four kinds are stored per side: index 6 gives column 6 % 4 + 1 = 3 and row 6 / 4 + 1 = 2,
  // armored friends. Zero counts stay blank.
  for (int i = 0; i < AIStatsCampaign::NKills; ++i)
    if (stats._kills[i] > 0) centred(i % 4 + 1, i / 4 + 1, FormatSingleInteger("%d", stats._kills[i]).Data());
}
