#pragma once
// The markers a player puts on the map himself: the small dialog a double
// click on a map display's map opens at the click, with the icon of the
// chosen marker type in the chosen colour and an edit line for the text.
// Up and Down walk the types of "CfgMarkers", with Shift the colours of
// "CfgMarkerColors"; OK makes the map display add the marker to the
// mission's markers and send it on the current chat channel.
#include <cstdint>

#include "Es/Strings/rString.hpp"
#include "lib/Ui/uiDisplays.hpp"

class DisplayInsertMarker : public Display {
public:
  static constexpr int32_t IDD = DisplayMap::InsertMarkerIDD;
  enum : int32_t { IDCText = 101, IDCIcon = 102 };

  // The dialog of "RscDisplayInsertMarker" for a click at (x, y) on a map
  // whose rectangle is (mapX, mapY, mapW, mapH): the icon and the edit line
  // side by side, centred on the click where the map allows and pushed
  // inside it otherwise. It simulates only where the resource and the
  // argument both allow it, and shows the scene only where its parent does
  // too. Counted among the open user dialogs while it exists.
  DisplayInsertMarker(ControlsContainer *parent, float x, float y, float mapX, float mapY, float mapW, float mapH,
                      bool enableSimulation);
  ~DisplayInsertMarker() override;

  // Up and Down step the type, with either Shift the colour, and show the
  // icon again; the key ups of Up and Down are taken too.
  bool OnKeyDown(int32_t key) override;
  bool OnKeyUp(int32_t key) override;
  // Closed with OK, the text of the edit line is kept.
  void OnDestroy() override;

  // The types offered are the classes of scope 2; the colours those of
  // any scope but 1. Each walk wraps at both ends and stays where it was
  // when nothing else is offered.
  void PrevType() { StepType(-1); }
  void NextType() { StepType(1); }
  void PrevColor() { StepColor(-1); }
  void NextColor() { StepColor(1); }
  // The icon control shows the type's icon in the colour's colour (the
  // type's own for the colour "default"); a type not offered moves on to
  // the next one first. Nothing changes while an index lies outside its
  // classes.
  void UpdateIcon();

  const RString &GetText() const { return _text; }
  int32_t GetMarkerIndex() const { return _markerIndex; }
  int32_t GetColorIndex() const { return _colorIndex; }
  float GetClickX() const { return _x; }
  float GetClickY() const { return _y; }
  const Control::Rect &GetMapArea() const { return _mapArea; }

private:
  void StepType(int step);
  void StepColor(int step);
  // The icon and the edit line placed beside each other at the click.
  void Place();

  RString _text;
  int32_t _markerIndex = 0, _colorIndex = 0;
  float _x = 0, _y = 0;
  Control::Rect _mapArea;
};
