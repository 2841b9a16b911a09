// The hints the player confirms (one text; a title with paragraphs) and
// the notebook's drawing of weather, date and grid reference.
#include <cstdint>

#include "El/ParamFile/paramFile.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "lib/Engine/drawText.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Landscape/clock.hpp"
#include "lib/Landscape/mapGrid.hpp"
#include "lib/Ui/buttons.hpp"
#include "lib/Ui/controlDrawing.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/staticControls.hpp"
#include "lib/Ui/uiDisplays.hpp"

namespace {

// Only the top changes; x, width and height are read back from the control. A null control is
// ignored, so a caller can pass an unset reference or a failed cast.
void MoveTop(Control *control, float top) {
  if (!control) return;
  const Control::Rect at = control->GetPosition();
  control->SetPos(at.x, top, at.w, at.h);
}

// Like MoveTop, but it also replaces the height.
void Resize(Control *control, float top, float height) {
  if (!control) return;
  const Control::Rect at = control->GetPosition();
  control->SetPos(at.x, top, at.w, height);
}

} // namespace

// ---- one text ----

DisplayHintC::DisplayHintC(ControlsContainer *, const RString &text) {
  SetEnableSimulation(false);
  // The lookups below find the controls only after the resource has been loaded, so this has to
  // come first.
  LoadDisplayResource(Resource);
  Control *background = dynamic_cast<Control *>(GetCtrl(IdcBackground));
  auto *hint = dynamic_cast<CStatic *>(GetCtrl(IdcText));
  Control *next = dynamic_cast<Control *>(GetCtrl(IdcContinue));
  if (!hint) return;
  // The height from the resource must be read before SetPos replaces it, because the background
  // grows by the difference between the two. With a background of 0.30, a text box of 0.10 and a
  // text needing 0.25, the background becomes 0.45. A text shorter than its box shrinks the
  // background in the same way.
  const float before = hint->GetPosition().h;
  hint->SetText(text);
  const float height = hint->GetTextHeight();
  const Control::Rect at = hint->GetPosition();
  hint->SetPos(at.x, at.y, at.w, height);
  if (!background) return;
  const Control::Rect box = background->GetPosition();
  const float grown = box.h - before + height;
  background->SetPos(box.x, box.y, box.w, grown);
  // The continue control moves by the growth of the background, 0.15 in that example, so it keeps
  // its distance from the lower edge.
  if (next) MoveTop(next, next->GetPosition().y + (grown - box.h));
}

// The class of these three controls follows from the id alone and the type in the resource is
// ignored; every other id is left to the base display.
Control *DisplayHintC::OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) {
  switch (idc) {
  case IdcBackground:
    return new CStatic(this, idc, cls);
  case IdcText: {
    auto *text = new CStatic(this, idc, cls);
    text->EnableCtrl(false);
    return text;
  }
  case IdcContinue:
    return new CActiveText(this, idc, cls);
  default:
    return Display::OnCreateCtrl(type, idc, cls);
  }
}

void DisplayHintC::OnSimulate(EntityAI *vehicle) {
  // A negative exit code means that no exit has been asked for yet, so a later key press cannot
  // replace the first code.
  if (GInput().GetKeyToDo(KeySpace, true) && GetExitCode() < 0) Exit(2);
  Display::OnSimulate(vehicle);
}

// Gives an empty string when the control is missing or holds no text.
RString DisplayHintC::GetHintText() const {
  ITextContainer *text = GetTextContainer(GetCtrl(IdcText));
  return text ? text->GetText() : RString();
}

// Without a container no display is created and the hint is dropped.
void ShowHintC(ControlsContainer *container, const RString &text) {
  if (container) container->SetChild(new DisplayHintC(container, text));
}

// ---- a title with paragraphs ----

