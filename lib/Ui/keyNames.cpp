// Display names and pictures of input codes.
#include "lib/Ui/keyNames.hpp"

#include <cctype>
#include <cstring>
#include <iterator>
#include <string>

#include "El/HierWalker/hierWalker.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "lib/Engine/drawText.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/inputDevices.hpp"

namespace {

// The keyboard scan codes that have a name, with the name of their string
// table key ("STR_DIK_" + name).
struct KeyNamesScanCode {
  uint8_t code;
  const char *name;
};
constexpr KeyNamesScanCode KeyNamesScanCodes[] = {
    {0x01, "ESCAPE"},     {0x02, "1"},           {0x03, "2"},           {0x04, "3"},
    {0x05, "4"},          {0x06, "5"},           {0x07, "6"},           {0x08, "7"},
    {0x09, "8"},          {0x0A, "9"},           {0x0B, "0"},           {0x0C, "MINUS"},
    {0x0D, "EQUALS"},     {0x0E, "BACK"},        {0x0F, "TAB"},         {0x10, "Q"},
    {0x11, "W"},          {0x12, "E"},           {0x13, "R"},           {0x14, "T"},
    {0x15, "Y"},          {0x16, "U"},           {0x17, "I"},           {0x18, "O"},
    {0x19, "P"},          {0x1A, "LBRACKET"},    {0x1B, "RBRACKET"},    {0x1C, "RETURN"},
    {0x1D, "LCONTROL"},   {0x1E, "A"},           {0x1F, "S"},           {0x20, "D"},
    {0x21, "F"},          {0x22, "G"},           {0x23, "H"},           {0x24, "J"},
    {0x25, "K"},          {0x26, "L"},           {0x27, "SEMICOLON"},   {0x28, "APOSTROPHE"},
    {0x29, "GRAVE"},      {0x2A, "LSHIFT"},      {0x2B, "BACKSLASH"},   {0x2C, "Z"},
    {0x2D, "X"},          {0x2E, "C"},           {0x2F, "V"},           {0x30, "B"},
    {0x31, "N"},          {0x32, "M"},           {0x33, "COMMA"},       {0x34, "PERIOD"},
    {0x35, "SLASH"},      {0x36, "RSHIFT"},      {0x37, "MULTIPLY"},    {0x38, "LMENU"},
    {0x39, "SPACE"},      {0x3A, "CAPITAL"},     {0x3B, "F1"},          {0x3C, "F2"},
    {0x3D, "F3"},         {0x3E, "F4"},          {0x3F, "F5"},          {0x40, "F6"},
    {0x41, "F7"},         {0x42, "F8"},          {0x43, "F9"},          {0x44, "F10"},
    {0x45, "NUMLOCK"},    {0x46, "SCROLL"},      {0x47, "NUMPAD7"},     {0x48, "NUMPAD8"},
    {0x49, "NUMPAD9"},    {0x4A, "SUBTRACT"},    {0x4B, "NUMPAD4"},     {0x4C, "NUMPAD5"},
    {0x4D, "NUMPAD6"},    {0x4E, "ADD"},         {0x4F, "NUMPAD1"},     {0x50, "NUMPAD2"},
    {0x51, "NUMPAD3"},    {0x52, "NUMPAD0"},     {0x53, "DECIMAL"},     {0x56, "OEM_102"},
    {0x57, "F11"},        {0x58, "F12"},         {0x64, "F13"},         {0x65, "F14"},
    {0x66, "F15"},        {0x70, "KANA"},        {0x73, "ABNT_C1"},     {0x79, "CONVERT"},
    {0x7B, "NOCONVERT"},  {0x7D, "YEN"},         {0x7E, "ABNT_C2"},     {0x8D, "NUMPADEQUALS"},
    {0x90, "PREVTRACK"},  {0x91, "AT"},          {0x92, "COLON"},       {0x93, "UNDERLINE"},
    {0x94, "KANJI"},      {0x95, "STOP"},        {0x96, "AX"},          {0x97, "UNLABELED"},
    {0x99, "NEXTTRACK"},  {0x9C, "NUMPADENTER"}, {0x9D, "RCONTROL"},    {0xA0, "MUTE"},
    {0xA1, "CALCULATOR"}, {0xA2, "PLAYPAUSE"},   {0xA4, "MEDIASTOP"},   {0xAE, "VOLUMEDOWN"},
    {0xB0, "VOLUMEUP"},   {0xB2, "WEBHOME"},     {0xB3, "NUMPADCOMMA"}, {0xB5, "DIVIDE"},
    {0xB7, "SYSRQ"},      {0xB8, "RMENU"},       {0xC5, "PAUSE"},       {0xC7, "HOME"},
    {0xC8, "UP"},         {0xC9, "PRIOR"},       {0xCB, "LEFT"},        {0xCD, "RIGHT"},
    {0xCF, "END"},        {0xD0, "DOWN"},        {0xD1, "NEXT"},        {0xD2, "INSERT"},
    {0xD3, "DELETE"},     {0xDB, "LWIN"},        {0xDC, "RWIN"},        {0xDD, "APPS"},
    {0xDE, "POWER"},      {0xDF, "SLEEP"},       {0xE3, "WAKE"},        {0xE5, "WEBSEARCH"},
    {0xE6, "WEBFAVORITES"}, {0xE7, "WEBREFRESH"}, {0xE8, "WEBSTOP"},     {0xE9, "WEBFORWARD"},
    {0xEA, "WEBBACK"},    {0xEB, "MYCOMPUTER"},  {0xEC, "MAIL"},        {0xED, "MEDIASELECT"},
};

constexpr const char *KeyNamesPadButtons[] = {
    "XBox A",          "XBox B",           "XBox X",          "XBox Y",
    "XBox Up",         "XBox Down",        "XBox Left",       "XBox Right",
    "XBox Start",      "XBox Back",        "XBox Black",      "XBox White",
    "XBox Left Trigger", "XBox Right Trigger", "XBox Left Thumb", "XBox Right Thumb",
    "XBox Left Thumb X Right", "XBox Left Thumb Y Up", "XBox Right Thumb X Right", "XBox Right Thumb Y Up",
    "XBox Left Thumb X Left", "XBox Left Thumb Y Down", "XBox Right Thumb X Left", "XBox Right Thumb Y Down",
};

constexpr const char *KeyNamesAxes[] = {"AXIS_X", "AXIS_Y", "AXIS_Z", "ROT_X", "ROT_Y", "ROT_Z", "SLIDER_1", "SLIDER_2"};
constexpr const char *KeyNamesHats[] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
constexpr const char *KeyNamesMouseMoves[] = {"LEFT", "RIGHT", "UP", "DOWN", "WHEEL_UP", "WHEEL_DOWN"};

constexpr int32_t KeyNamesMouseBase = 0x10000;
constexpr int32_t KeyNamesStickButtonBase = 0x20000;
constexpr int32_t KeyNamesStickAxisBase = 0x30000;
constexpr int32_t KeyNamesStickHatBase = 0x40000;
constexpr int32_t KeyNamesPadBase = 0x50000;
constexpr int32_t KeyNamesTrackerBase = 0x80000;
constexpr int32_t KeyNamesMouseMoveBase = 0x100000;
constexpr int32_t KeyNamesCombinationBase = 0x1000000;

RString KeyNamesLocalized(const std::string &key) { return LocalizeStringByName(key.c_str()); }

// The localized format with its "%s" replaced by the argument; the format
// comes from the string tables, so it is never handed to printf.
RString KeyNamesFill(const char *formatKey, const RString &argument) {
  return FillTextFormat(LocalizeStringByName(formatKey).Data(), {argument.Data()});
}

RString KeyNamesScanName(int32_t scanCode) {
  for (const KeyNamesScanCode &entry : KeyNamesScanCodes)
    if (entry.code == scanCode) return KeyNamesLocalized(std::string("STR_DIK_") + entry.name);
  return RString();
}

RString KeyNamesMouseButton(int32_t button) {
  return KeyNamesLocalized("STR_INPUT_DEVICE_MOUSE_" + std::to_string(button));
}

// The name of a joystick element: the stick's shortened name and a space
// first when that joystick is attached.
RString KeyNamesStickElement(int32_t devicePart, const RString &element) {
  if (devicePart >= 1) {
    const RString device = GJoysticks().FindName(devicePart << 8);
    if (!device.IsEmpty()) return RString((std::string(ShortenDeviceName(device).Data()) + " " + element.Data()).c_str());
  }
  return element;
}

}  // namespace

