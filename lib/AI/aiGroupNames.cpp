// Group names from the world's name format and its word classes, and the
// group's map icons.
#include <cstdint>
#include <cstring>
#include <string>

#include "El/Math/color.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "El/ParamArchive/paramArchiveMath.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/dataFileNames.hpp"
#include "Es/Platform/paths.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Engine/txtBank.hpp"

namespace {

// The process's naming tables: the format, one part per placeholder (the
// class under "CfgWorlds" and its number of words) and the number of
// names all combinations give.
struct GroupNamePart {
  // Also the placeholder's text in the format, since InitNameTables takes it from there.
  RString className;
  // The number base of this part when an index is split into words; 0 when the class is missing,
  // which makes nameCount 0 too.
  int count = 0;
};
struct GroupNameTables {
  RString format;
  AutoArray<GroupNamePart> parts;
  int nameCount = 0;
};
// Created on first use and shared by all groups. It stays empty, with no names to give, until
// InitNameTables fills it.
GroupNameTables &GroupNames() {
  static GroupNameTables tables;
  return tables;
}

bool GroupNameIdentChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Walks the format: literal text goes to text, each placeholder to ident
// (in order).
template <class Text, class Ident> void GroupNameScan(const char *format, Text &&text, Ident &&ident) {
  // A null format produces no text and no placeholders.
  if (!format) return;
  const char *p = format;
  while (*p) {
    if (*p != '%') {
      text(*p++);
      continue;
    }
    // A doubled sign gives one plain "%" and starts no placeholder.
    if (p[1] == '%') {
      text('%');
      p += 2;
      continue;
    }
    // The placeholder is the longest run of letters, digits and underscores: "%A_%B" gives "A_"
    // and "B", because the underscore belongs to the first, while "%A %B" gives "A", a space and
    // "B".
    const char *start = ++p;
    while (GroupNameIdentChar(*p)) ++p;
    if (p == start) {
      // A lone "%" is plain text.
      text('%');
      // The position is already past the sign, so the next character is read as ordinary text; a
      // "%" at the very end simply ends the loop.
      continue;
    }
    ident(std::string(start, p));
  }
}

// Returns null for a missing parent, a missing entry or an entry that is no class, so calls can be
// nested without a check between them.
ParamEntryPtr GroupNameClass(const ParamEntryPtr &parent, const char *name) {
  if (!parent || !parent->IsClass() || !name) return ParamEntryPtr();
  ParamEntryPtr entry = parent->FindEntry(name);
  return entry && entry->IsClass() ? entry : ParamEntryPtr();
}

// CfgWorlds >> ident >> part >> "name"; empty when any step is missing.
std::string GroupNameWord(const std::string &ident, const RString &part) {
  ParamEntryPtr cls = GroupNameClass(GroupNameClass(Pars().FindEntry("CfgWorlds"), ident.c_str()), part.Data());
  if (!cls) return std::string();
  ParamEntryPtr name = cls->FindEntry("name");
  if (!name || name->IsClass() || name->IsArray()) return std::string();
  return std::string(name->GetValue().Data());
}

} // namespace

// The tables are emptied before anything is checked, so a class without a usable format leaves no
// names from an earlier world behind.
void AIGroup::InitNameTables(const ParamEntryPtr &cls) {
  GroupNameTables &tables = GroupNames();
  tables.format = RString();
  tables.parts.Clear();
  tables.nameCount = 0;
  if (!cls || !cls->IsClass()) return;
  ParamEntryPtr format = cls->FindEntry("groupNameFormat");
  if (!format || format->IsClass() || format->IsArray()) return;
  tables.format = format->GetValue();
  // Tells a format without placeholders from one with them: its product would stay 1, yet it must
  // give 0 names.
  bool any = false;
  int64_t product = 1;
  GroupNameScan(
      tables.format.Data(), [](char) {},
      [&](const std::string &ident) {
        ParamEntryPtr words = GroupNameClass(cls, ident.c_str());
        // A part is added even when its word class is missing, so parts keep the order and number
        // of the placeholders. Its count of 0 then turns the whole product to 0.
        GroupNamePart &part = tables.parts.Access(tables.parts.Size());
        part.className = RString(ident.c_str());
        part.count = words ? words->GetEntryCount() : 0;
        any = true;
        // Counts of 3 and 4 give 12 names. Limiting the product after each factor keeps it from
        // growing without bound over a long format and lets it fit the int below.
        product *= part.count;
        // Beyond the largest id a centre holds no group is ever named.
        if (product > AICenter::MaxGroupId) product = AICenter::MaxGroupId;
      });
  tables.nameCount = any ? int(product) : 0;
}

int AIGroup::GetNameCount() { return GroupNames().nameCount; }

// The parts are entry names in the word classes, not the words shown; GroupNameWord looks those
// up. Placeholders beyond the last part add nothing, and surplus parts are ignored.
RString AIGroup::FormatName(const RString &format, const AutoArray<RString> &parts) {
  std::string out;
  int index = 0;
  GroupNameScan(
      format.Data(), [&](char c) { out += c; },
      [&](const std::string &ident) {
        if (index < parts.Size()) out += GroupNameWord(ident, parts[index]);
        ++index;
      });
  return RString(out.c_str());
}

