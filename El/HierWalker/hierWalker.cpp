/*
 * Fills, compares, archives and walks trees of nodes whose attributes sit in arrays indexed by the
 * number a registry gave each type name. Node arrays and the AttributeContext stack share these
 * indices, so sets can be combined entry by entry, provided they come from the same registry.
 * INode::Walk pushes a set and calls Process, and NodeStructured's Process calls Walk on its
 * children. Archiving recurses likewise through SerializeNode and each node's Serialize. When
 * loading, pass 1 creates the objects and any other pass works on those already there.
 */
#include "El/HierWalker/hierWalker.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"

void AttrBool::SetFromString(RString value) {
  const char *text = value.Data();
  if (stricmp(text, "true") == 0 || strcmp(text, "1") == 0) {
    _value = true;
    return;
  }
  // Set before the check, so unrecognised text such as "yes" is reported and still leaves a
  // definite false.
  _value = false;
  if (!(stricmp(text, "false") == 0 || strcmp(text, "0") == 0))
    FailedAssertion("hierWalker", 196, "stricmp(value, \"false\") == 0 || strcmp(value, \"0\") == 0");
}

void AttrInt::SetFromString(RString value) { _value = static_cast<int32_t>(strtol(value.Data(), nullptr, 10)); }

void AttrFloat::SetFromString(RString value) { _value = strtof(value.Data(), nullptr); }

// ---- NodeAttributes ----

void NodeAttributes::Set(const char *name, RString value, const AttributeTypeRegistry &types) {
  int32_t index = types.Find(name);
  // CreateAt gives null for index -1 too, so one test covers an unknown name and a type without a
  // factory.
  IAttribute *attribute = types.CreateAt(index);
  if (!attribute) {
    LogReportLine("Unknown attribute %s", name);
    return;
  }
  Ref<IAttribute> keep(attribute);
  attribute->SetFromString(value);
  // Grows only once the attribute exists. Index 5 in an array of 2 resizes it to 6 and leaves
  // entries 2 to 4 empty.
  if (Size() <= index) Resize(index + 1);
  (*this)[index] = keep;
}

// Null for a negative index or a type without a factory. The object may be shared with sets it was
// overlaid onto, so changing it changes them too.
IAttribute *NodeAttributes::GetOrCreate(int index, const AttributeTypeRegistry &types) {
  if (index < 0) return nullptr;
  if (Size() <= index) Resize(index + 1);
  if ((*this)[index].IsNull()) (*this)[index] = types.CreateAt(index);
  return (*this)[index].GetRef();
}

IAttribute *NodeAttributes::Get(const char *name, const AttributeTypeRegistry &types) {
  int32_t index = types.Find(name);
  if (index < 0) {
    LogReportLine("Unknown attribute %s", name);
    return nullptr;
  }
  return GetOrCreate(index, types);
}

// Shares the attribute objects instead of copying them. Laying {A, empty} over {X, Y, Z} gives {A,
// Y, Z}.
void NodeAttributes::Overlay(const NodeAttributes &other) {
  if (Size() < other.Size()) Resize(other.Size());
  for (int i = 0; i < other.Size(); i++)
    if (other[i].NotNull()) (*this)[i] = other[i];
}

LSError NodeAttributes::Serialize(ParamArchive &ar, const AttributeTypeRegistry &types) {
  int32_t n = Size();
  PAR_CHECK(ar.Serialize("count", n, 1, 0));
  if (ar.IsLoading() && ar.GetPass() == 1) {
    // Every index must name a registered type; a larger count is damaged data
    // and must not size the array.
    if (n < 0 || n > types.Count()) {
      ReportFailedStatement("ar.Serialize(\"count\", n, 1, 0)");
      return LSStructure;
    }
    Clear();
    Resize(n);
  }
  // Passes that did not size the array go by its own length, not by the count just transferred.
  n = Size();
  for (int i = 0; i < n; i++) {
    const char *name = types.GetName(i).Data();
    Ref<IAttribute> attribute = (*this)[i];
    PAR_CHECK(SerializeAttribute(name, attribute, ar, types));
    (*this)[i] = attribute;
  }
  return LSOK;
}

