// The offered actions on the head-up display: the default action's hint
// near the aiming point (its text, the key that performs it, the key to the
// next action and a line to where it happens) and the list of every offered
// action, which shows when the offer changes and fades out after it.
#include <cmath>

#include "El/Stringtable/stringtable.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Ui/controlDrawing.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/keyNames.hpp"
#include "lib/Ui/userActions.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {
// Space left on one side of a box's content, as a fraction of the UI area. ActionMargins is both
// sides together and has to stay twice this value, since boxes grow by the pair while their
// content starts one margin in.
constexpr float ActionMargin = 0.008f;
constexpr float ActionMargins = 0.016f;
// The list's fade below which nothing of it shows.
constexpr float ActionShownFade = 0.01f;
// The user actions whose keys the hint names.
constexpr char ActionDoUserAction[] = "Action";
constexpr char ActionNextUserAction[] = "NextAction";
// One pulse of a highlighted key label per second (2π / 1000 per ms).
constexpr float ActionPulsePerMs = 0.006283186f;
constexpr PackedColor ActionLineBlack{0xFF000000};
constexpr PackedColor ActionLineWhite{0xFFFFFFFF};

using ActionRowTexts = AutoArray<Ref<INode>, MemAllocLocal<Ref<INode>, 32>>;

// The colour with its alpha byte times the fade, rounded down.
PackedColor ActionFaded(PackedColor color, float fade) {
  // The alpha sits in the top byte. An alpha of 0x80 (128) at fade 0.5 gives 64, and the colour
  // bytes stay as they are.
  const float a = std::floor(float(color.Value() >> 24) * fade);
  // The range is settled before the cast, because converting a negative, oversized or NaN float to
  // an unsigned integer is undefined. The negated test sends NaN to 0 as well.
  const uint32_t byte = !(a > 0) ? 0u : a >= 255 ? 255u : uint32_t(a);
  return PackedColor((color.Value() & 0xFFFFFFu) | byte << 24);
}

Ref<INode> ActionKeyText(int32_t userAction) { return Ref<INode>(CreateActionKeyImageText(nullptr, userAction)); }

// The localized format with the nodes as %1, %2, ...; literal parts plain.
Ref<INode> ActionFormatted(const char *key, INode *first, INode *second = nullptr) {
  const RString format = LocalizeStringByName(key);
  // Without a second node the count passed is 1, which leaves the null slot out.
  INode *arguments[2] = {first, second};
  return Ref<INode>(CreateTextFormatted(format.Data() ? format.Data() : "", arguments, second ? 2 : 1, false));
}

// The direction or point in the camera's axes as a fraction of the screen;
// false when it lies closer than 1e-6 in depth.
bool ActionProject(const Camera &camera, const Vector3P &local, float &sx, float &sy) {
  // Written as a negation so that a NaN depth fails too. Points behind the camera have negative
  // depth and also end here, with sx and sy left untouched.
  if (!(local.Z() >= 1e-6f)) return false;
  sx = (local.X() / local.Z() * camera.InvLeft() + 1) * 0.5f;
  // Y is flipped because it grows upwards in the camera's axes and downwards on the screen. A
  // point straight ahead, such as (0, 0, 5), lands at 0.5, 0.5.
  sy = (1 - local.Y() / local.Z() * camera.InvTop()) * 0.5f;
  return true;
}

Camera *ActionCamera() { return GScene ? GScene->GetCamera() : nullptr; }
} // namespace