DisplayHintCEx::DisplayHintCEx(ControlsContainer *, const RString &title, const RefArray<INode> &texts)
    : _title(title), _texts(texts) {
  // The flag doubles as the mark that the layout is still to be done; OnDraw clears it after the
  // first Layout.
  SetEnableSimulation(true);
  ParamEntryPtr cls = Pars().FindEntry(Resource);
  // Without the resource class no controls are created here, and the code below and in Layout
  // copes with unset references.
  if (cls && cls->IsClass()) LoadDisplayResource(cls.GetPointer());
  if (ITextContainer *shown = GetTextContainer(_titleCtrl.GetRef())) shown->SetText(title);
  auto *paragraphs = dynamic_cast<CStructuredText *>(_text.GetRef());
  if (!paragraphs) return;
  // One picture, space and break node, shared by every paragraph.
  Ref<INode> image(CreateTextImage(nullptr));
  // The picture in front of each paragraph comes from the "indent" entry of the resource class; it
  // is empty when the class is missing.
  SetTextAttribute(image.GetRef(), "image", cls && cls->IsClass() ? ControlReadText(*cls, "indent") : RString());
  Ref<INode> space(CreateTextASCII(nullptr, RString(" ")));
  Ref<INode> lineBreak(CreateTextBreak(nullptr));
  // The text starts with one break, then each paragraph adds picture, space, text and two breaks,
  // so two paragraphs make 1 + 2 * 5 = 11 children. No paragraphs leave only the leading break.
  _shown = new NodeStructured();
  _shown->AddChild(lineBreak.GetRef());
  for (int i = 0; i < _texts.Size(); ++i) {
    _shown->AddChild(image.GetRef());
    _shown->AddChild(space.GetRef());
    _shown->AddChild(_texts[i].GetRef());
    _shown->AddChild(lineBreak.GetRef());
    _shown->AddChild(lineBreak.GetRef());
  }
  paragraphs->SetStructuredText(_shown.GetRef());
}

DisplayHintCEx::~DisplayHintCEx() = default;

// The first switch chooses the class and the second keeps a reference for Layout. The button
// appears only in the second: the base display creates it, yet it must be kept so that it can be
// moved.
Control *DisplayHintCEx::OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) {
  Control *made = nullptr;
  switch (idc) {
  case IdcBackground:
  case IdcTitle:
  case IdcFirst:
  case IdcSecond:
    made = new CStatic(this, idc, cls);
    break;
  case IdcText:
    made = new CStructuredText(this, idc, cls);
    break;
  default:
    made = Display::OnCreateCtrl(type, idc, cls);
    break;
  }
  switch (idc) {
  case IdcBackground: _background = made; break;
  case IdcText: _text = made; break;
  case IdcTitle: _titleCtrl = made; break;
  case IdcButton: _button = made; break;
  case IdcFirst: _first = made; break;
  case IdcSecond: _second = made; break;
  default: break;
  }
  return made;
}

float DisplayHintCEx::ParagraphsHeight() const {
  auto *paragraphs = dynamic_cast<const CStructuredText *>(_text.GetRef());
  return paragraphs ? paragraphs->GetTextHeight() : 0.0f;
}

// Centres the dialog around 0.5 vertically and makes room for the paragraphs. With a background of
// 0.2 and paragraphs of 0.3 the top is 0.5 - 0.25 = 0.25 and the new height 0.5. It must run only
// once: a second run would read back 0.5 as the background height and add the paragraphs again.
void DisplayHintCEx::Layout() {
  const float p = ParagraphsHeight();
  const Control::Rect box = _background ? _background->GetPosition() : Control::Rect{};
  const float b = box.h, y0 = box.y;
  auto offset = [&](const Ref<Control> &control) { return control ? control->GetPosition().y - y0 : 0.0f; };
  // All distances from the background's top are taken before anything moves, since the positions
  // are overwritten below.
  const float title = offset(_titleCtrl), text = offset(_text), button = offset(_button), first = offset(_first),
              second = offset(_second);
  const float top = 0.5f - (p + b) * 0.5f;
  Resize(_background.GetRef(), top, p + b);
  MoveTop(_titleCtrl.GetRef(), top + title);
  MoveTop(_first.GetRef(), top + first);
  Resize(_text.GetRef(), top + text, p);
  // What stands below the paragraphs is pushed down by their height as well; a button 0.15 below
  // the old top lands at 0.3 + 0.25 + 0.15 = 0.70.
  MoveTop(_second.GetRef(), p + top + second);
  MoveTop(_button.GetRef(), p + top + button);
}

