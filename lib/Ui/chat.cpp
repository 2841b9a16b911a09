/*
 * Keeps the on-screen message rows and draws them each frame as wrapped, fading text boxes, with
 * an extra line naming the players who speak over voice. The Add functions all end in AddRow,
 * which puts the new row at index 0; those given a brain first turn it into a designation. Draw
 * fills a DrawContext, refreshes the speakers and hands rows from new to old to DrawRow until the
 * line budget is used up. Drawing starts at the bottom line and climbs, so the voice line, drawn
 * first, takes the lowest place. Without a font and at least one line from LoadLayout nothing is
 * drawn.
 */
#include "lib/Ui/chat.hpp"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/unicodeCase.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/font.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/turretContext.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/chatChannels.hpp"
#include "lib/Ui/gameConfig.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/turretType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

constexpr const char *ChatSourceFile = "Lib/Ui/chat";
// A multi-byte character has at most this many continuation bytes.
constexpr int ChatMaxContinuationBytes = 4;
// The margin between a line's box and its text, and the speakers' box
// margin (screen fractions).
constexpr float ChatTextMargin = 0.008f;

// Side numbers other than 0 to 3 give null, which MakeDesignation turns into an empty designation.
const char *ChatKeyOfSide(int side) {
  switch (side) {
  case 0: return "STR_EAST";
  case 1: return "STR_WEST";
  case 2: return "STR_GUERRILA";
  case 3: return "STR_CIVILIAN";
  default: return nullptr;
  }
}

// A string without data becomes an empty one, because building a std::string from a null pointer
// is undefined.
std::string ChatText(const RString &text) { return text.Data() ? text.Data() : ""; }