// Splits the index like a number with mixed bases, the last placeholder changing fastest. With
// counts 3 and 4, index 6 gives 6 % 4 = 2 for the last part, then 6 / 4 = 1 for the first: the
// second word of the first class and the third of the last.
RString AIGroup::NameFromIndex(int index) {
  const GroupNameTables &tables = GroupNames();
  if (index < 0 || index >= tables.nameCount) return RString();
  AutoArray<RString> words;
  words.Resize(tables.parts.Size());
  ParamEntryPtr worlds = Pars().FindEntry("CfgWorlds");
  for (int i = tables.parts.Size() - 1; i >= 0; --i) {
    const int count = tables.parts[i].count;
    // Keeps a zero count from reaching the division.
    if (count <= 0) return RString();
    const int value = index % count;
    index /= count;
    ParamEntryPtr cls = GroupNameClass(worlds, tables.parts[i].className.Data());
    ParamEntryPtr entry = cls && value < cls->GetEntryCount() ? cls->GetEntry(value) : ParamEntryPtr();
    words[i] = entry ? RString(entry->GetName().Data()) : RString();
  }
  return FormatName(tables.format, words);
}

// Uses the same splitting as NameFromIndex, but keeps the chosen parts in the group, so UpdateName
// can build the name again.
void AIGroup::InitName() {
  const GroupNameTables &tables = GroupNames();
  // Ids start at 1 and indices at 0: with 12 names, id 12 takes index 11, while id 13 leaves the
  // group's name as it was.
  if (_id < 1 || _id > tables.nameCount) return;
  int index = _id - 1;
  AutoArray<RString> words;
  words.Resize(tables.parts.Size());
  ParamEntryPtr worlds = Pars().FindEntry("CfgWorlds");
  for (int i = tables.parts.Size() - 1; i >= 0; --i) {
    const int count = tables.parts[i].count;
    if (count <= 0) return;
    const int value = index % count;
    index /= count;
    ParamEntryPtr cls = GroupNameClass(worlds, tables.parts[i].className.Data());
    ParamEntryPtr entry = cls && value < cls->GetEntryCount() ? cls->GetEntry(value) : ParamEntryPtr();
    words[i] = entry ? RString(entry->GetName().Data()) : RString();
  }
  _nameFormat = tables.format;
  _nameParts = words;
  _name = FormatName(_nameFormat, _nameParts);
}

// A null parts pointer gives a name without words; its literal text remains.
void AIGroup::SetName(const RString &format, const RString *parts, int count) {
  _nameFormat = format;
  _nameParts.Clear();
  for (int i = 0; parts && i < count; ++i) _nameParts.Add(parts[i]);
  UpdateName();
}

// Avoids two equal names in a centre by exchange: if this group is "Alpha" and becomes "Bravo",
// the group now called "Bravo" receives "Alpha". Only the first match is changed.
void AIGroup::UpdateName() {
  const RString name = FormatName(_nameFormat, _nameParts);
  if (AICenter *center = GetCenter()) {
    for (int i = 0; i < center->NGroupSlots(); ++i) {
      // Slots are counted from 0 here, but GetGroup takes the group's number, which starts at 1.
      AIGroup *other = center->GetGroup(i + 1);
      if (!other || other == this || strcmp(other->_name.Data(), name.Data()) != 0) continue;
      // Needs this group's old name, so it must come before the assignment at the end.
      other->_name = _name;
      break;
    }
  }
  _name = name;
}

// ---- map icons ----

void GroupMarkers::Icon::ReadFromConfig() {
  // Cleared first, so that entries missing from the configuration leave no values of an earlier
  // icon.
  texture = nullptr;
  shadow = 0;
  size = 0;
  ParamEntryPtr icons = Pars().FindEntry("cfgGroupIcons");
  ParamEntryPtr cls = icons && icons->IsClass() && !_name.IsEmpty() ? icons->FindEntry(_name.Data()) : ParamEntryPtr();
  if (!cls || !cls->IsClass()) {
    // Through the configuration access, which reports the missing entry;
    // the icon keeps its id and offsets.
    if (!icons || !icons->IsClass()) (void)(Pars() >> "cfgGroupIcons");
    else (void)(icons >> _name.Data());
    return;
  }
  ParamEntryPtr icon = cls->FindEntry("icon");
  if (icon && !icon->IsClass() && !icon->IsArray()) {
    const RString picture = NormalizeTextureName(icon->GetValue());
    // Names beginning with "#" are not file names and skip the check; any other must pass
    // IsSafeDataName, or the texture stays null.
    if (!picture.IsEmpty() && (picture.Data()[0] == '#' || Platform::IsSafeDataName(picture.Data())))
      texture = GlobLoadTexture(picture.Data());
  }
  ParamEntryPtr shadowEntry = cls->FindEntry("shadow");
  if (shadowEntry && !shadowEntry->IsClass() && !shadowEntry->IsArray()) shadow = shadowEntry->GetInt();
  ParamEntryPtr sizeEntry = cls->FindEntry("size");
  if (sizeEntry && !sizeEntry->IsClass() && !sizeEntry->IsArray()) size = sizeEntry->GetFloat();
}

