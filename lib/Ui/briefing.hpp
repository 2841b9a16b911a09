#pragma once
// The briefing operations of the mission screens, in the least form the
// loading screens need: the main section of a briefing document for a
// side, and the preparation of its plan (recorded).
#include <cstdint>
#include <vector>

class CHTML;

// The section "Main" with the side's suffix ("East" 0, "West" 1,
// "Guerrila" 2, "Civilian" 3), else "Main"; -1 when there is none.
int FindBriefingMainSection(const CHTML &document, int32_t side);
// Prepares the plan section ("Plan") of the document for the side: it
// becomes the section "__PLAN" too. Each call is recorded as the side.
void PrepareBriefingPlan(CHTML &document, int32_t side);
std::vector<int32_t> &BriefingPlanRecord();
