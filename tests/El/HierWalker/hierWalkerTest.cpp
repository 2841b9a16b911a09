// Attribute trees: inheritance during a walk, equality, values from text and
// the archive form with its checks against damaged counts.
#include <gtest/gtest.h>

#include <string>

#include "El/HierWalker/hierWalker.hpp"
#include "El/QStream/qstream.hpp"
#include "tests/support/debugCapture.hpp"

namespace {

using testsupport::DebugCapture;

// Ids follow registration order. "size" is registered first, so the fixed id 0 that Probe asks for
// is the size attribute, and putting another Register call ahead of it would make Probe record
// something else. The ids of size and label are kept, and the other attributes are only reached by
// name.
struct Registries {
  NodeTypeRegistry nodes;
  AttributeTypeRegistry attrs;
  int32_t size, label;
  Registries() {
    nodes.Register("NodeStructured", &NodeStructured::Create);
    size = attrs.Register("size", &AttrFloat::Create);
    label = attrs.Register("label", &AttrString::Create);
    attrs.Register("flag", &AttrBool::Create);
    attrs.Register("number", &AttrInt::Create);
    attrs.Close();
  }
};

// A leaf that records what is in force when it is processed.
struct Probe : INode {
  const char *GetTypeName() const override { return "Probe"; }
  // The cast is unchecked, so a Walk over a tree with a Probe must be given a vector of IAttribute
  // pointers as its data. Returning false does not stop the walk: three probes still record in one
  // pass.
  bool Process(AttributeContext &context, void *data) override {
    auto *seen = static_cast<std::vector<IAttribute *> *>(data);
    seen->push_back(context.Get(0));
    return false;
  }
};

// Probes sit before, inside and after a child that sets its own size, so the test sees 2, then 5,
// then 2 again. The first and last compare pointers, which shows that an inherited attribute is
// the parent's own object and not a copy.
TEST(HierWalker, ChildInheritsAndParentSetReturns) {
  Registries r;
  Ref<NodeStructured> root = new NodeStructured;
  Ref<NodeStructured> parent = new NodeStructured;
  parent->SetAttribute("size", "2", r.attrs);
  root->AddChild(parent);
  parent->AddChild(new Probe);
  auto *child = new NodeStructured;
  child->SetAttribute("size", "5", r.attrs);
  child->AddChild(new Probe);
  parent->AddChild(child);
  parent->AddChild(new Probe);

  NodeAttributes defaults;
  AttributeContext context(defaults);
  std::vector<IAttribute *> seen;
  EXPECT_FALSE(root->Walk(context, &seen));
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], parent->Attributes().At(r.size));
  EXPECT_EQ(static_cast<AttrFloat *>(seen[1])->GetValue(), 5.0f);
  EXPECT_EQ(seen[2], parent->Attributes().At(r.size));
  // The context started with one entry, the defaults, so a depth of 1 means the walk popped
  // everything it pushed.
  EXPECT_EQ(context.Depth(), 1);
}

TEST(HierWalker, EqualityIgnoresTrailingEmptyEntries) {
  Registries r;
  Ref<NodeStructured> a = new NodeStructured, b = new NodeStructured;
  a->SetAttribute("size", "1", r.attrs);
  b->SetAttribute("size", "1", r.attrs);
  // Four attribute types are registered, so this gives b a slot for each while only size is set.
  // Equality is then asked from both sides, because either list may be the longer one.
  b->Attributes().Resize(4);
  EXPECT_TRUE(a->IsEqual(b));
  EXPECT_TRUE(b->IsEqual(a));
  a->SetAttribute("label", "x", r.attrs);
  b->SetAttribute("label", "y", r.attrs);
  EXPECT_FALSE(a->IsEqual(b));
  b->SetAttribute("label", "x", r.attrs);
  EXPECT_TRUE(a->IsEqual(b));
  b->AddChild(new NodeStructured);
  EXPECT_FALSE(a->IsEqual(b));
}

// "true" matches in any case. Text that is none of the known words, the empty string included,
// gives false and a report.
TEST(HierWalker, BoolFromText) {
  // The expected text holds the position and wording of the assertion, so moving or rewording it
  // in hierWalker means changing this string too.
  const std::string line =
      "hierWalker(196) : Assertion failed 'stricmp(value, \"false\") == 0 || strcmp(value, \"0\") == 0'";
  struct Case {
    const char *text;
    bool value;
    bool reported;
  } cases[] = {{"TRUE", true, false}, {"1", true, false}, {"yes", false, true}, {"0", false, false},
               {"False", false, false}, {"", false, true}};
  for (const Case &c : cases) {
    // Each case gets its own capture, so a report from "yes" can't count for the "0" that follows.
    DebugCapture capture;
    AttrBool attribute;
    attribute.SetFromString(c.text);
    EXPECT_EQ(attribute.GetValue(), c.value) << c.text;
    EXPECT_EQ(capture.Has(line), c.reported) << c.text;
  }
}