// ---- INode ----

LSError INode::Serialize(ParamArchive &ar, const NodeTypeRegistry &types, const AttributeTypeRegistry &attrTypes) {
  ParamArchive sub;
  if (!ar.OpenSubclass("Attributes", sub)) {
    ar.OnError(ar.NoEntryError(), "Attributes");
    return ar.NoEntryError();
  }
  // The result is held back so that the subclass is closed after a failure too.
  LSError result = _attributes.Serialize(sub, attrTypes);
  ar.CloseSubclass(sub);
  return result;
}

bool INode::IsEqual(const INode *other) const {
  if (strcmp(GetTypeName(), other->GetTypeName()) != 0) return false;
  const NodeAttributes &a = _attributes, &b = other->_attributes;
  // Arrays of different length can still be equal: {A} matches {A, empty}, as long as the surplus
  // entries are all empty.
  int m = a.Size() < b.Size() ? a.Size() : b.Size();
  const NodeAttributes &longer = a.Size() > b.Size() ? a : b;
  for (int i = m; i < longer.Size(); i++)
    if (longer[i].NotNull()) return false;
  bool equal = true;
  for (int i = 0; i < m; i++) {
    bool emptyA = a[i].IsNull(), emptyB = b[i].IsNull();
    if (emptyA && emptyB) continue;
    if (emptyA != emptyB || !a[i]->IsEqual(b[i].GetRef())) equal = false;
  }
  return equal;
}

// The pushed copy keeps this node's attributes from reaching its siblings. Pop also runs when
// Process returns true, so the stack depth is restored after a stopped walk.
bool INode::Walk(AttributeContext &context, void *data) {
  context.Push();
  context.Overlay(_attributes);
  bool result = Process(context, data);
  context.Pop();
  return result;
}

// ---- AttributeContext ----

void AttributeContext::Push() {
  if (_stack.Size() == 0) {
    _stack.Add(NodeAttributes());
    return;
  }
  // Copied out first, because Add may move the array's storage and a reference into it would
  // dangle.
  NodeAttributes top = _stack[_stack.Size() - 1];
  _stack.Add(std::move(top));
}

void AttributeContext::Pop() {
  if (_stack.Size() > 0) _stack.Delete(_stack.Size() - 1);
}

void AttributeContext::Overlay(const NodeAttributes &attributes) {
  if (_stack.Size() > 0) _stack[_stack.Size() - 1].Overlay(attributes);
}

IAttribute *AttributeContext::Get(int index) const {
  if (_stack.Size() == 0) return nullptr;
  return _stack[_stack.Size() - 1].At(index);
}

const NodeAttributes &AttributeContext::Top() const {
  int n = _stack.Size();
  if (!(n > 0)) {
    FailedAssertion("hierWalker", 170, "n > 0");
    // Static, so that the returned reference outlives the call.
    static const NodeAttributes empty;
    return empty;
  }
  return _stack[n - 1];
}

// ---- archive transfers ----

static bool TransfersExisting(const ParamArchive &ar) { return ar.IsSaving() || ar.GetPass() != 1; }

LSError SerializeAttribute(const char *name, Ref<IAttribute> &attribute, ParamArchive &ar,
                           const AttributeTypeRegistry &types) {
  ParamArchive sub;
  if (TransfersExisting(ar)) {
    // An empty attribute writes no subclass, which is why pass 1 below takes a missing one as
    // empty and not as an error.
    if (attribute.IsNull()) return LSOK;
    if (!ar.OpenSubclass(name, sub)) return ar.NoEntryError();
    LSError result = attribute->Serialize(sub);
    ar.CloseSubclass(sub);
    return result;
  }
  attribute = nullptr;
  if (!ar.OpenSubclass(name, sub)) return LSOK;
  attribute = types.Create(name);
  LSError result = attribute.IsNull() ? LSStructure : attribute->Serialize(sub);
  ar.CloseSubclass(sub);
  return result;
}