ButtonImage FindButtonImage(int32_t code) {
  ButtonImage found;
  const ParamEntryPtr table = Pars().FindEntry("RscButtonImages");
  if (!table || !table->IsClass()) return found;
  for (int i = 0; i < table->GetEntryCount(); ++i) {
    const ParamEntryPtr entry = table->GetEntry(i);
    if (!entry || !entry->IsClass()) continue;
    const ParamEntryPtr id = entry->FindEntry("id");
    if (!id || id->GetInt() != code) continue;
    found.code = code;
    if (ParamEntryPtr image = entry->FindEntry("image")) found.image = image->GetValue();
    if (ParamEntryPtr size = entry->FindEntry("size")) found.size = size->GetFloat();
    return found;
  }
  return found;
}

RString FormatKeyName(int32_t code) {
  if (code >= KeyNamesPadBase && code < KeyNamesPadBase + 0x10000) {
    const int32_t n = code - KeyNamesPadBase;
    return n < int32_t(std::size(KeyNamesPadButtons)) ? RString(KeyNamesPadButtons[n]) : RString();
  }
  if (code >= KeyNamesCombinationBase || code < 0) {
    int32_t modifier = 0, input = 0;
    Input::SplitCombination(code, modifier, input);
    return RString((std::string(FormatKeyName(modifier).Data()) + "+" + FormatKeyName(input).Data()).c_str());
  }
  if (code < 256) return KeyNamesScanName(code);
  if (code < 512) {
    const RString key = KeyNamesScanName(code - 256);
    return KeyNamesFill("STR_KEYBOARD_FORMAT_DOUBLE_TAP", key);
  }
  const int32_t family = code & 0xFF0000;
  const int32_t devicePart = (code >> 8) & 0xFF;
  const int32_t element = code & 0xFF;
  if (code >= KeyNamesMouseBase && code < KeyNamesStickButtonBase) {
    const int32_t n = code - KeyNamesMouseBase;
    if (n == 1) return KeyNamesFill("STR_MOUSE_FORMAT_HOLD", KeyNamesMouseButton(1));
    if (n == 0x81) return KeyNamesMouseButton(1);
    if (n >= 0 && n < 8) return KeyNamesMouseButton(n);
    if (n >= 0x100 && n < 0x108) return KeyNamesFill("STR_MOUSE_FORMAT_DOUBLE_CLICK", KeyNamesMouseButton(n - 0x100));
    return RString();
  }
  if (family == KeyNamesStickButtonBase && element < 32)
    return KeyNamesStickElement(devicePart, KeyNamesLocalized("STR_INPUT_DEVICE_STICK_" + std::to_string(element)));
  if (family == KeyNamesStickAxisBase && element < 16)
    return KeyNamesStickElement(devicePart, KeyNamesLocalized(std::string("STR_INPUT_DEVICE_STICK_") +
                                                              KeyNamesAxes[element % 8] + (element < 8 ? "_POS" : "_NEG")));
  if (family == KeyNamesStickHatBase && element < 8)
    return KeyNamesStickElement(devicePart, KeyNamesLocalized(std::string("STR_INPUT_DEVICE_POV_") + KeyNamesHats[element]));
  if (code >= KeyNamesTrackerBase && code < KeyNamesTrackerBase + 12)
    return KeyNamesLocalized("STR_INPUT_DEVICE_TRACKIR_" + std::to_string(code - KeyNamesTrackerBase));
  if (code >= KeyNamesMouseMoveBase && code < KeyNamesMouseMoveBase + 6)
    return KeyNamesLocalized(std::string("STR_INPUT_DEVICE_MOUSE_") + KeyNamesMouseMoves[code - KeyNamesMouseMoveBase]);
  return RString();
}

