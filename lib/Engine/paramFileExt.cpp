// Configuration value helpers.
#include "lib/Engine/paramFileExt.hpp"

#include <memory>
#include <string>

#include "El/QStream/dataFileNames.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Framework/errorCapture.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Engine/mbcs.hpp"

namespace {
// Recurses to the deepest base before adding anything, so base entries come first in out. most
// stays the class first asked about through the whole recursion, while cls moves up the chain of
// bases.
void CollectEntriesWithBases(const ParamEntry &most, const ParamEntry &cls, AutoArray<ParamEntryPtr> &out, int depth) {
  constexpr int MaxBaseDepth = 64;
  // Depth starts at 0, so at most 65 classes are visited; a chain of bases that loops back on
  // itself ends here instead of exhausting the stack.
  if (depth > MaxBaseDepth) return;
  if (ParamClassPtr base = cls.GetBase()) CollectEntriesWithBases(most, *base, out, depth + 1);
  for (int i = 0; i < cls.GetEntryCount(); ++i) {
    ParamEntryPtr entry = cls.GetEntry(i);
    if (!entry) continue;
    if (&cls != &most) {
      // The lookup starts at the most derived class. When A redefines x of its base B, it yields
      // A's x, the pointers differ and B's x is skipped, so x appears once, at A's position.
      ParamEntryPtr found = most.FindEntry(entry->GetName().Data());
      if (found.GetPointer() != entry.GetPointer()) continue;
    }
    out.Add(entry);
  }
}

constexpr const char *ParamFileExtSourceName = "Lib/paramFileExt";
constexpr int CheckLineNoWorld = 197;
constexpr int CheckLineSum = 296;
constexpr uint32_t OpaqueWhite = 0xFFFFFFFFu;

// The count is checked before any item is read, and color is written on both paths, so callers may
// use it even after false.
template <class Array> bool ReadColor(Color &color, const Array &array, int size) {
  if (size != 3 && size != 4) {
    color = Color(1, 1, 1, 1);
    return false;
  }
  color = Color(array[0].GetFloat(), array[1].GetFloat(), array[2].GetFloat(), size == 4 ? array[3].GetFloat() : 1.0f);
  return true;
}

// Items of a nested array, read as the entry's.
struct NestedItems {
  // Held by reference, so the item must outlive the wrapper; the callers here build it for the
  // length of one call.
  const IParamArrayValue &item;
  // The item's own subscript gives a pointer. Turning it into a reference lets ReadColor and
  // ReadSound run the same code on entries and nested items.
  const IParamArrayValue &operator[](int i) const { return *item[i]; }
};

template <class Array> bool ReadSound(SoundPars &pars, const Array &array, int size) {
  if (size < 3) {
    pars = SoundPars();
    return false;
  }
  pars.name = NormalizeSoundName(array[0].GetValueInterned());
  pars.vol = array[1].GetFloat();
  pars.freq = array[2].GetFloat();
  // A given distance replaces the volume read above: {name, 0.5, 1, 50} ends with vol 0.05.
  // Without one the distance follows from the volume, so vol 0.5 gives 500.
  if (size > 3) {
    pars.distance = array[3].GetFloat();
    pars.vol = pars.distance * 0.001f;
  } else {
    pars.distance = pars.vol * 1000.0f;
  }
  pars.volRnd = 0.05f;
  pars.freqRnd = 0;
  return true;
}
} // namespace

ParamFile &Pars() {
  // Built on the first call, so code that runs during static initialisation can already use it.
  static ParamFile pars;
  return pars;
}

bool GetColor(Color &color, const ParamEntry &array) { return ReadColor(color, array, array.GetSize()); }

bool GetColor(Color &color, const IParamArrayValue &item) {
  const int size = item.IsArrayValue() ? item.GetItemCount() : 0;
  return ReadColor(color, NestedItems{item}, size);
}

Color GetColor(ParamEntryPtr array) {
  Color color;
  if (array) GetColor(color, *array);
  else color = Color(1, 1, 1, 1);
  return color;
}

bool TryGetPackedColor(PackedColor &color, const ParamEntry &array) {
  Color c;
  // The colour is set on failure too, which is why GetPackedColor can ignore the result.
  if (!GetColor(c, array)) {
    color = PackedColor(OpaqueWhite);
    return false;
  }
  color = PackedColor(c);
  return true;
}

PackedColor GetPackedColor(const ParamEntry &array) {
  PackedColor color;
  TryGetPackedColor(color, array);
  return color;
}

PackedColor GetPackedColor(const ParamEntry *cls, const char *name) {
  ParamEntryPtr entry = cls ? cls->FindEntry(name) : ParamEntryPtr();
  return entry && entry->IsArray() ? GetPackedColor(*entry) : PackedColor(0xFFFFFFFFu);
}

