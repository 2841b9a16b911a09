#pragma once
// The chat list: the one on-screen log of chat, radio and session text, at
// most 100 rows, newest first, drawn over the head-up display with a line
// that names the players speaking over voice. Its channel colours are the
// colours of the chat channels everywhere.
#include <cstdint>

#include "El/Math/color.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Landscape/clock.hpp"

class AIBrain;
class Font;
class ParamEntry;

// The channel of a message; picks its colour.
enum ChatChannel : int32_t {
  CCGlobal = 0,
  CCSide = 1,
  CCCommand = 2,
  CCGroup = 3,
  CCVehicle = 4,
  CCDirect = 5,
  CCPlayer = 6,
};
constexpr int ChatChannelColorCount = 7;

// One message.
struct ChatRow {
  ChatChannel _channel = CCGlobal;
  // The sender designation; empty for rows without a sender.
  RString _from;
  // The world clock when the row was added.
  Clock _clock;
  // UTF-8.
  RString _text;
  // The UI time and the game time (ms) when the row was added.
  int32_t _uiTime = 0;
  int32_t _time = 0;
  // Drawn with the text and box colours exchanged.
  bool _highlight = false;
  // False for a radio subtitle, shown only while subtitles are on.
  bool _alwaysShown = true;
};

// A player on the voice line: his name, his chat channel and the UI time
// (ms) he was last seen speaking.
struct ChatSpeaker {
  RString _name;
  ChatChannel _channel = CCGlobal;
  int32_t _time = 0;
};

class ChatList {
public:
  static constexpr int MaxRows = 100;
  // The designations are built in a buffer of this size (the terminator
  // included).
  static constexpr int DesignationBufferSize = 256;

  // Nothing to draw until a layout is loaded; the default colours.
  ChatList();
  ~ChatList();
  ChatList(const ChatList &) = delete;
  ChatList &operator=(const ChatList &) = delete;

  // Reads the place, line count, font, text size and colours of the
  // resource class; rows and speakers are kept. A missing entry is
  // reported by the lookup and keeps its value.
  void LoadLayout(const ParamEntry &cls);
  // Adds a row with the sender designation from. The oldest row goes when
  // the list is full; a list scrolled back keeps showing the same rows.
  void AddRow(ChatChannel channel, const RString &from, const RString &text, bool highlight, bool alwaysShown);
  // As AddRow, the designation built from the sending unit (empty for
  // none).
  void AddMessage(ChatChannel channel, AIBrain *sender, const RString &text, bool highlight, bool alwaysShown);
  // As AddRow and AddMessage with the text upper-cased (the script chat
  // commands).
  void AddScriptRow(ChatChannel channel, const RString &from, const RString &text, bool highlight,
                    bool alwaysShown);
  void AddScriptMessage(ChatChannel channel, AIBrain *sender, const RString &text, bool highlight,
                        bool alwaysShown);
  // Removes all rows and frees their storage.
  void Clear();

  // The chat line's keys: one row older (up to the oldest), one newer (to
  // the newest, never back to following the list), and following the
  // newest rows again.
  void ScrollUp();
  void ScrollDown();
  void ResetScroll() { _scroll = -1; }
  // -1 while the list follows the newest rows, else the newest row shown.
  int32_t GetScroll() const { return _scroll; }

  // Both the player's subtitles option and the mission's switch (the flag
  // SubtitlesOption of the menus, which the script command "showSubtitles"
  // writes) are on.
  bool IsSubtitlesOn() const;
  void SetSubtitlesOption(bool on) { _subtitlesOption = on; }

  // Draws the voice line and the rows, once per frame.
  void Draw();

  // The sender designation of a message from the brain on the channel (at
  // most DesignationBufferSize - 1 bytes, cut at a character boundary).
  static RString MakeDesignation(ChatChannel channel, AIBrain *sender);

  int Size() const { return _rows.Size(); }
  const ChatRow &operator[](int i) const { return _rows[i]; }
  int32_t GetLines() const { return _lines; }
  // The text colour of the channel (the global one for a value outside
  // the channels).
  PackedColor GetChannelColor(int32_t channel) const {
    return _channelColors[channel >= 0 && channel < ChatChannelColorCount ? channel : CCGlobal];
  }
  PackedColor GetBackgroundColor() const { return _colorBackground; }
  PackedColor GetPlayerBackgroundColor() const { return _colorPlayerBackground; }
  const AutoArray<ChatSpeaker> &GetSpeakers() const { return _speakers; }

private:
  struct DrawContext;
  void CollectSpeakers(int32_t uiTime);
  void DrawVoiceLine(DrawContext &context);
  void DrawRow(DrawContext &context, const ChatRow &row, int32_t uiTime, bool multiplayer);

  AutoArray<ChatRow> _rows;
  float _x = 0, _y = 0, _w = 0, _h = 0;
  int32_t _lines = 0;
  Ref<Font> _font;
  float _size = 0;
  PackedColor _channelColors[ChatChannelColorCount];
  PackedColor _colorBackground;
  // Read from the layout and kept; not drawn.
  PackedColor _colorPlayerBackground;
  // The player's subtitles option; the options screens write it.
  bool _subtitlesOption = true;
  int32_t _scroll = -1;
  int32_t _lastSpeakerTime;
  AutoArray<ChatSpeaker> _speakers;
};

// The one chat list, built on first use.
ChatList &GChatList();
// The chat list takes the layout of the resource class of the name;
// nothing when there is no such class.
void LoadChatListLayout(const char *resource);