LSError SerializeNode(const char *name, Ref<INode> &node, ParamArchive &ar, const NodeTypeRegistry &types,
                      const AttributeTypeRegistry &attrTypes) {
  ParamArchive arSubcls;
  if (TransfersExisting(ar)) {
    if (node.IsNull()) return LSOK;
    if (!ar.OpenSubclass(name, arSubcls)) return ar.NoEntryError();
    RString type = node->GetTypeName();
    LSError result = LSOK;
    // A lambda, so that an early return from PAR_CHECK still reaches CloseSubclass below.
    auto transfer = [&]() -> LSError {
      PAR_CHECK(arSubcls.Serialize("type", type, 1));
      return node->Serialize(arSubcls, types, attrTypes);
    };
    result = transfer();
    ar.CloseSubclass(arSubcls);
    return result;
  }
  node = nullptr;
  if (!ar.OpenSubclass(name, arSubcls)) return LSOK;
  auto create = [&]() -> LSError {
    RString type;
    PAR_CHECK(arSubcls.Serialize("type", type, 1));
    // The stored type name picks the class, so it has to be read before the node can load its own
    // data.
    node = types.Create(type.Data());
    if (node.IsNull()) return LSStructure;
    return node->Serialize(arSubcls, types, attrTypes);
  };
  LSError result = create();
  ar.CloseSubclass(arSubcls);
  return result;
}

// ---- NodeStructured ----

LSError NodeStructured::Serialize(ParamArchive &ar, const NodeTypeRegistry &types,
                                  const AttributeTypeRegistry &attrTypes) {
  using base = INode;
  PAR_CHECK(base::Serialize(ar, types, attrTypes));
  int32_t n = _children.Size();
  PAR_CHECK(ar.Serialize("count", n, 1, 0));
  bool creating = !TransfersExisting(ar);
  if (creating) {
    if (n < 0) {
      ReportFailedStatement("ar.Serialize(\"count\", n, 1, 0)");
      return LSStructure;
    }
    // Every child needs its own subclass: a count beyond them is damaged data
    // and must not size the array.
    char itemName[32];
    // Runs before the array is touched: with a count of 3 and no Item2, loading fails and the old
    // children remain.
    for (int i = 0; i < n; i++) {
      snprintf(itemName, sizeof(itemName), "Item%d", i);
      ParamArchive probe;
      if (!ar.OpenSubclass(itemName, probe)) {
        ReportFailedStatement("ar.Serialize(\"count\", n, 1, 0)");
        return LSStructure;
      }
      ar.CloseSubclass(probe);
    }
    _children.Clear();
    _children.Resize(n);
  }
  n = _children.Size();
  for (int i = 0; i < n; i++) {
    char name[32];
    snprintf(name, sizeof(name), "Item%d", i);
    Ref<INode> node = _children[i];
    PAR_CHECK(SerializeNode(name, node, ar, types, attrTypes));
    _children[i] = node;
  }
  return LSOK;
}

bool NodeStructured::IsEqual(const INode *other) const {
  if (!INode::IsEqual(other)) return false;
  // The cast relies on INode::IsEqual having found equal type names.
  const auto *with = static_cast<const NodeStructured *>(other);
  if (_children.Size() != with->_children.Size()) return false;
  for (int i = 0; i < _children.Size(); i++) {
    const INode *a = _children[i].GetRef(), *b = with->_children[i].GetRef();
    if (!a != !b) return false;
    if (a && !a->IsEqual(b)) return false;
  }
  return true;
}

// Depth first: the first child whose walk returns true ends the loop, and that true passes up
// through each enclosing Walk.
bool NodeStructured::Process(AttributeContext &context, void *data) {
  for (int i = 0; i < _children.Size(); i++)
    if (_children[i].NotNull() && _children[i]->Walk(context, data)) return true;
  return false;
}
