#pragma once
// The tables the world reads once from the global configuration for the
// AI, in their least form: the marked-target table ("CfgMarkedTargets",
// matched by type name) and the settings of the target reports.
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"

// One class of "CfgMarkedTargets": the type it stands for (by name; a type
// matches when it is a kind of the named one), how important it is and the
// radii of its battles.
struct MarkedTargetInfo {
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
