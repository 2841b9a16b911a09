/*
 * Lets a test see which control an input reached and steer what the control answers. The input
 * handlers turn their call into one line for Note, those with a point by way of NotePoint, and the
 * two flags are set by the test.
 */
#pragma once
// A plain control that also records the input routed to it, with the
// coordinates it got, as "<idc>:<call>(x,y)" in the shared log.
#include <cstdio>
#include <string>
#include <vector>

#include "tests/lib/Ui/uiTestFixture.hpp"

namespace uitest {

class RoutedControl : public PlainControl {
public:
  RoutedControl(int32_t idc, std::vector<std::string> *log) : PlainControl(CTStatic, idc, log) {}
  bool OnKeyDown(int32_t key) override {
    Note("OnKeyDown(" + std::to_string(key) + ")");
    return takesKeys;
  }
  bool OnChar(uint32_t character, uint32_t, uint32_t) override {
    Note("OnChar(" + std::to_string(character) + ")");
    return true;
  }
  void OnLButtonDown(float x, float y) override { NotePoint("OnLButtonDown", x, y); }
  void OnLButtonUp(float x, float y) override { NotePoint("OnLButtonUp", x, y); }
  void OnRButtonDown(float x, float y) override { NotePoint("OnRButtonDown", x, y); }
  void OnRButtonUp(float x, float y) override { NotePoint("OnRButtonUp", x, y); }
  void OnRButtonClick(float x, float y) override { NotePoint("OnRButtonClick", x, y); }
  // A move with active false gets a name of its own, so the log tells the two apart.
  void OnMouseMove(float x, float y, bool active) override {
    NotePoint(active ? "OnMouseMove" : "OnMouseMove(off)", x, y);
  }
  // The distance is not logged, so a test sees the call but not its amount.
  void OnMouseZChanged(float dz) override { Note("OnMouseZChanged"); }
  bool CanBeDefault() const override { return canBeDefault; }
  void NotePoint(const char *what, float x, float y) {
    char buffer[64];
    // Two decimals keep the expected lines short and free of rounding noise.
    std::snprintf(buffer, sizeof buffer, "%s(%.2f,%.2f)", what, x, y);
    Note(buffer);
  }
  bool takesKeys = false, canBeDefault = false;
};

} // namespace uitest
