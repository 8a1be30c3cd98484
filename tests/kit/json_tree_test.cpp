// The JSON tree: document order with repeated names, decoded keys and strings, comments, values
// as text and the two exceptions. Relies on jsoncpp's reader behind kit::JsonTree.
#include "kit/json_tree.h"

#include <gtest/gtest.h>

using kit::JsonTree;

TEST(JsonTreeTest, KeepsDocumentOrderRepeatsAndValueText) {
  JsonTree root = JsonTree::parse(R"({
    "b": 1, /* a block comment */ "a\u0041": [true, null, "x\"y", -3],  // a line comment
    "b": {"Key": 0.1, "big": 12345678901234567890},
  })");
  ASSERT_EQ(root.getNodeType(), JsonTree::NodeType::Object);
  const auto& members = root.getChildren();
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(members[0].getKey(), "b");
  EXPECT_EQ(members[0].getValue(), "1");
  EXPECT_EQ(members[1].getKey(), "aA");
  EXPECT_EQ(members[2].getKey(), "b");

  const auto& items = members[1].getChildren();
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(members[1].getNodeType(), JsonTree::NodeType::Array);
  EXPECT_EQ(items[0].getValue(), "true");
  EXPECT_EQ(items[1].getValue(), "");
  EXPECT_EQ(items[2].getValue(), "x\"y");
  EXPECT_EQ(items[3].getValue(), "-3");

  EXPECT_EQ(&root.getChild("b"), &members[0]);
  const JsonTree& nested = members[2];
  EXPECT_EQ(nested.getChild("KEY", JsonTree::Case::Insensitive).getValue(), "0.10000000000000001");
  EXPECT_EQ(nested.getChild("big").getValue(), "12345678901234567890");
  EXPECT_FALSE(nested.hasChild("KEY"));
  EXPECT_THROW(nested.getChild("KEY"), JsonTree::ExcChildNotFound);
}

// Every fault names its source, nesting too deep for the parser included.
TEST(JsonTreeTest, MalformedTextIsAParserErrorThatNamesItsSource) {
  const std::string deep(5000, '[');
  for (const std::string text :
       {"", "{", R"({"a": 1} trailing)", R"({"a" 1})", "[1 2]", "{'a': 1}", deep.c_str()}) {
    SCOPED_TRACE(text.substr(0, 20));
    try {
      JsonTree::parse(text, "fx.params");
      ADD_FAILURE() << "parsed";
    } catch (const JsonTree::ExcJsonParserError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("JSON parse error in fx.params: ", 0), 0u) << e.what();
    }
  }
}
