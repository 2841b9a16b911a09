#pragma once
// The briefing operations of the mission screens, in the least form the
// loading screens need: the main section of a briefing document for a
// side, and the preparation of its plan (recorded).
#include <cstdint>
#include <string>
#include <vector>

#include "El/Xml/xml.hpp"
#include "Es/Strings/rString.hpp"

class CHTML;

// The section "Main" with the side's suffix ("Main.East" for side 0, as
// FindBriefingSection below), else "Main"; -1 when there is none.
int FindBriefingMainSection(const CHTML &document, int32_t side);
// Builds the plan section of the document for the side without a unit
// (BuildPlanSection below). Each call is recorded as the side.
void PrepareBriefingPlan(CHTML &document, int32_t side);
std::vector<int32_t> &BriefingPlanRecord();

// The status of an objective line.
enum ObjectiveStatus : int32_t { ObjectiveActive = 0, ObjectiveDone = 1, ObjectiveFailed = 2, ObjectiveHidden = 3 };
// Appends the objective section to the target section after a line break
// and the status picture of "RscObjectives" ("active", "done", "failed"),
// one paragraph line high (480 x the "P" text size), the objective's fields
// indented by 1.2 x the picture's width. A hidden objective adds nothing;
// another status reports "Unknown objective type" and shows as active.
void AddObjectiveLine(int32_t status, CHTML &document, int objective, int target);
// An objective status from a script value: rounded to the nearest integer;
// a value that is not finite or lies outside the int range counts as 0.
int32_t ObjectiveStatusOf(double value);

// Whether the section name is an objective for the player's side (EAST 0,
// WEST 1, GUER 2, CIVIL 3), by its prefix ignoring ASCII case: "OBJ_" names
// are objectives, those of a side ("OBJ_WEST_", "OBJ_WEST_HIDDEN_", ...)
// only for that side. variable is the name of its status variable (the
// name without "_HIDDEN"), hidden whether it was a hidden form.
bool BriefingObjectiveName(const char *name, int32_t side, std::string &variable, bool &hidden);

class AIBrain;
class GameDataNamespace;
// The section named base + "." + the unit's name, + "." + its leader's
// name, + "." + the side's suffix ("East" 0, "West" 1, "Guerrila" 2,
// "Civilian" 3), then base itself, the first the document has; -1 for none.
// Empty names are skipped.
int FindBriefingSection(const CHTML &document, const char *base, int32_t side, const RString &unitName,
                        const RString &leaderName);
// Rebuilds the plan section "__PLAN" (the first such section emptied, the
// others removed, else a new one): the "Plan" section for the side and
// unit, then the objective lines of the sections named "OBJ_...", taken
// for the side. With status variables (the mission's, for a unit) each
// objective's status is its variable, 0 when unset; without, hidden
// objectives are 3 and the others 0. True when a removed or emptied plan
// section was the one shown.
bool BuildPlanSection(CHTML &document, int32_t side, const RString &unitName, const RString &leaderName,
                      const GameDataNamespace *statusVariables);

// The side of the unit's group's centre (4 when the unit, its group or its
// centre is missing), the variable name of its person and that of its
// group's leader when the leader is another unit.
struct BriefingUnit {
  int32_t side = 4;
  RString name, leaderName;
};
BriefingUnit BriefingUnitOf(const AIBrain *unit);
// FindBriefingSection for the unit.
int FindUnitBriefingSection(const CHTML &document, const char *base, const AIBrain *unit);

// The number of a "gear:" or "teamswitch:" link: a decimal integer (an
// optional '-' then digits, nothing else) that fits an int; false for any
// other text, which then names no unit.
bool BriefingLinkNumber(const char *text, int32_t &number);
// The link cursor moved to a field that is a marker link (its flag set;
// IsMarkerLink below): with step one field on first (past the ends it
// wraps), then forward the first such field from there to the end, then
// from the start; backward from there down to the first, then from the
// last down. The cursor stays when the fields are empty or none qualifies.
int NextMarkerLink(const std::vector<bool> &isMarkerLink, int cursor, bool forward, bool step);
// Whether the link target is a "marker:" link.
bool IsMarkerLink(const RString &link);

// The section the next-section button offers: the tab name of the section
// shown (CHTML::GetCurrentTabName) placed in the cycle "__PLAN",
// "__BRIEFING", "Group", "TeamSwitch", then the first entry after it (going
// round) that the document has; empty when the shown section has no tab
// name in the cycle, or no other entry is there.
RString NextBriefingSection(const CHTML &document);
// Moves the document's link cursor to a marker link of the section shown
// (NextMarkerLink over its fields); nothing without a section shown.
void SelectMarkerLink(CHTML &document, bool forward, bool step);

// Structured text into one section of a document: each text becomes a text
// field (paragraph format, no link, automatic size) and each element "br"
// (exactly so) a line break of size 1; any other element is reported as
// "Unknown text element '%s'" and skipped.
class TextToHTMLParser : public SAXParser {
public:
  TextToHTMLParser(CHTML &document, int section) : _document(document), _section(section) {}
  void OnStartElement(RString name, XMLAttributes &attributes) override;
  void OnCharacters(RString chars) override;

private:
  CHTML &_document;
  int _section;
};
// Parses the text with TextToHTMLParser into the section; false when the
// text does not read to its end (an element left open), where the fields
// read up to there stay.
bool TextToHTML(CHTML &document, int section, const char *text);
