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

// The names of scan codes 1..237 after their DirectInput constants without
// the prefix (the string-table key is "STR_DIK_" + name); empty for a scan
// code without a constant.
constexpr int32_t KeyNamesScanCodeCount = 237;
// The entry at index i names scan code i + 1, so "Q" at index 15 is code 16. The empty strings
// hold the places of codes without a name; dropping one would shift every later name to the wrong
// key.
constexpr const char *KeyNamesScanCodes[KeyNamesScanCodeCount] = {
    "ESCAPE", "1", "2", "3", "4", "5", "6", "7",
    "8", "9", "0", "MINUS", "EQUALS", "BACK", "TAB", "Q",
    "W", "E", "R", "T", "Y", "U", "I", "O",
    "P", "LBRACKET", "RBRACKET", "RETURN", "LCONTROL", "A", "S", "D",
    "F", "G", "H", "J", "K", "L", "SEMICOLON", "APOSTROPHE",
    "GRAVE", "LSHIFT", "BACKSLASH", "Z", "X", "C", "V", "B",
    "N", "M", "COMMA", "PERIOD", "SLASH", "RSHIFT", "MULTIPLY", "LMENU",
    "SPACE", "CAPITAL", "F1", "F2", "F3", "F4", "F5", "F6",
    "F7", "F8", "F9", "F10", "NUMLOCK", "SCROLL", "NUMPAD7", "NUMPAD8",
    "NUMPAD9", "SUBTRACT", "NUMPAD4", "NUMPAD5", "NUMPAD6", "ADD", "NUMPAD1", "NUMPAD2",
    "NUMPAD3", "NUMPAD0", "DECIMAL", "", "", "OEM_102", "F11", "F12",
    "", "", "", "", "", "", "", "",
    "", "", "", "F13", "F14", "F15", "", "",
    "", "", "", "", "", "", "", "KANA",
    "", "", "ABNT_C1", "", "", "", "", "",
    "CONVERT", "", "NOCONVERT", "", "YEN", "ABNT_C2", "", "",
    "", "", "", "", "", "", "", "",
    "", "", "", "", "NUMPADEQUALS", "", "", "PREVTRACK",
    "AT", "COLON", "UNDERLINE", "KANJI", "STOP", "AX", "UNLABELED", "",
    "NEXTTRACK", "", "", "NUMPADENTER", "RCONTROL", "", "", "MUTE",
    "CALCULATOR", "PLAYPAUSE", "", "MEDIASTOP", "", "", "", "",
    "", "", "", "", "", "VOLUMEDOWN", "", "VOLUMEUP",
    "", "WEBHOME", "NUMPADCOMMA", "", "DIVIDE", "", "SYSRQ", "RMENU",
    "", "", "", "", "", "", "", "",
    "", "", "", "", "PAUSE", "", "HOME", "UP",
    "PRIOR", "", "LEFT", "", "RIGHT", "", "END", "DOWN",
    "NEXT", "INSERT", "DELETE", "", "", "", "", "",
    "", "", "LWIN", "RWIN", "APPS", "POWER", "SLEEP", "",
    "", "", "WAKE", "", "WEBSEARCH", "WEBFAVORITES", "WEBREFRESH", "WEBSTOP",
    "WEBFORWARD", "WEBBACK", "MYCOMPUTER", "MAIL", "MEDIASELECT",
};

// Indexed by the code minus 0x50000 and shown as they stand, without a string-table lookup.
// Entries 16 to 19 are the positive thumb directions and 20 to 23 the negative ones, so the order
// must match the codes.
constexpr const char *KeyNamesPadButtons[] = {
    "XBox A",          "XBox B",           "XBox X",          "XBox Y",
    "XBox Up",         "XBox Down",        "XBox Left",       "XBox Right",
    "XBox Start",      "XBox Back",        "XBox Black",      "XBox White",
    "XBox Left Trigger", "XBox Right Trigger", "XBox Left Thumb", "XBox Right Thumb",
    "XBox Left Thumb X Right", "XBox Left Thumb Y Up", "XBox Right Thumb X Right", "XBox Right Thumb Y Up",
    "XBox Left Thumb X Left", "XBox Left Thumb Y Down", "XBox Right Thumb X Left", "XBox Right Thumb Y Down",
};

