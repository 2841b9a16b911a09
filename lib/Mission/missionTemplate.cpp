#include "lib/Mission/missionTemplate.hpp"

CurrentMissionTemplate &GMissionTemplate() {
  static CurrentMissionTemplate missionTemplate;
  return missionTemplate;
}
