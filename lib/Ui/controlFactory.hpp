#pragma once
// The factories of resource loading: the "type" of a control class names
// the class the container builds. Each type has one creation slot; a
// control class fills its slot in the table of controlFactory.cpp when it
// comes, and until then the slot builds the least class of that type or a
// plain control that reads the base keys and draws nothing.
#include <cstdint>

class Control;
class ControlObject;
class ControlsContainer;
class ParamEntry;

// Builds the 2D control of the type for the container from its class.
using ControlCreator = Control *(*)(ControlsContainer *parent, int32_t idc, const ParamEntry &cls);
// Builds the 3D control object; extra is the constructor's flag (set for
// the zoom objects, type 81).
using ObjectCreator = ControlObject *(*)(ControlsContainer *parent, int32_t type, int32_t idc,
                                        const ParamEntry &cls, bool extra);

// The slot of the type; null for a type no factory builds.
ControlCreator GetControlCreator(int32_t type);
ObjectCreator GetObjectCreator(int32_t type);
// Replaces the slot of a type the table knows and answers the previous one
// (null, and nothing changes, for another type).
ControlCreator SetControlCreator(int32_t type, ControlCreator create);
ObjectCreator SetObjectCreator(int32_t type, ObjectCreator create);

// The factories themselves: the control (object) of the type, or null for
// a type they do not build. Context menus (type 14) are built only by the
// container's CreateContextMenu: asked for here, the check line "Do not
// create it this way" is reported and nothing is built.
Control *CreateControlOfType(ControlsContainer *parent, int32_t type, int32_t idc, const ParamEntry &cls);
ControlObject *CreateObjectOfType(ControlsContainer *parent, int32_t type, int32_t idc, const ParamEntry &cls);

// Where the context-menu check is reported from.
namespace UiContainersSource {
constexpr const char *File = "Lib/Ui/uiContainers";
constexpr int ContextMenuLine = 982;
constexpr const char *ContextMenuText = "Do not create it this way";
} // namespace UiContainersSource