// Draws the hint first, then hands over to DrawActionList if the list is fading rather than open.
// With the list open the hint has full strength but needs a current action; otherwise both follow
// the menu's fade, and a faded-out menu gives up its current action.
void InGameUI::DrawActionMenu(AIBrain *brain) {
  UIActionMenu &menu = _actionMenu;
  if (menu.entries.Size() == 0 || !brain || !GEngine) return;
  const int index = menu.GetCurrentIndex();
  if (index < 0) return;
  float f = 1;
  if (!menu.listOpen) {
    f = menu.GetFade();
    if (f <= ActionShownFade) {
      menu.DropCurrent(UIActionMenu::FadedOutPriority);
      return;
    }
  } else if (!menu.current) {
    return;
  }
  const UIAction &entry = menu.entries[index];
  // An index can be found while no action is current. The entry under it is then adopted together
  // with its priority, but only past the fade test above, so a faded-out menu doesn't take up an
  // action it has just dropped.
  if (!menu.current) {
    menu.current = entry.action;
    menu.currentPriority = entry.priority;
  }
  Engine &engine = *GEngine;
  const HUDSettings::ActionLook &look = Settings().actions;
  const float W2 = ControlWidth2D(), H2 = ControlHeight2D();
  const float screenW = float(engine.Width()), screenH = float(engine.Height());

  float ax = look.offsetX, ay = look.offsetY;
  Camera *camera = ActionCamera();
  if (look.relativeToCursor > 0 && !brain->IsInVehicle()) {
    float cx = 0, cy = 0;
    if (camera) {
      Matrix4P toCamera;
      camera->GetInvTransform(toCamera);
      // The cursor is a direction, so it is only rotated into the camera's axes, never translated.
      // If it can't be projected, the anchor falls back to the plain offsets.
      if (!ActionProject(*camera, toCamera.Rotate(GetCursorDirection()), cx, cy)) cx = cy = 0;
    }
    // Turns fractions of the screen into fractions of the UI area's size: with a 1920 pixel screen
    // and a 1600 pixel UI area, 0.5 becomes 0.6, still 960 pixels.
    if (W2 > 0 && H2 > 0) cx *= screenW / W2, cy *= screenH / H2;
    ax += look.relativeToCursor * cx;
    ay += look.relativeToCursor * cy;
  }

  Ref<INode> hint;
  Action *action = entry.action.GetRef();
  if (!look.showHint) {
    hint = action ? action->GetTextDefault() : Ref<INode>();
    if (!hint) hint = CreateTextStructured(nullptr, RString());
  } else {
    // An entry's own shortcut is named only if some key is bound to it; otherwise the hint shows
    // the general action key.
    const bool ownKey = entry.shortcut >= 0 && GInput().GetActionKeys(entry.shortcut).Size() > 0;
    Ref<INode> label = ActionKeyText(ownKey ? entry.shortcut : FindUserAction(ActionDoUserAction));
    if (entry.highlight) {
      // Maps the sine to 0..1 for the alpha of both label and shadow: 1 at 250 ms, 0 at 750 ms.
      const float k = (std::sin(float(Glob().time) * ActionPulsePerMs) + 1) * 0.5f;
      SetTextAttributeColor(label.GetRef(), PackedColor(Color(1, 1, 1, k)));
      SetTextAttributeShadowColor(label.GetRef(), PackedColor(Color(0, 0, 0, k)));
    }
    Ref<INode> text = action ? action->GetTextDefault() : Ref<INode>();
    if (!text) text = CreateTextStructured(nullptr, RString());
    hint = ActionFormatted("STR_DISP_XBOX_HINT_IGUI_ACTION", label.GetRef(), text.GetRef());
  }
  SetTextAttributeFont(hint.GetRef(), look.hintFont.GetRef());
  Ref<INode> next;
  // The count covers every entry, including those whose show flag keeps them out of the list.
  if (look.showNext && menu.entries.Size() >= 2) {
    Ref<INode> key = ActionKeyText(FindUserAction(ActionNextUserAction));
    next = ActionFormatted(menu.listOpen ? "STR_DISP_XBOX_HINT_IGUI_MORE_ACTIONS" : "STR_DISP_XBOX_HINT_IGUI_NEXT_ACTION",
                           key.GetRef());
    SetTextAttributeFont(next.GetRef(), look.nextFont.GetRef());
  }

  // Until the texts are ready the hint is skipped for this frame; the list below can still be
  // drawn.
  if (IsMenuTextReady(hint.GetRef(), look.hintSize) && (!next || IsMenuTextReady(next.GetRef(), look.nextSize))) {
    float textW = MenuTextWidth(hint.GetRef(), look.hintSize, nullptr);
    if (next) textW = std::fmax(textW, MenuTextWidth(next.GetRef(), look.nextSize, nullptr));
    const float hintH = MenuTextHeight(hint.GetRef(), look.hintSize);
    const float W = textW + ActionMargins;
    const float H = hintH + ActionMargins + (next ? MenuTextHeight(next.GetRef(), look.nextSize) : 0);
    // The hotspot says which part of the box lies on the anchor: 0 its left or top edge, 0.5 the
    // middle, 1 the far edge. With ax 0.5, W 0.2 and hotspot 0.5, x is 0.4.
    const float x = ax - W * look.hotspotX, y = ay - H * look.hotspotY;

    EntityAI *object = action ? action->GetTarget() : nullptr;
    if (look.showLine && camera && object) {
      bool line = true;
      Vector3P point = entry.position;
      // An entry with its own position always qualifies for a line. Otherwise the target's
      // position serves, except when the target is the player's own person or vehicle.
      if (!entry.HasPosition()) {
        const Object *own = brain->GetPerson();
        line = object != own && object != brain->GetVehicle();
        point = object->GetPosition();
      }
      Matrix4P toCamera;
      camera->GetInvTransform(toCamera);
      float sx = 0, sy = 0;
      if (line && ActionProject(*camera, toCamera * point, sx, sy)) {
        const float px = ControlRound(sx * screenW), py = ControlRound(sy * screenH);
        const float fx = ax * W2 + float(engine.Left2D()), fy = ay * H2 + float(engine.Top2D());
        const Rect2D clip(0, 0, screenW, screenH);
        // The black line goes first, one pixel right and down, so that the white one covers it and
        // keeps a dark edge.
        engine.DrawLinePixels(Line2D{fx + 1, fy + 1, px + 1, py + 1}, ActionLineBlack, ActionLineBlack, clip);
        engine.DrawLinePixels(Line2D{fx, fy, px, py}, ActionLineWhite, ActionLineWhite, clip);
      }
    }
    GEngine->DrawMirroredPicture(look.hintBackground.GetRef(), ActionFaded(look.background, f),
                                 Rect2D(x * W2, y * H2, W * W2, H * H2), Rect2D(0, 0, W2, H2));
    // Texts are placed in UI units while the box is placed from screen
    // pixels; a centred UI area smaller than the screen shifts them back.
    float shiftX = 0, shiftY = 0;
    // With a 1920 pixel screen and a 1600 pixel UI area starting at 160, the sum matches and
    // shiftX is -0.1, which moves the text back by 160 pixels.
    if (W2 > 0 && H2 > 0 && 2 * engine.Left2D() + int32_t(W2) == int32_t(screenW) &&
        2 * engine.Top2D() + int32_t(H2) == int32_t(screenH)) {
      shiftX = 0.5f - 0.5f * screenW / W2, shiftY = 0.5f - 0.5f * screenH / H2;
    }
    // 2000 pixels expressed in UI units, so the space given to the text doesn't depend on the
    // measured width.
    const float boxW = W2 > 0 ? 2000 / W2 : 0, boxH = H2 > 0 ? 2000 / H2 : 0;
    DrawMenuText(hint.GetRef(), Rect2D(x + ActionMargin + shiftX, y + ActionMargin + shiftY, boxW, boxH),
                 look.hintSize, f, look.hintColor, nullptr, nullptr);
    if (next)
      DrawMenuText(next.GetRef(), Rect2D(x + ActionMargin + shiftX, y + hintH + ActionMargin + shiftY, boxW, boxH),
                   look.nextSize, f, look.hintColor, nullptr, nullptr);
  }

  if (menu.listOpen) return;
  const float g = menu.GetFade();
  if (!(g > ActionShownFade)) return;
  DrawActionList(g, menu.GetCurrentIndex());
}