void DisplayHintCEx::OnDraw(EntityAI *vehicle, float alpha) {
  if (GetEnableSimulation()) {
    // Nothing is drawn until all is ready, so the dialog is not seen at its unadjusted place.
    if (!AreAllReady()) return;
    Layout();
    SetEnableSimulation(false);
  }
  Display::OnDraw(vehicle, alpha);
}

void DisplayHintCEx::OnSimulate(EntityAI *vehicle) {
  // The base simulation is held back until OnDraw has done the layout.
  if (!GetEnableSimulation()) Display::OnSimulate(vehicle);
}

void DisplayHintCEx::OnButtonClicked(int32_t idc) {
  if (idc == IdcButton) {
    // The button's own id becomes the exit code, unless an exit code is already set.
    if (GetExitCode() < 0) Exit(IdcButton);
    return;
  }
  Display::OnButtonClicked(idc);
}

RString DisplayHintCEx::GetTitle() const {
  // The title given at construction serves only when there is no title control; otherwise the text
  // comes from the control.
  if (!_titleCtrl) return _title;
  ITextContainer *text = GetTextContainer(_titleCtrl.GetRef());
  return text ? text->GetText() : RString();
}

void ShowHintCEx(ControlsContainer *container, const RString &title, const RefArray<INode> &paragraphs) {
  if (container) container->SetChild(new DisplayHintCEx(container, title, paragraphs));
}

// ---- the notebook ----

namespace {
// The order follows the weather numbers 1 to 5, so weather 2 shows the picture under
// "textureCloudly".
constexpr const char *NotebookPictureKeys[5] = {"textureClear", "textureCloudly", "textureOvercast", "textureRainy",
                                                "textureStormy"};
// The notebook's date: 10 o'clock on day 120 of 1985.
constexpr int NotebookYear = 1985;
constexpr float NotebookDay = 120.0f, NotebookHours = 10.0f;
} // namespace

DisplayNotebook::DisplayNotebook(ControlsContainer *, const ParamEntry &cls) {
  for (int i = 0; i < 5; ++i) _pictures[i] = ControlReadText(cls, NotebookPictureKeys[i]);
}

Control *DisplayNotebook::OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) {
  if (idc == IdcClock) return new CStaticTime(this, idc, cls, false);
  return Display::OnCreateCtrl(type, idc, cls);
}

void DisplayNotebook::OnDraw(EntityAI *vehicle, float alpha) {
  const int weather = GetWeather();
  // The picture is set only when the weather changes. A number outside 1 to 5 is remembered too,
  // but leaves the previous picture in place.
  if (weather != _weather) {
    if (weather >= 1 && weather <= 5)
      if (ITextContainer *picture = GetTextContainer(GetCtrl(IdcWeather))) picture->SetText(_pictures[weather - 1]);
    _weather = weather;
  }
  Clock clock;
  // Both times are passed as fractions of a year of 365 days or 8760 hours: 10 hours are about
  // 0.0011 and day 120 about 0.3288.
  clock.SetTime(NotebookHours / 8760.0f, NotebookDay / 365.0f, NotebookYear);
  GetPosition(_shownPosition);
  if (ITextContainer *date = GetTextContainer(GetCtrl(IdcDate))) {
    char text[256] = "";
    const RString format = LocalizeStringByName("STR_DATE_FORMAT");
    clock.FormatTime(format.Data() ? format.Data() : "", text, sizeof text);
    date->SetText(RString(text));
  }
  if (ITextContainer *grid = GetTextContainer(GetCtrl(IdcGrid))) {
    Vector3P position(0, 0, 0);
    // The grid text is blank while no map position is available.
    grid->SetText(GetMapPosition(position) ? PositionToGrid(position) : RString());
  }
  Display::OnDraw(vehicle, alpha);
}
