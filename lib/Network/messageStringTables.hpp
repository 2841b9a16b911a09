#pragma once
// The two fixed tables of names that let frequent strings travel as small
// numbers: the general table (class names of weapons, magazines, ammunition
// and vehicles, common item names of the formats) and the table of move and
// crew-action names. Both ends of a session hold the same entries in the
// same order, since an index on the wire names an entry. Built on first use,
// read-only afterwards, released at exit.
#include "El/Enum/dynEnum.hpp"

// The general table (443 names) and the move table (218 names).
const DynEnum &GeneralMessageStrings();
const DynEnum &MoveMessageStrings();