// Both directions of an axis share one entry: elements 0 to 7 are the positive sides and 8 to 15
// the negative ones. Element 13 gives 13 % 8 = 5, hence ROT_Z with "_NEG".
constexpr const char *KeyNamesAxes[] = {"AXIS_X", "AXIS_Y", "AXIS_Z", "ROT_X", "ROT_Y", "ROT_Z", "SLIDER_1", "SLIDER_2"};
constexpr const char *KeyNamesHats[] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
constexpr const char *KeyNamesMouseMoves[] = {"LEFT", "RIGHT", "UP", "DOWN", "WHEEL_UP", "WHEEL_DOWN"};

// Each base starts the code range of one input family. In the three stick families bits 8 to 15
// carry the device part and the low byte the element: 0x30209 is axis element 9 (AXIS_Y, negative)
// of device part 2.
constexpr int32_t KeyNamesMouseBase = 0x10000;
constexpr int32_t KeyNamesStickButtonBase = 0x20000;
constexpr int32_t KeyNamesStickAxisBase = 0x30000;
constexpr int32_t KeyNamesStickHatBase = 0x40000;
constexpr int32_t KeyNamesPadBase = 0x50000;
constexpr int32_t KeyNamesTrackerBase = 0x80000;
constexpr int32_t KeyNamesMouseMoveBase = 0x100000;
// From here up a code is a combination with its modifier in the top byte. A modifier of 0x80 or
// more sets the sign bit, so such a combination is a negative int32_t.
constexpr int32_t KeyNamesCombinationBase = 0x1000000;

RString KeyNamesLocalized(const std::string &key) { return LocalizeStringByName(key.c_str()); }

// The localized format with its "%s" replaced by the argument; the format
// comes from the string tables, so it is never handed to printf.
RString KeyNamesFill(const char *formatKey, const RString &argument) {
  return FillTextFormat(LocalizeStringByName(formatKey).Data(), {argument.Data()});
}

// Returns an empty string for a code outside 1 to 237 or one with a blank entry, so the bare
// prefix is never looked up.
RString KeyNamesScanName(int32_t scanCode) {
  if (scanCode < 1 || scanCode > KeyNamesScanCodeCount || !*KeyNamesScanCodes[scanCode - 1]) return RString();
  return KeyNamesLocalized(std::string("STR_DIK_") + KeyNamesScanCodes[scanCode - 1]);
}

RString KeyNamesMouseButton(int32_t button) {
  return KeyNamesLocalized("STR_INPUT_DEVICE_MOUSE_" + std::to_string(button));
}

// The name of a joystick element: the stick's shortened name and a space
// first when that joystick is attached.
RString KeyNamesStickElement(int32_t devicePart, const RString &element) {
  if (devicePart >= 1) {
    // FindName takes the device part in its place within the code, so part 2 goes in as 0x200.
    // When it yields no name, the element name stands alone.
    const RString device = GJoysticks().FindName(devicePart << 8);
    if (!device.IsEmpty()) return RString((std::string(ShortenDeviceName(device).Data()) + " " + element.Data()).c_str());
  }
  return element;
}

}  // namespace

// Scans the class entries in order and the first one with a matching id wins. Entries that are no
// class or have no id are skipped, and a missing image or size leaves that field at its default.
// Without a match the code field is left untouched, which CreateKeyImageText relies on to fall
// back to text.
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

