#include "lib/Ui/progressDisplay.hpp"

#include <cstdio>

namespace {
void Note(const char *what, const RString &title, const char *rest = "") {
  std::string line(what);
  line += ' ';
  line += title.Data() ? title.Data() : "";
  line += rest;
  ProgressDisplayRecord().push_back(line);
}
} // namespace

std::vector<std::string> &ProgressDisplayRecord() {
  static std::vector<std::string> record;
  return record;
}

ProgressDisplay::ProgressDisplay(const RString &resource, const RString &title) : _resource(resource), _title(title) {
  std::string line("create ");
  line += resource.Data() ? resource.Data() : "";
  Note(line.c_str(), title);
}

void ProgressDisplay::Attach() { Note("attach", _title); }
void ProgressDisplay::Detach() { Note("detach", _title); }

void ProgressDisplay::Update(int32_t elapsedMs, int32_t position, int32_t total) {
  char rest[48];
  std::snprintf(rest, sizeof rest, " %d %d %d", int(elapsedMs), int(position), int(total));
  Note("update", _title, rest);
}

void ProgressDisplay::OnDraw(EntityAI *, float alpha) {
  char rest[32];
  std::snprintf(rest, sizeof rest, " %g", double(alpha));
  Note("draw", _title, rest);
}

void ProgressDisplay::SetFade(float fade) {
  char rest[32];
  std::snprintf(rest, sizeof rest, " %g", double(fade));
  Note("fade", _title, rest);
}

LoadingDisplay::LoadingDisplay(const RString &folder, const RString &text, const RString &date)
    : ProgressDisplay(RString(ProgressDisplayResource), text), _folder(folder), _date(date) {}

namespace {
const char *LoadingText(const RString &text) { return text.Data() ? text.Data() : ""; }
} // namespace

Ref<ProgressDisplay> CreateMissionLoadingDisplay(const RString &folder, const RString &text, const RString &date) {
  ProgressDisplayRecord().push_back(std::string("loading mission ") + LoadingText(folder) + "|" + LoadingText(text) +
                                    "|" + LoadingText(date));
  return new LoadingDisplay(folder, text, date);
}

Ref<ProgressDisplay> CreatePlainLoadingDisplay(const RString &text, const RString &date) {
  ProgressDisplayRecord().push_back(std::string("loading plain ") + LoadingText(text) + "|" + LoadingText(date));
  return new LoadingDisplay(RString(), text, date);
}