// Takes the fade and the index of the current action among all entries, hidden ones included. Rows
// are chosen and measured first, because the frame's size and place depend on them, and only then
// drawn from back to front.
void InGameUI::DrawActionList(float g, int current) {
  UIActionMenu &menu = _actionMenu;
  const HUDSettings::ActionLook &look = Settings().actions;
  const PackedColor background = ActionFaded(look.background, g), text = ActionFaded(look.text, g);
  const PackedColor select = ActionFaded(look.select, g), bar = ActionFaded(look.backgroundSelected, g);

  // n counts the shown entries and k is the current one's place among them. If the current entry
  // is hidden, k stays 0 and the list starts at its top.
  int n = 0, k = 0;
  for (int i = 0; i < menu.entries.Size(); ++i) {
    if (!menu.entries[i].show) continue;
    if (i == current) k = n;
    ++n;
  }
  const int rows = std::min(std::max(n, 1), look.rows);
  // Scrolls just far enough to make the current entry the last visible row. With 10 shown entries,
  // 4 rows and k = 6, first is 3: rows 3 to 6 appear and both arrows are needed. With k = 2 it
  // stays 0.
  const int first = std::max(0, k - rows + 1);
  const bool up = first > 0, down = first + rows < n;

  ActionRowTexts texts;
  // Filled in step with texts, as heights is later, so one index serves all three.
  AutoArray<bool, MemAllocLocal<bool, 32>> currentRow;
  for (int i = 0, listed = 0; i < menu.entries.Size() && texts.Size() < rows; ++i) {
    const UIAction &entry = menu.entries[i];
    if (!entry.show) continue;
    if (listed++ < first) continue;
    Ref<INode> row = entry.action ? entry.action->GetText() : Ref<INode>();
    if (!row) row = CreateTextStructured(nullptr, RString());
    // The font is set before the row is measured below.
    SetTextAttributeFont(row.GetRef(), look.font.GetRef());
    texts.Add(row);
    currentRow.Add(i == current);
  }
  float w = 0, h = ActionMargins;
  AutoArray<float, MemAllocLocal<float, 32>> heights;
  for (int i = 0; i < texts.Size(); ++i) {
    w = std::fmax(w, MenuTextWidth(texts[i].GetRef(), look.size, nullptr));
    heights.Add(MenuTextHeight(texts[i].GetRef(), look.size));
    h += heights[i];
  }
  w += ActionMargins;
  if (up || down) w += look.arrowWidth + ActionMargin;

  const float X = look.x, Y = look.y;
  float left = X;
  // The low two bits choose what X means: 1 the right edge, 2 the centre, anything else the left
  // edge. The width is capped to the room on that side, so with X = 0.3 a right-aligned list is at
  // most 0.3 wide.
  switch (look.align & 3) {
  case 1:
    w = std::fmin(w, X);
    left = X - w;
    break;
  case 2:
    if (w < 1) left = X - w * 0.5f;
    else w = 1, left = X - 0.5f;
    break;
  default: w = std::fmin(w, 1 - X); break;
  }
  float top = Y;
  // Bits 4 and 8 do the same for Y: 4 alone puts the bottom edge there, both together the middle,
  // anything else the top edge.
  if ((look.align & 12) == 4) top = Y - h;
  else if ((look.align & 12) == 12) top = Y - h * 0.5f;

  const float W2 = ControlWidth2D(), H2 = ControlHeight2D();
  GEngine->DrawMirroredPicture(look.listBackground.GetRef(), background, Rect2D(left * W2, top * H2, w * W2, h * H2),
                               Rect2D(0, 0, W2, H2));
  const PackedColor white{0xFFFFFFFF};
  const float arrowX = left + w - ActionMargin - look.arrowWidth;
  if (up) MenuFilledBox(look.arrowUp.GetRef(), white, arrowX, top + ActionMargin, look.arrowWidth, look.arrowHeight);
  if (down)
    MenuFilledBox(look.arrowDown.GetRef(), white, arrowX, top + h - ActionMargin - look.arrowHeight, look.arrowWidth,
                  look.arrowHeight);
  const float x = left + ActionMargin;
  float rowY = top + ActionMargin;
  for (int i = 0; i < texts.Size(); ++i) {
    const float rowH = heights[i];
    const PackedColor color = currentRow[i] ? select : text;
    // The bar is drawn before the text so that it lies behind it.
    if (currentRow[i]) MenuFilledBox(nullptr, bar, x, rowY, w - ActionMargins, rowH);
    DrawMenuText(texts[i].GetRef(), Rect2D(x, rowY, w - ActionMargins, rowH), look.size, g, color, nullptr, nullptr);
    if (currentRow[i] && look.underlineSelected) {
      // The underline follows the text's width but stops at the row's end, since the width cap
      // above can leave the row narrower than its text.
      const float lineW = std::fmin(MenuTextWidth(texts[i].GetRef(), look.size, nullptr), w - ActionMargins);
      const float bottom = rowY + rowH;
      GEngine->DrawLine(Line2D{x * W2, bottom * H2, (x + lineW) * W2, bottom * H2}, color, color,
                        Rect2D(0, 0, W2, H2));
    }
    rowY += rowH;
  }
}