RString ShortenDeviceName(const RString &name) {
  constexpr size_t Limit = 16;
  const char *text = name.Data();
  if (std::strlen(text) <= Limit) return name;
  std::string kept;
  for (const char *p = text; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (!std::isalnum(c) && c != ' ') continue;
    if (kept.size() == Limit) {
      const size_t space = kept.find_last_of(' ');
      if (space != std::string::npos && space > 0) kept.resize(space);
      break;
    }
    kept += char(c);
  }
  return RString(kept.c_str());
}

INode *CreateKeyImageText(INode *parent, int32_t code) {
  const ButtonImage image = FindButtonImage(code);
  if (image.code >= 0) {
    TextImage *node = CreateTextImage(parent);
    if (node) {
      SetTextAttribute(node, "image", image.image);
      SetTextAttribute(node, "size", FormatString("%g", double(image.size)));
    }
    return node;
  }
  return CreateTextASCII(parent, RString((std::string("\"") + FormatKeyName(code).Data() + "\"").c_str()));
}

INode *CreateActionKeyImageText(INode *parent, int32_t action) {
  const AutoArray<int32_t> &keys = GInput().GetActionKeys(action);
  if (keys.Size() == 0) return CreateTextASCII(parent, RString("\"\""));
  return CreateKeyImageText(parent, keys[0]);
}

INode *CreateActionKeysImage(int32_t action, int32_t maxKeys) {
  INode *text = CreateTextStructured(nullptr, RString());
  const AutoArray<int32_t> &keys = GInput().GetActionKeys(action);
  const int32_t count = maxKeys < 0 || maxKeys > keys.Size() ? keys.Size() : maxKeys;
  if (count == 0) return text;
  const RString separator((std::string(" ") + LocalizeStringByName("STR_OR").Data() + " ").c_str());
  for (int32_t i = 0; i < count; ++i) {
    if (i > 0) CreateTextASCII(text, separator);
    CreateKeyImageText(text, keys[i]);
  }
  return text;
}

bool IsKeyUnavailable(int32_t code) {
  if (code >= KeyNamesStickButtonBase && code < KeyNamesPadBase) {
    const int32_t devicePart = code & 0xFF00;
    return !GJoysticks().IsAttached(devicePart) || GJoysticks().IsSwitchedOff(devicePart);
  }
  if (code >= KeyNamesTrackerBase && code < KeyNamesTrackerBase + 0x10000)
    return !(GHeadTracker().IsPresent() && GHeadTracker().IsEnabled());
  return false;
}

bool KeysOverlap(int32_t a, int32_t b) {
  if (a == b) return true;
  const bool aCombination = uint32_t(a) >= uint32_t(KeyNamesCombinationBase);
  const bool bCombination = uint32_t(b) >= uint32_t(KeyNamesCombinationBase);
  if (aCombination == bCombination) return false;
  const int32_t combination = aCombination ? a : b;
  const int32_t plain = aCombination ? b : a;
  return int32_t(uint32_t(combination) >> 24) == plain;
}
