#pragma once
// Trees of typed nodes that carry named, typed attributes. Each node holds an
// array of attributes indexed by attribute type; nodes and attributes are
// created by type name through registries; a walk keeps the attributes in
// force (a child inherits what its ancestors set unless it sets its own);
// trees compare and transfer through the archive of object state.
#include <cstdint>

#include "El/Enum/dynEnum.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"

class AttributeTypeRegistry;
class NodeTypeRegistry;

// One attribute value.
class IAttribute : public RefCount {
public:
  virtual ~IAttribute() = default;
  virtual void SetFromString(RString value) = 0;
  [[nodiscard]] virtual LSError Serialize(ParamArchive &ar) = 0;
  // other is an attribute of the same kind.
  virtual bool IsEqual(const IAttribute *other) const = 0;
};

using IAttributeFactory = IAttribute *(*)();

// A value attribute of one plain type.
template <class Type> class AttrValue : public IAttribute {
public:
  Type GetValue() const { return _value; }
  void SetValue(Type value) { _value = value; }
  bool IsEqual(const IAttribute *other) const override {
    return _value == static_cast<const AttrValue *>(other)->_value;
  }
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override {
    PAR_CHECK(ar.Serialize("value", _value, 1));
    return LSOK;
  }

protected:
  Type _value{};
};

// "true" (any case) or exactly "1" is true; anything else false.
class AttrBool : public AttrValue<bool> {
public:
  void SetFromString(RString value) override;
  static IAttribute *Create() { return new AttrBool; }
};
// The text's leading decimal integer, 0 when none.
class AttrInt : public AttrValue<int32_t> {
public:
  void SetFromString(RString value) override;
  static IAttribute *Create() { return new AttrInt; }
};
// The text's leading decimal number, 0 when none.
class AttrFloat : public AttrValue<float> {
public:
  void SetFromString(RString value) override;
  static IAttribute *Create() { return new AttrFloat; }
};
// The text itself.
class AttrString : public AttrValue<RString> {
public:
  void SetFromString(RString value) override { _value = value; }
  static IAttribute *Create() { return new AttrString; }
};

// Attributes of a node indexed by attribute type; an entry may be empty.
class NodeAttributes : public AutoArray<Ref<IAttribute>> {
public:
  // Creates the attribute of the named type from the text and stores it,
  // replacing any previous one. An unknown name reports and changes nothing.
  void Set(const char *name, RString value, const AttributeTypeRegistry &types);
  // The attribute at index, created through the registry when empty.
  IAttribute *GetOrCreate(int index, const AttributeTypeRegistry &types);
  // GetOrCreate for the named type; an unknown name reports and gives null.
  IAttribute *Get(const char *name, const AttributeTypeRegistry &types);
  // Every present entry of other replaces the entry here.
  void Overlay(const NodeAttributes &other);
  // The attribute at index, or null.
  IAttribute *At(int index) const { return index >= 0 && index < Size() ? (*this)[index].GetRef() : nullptr; }
  [[nodiscard]] LSError Serialize(ParamArchive &ar, const AttributeTypeRegistry &types);
};

class AttributeContext;

// A node with its attributes.
class INode : public RefCount {
public:
  virtual ~INode() = default;
  virtual const char *GetTypeName() const = 0;
  [[nodiscard]] virtual LSError Serialize(ParamArchive &ar, const NodeTypeRegistry &types,
                                          const AttributeTypeRegistry &attrTypes);
  virtual bool IsEqual(const INode *other) const;
  // False: a node without children refuses every child.
  virtual bool AddChild(INode *child) { return false; }
  // True stops the walk.
  virtual bool Process(AttributeContext &context, void *data) = 0;

  // Processes the node with its attributes laid over those in force.
  bool Walk(AttributeContext &context, void *data);

  void SetAttribute(const char *name, RString value, const AttributeTypeRegistry &types) {
    _attributes.Set(name, value, types);
  }
  NodeAttributes &Attributes() { return _attributes; }
  const NodeAttributes &Attributes() const { return _attributes; }

protected:
  NodeAttributes _attributes;
};

using INodeFactory = INode *(*)();

// Type names paired with factories by the same values.
template <class Object> class TypeRegistry {
public:
  using Factory = Object *(*)();
  int32_t Register(const char *name, Factory factory) {
    // The interned form keeps the name's case: names match exactly.
    int32_t value = _names.AddValue(RStringB(name));
    if (value < 0) return value;
    if (_factories.Size() <= value) _factories.Resize(value + 1);
    _factories[value] = factory;
    return value;
  }
  void Close() { _names.Close(); }
  // -1 for an unknown name (exact match).
  int32_t Find(const char *name) const { return _names.GetValueLowCase(name); }
  const RStringB &GetName(int32_t value) const { return _names.GetName(value); }
  int32_t Count() const { return _names.ItemCount(); }
  // Null for an unknown name or a value without a factory.
  Object *Create(const char *name) const { return CreateAt(Find(name)); }
  Object *CreateAt(int32_t value) const {
    if (value < 0 || value >= _factories.Size() || !_factories[value]) return nullptr;
    return _factories[value]();
  }
  const DynEnum &Names() const { return _names; }

private:
  DynEnum _names;
  AutoArray<Factory> _factories;
};

class NodeTypeRegistry : public TypeRegistry<INode> {};
class AttributeTypeRegistry : public TypeRegistry<IAttribute> {};

// The stack of attribute sets in force during a walk.
class AttributeContext {
public:
  explicit AttributeContext(const NodeAttributes &defaults) { _stack.Add(defaults); }
  void Push();
  void Pop();
  void Overlay(const NodeAttributes &attributes);
  IAttribute *Get(int index) const;
  // The set in force; on an empty stack an assertion line and an empty set.
  const NodeAttributes &Top() const;
  int Depth() const { return _stack.Size(); }

private:
  AutoArray<NodeAttributes> _stack;
};

[[nodiscard]] LSError SerializeAttribute(const char *name, Ref<IAttribute> &attribute, ParamArchive &ar,
                                         const AttributeTypeRegistry &types);
[[nodiscard]] LSError SerializeNode(const char *name, Ref<INode> &node, ParamArchive &ar, const NodeTypeRegistry &types,
                                    const AttributeTypeRegistry &attrTypes);

// A node with children, walked in document order.
class NodeStructured : public INode {
public:
  const char *GetTypeName() const override { return "NodeStructured"; }
  [[nodiscard]] LSError Serialize(ParamArchive &ar, const NodeTypeRegistry &types,
                                  const AttributeTypeRegistry &attrTypes) override;
  bool IsEqual(const INode *other) const override;
  bool AddChild(INode *child) override {
    _children.Add(Ref<INode>(child));
    return true;
  }
  bool Process(AttributeContext &context, void *data) override;
  int NChildren() const { return _children.Size(); }
  INode *GetChild(int i) const { return _children[i].GetRef(); }
  static INode *Create() { return new NodeStructured; }

protected:
  AutoArray<Ref<INode>> _children;
};