// Picks the name by code range, and the order of the tests matters because later ones assume that
// earlier ranges are gone. A code that fits no range gives an empty string.
RString FormatKeyName(int32_t code) {
  if (code >= KeyNamesPadBase && code < KeyNamesPadBase + 0x10000) {
    const int32_t n = code - KeyNamesPadBase;
    return n < int32_t(std::size(KeyNamesPadButtons)) ? RString(KeyNamesPadButtons[n]) : RString();
  }
  // Negative codes are combinations and must be caught before the scan code test below, where they
  // would pass as less than 256. Each half is named by a recursive call.
  if (code >= KeyNamesCombinationBase || code < 0) {
    int32_t modifier = 0, input = 0;
    Input::SplitCombination(code, modifier, input);
    return RString((std::string(FormatKeyName(modifier).Data()) + "+" + FormatKeyName(input).Data()).c_str());
  }
  if (code < 256) return KeyNamesScanName(code);
  // Codes 256 to 511 are the double taps of scan codes 0 to 255: 272 is a double tap of 16, the Q
  // key.
  if (code < 512) {
    const RString key = KeyNamesScanName(code - 256);
    return KeyNamesFill("STR_KEYBOARD_FORMAT_DOUBLE_TAP", key);
  }
  const int32_t family = code & 0xFF0000;
  const int32_t devicePart = (code >> 8) & 0xFF;
  const int32_t element = code & 0xFF;
  if (code >= KeyNamesMouseBase && code < KeyNamesStickButtonBase) {
    const int32_t n = code - KeyNamesMouseBase;
    // Button 1 has two codes: offset 1 is the button held and 0x81 its plain press. This test has
    // to precede the 0 to 7 range, which would otherwise name offset 1 as a plain button.
    if (n == 1) return KeyNamesFill("STR_MOUSE_FORMAT_HOLD", KeyNamesMouseButton(1));
    if (n == 0x81) return KeyNamesMouseButton(1);
    if (n >= 0 && n < 8) return KeyNamesMouseButton(n);
    // Offsets 0x100 to 0x107 are double clicks, so 0x10102 is a double click of button 2.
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

// A name of up to 16 bytes comes back unchanged, punctuation included. A longer one keeps only
// letters, digits and spaces and is cut at a word: "Flight Stick (Wireless) Two" fills up as
// "Flight Stick Wir", then falls back to "Flight Stick".
RString ShortenDeviceName(const RString &name) {
  constexpr size_t Limit = 16;
  const char *text = name.Data();
  if (std::strlen(text) <= Limit) return name;
  std::string kept;
  for (const char *p = text; *p; ++p) {
    // isalnum is undefined for negative values other than EOF, so bytes above 127 need the
    // unsigned type.
    const unsigned char c = static_cast<unsigned char>(*p);
    if (!std::isalnum(c) && c != ' ') continue;
    // Tested before appending, so a name that filters down to exactly 16 characters is not cut.
    // The space > 0 condition keeps a lone leading space from emptying the result.
    if (kept.size() == Limit) {
      const size_t space = kept.find_last_of(' ');
      if (space != std::string::npos && space > 0) kept.resize(space);
      break;
    }
    kept += char(c);
  }
  return RString(kept.c_str());
}

// Adds an image node when the code has an entry in the button image table, otherwise its name in
// double quotes.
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

// Shows only the first code bound to the action; an action without codes shows an empty pair of
// quotes.
INode *CreateActionKeyImageText(INode *parent, int32_t action) {
  const AutoArray<int32_t> &keys = GInput().GetActionKeys(action);
  if (keys.Size() == 0) return CreateTextASCII(parent, RString("\"\""));
  return CreateKeyImageText(parent, keys[0]);
}

INode *CreateActionKeysImage(int32_t action, int32_t maxKeys) {
  INode *text = CreateTextStructured(nullptr, RString());
  const AutoArray<int32_t> &keys = GInput().GetActionKeys(action);
  // A negative maxKeys means all codes, and a larger one than the action has is lowered to that
  // number. With zero left, the root text node is returned without children.
  const int32_t count = maxKeys < 0 || maxKeys > keys.Size() ? keys.Size() : maxKeys;
  if (count == 0) return text;
  const RString separator((std::string(" ") + LocalizeStringByName("STR_OR").Data() + " ").c_str());
  for (int32_t i = 0; i < count; ++i) {
    if (i > 0) CreateTextASCII(text, separator);
    CreateKeyImageText(text, keys[i]);
  }
  return text;
}

// Stick codes are unavailable while their device is detached or switched off, tracker codes unless
// the tracker is both present and enabled. Codes outside these two ranges count as available.
bool IsKeyUnavailable(int32_t code) {
  if (code >= KeyNamesStickButtonBase && code < KeyNamesPadBase) {
    const int32_t devicePart = code & 0xFF00;
    return !GJoysticks().IsAttached(devicePart) || GJoysticks().IsSwitchedOff(devicePart);
  }
  if (code >= KeyNamesTrackerBase && code < KeyNamesTrackerBase + 0x10000)
    return !(GHeadTracker().IsPresent() && GHeadTracker().IsEnabled());
  return false;
}

// Two codes overlap when they are equal, or when one is a combination and the other is its
// modifier alone. 0x1D00001F overlaps 0x1D but not 0x1F, and two different combinations never
// overlap, even with the same modifier.
bool KeysOverlap(int32_t a, int32_t b) {
  if (a == b) return true;
  // Compared as unsigned so that combinations with a negative value are recognised too.
  const bool aCombination = uint32_t(a) >= uint32_t(KeyNamesCombinationBase);
  const bool bCombination = uint32_t(b) >= uint32_t(KeyNamesCombinationBase);
  if (aCombination == bCombination) return false;
  const int32_t combination = aCombination ? a : b;
  const int32_t plain = aCombination ? b : a;
  // The unsigned shift brings the modifier down without sign extension: a top byte of 0x9D becomes
  // 157, the plain scan code, and not a negative number.
  return int32_t(uint32_t(combination) >> 24) == plain;
}
