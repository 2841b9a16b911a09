#pragma once
// The tables the world reads once from the global configuration and from
// its world class: the marked-target table ("CfgMarkedTargets"), the
// settings of the target reports and the map grid formats.
#include "El/ParamFile/paramFile.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/Entities/entityType.hpp"

// One class of "CfgMarkedTargets": the type it stands for (a type matches
// when it is a kind of it), how important it is and the radii of its
// battles.
struct MarkedTargetInfo {
  Ref<EntityType> type;
  ParamEntryPtr cls;
  RString typeName;
  float importance = 0.0f;
  float battleRadius = 0.0f;
  float farRadius = 0.0f;
  bool transportSoldiers = false;
};

// The settings of the groups' target reports: the change factors a
// cluster's weight must grow by before it is reported again (one per
// report step, the last repeating) and the cost that stands for the
// reported weight of a cluster nothing of which was reported yet.
struct ReportTargetsSettings {
  static constexpr int DefaultFactorCount = 5;
  static constexpr float DefaultFactors[DefaultFactorCount] = {3.0f, 2.5f, 2.0f, 1.6f, 1.3f};
  static constexpr float DefaultEmptyGroupCost = 0.4f;

  ReportTargetsSettings() { SetDefaults(); }
  void SetDefaults();
  // Never empty: the defaults stand in for an empty or missing array.
  AutoArray<float> changeFactors;
  float emptyGroupCost = DefaultEmptyGroupCost;
};

// The settings the target lists read; the defaults until the world loads
// them. Built on first use.
ReportTargetsSettings &GReportTargetsSettings();

// One grid format of the map ("Grid" of the world class): used up to the
// zoom zoomMax, with its labels and steps; an inverse step is 0 for a step
// of 0.
struct GridInfo {
  float zoomMax = 0;
  RString format, formatX, formatY;
  float stepX = 0, stepY = 0;
  float invStepX = 0, invStepY = 0;
};
