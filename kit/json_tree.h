// A read-only JSON document as a tree of nodes: objects, arrays and values held as text.
//
// Parse with JsonTree(source) or JsonTree::parse(text); a syntax error throws ExcJsonParserError.
// Object members stay in document order, a repeated member name included (the reader decides
// what a repeat means). Numbers read as text: integers as written, reals with 17 significant
// digits, so that boost::lexical_cast<float> of the text gives the float nearest to the number.
// getChild(key) throws ExcChildNotFound when no child has that key; pass Case::Insensitive to
// match keys in any letter case (ASCII).
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "kit/data_source.h"

namespace kit {

class JsonTree {
 public:
  struct ExcChildNotFound : std::runtime_error {
    explicit ExcChildNotFound(const std::string& what) : std::runtime_error(what) {}
  };
  struct ExcJsonParserError : std::runtime_error {
    explicit ExcJsonParserError(const std::string& what) : std::runtime_error(what) {}
  };

  enum class NodeType { Object, Array, Value };
  enum class Case { Sensitive, Insensitive };

  // Parses the whole content of `source`; its file-path hint names it in error messages.
  explicit JsonTree(const DataSourceRef& source);
  static JsonTree parse(std::string_view text, const std::string& sourceName = "JSON text");

  NodeType getNodeType() const { return type_; }
  // The member name inside an object, empty for array elements and the root.
  const std::string& getKey() const { return key_; }
  // The text of a value node: a number, the string itself, "true", "false", or empty for null
  // and for objects and arrays.
  const std::string& getValue() const { return value_; }
  // A value node as the document writes it, for messages that quote the file: a number's own
  // digits (1e39, where getValue() gives 9.9999999999999994e+38), a string with its quotes.
  const std::string& getText() const { return text_; }
  const std::vector<JsonTree>& getChildren() const { return children_; }

  bool hasChild(const std::string& key, Case match = Case::Sensitive) const;
  // How many children have that key: a repeated member counts each time.
  std::size_t countChildren(const std::string& key, Case match = Case::Sensitive) const;
  // The first child with that key.
  const JsonTree& getChild(const std::string& key, Case match = Case::Sensitive) const;

 private:
  JsonTree() = default;
  friend class JsonTreeBuilder;

  NodeType type_ = NodeType::Value;
  std::string key_;
  std::string value_;
  std::string text_;
  std::vector<JsonTree> children_;
};

}  // namespace kit
