/*
 * Turns a list of required addon names into the list of those that have no entry in the global
 * configuration, and that list into a log report and a localised warning. CheckAddOns runs the
 * whole path, from the check through the formatting to the message. Null strings go through
 * AddOnText, so they compare and print as empty text.
 */
#include "lib/Mission/missingAddons.hpp"

#include <string>

#include "El/Stringtable/stringtable.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

RString MissingAddonsText() { return TryLocalizeStringByName("STR_MSG_ADDON_MISSING"); }

namespace {
const char *AddOnText(const RString &name) { return name.Data() ? name.Data() : ""; }

bool AddOnListHolds(const AutoArray<RString> &list, const RString &name) {
  for (int i = 0; i < list.Size(); ++i)
    if (stricmp(AddOnText(list[i]), AddOnText(name)) == 0) return true;
  return false;
}
} // namespace

void AddAddOnName(AutoArray<RString> &list, const RString &name) {
  if (!AddOnListHolds(list, name)) list.Add(name);
}

void CheckMissingAddOns(const AutoArray<RString> &required, AutoArray<RString> &missing) {
  CheckMissingAddOns(required, missing, GWorld, Glob().header.worldName);
}

void CheckMissingAddOns(const AutoArray<RString> &required, AutoArray<RString> &missing, World *world,
                        const RString &worldName) {
  ParamEntryPtr patches = Pars().FindEntry("CfgPatches");
  if (patches && patches->IsClass()) {
    if (world) world->ActivateAddons(required, worldName);
    for (int i = 0; i < required.Size(); ++i) {
      const RString &name = required[i];
      // An empty name is not looked up and so counts as missing.
      ParamEntryPtr patch = *AddOnText(name) ? patches->FindEntry(AddOnText(name)) : ParamEntryPtr();
      if (!patch) AddAddOnName(missing, name);
    }
  } else {
    for (int i = 0; i < required.Size(); ++i) AddAddOnName(missing, required[i]);
  }
  // The list is not cleared at the start, so names the caller had already put in it are logged too
  // and keep it non-empty.
  if (missing.Size() == 0) return;
  LogReportLine("Missing addons detected:");
  for (int i = 0; i < missing.Size(); ++i) LogReportLine("  %s", AddOnText(missing[i]));
}

bool CheckAddOns(const AutoArray<RString> &required) {
  AutoArray<RString> missing;
  CheckMissingAddOns(required, missing);
  if (missing.Size() == 0) return true;
  const RString text = FormatMissingAddOns(missing);
  // The text goes in as an argument, so a percent sign in an addon name is not read as a
  // directive.
  ShowWarningMessage("%s", AddOnText(text));
  return false;
}

RString FormatMissingAddOns(const AutoArray<RString> &names) {
  std::string text = AddOnText(MissingAddonsText());
  for (int i = 0; i < names.Size(); ++i) {
    if (i > 0) text += ", ";
    text += AddOnText(names[i]);
  }
  return RString(text.c_str());
}

RString FormatLocalizedWithText(const char *key, const RString &argument) {
  const RString format = LocalizeStringByName(key);
  const std::string in = AddOnText(format);
  std::string out;
  bool placed = false;
  // With the argument "%d", "Load %s: 100%%" gives "Load %d: 100%": the inserted text goes
  // straight to the output and is not scanned again. A lone percent sign at the end is copied as
  // it is.
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '%' && i + 1 < in.size()) {
      const char next = in[i + 1];
      if (next == '%') {
        out += '%';
        ++i;
        continue;
      }
      if (!placed && (next == 's' || next == 'd')) {
        out += AddOnText(argument);
        placed = true;
        ++i;
        continue;
      }
    }
    out += in[i];
  }
  return RString(out.c_str());
}