bool GetVector(Vector3P &vector, const ParamEntry &array) {
  if (array.GetSize() != 3) {
    vector = Vector3P(0, 0, 0);
    return false;
  }
  vector = Vector3P(array[0].GetFloat(), array[1].GetFloat(), array[2].GetFloat());
  return true;
}

FontID GetFontID(const char *fontName) {
  // The fallback is prepared first and returned at whichever lookup step fails.
  FontID result{RString(fontName ? fontName : ""), LanguageIdEnglish};
  ParamEntryPtr fonts = Pars() >> "CfgFonts";
  if (fonts->IsError() || !fonts->IsClass()) return result;
  ParamEntryPtr language = fonts->FindEntry(GLanguage.Data());
  if (!language || !language->IsClass()) return result;
  ParamEntryPtr font = language->FindEntry(result.name.Data());
  if (!font || font->IsClass()) return result;
  return FontID{font->GetValue(), GetLanguageId()};
}

RString GetWorldFileName(const char *worldName) {
  ParamEntryPtr worlds = Pars().FindEntry("CfgWorlds");
  ParamEntryPtr world;
  if (worlds && worlds->IsClass()) {
    world = worlds->FindEntry(worldName ? worldName : "");
    // A world that is missing or not a class falls back once to the class initWorld names. If that
    // fails too, world is empty or no class and the check below reports it.
    if (!world || !world->IsClass()) {
      ParamEntryPtr init = worlds->FindEntry("initWorld");
      world = init && !init->IsClass() ? worlds->FindEntry(init->GetValue().Data()) : ParamEntryPtr();
    }
  }
  if (!world || !world->IsClass()) {
    FailedCheck(ParamFileExtSourceName, CheckLineNoWorld, "No world found");
    return RString();
  }
  ParamEntryPtr file = world->FindEntry("worldName");
  if (!file || file->IsClass()) {
    FailedCheck(ParamFileExtSourceName, CheckLineNoWorld, "No world found");
    return RString();
  }
  return FindFileInMods(file->GetValue(), ".wrp");
}

LSError SoundPars::Serialize(ParamArchive &ar) {
  PAR_CHECK(ar.Serialize("name", name, 1));
  PAR_CHECK(ar.Serialize("vol", vol, 1));
  PAR_CHECK(ar.Serialize("freq", freq, 1));
  PAR_CHECK(ar.Serialize("volRnd", volRnd, 1));
  PAR_CHECK(ar.Serialize("freqRnd", freqRnd, 1));
  return LSOK;
}

bool LoadSoundPars(SoundPars &pars, const ParamEntry &array) {
  bool result;
  bool failed = false;
  {
    // The capture lives only in this block, so the log line below is written after capturing has
    // ended.
    ErrorCapture capture;
    result = ReadSound(pars, array, array.IsArray() ? array.GetSize() : 0);
    // Each error taken is owned here and must be deleted. Errors do not change the result, which
    // depends on the item count alone, so true can come together with the log line.
    while (ErrorInfo *info = capture.TakeNewest()) {
      delete info;
      failed = true;
    }
  }
  if (failed) LogDebugLine("Error loading sound %s", array.GetContext().Data());
  return result;
}

bool LoadSoundPars(SoundPars &pars, const IParamArrayValue &item) {
  return ReadSound(pars, NestedItems{item}, item.IsArrayValue() ? item.GetItemCount() : 0);
}

ParamEntryPtr ResolveConfigPath(const char *path) {
  if (!path || !*path) return ParamEntryPtr();
  const char *slash = strchr(path, '/');
  // Without a slash, first stays empty and fails the comparison, so slash + 1 is never formed from
  // null. "CFG/A/B" passes, since case is ignored, and looks up "A/B".
  std::string first = slash ? std::string(path, slash) : std::string();
  if (stricmp(first.c_str(), "cfg") != 0) {
    LogDebugLine("Invalid base in %s", path);
    return ParamEntryPtr();
  }
  return Pars().FindClassPath(slash + 1);
}

int32_t CalculateConfigCheckValue(const char *path) {
  std::unique_ptr<SumCalculator> sum(GParamSumCalculatorFunctions->CreateSumCalculator());
  if (!sum) {
    FailedCheck(ParamFileExtSourceName, CheckLineSum, "sum");
    return 0;
  }
  // A path that resolves to nothing, whether empty, with another first part or unknown, selects
  // the whole configuration.
  ParamEntryPtr found = ResolveConfigPath(path);
  sum->Reset();
  if (found) found->CalculateCheckValue(*sum);
  else Pars().CalculateCheckValue(*sum);
  const int32_t result = static_cast<int32_t>(sum->GetResult());
  return result;
}

void CollectEntriesWithBases(const ParamEntry &cls, AutoArray<ParamEntryPtr> &out) {
  CollectEntriesWithBases(cls, cls, out, 0);
}