// Only the offsets, id and name are archived. Texture, shadow and size are read again from the
// configuration by name.
LSError GroupMarkers::Icon::Serialize(ParamArchive &ar) {
  PAR_CHECK(ar.Serialize("offsetX", _offsetX, 1, 0.0f));
  PAR_CHECK(ar.Serialize("offsetY", _offsetY, 1, 0.0f));
  PAR_CHECK(ar.Serialize("ID", _ID, 1, int32_t(0)));
  PAR_CHECK(ar.Serialize("textureName", _name, 1, RString()));
  // Must follow the reading of _name, which selects the configuration class.
  if (ar.IsLoading() && ar.GetPass() == 1) ReadFromConfig();
  return LSOK;
}

int GroupMarkers::AddIcon(Texture *texture, const RString &name, int shadow, float size, float offsetX,
                          float offsetY) {
  // The counter only rises here and RemoveIcon leaves it alone, so an id is not given out again:
  // after adding 1 and 2 and removing 2, the next icon is 3.
  ++_IDcounter;
  Icon &icon = _groupMakers.Access(_groupMakers.Size());
  icon.texture = texture;
  icon._ID = _IDcounter;
  icon._offsetX = offsetX;
  icon._offsetY = offsetY;
  icon.size = size;
  icon.shadow = shadow;
  icon._name = name;
  return _IDcounter;
}

// Replaces the picture but keeps the icon's id and offsets. An unknown id changes nothing.
void GroupMarkers::SetIcon(Texture *texture, const RString &name, int shadow, float size, int id) {
  for (int i = 0; i < _groupMakers.Size(); ++i) {
    Icon &icon = _groupMakers[i];
    if (icon._ID != id) continue;
    icon.texture = texture;
    icon._name = name;
    icon.shadow = shadow;
    icon.size = size;
  }
}

// As SetIcon, but moves the icon as well.
void GroupMarkers::SetIconWithOffset(Texture *texture, const RString &name, int shadow, float size, float offsetX,
                                     float offsetY, int id) {
  for (int i = 0; i < _groupMakers.Size(); ++i) {
    Icon &icon = _groupMakers[i];
    if (icon._ID != id) continue;
    icon.texture = texture;
    icon._name = name;
    icon.shadow = shadow;
    icon.size = size;
    icon._offsetX = offsetX;
    icon._offsetY = offsetY;
  }
}

// Runs backwards, so that a deletion does not make the loop skip the icon that moves into the gap.
void GroupMarkers::RemoveIcon(int id) {
  for (int i = _groupMakers.Size() - 1; i >= 0; --i)
    if (_groupMakers[i]._ID == id) _groupMakers.Delete(i);
}

namespace {
// Alpha is the top byte, then red, green and blue, each scaled to 0 to 1: 0x80FF0000 gives red 1,
// green and blue 0 and alpha about 0.5.
Color GroupMarkerColor(uint32_t argb) {
  return Color(float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f, float(argb & 0xFF) / 255.0f,
               float((argb >> 24) & 0xFF) / 255.0f);
}
} // namespace

// Sets what applies to the group's markers as a whole; the icons and their ids are not touched.
void GroupMarkers::SetParams(uint32_t markerColor, uint32_t waypointColor, const RString &text, float scale,
                             bool showIcon, bool showWaypoints) {
  _markerColor = GroupMarkerColor(markerColor);
  _waypointColor = GroupMarkerColor(waypointColor);
  _text = text;
  _scale = scale;
  _showIcon = showIcon;
  _waypoints = showWaypoints;
}

LSError GroupMarkers::Serialize(ParamArchive &ar) {
  PAR_CHECK(ar.Serialize("showIcon", _showIcon, 1, false));
  // Saved along with the icons, so that ones added after loading do not take the id of a loaded
  // one.
  PAR_CHECK(ar.Serialize("IDcounter", _IDcounter, 1, int32_t(0)));
  PAR_CHECK(ar.Serialize("scale", _scale, 1, 1.0f));
  PAR_CHECK(ar.Serialize("waypoints", _waypoints, 1, false));
  PAR_CHECK(::Serialize(ar, "markerColor", _markerColor, 1, Color(255, 255, 255, 255)));
  PAR_CHECK(::Serialize(ar, "waypointColor", _waypointColor, 1, Color(0, 0, 0, 255)));
  PAR_CHECK(ar.Serialize("text", _text, 1, RString()));
  // Holds the whole icon records, not just textures; each goes through Icon::Serialize.
  PAR_CHECK(ar.SerializeArray("textures", _groupMakers, 1));
  return LSOK;
}