TEST(HierWalker, UnknownAttributeNameChangesNothing) {
  Registries r;
  DebugCapture capture;
  NodeAttributes attributes;
  attributes.Set("weight", "3", r.attrs);
  EXPECT_EQ(attributes.Size(), 0);
  EXPECT_EQ(attributes.Get("weight", r.attrs), nullptr);
  EXPECT_TRUE(capture.Has("Unknown attribute weight"));
}

TEST(HierWalker, TopOfEmptyStackReportsAndGivesEmptySet) {
  // Braces are needed here: with round brackets the line would declare a function. Pop then
  // removes the only entry, so Top has nothing to return but an empty set and Get finds null.
  AttributeContext context{NodeAttributes()};
  context.Pop();
  DebugCapture capture;
  EXPECT_EQ(context.Top().Size(), 0);
  EXPECT_TRUE(capture.Has("hierWalker(170) : Assertion failed 'n > 0'"));
  EXPECT_EQ(context.Get(0), nullptr);
}

// ---- archive ----

std::string Save(Ref<INode> node, const Registries &r) {
  ParamArchiveSave ar(1);
  EXPECT_EQ(SerializeNode("tree", node, ar, r.nodes, r.attrs), LSOK);
  QOStrStream out;
  EXPECT_TRUE(ar.SaveStream(out));
  return std::string(out.Data(), out.DataSize());
}

// Reads in two passes over one parsed text. The first pass fills node, and the second gets the
// same node through an archive made from the first. An error in the first pass is returned at
// once, so the second never runs on a half-built tree.
LSError Load(const std::string &text, Ref<INode> &node, const Registries &r) {
  QIStrStream in(text.data(), static_cast<uint32_t>(text.size()));
  ParamArchiveLoad ar(in);
  EXPECT_TRUE(ar.IsLoaded());
  LSError result = SerializeNode("tree", node, ar, r.nodes, r.attrs);
  if (result != LSOK) return result;
  ParamArchiveLoad second(ar);
  second.SetPass(2);
  return SerializeNode("tree", node, second, r.nodes, r.attrs);
}

TEST(HierWalker, ArchiveRoundTrip) {
  Registries r;
  Ref<NodeStructured> root = new NodeStructured;
  root->SetAttribute("label", "title", r.attrs);
  root->SetAttribute("flag", "true", r.attrs);
  auto *inner = new NodeStructured;
  inner->SetAttribute("number", "7", r.attrs);
  inner->SetAttribute("size", "1.5", r.attrs);
  root->AddChild(inner);
  root->AddChild(new NodeStructured);
  std::string text = Save(Ref<INode>(root.GetRef()), r);
  Ref<INode> loaded;
  ASSERT_EQ(Load(text, loaded, r), LSOK) << text;
  ASSERT_TRUE(loaded.NotNull());
  EXPECT_TRUE(loaded->IsEqual(root));
  // The empty child keeps an empty "Attributes" class without "count".
  EXPECT_NE(text.find("class Item1"), std::string::npos);
}

// Each text breaks one thing. In the first, count=1 agrees with the single Item0, so only the
// unregistered type "Other" can fail. The other two claim two billion entries that have no items
// or attribute types behind them, and must be refused by the count check. The expected lines quote
// source statements, so renaming an argument there changes them.
TEST(HierWalker, DamagedArchivesFailWithStructureError) {
  Registries r;
  struct Case {
    const char *name;
    const char *text;
    const char *line;
  } cases[] = {
      {"unknown type",
       "version=1;class tree{type=\"NodeStructured\";class Attributes{};count=1;"
       "class Item0{type=\"Other\";class Attributes{};};};",
       "Error in statement: SerializeNode(name, node, ar, types, attrTypes)"},
      {"child count beyond items",
       "version=1;class tree{type=\"NodeStructured\";class Attributes{};count=2000000000;};",
       "Error in statement: ar.Serialize(\"count\", n, 1, 0)"},
      {"attribute count beyond types",
       "version=1;class tree{type=\"NodeStructured\";class Attributes{count=2000000000;};};",
       "Error in statement: ar.Serialize(\"count\", n, 1, 0)"},
  };
  for (const Case &c : cases) {
    DebugCapture capture;
    Ref<INode> node;
    EXPECT_EQ(Load(c.text, node, r), LSStructure) << c.name;
    EXPECT_TRUE(capture.Has(c.line)) << c.name << "\n" << capture.Text();
  }
  DebugCapture capture;
  Ref<INode> node;
  EXPECT_EQ(Load(cases[0].text, node, r), LSStructure);
  // The error of a nested item passes out through several calls that may each report it, so either
  // statement is accepted.
  EXPECT_TRUE(capture.Has("Error in statement: base::Serialize(ar, types, attrTypes)") ||
              capture.Has("Error in statement: SerializeNode(name, node, ar, types, attrTypes)"));
}

}  // namespace