// The text cut to at most limit bytes, never inside a UTF-8 character.
std::string ChatCutAtCharacter(std::string text, size_t limit) {
  if (text.size() <= limit) return text;
  // The byte at end is the first one dropped. While it is a continuation byte the cut would split
  // a character, so end steps back to the lead byte: with limit 255 and a two-byte character at
  // 254 and 255, 254 bytes remain.
  size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

// The crew position of the person in the vehicle it sits in: "STR_PILOT"
// or "STR_DRIVER" for the driver, else the "gunnerName" of its turret.
std::string ChatVehiclePosition(Object *vehicle, Person *person) {
  // The class check is what makes the static_cast below valid; no vehicle, or an object of another
  // kind, gives an empty position.
  if (!vehicle || !vehicle->IsKindOf(TransportClassToken)) return std::string();
  const Transport &transport = *static_cast<const Transport *>(vehicle);
  // person is tested for null first, or a missing person would match a null driver.
  if (person && transport.GetDriver() == person) {
    const EntityAIType *type = transport.GetAIType();
    return ChatText(LocalizeStringByName(type && type->IsKindOf("Air") ? "STR_PILOT" : "STR_DRIVER"));
  }
  TurretContext context;
  if (person && transport.FindTurretByGunner(person, context) && context._turretType)
    return ChatText(context._turretType->GetGunnerName());
  // Someone who is neither the driver nor a turret's gunner ends up here and gets no position in
  // his designation.
  LogDebugLine("Warning: unknown position");
  return std::string();
}

// Only the alpha, the top eight bits, is scaled, so the colour itself stays while it turns
// transparent. The result is truncated: alpha 255 at fade 0.5 becomes 127.
PackedColor ChatFadedColor(PackedColor color, float fade) {
  if (fade >= 1.0f) return color;
  const uint32_t alpha = uint32_t(float(color.Value() >> 24) * fade);
  return PackedColor((color.Value() & 0xFFFFFFu) | std::min<uint32_t>(alpha, 255u) << 24);
}

// The reporting lookups of a layout: a missing or mistyped entry keeps the
// value.
void ChatReadFloat(const ParamEntry &cls, const char *name, float &value) {
  if (ParamEntryPtr entry = cls >> name; entry && !entry->IsClass() && !entry->IsArray()) value = entry->GetFloat();
}
void ChatReadColor(const ParamEntry &cls, const char *name, PackedColor &color) {
  if (ParamEntryPtr entry = cls >> name; entry && entry->IsArray()) color = GetPackedColor(*entry);
}

// The starts of the lines a row's text wraps into, gathered in a small
// local array (room for 32 before it allocates).
class ChatLineStarts {
public:
  // The first 32 starts go into _local and later ones into _more, so start 40 is read back from
  // _more[8]. Only indexes below Count() may be read, as _local is left uninitialised.
  void Add(size_t start) {
    if (_count < LocalRoom) _local[_count] = start;
    else _more.push_back(start);
    ++_count;
  }
  size_t operator[](size_t i) const { return i < LocalRoom ? _local[i] : _more[i - LocalRoom]; }
  size_t Count() const { return _count; }

private:
  static constexpr size_t LocalRoom = 32;
  size_t _local[LocalRoom];
  std::vector<size_t> _more;
  size_t _count = 0;
};

// The widths of the ASCII characters measured alone, kept for one frame's
// wrapping (negative: not measured yet).
struct ChatAsciiWidths {
  float widths[128];
  ChatAsciiWidths() {
    for (float &w : widths) w = -1;
  }
};

// The width of the bytes [from, to) of the text, measured alone.
float ChatPieceWidth(const TextDrawAttr &attr, const char *text, size_t from, size_t to, ChatAsciiWidths &ascii) {
  const unsigned char c = static_cast<unsigned char>(text[from]);
  // A cached width holds for one font and size only. Draw makes a new cache each frame, so a newly
  // loaded layout never meets old widths.
  if (to == from + 1 && c < 128) {
    if (ascii.widths[c] < 0) {
      const char one[2] = {char(c), 0};
      ascii.widths[c] = GEngine->GetTextWidth(attr, one);
    }
    return ascii.widths[c];
  }
  // Room for the longest character ChatWrapText measures, a lead byte with four continuation
  // bytes, and the terminator; the min keeps a longer piece inside the buffer.
  char piece[8];
  const size_t length = std::min(to - from, sizeof piece - 1);
  std::memcpy(piece, text + from, length);
  piece[length] = 0;
  return GEngine->GetTextWidth(attr, piece);
}

// Where the text of length bytes breaks into lines of at most available
// width: after the last space or control character of a line, or at the
// character that overflows a line without one. Multi-byte characters are
// never split and never read past the text's end.
void ChatWrapText(const TextDrawAttr &attr, const char *text, size_t length, float available,
                  ChatAsciiWidths &ascii, ChatLineStarts &starts) {
  starts.Add(0);
  float width = 0;
  size_t afterSpace = 0; // 0: none on this line
  size_t at = 0;
  while (at < length) {
    // start stays on the character's first byte while at moves past it, so an overflowing
    // character can begin the next line whole.
    const size_t start = at;
    const unsigned char c = static_cast<unsigned char>(text[at++]);
    size_t measuredEnd = at;
    if (c >= 0x80) {
      if ((c & 0xC0) != 0xC0) FailedAssertion(ChatSourceFile, 0, "(c & 0xc0) == 0xc0");
      int continuation = 0;
      while (at < length && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) {
        // From the fifth continuation byte on, the run is skipped without being measured:
        // measuredEnd stays within five bytes of start, while at still passes the whole run.
        if (++continuation > ChatMaxContinuationBytes) {
          FailedCheck(ChatSourceFile, 0, "Character too long");
          while (at < length && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
          break;
        }
        measuredEnd = ++at;
      }
    } else if (c <= 0x20) {
      afterSpace = at;
    }
    width += ChatPieceWidth(attr, text, start, measuredEnd, ascii);
    if (width > available) {
      // With every character 1 wide and available 5, "hello world" overflows on the space at index
      // 5. afterSpace is then 6, so the second line starts at the "w".
      const size_t lineStart = starts[starts.Count() - 1];
      const size_t next = afterSpace > lineStart ? afterSpace : start;
      // When the first character of a line is by itself wider than available, next equals
      // lineStart; adding it would produce an empty line.
      if (next > lineStart) starts.Add(next);
      width = 0;
      afterSpace = 0;
    }
  }
}

} // namespace

// What one frame's drawing shares: the text attributes, the screen size and
// the line budget with the top of the current line.
struct ChatList::DrawContext {
  TextDrawAttr attr;
  ChatAsciiWidths ascii;
  float screenW = 0, screenH = 0;
  int budget = 0;
  float top = 0;
  // budget and top have to change together: a drawn line uses one of the budget and puts the
  // following one a line height further up.
  void NextLine(float h) {
    --budget;
    top -= h;
  }
};

// INT32_MIN means that nobody has spoken yet, so Draw reserves no voice line at the start.
ChatList::ChatList() : _lastSpeakerTime(INT32_MIN) {
  _colorBackground = PackedColor(Color(0, 0, 0, 0.8f));
  _channelColors[CCGlobal] = PackedColor(Color(0.8f, 0.8f, 0.8f, 1));
  _channelColors[CCSide] = PackedColor(Color(0, 0.9f, 0.9f, 1));
  _channelColors[CCCommand] = PackedColor(Color(0, 0, 0.9f, 1));
  _channelColors[CCGroup] = PackedColor(Color(0.1f, 0.9f, 0.2f, 1));
  _channelColors[CCVehicle] = PackedColor(Color(0.9f, 0.8f, 0, 1));
  _channelColors[CCDirect] = PackedColor(Color(0.9f, 0, 0.8f, 1));
}

ChatList::~ChatList() = default;

void ChatList::LoadLayout(const ParamEntry &cls) {
  ChatReadFloat(cls, "x", _x);
  ChatReadFloat(cls, "y", _y);
  ChatReadFloat(cls, "w", _w);
  ChatReadFloat(cls, "h", _h);
  if (ParamEntryPtr rows = cls >> "rows"; rows && !rows->IsClass() && !rows->IsArray()) _lines = rows->GetInt();
  if (ParamEntryPtr font = cls >> "font"; font && !font->IsClass() && !font->IsArray()) {
    const FontID id = GetFontID(font->GetValue().Data());
    // Without an engine the font becomes null, and Draw shows nothing until a layout is loaded
    // again with an engine present.
    _font = GEngine ? GEngine->LoadFont(id.name, id.languageId) : Ref<Font>();
  }
  ChatReadFloat(cls, "size", _size);
  ChatReadColor(cls, "colorBackground", _colorBackground);
  ChatReadColor(cls, "colorPlayerBackground", _colorPlayerBackground);
  // The index is the ChatChannel value, so the order has to follow the enum: entry 5 is CCDirect
  // and entry 6 CCPlayer.
  static const char *const ChannelKeys[ChatChannelColorCount] = {
      "colorGlobalChannel", "colorSideChannel",   "colorCommandChannel", "colorGroupChannel",
      "colorVehicleChannel", "colorDirectChannel", "colorPlayerChannel"};
  for (int i = 0; i < ChatChannelColorCount; ++i) ChatReadColor(cls, ChannelKeys[i], _channelColors[i]);
}

void ChatList::AddRow(ChatChannel channel, const RString &from, const RString &text, bool highlight,
                      bool alwaysShown) {
  while (_rows.Size() >= MaxRows) _rows.Delete(MaxRows - 1);
  ChatRow row;
  row._channel = channel;
  row._from = from;
  row._clock = Glob().clock;
  row._text = text;
  // Both times are kept because DrawRow ages a row by UI time in multiplayer and by game time
  // otherwise.
  row._uiTime = Glob().uiTime;
  row._time = Glob().time;
  row._highlight = highlight;
  row._alwaysShown = alwaysShown;
  _rows.Insert(0, row);
  // The insert moved the older rows up by one index, so a view that began at row 5 now has to
  // begin at 6. At 0 and -1 the index stays and the new row comes into view.
  if (_scroll > 0) ++_scroll;
}

// Builds the part that depends on the channel, then adds a player's name in brackets: unit 2 of a
// group named Alpha gives "Alpha 2" on CCSide, or "Alpha 2 (Name)" for a player. If the first part
// stays empty, for instance without a group, the player's name stands alone.
RString ChatList::MakeDesignation(ChatChannel channel, AIBrain *sender) {
  if (!sender) return RString();
  Person *person = CastToPerson(sender->GetPerson());
  AIGroup *group = sender->GetGroup();
  std::string designation;
  switch (channel) {
  case CCGlobal: {
    AICenter *center = group ? group->GetCenter() : nullptr;
    if (const char *key = center ? ChatKeyOfSide(center->GetSide()) : nullptr)
      designation = ChatText(LocalizeStringByName(key));
    break;
  }
  case CCSide:
  case CCCommand:
    if (group) designation = ChatText(group->GetName()) + " " + std::to_string(sender->GetUnitNumber());
    break;
  case CCGroup: designation = std::to_string(sender->GetUnit() ? sender->GetUnitNumber() : 0); break;
  case CCVehicle:
    if (sender->IsInVehicle()) designation = ChatVehiclePosition(sender->GetInVehicle(), person);
    break;
  case CCDirect:
    if (person) designation = ChatText(person->GetPersonName());
    break;
  default: break;
  }
  if (person && person->IsPlayer()) {
    const std::string name = ChatText(person->GetPersonName());
    designation = designation.empty() ? name : designation + " (" + name + ")";
  }
  // Kept to what the designation buffer holds, without a split character.
  return RString(ChatCutAtCharacter(std::move(designation), DesignationBufferSize - 1).c_str());
}

void ChatList::AddMessage(ChatChannel channel, AIBrain *sender, const RString &text, bool highlight,
                          bool alwaysShown) {
  AddRow(channel, MakeDesignation(channel, sender), text, highlight, alwaysShown);
}

namespace {
RString ChatUpperCase(const RString &text) {
  return RString(Platform::UpperCaseUtf8(text.Data(), size_t(text.GetLength())).c_str());
}
} // namespace

void ChatList::AddScriptRow(ChatChannel channel, const RString &from, const RString &text, bool highlight,
                            bool alwaysShown) {
  AddRow(channel, from, ChatUpperCase(text), highlight, alwaysShown);
}

void ChatList::AddScriptMessage(ChatChannel channel, AIBrain *sender, const RString &text, bool highlight,
                                bool alwaysShown) {
  // The designation keeps its case; only the message is upper-cased.
  AddRow(channel, MakeDesignation(channel, sender), ChatUpperCase(text), highlight, alwaysShown);
}

void ChatList::Clear() { _rows.Clear(); }

bool ChatList::IsSubtitlesOn() const { return _subtitlesOption && SubtitlesOption; }

void ChatList::ScrollUp() {
  // From -1 the first step lands on 0, which still begins at the newest row but switches off the
  // ageing in DrawRow, so expired rows come back. With no rows the limit is -1 and nothing
  // changes.
  if (_scroll < _rows.Size() - 1) ++_scroll;
}

void ChatList::ScrollDown() {
  if (_scroll > 0) --_scroll;
}

// Works in three passes: collect who speaks now, merge them into _speakers, drop those silent for
// more than a second. With DTVonID off or no identities the first pass finds nobody, and the known
// speakers run out by age.
void ChatList::CollectSpeakers(int32_t uiTime) {
  NetworkManager &network = NetworkManager::GetInstance();
  AutoArray<ChatSpeaker, MemAllocLocal<ChatSpeaker, 64>> found;
  const AutoArray<PlayerIdentity> *identities = network.GetIdentities();
  if (identities && Glob().config.IsEnabled(DTVonID)) {
    const int32_t self = network.GetPlayer();
    const int32_t current = GetChatChannel();
    for (const PlayerIdentity &identity : *identities) {
      int32_t channel = 0;
      if (identity.player == self) {
        // The local player's channel is the current chat channel, and on CCDirect he is left out;
        // for the others the network's voice channel is converted.
        if (!network.IsSpeaking() || current == CCDirect) continue;
        channel = current;
      } else {
        int32_t voice = 0;
        if (!network.IsPlayerSpeaking(identity.player) || !network.GetPlayerVoiceChannel(identity.player, voice))
          continue;
        channel = VoiceChannelToChatChannel(voice);
      }
      found.Add(ChatSpeaker{identity.name, ChatChannel(channel), uiTime});
      _lastSpeakerTime = uiTime;
    }
  }
  for (const ChatSpeaker &speaker : found) {
    bool merged = false;
    // Matching by exact name lets a player who goes on talking keep his place in the line and only
    // get a fresh time and channel. Two players of the same name share one entry.
    for (ChatSpeaker &known : _speakers)
      if (std::strcmp(ChatText(known._name).c_str(), ChatText(speaker._name).c_str()) == 0) {
        known._channel = speaker._channel;
        known._time = speaker._time;
        merged = true;
        break;
      }
    if (!merged) _speakers.Add(speaker);
  }
  const int64_t oldest = int64_t(uiTime) - 1000;
  // Walking from the end keeps the indexes still to be visited valid after a Delete.
  for (int i = _speakers.Size() - 1; i >= 0; --i)
    if (int64_t(_speakers[i]._time) < oldest) _speakers.Delete(i);
  if (_speakers.Size() * 2 < _speakers.MaxSize()) _speakers.Realloc(_speakers.Size());
}

void ChatList::DrawVoiceLine(DrawContext &context) {
  float x = _x + ChatTextMargin;
  float free = _w - 2 * ChatTextMargin;
  const float space = GEngine->GetTextWidth(context.attr, " ");
  const Rect2D screen(0, 0, context.screenW, context.screenH);
  for (const ChatSpeaker &speaker : _speakers) {
    const char *name = speaker._name.Data() ? speaker._name.Data() : "";
    const float width = GEngine->GetTextWidth(context.attr, name) + 2 * ChatTextMargin;
    // Names are placed in list order, and the first one too wide for the rest of the line ends it,
    // even if a later one would fit.
    if (width > free) break;
    const Rect2D box((x - ChatTextMargin) * context.screenW, context.top * context.screenH, width * context.screenW,
                     _h * context.screenH);
    GEngine->FillRectPixels(MipInfo(), _colorBackground, box, screen);
    TextDrawAttr attr = context.attr;
    attr.color = GetChannelColor(speaker._channel);
    GEngine->DrawTextClipped(x, context.top + (_h - _size) / 2, Rect2D(_x + ChatTextMargin, context.top, _w, _h), attr,
                             name);
    // x is where the text starts, one margin inside its box, so this step leaves a gap of one
    // space between two boxes.
    x += width + space;
    free -= width + space;
  }
  // The line is used up even when no name was drawn, so the rows above keep their place.
  context.NextLine(_h);
}

void ChatList::DrawRow(DrawContext &context, const ChatRow &row, int32_t uiTime, bool multiplayer) {
  const int32_t ms = multiplayer ? uiTime - row._uiTime : Glob().time - row._time;
  const float age = float(ms) * 0.001f;
  float fade = 1;
  // Rows age only while the list follows the newest ones. A row fades during its last five
  // seconds: at 27.5 seconds fade is 2.5 * 0.2 = 0.5. An expired row returns before any NextLine
  // and costs no budget.
  if (_scroll == -1) {
    if (age > 30) return;
    if (age > 25) fade = (30 - age) * 0.2f;
  }
  PackedColor textColor = ChatFadedColor(GetChannelColor(row._channel), fade);
  PackedColor boxColor = ChatFadedColor(_colorBackground, fade);
  if (row._highlight) std::swap(textColor, boxColor);

  std::string line;
  const char *text = row._text.Data();
  size_t length = size_t(row._text.GetLength());
  // The added colon, space and two quotes are the 4 in the reserve. text points into line from
  // here on, so line must not change or go away before the drawing is done.
  if (!row._from.IsEmpty()) {
    line.reserve(size_t(row._from.GetLength()) + length + 4);
    line.append(row._from.Data()).append(": \"").append(text, length).append("\"");
    text = line.c_str();
    length = line.size();
  }
  TextDrawAttr attr = context.attr;
  attr.color = textColor;
  const float available = _w - 2 * ChatTextMargin;
  const Rect2D screen(0, 0, context.screenW, context.screenH);
  auto drawLine = [&](const char *piece) {
    const float width = GEngine->GetTextWidth(attr, piece) + 2 * ChatTextMargin;
    GEngine->FillRectPixels(MipInfo(), boxColor,
                            Rect2D(_x * context.screenW, context.top * context.screenH, width * context.screenW,
                                   _h * context.screenH),
                            screen);
    GEngine->DrawTextClipped(_x + ChatTextMargin, context.top + (_h - _size) / 2, Rect2D(_x, context.top, _w, _h),
                             attr, piece);
    context.NextLine(_h);
  };
  if (GEngine->GetTextWidth(attr, text) <= available) {
    drawLine(text);
    return;
  }
  ChatLineStarts starts;
  ChatWrapText(attr, text, length, available, context.ascii, starts);
  // The lines are cut out of a private copy of the text.
  std::string copy(text, length);
  // Drawn from the last line up, each cut off where the next one starts.
  for (size_t i = starts.Count(); i-- > 0 && context.budget > 0;) {
    // The zero overwrites the first byte of the line below, which has already been drawn; going
    // from the top down would wipe that byte too early. If the budget runs out, the beginning of a
    // long message is what stays undrawn.
    if (i + 1 < starts.Count()) copy[starts[i + 1]] = 0;
    drawLine(copy.c_str() + starts[i]);
  }
}

void ChatList::Draw() {
  if (_lines < 1 || !_font || !GEngine) return;
  NetworkManager &network = NetworkManager::GetInstance();
  const int32_t clientState = network.GetClientState();
  if (clientState == 0 && GWorld && !GWorld->CanShowChat()) return;
  const bool multiplayer = clientState > 0;
  const int32_t uiTime = Glob().uiTime;

  DrawContext context;
  context.attr.size = _size;
  context.attr.font = _font.GetRef();
  context.screenW = float(GEngine->Width2D());
  context.screenH = float(GEngine->Height2D());
  context.budget = _lines;
  // With _y 0.5, _h 0.03 and four lines, top begins at 0.59, and the fourth line drawn sits
  // exactly at _y.
  context.top = _y + float(_lines - 1) * _h;

  CollectSpeakers(uiTime);
  // A speaker leaves the list after one second, but the line stays reserved for two seconds after
  // the last voice, so the rows don't jump at short pauses. The 64-bit subtraction can't overflow,
  // even with INT32_MIN on the other side.
  if (_speakers.Size() > 0 || int64_t(_lastSpeakerTime) > int64_t(uiTime) - 2000) DrawVoiceLine(context);

  // The clamp turns -1 into 0 and pulls an index beyond the last row back to it. An empty list
  // gives -1, which skips the loop.
  for (int i = std::min(std::max(_scroll, 0), _rows.Size() - 1); i >= 0 && i < _rows.Size() && context.budget > 0;
       ++i) {
    const ChatRow &row = _rows[i];
    // Rows passed over here take no budget, so older ones move into their place.
    if (row._text.IsEmpty()) continue;
    if (!row._alwaysShown && !IsSubtitlesOn()) continue;
    DrawRow(context, row, uiTime, multiplayer);
  }
}

ChatList &GChatList() {
  static ChatList list;
  return list;
}

void LoadChatListLayout(const char *resource) {
  ParamEntryPtr cls = Pars().FindEntry(resource);
  if (cls && cls->IsClass()) GChatList().LoadLayout(*cls);
}
