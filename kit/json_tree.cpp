// Builds the JSON tree: jsoncpp checks the whole document and decodes every key and scalar,
// a walk over the checked text keeps members in document order, repeated names included.
#include "kit/json_tree.h"

#include <json/reader.h>

#include <charconv>
#include <memory>

namespace kit {

namespace {

bool sameKey(const std::string& a, const std::string& b, JsonTree::Case match) {
  if (match == JsonTree::Case::Sensitive) return a == b;
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Reals keep 17 significant digits so that no float or double is lost on the way through text;
// std::to_chars ignores the C locale, which a toolkit may have switched to a decimal comma.
std::string valueText(const Json::Value& value) {
  switch (value.type()) {
    case Json::intValue:
      return std::to_string(value.asLargestInt());
    case Json::uintValue:
      return std::to_string(value.asLargestUInt());
    case Json::realValue: {
      char digits[40];
      auto end = std::to_chars(digits, digits + sizeof digits, value.asDouble(),
                               std::chars_format::general, 17);
      return std::string(digits, end.ptr);
    }
    case Json::stringValue:
      return value.asString();
    case Json::booleanValue:
      return value.asBool() ? "true" : "false";
    default:
      return {};
  }
}

// jsoncpp's report of the first fault on one line: "* Line 1, Column 24\n  Missing '}'..." becomes
// "line 1, column 24: Missing '}'...", so that a log line holds it whole.
std::string firstError(const std::string& errors) {
  std::string out;
  std::size_t start = 0;
  for (int lineNo = 0; lineNo < 2 && start < errors.size(); ++lineNo) {
    std::size_t end = errors.find('\n', start);
    if (end == std::string::npos) end = errors.size();
    std::string line = errors.substr(start, end - start);
    start = end + 1;
    std::size_t first = line.find_first_not_of(" *");
    if (first == std::string::npos) continue;
    line = line.substr(first);
    if (!out.empty()) out += ": ";
    out += line;
  }
  for (const char* word : {"Line ", "Column "}) {
    std::size_t at = out.find(word);
    if (at != std::string::npos) out[at] = static_cast<char>(out[at] - 'A' + 'a');
  }
  return out;
}

}  // namespace

// jsoncpp keeps object members in a sorted map and drops repeated names, so it only checks the
// document and decodes single tokens here; the structure comes from walking the text itself.
class JsonTreeBuilder {
 public:
  JsonTreeBuilder(std::string_view text, const std::string& sourceName)
      : text_(text), name_(sourceName) {
    Json::CharReaderBuilder options;  // jsoncpp's defaults: comments and trailing commas pass
    options["collectComments"] = false;
    options["failIfExtra"] = true;
    reader_.reset(options.newCharReader());
  }

  JsonTree build() {
    Json::Value checked;
    std::string errors;
    bool parsed = false;
    try {
      parsed = reader_->parse(text_.data(), text_.data() + text_.size(), &checked, &errors);
    } catch (const std::exception& e) {
      // jsoncpp throws for some faults (nesting past its stack limit) instead of reporting them,
      // with a message that names no file and no place.
      throw JsonTree::ExcJsonParserError("JSON parse error in " + name_ + ": " + e.what());
    }
    if (!parsed)
      throw JsonTree::ExcJsonParserError("JSON parse error in " + name_ + ": " +
                                         firstError(errors));
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
    JsonTree root;
    readNode(root);
    return root;
  }

 private:
  [[noreturn]] void fail(const char* what) const {
    throw JsonTree::ExcJsonParserError("JSON parse error in " + name_ + ": " + what +
                                       " at offset " + std::to_string(pos_));
  }

  bool at(char c) const { return pos_ < text_.size() && text_[pos_] == c; }
  bool atText(std::string_view s) const { return text_.substr(pos_, s.size()) == s; }

  void skipSpace() {
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
        ++pos_;
      } else if (atText("//")) {
        size_t end = text_.find('\n', pos_);
        pos_ = end == std::string_view::npos ? text_.size() : end + 1;
      } else if (atText("/*")) {
        size_t end = text_.find("*/", pos_ + 2);
        if (end == std::string_view::npos) fail("unterminated comment");
        pos_ = end + 2;
      } else {
        return;
      }
    }
  }

  // A quoted string token with its quotes, escapes left as written.
  std::string_view stringToken() {
    size_t start = pos_++;
    while (pos_ < text_.size() && text_[pos_] != '"') pos_ += text_[pos_] == '\\' ? 2 : 1;
    if (pos_ >= text_.size()) fail("unterminated string");
    ++pos_;
    return text_.substr(start, pos_ - start);
  }

  // A number, true, false or null: everything up to the next delimiter.
  std::string_view bareToken() {
    size_t start = pos_;
    while (pos_ < text_.size() &&
           std::string_view(",]}/ \t\r\n").find(text_[pos_]) == std::string_view::npos)
      ++pos_;
    if (pos_ == start) fail("value expected");
    return text_.substr(start, pos_ - start);
  }

  Json::Value decode(std::string_view token) {
    Json::Value value;
    std::string errors;
    if (!reader_->parse(token.data(), token.data() + token.size(), &value, &errors))
      fail("bad token");
    return value;
  }

  // Reads the elements of an object or array up to `close`; members read their key first.
  void readChildren(JsonTree& node, char close, bool keyed) {
    ++pos_;
    for (;;) {
      skipSpace();
      if (at(close)) break;
      JsonTree child;
      if (keyed) {
        if (!at('"')) fail("member name expected");
        child.key_ = decode(stringToken()).asString();
        skipSpace();
        if (!at(':')) fail("':' expected");
        ++pos_;
      }
      readNode(child);
      node.children_.push_back(std::move(child));
      skipSpace();
      if (at(',')) {
        ++pos_;
      } else if (!at(close)) {
        fail("',' expected");
      }
    }
    ++pos_;
  }

  void readNode(JsonTree& node) {
    skipSpace();
    if (at('{')) {
      node.type_ = JsonTree::NodeType::Object;
      readChildren(node, '}', true);
    } else if (at('[')) {
      node.type_ = JsonTree::NodeType::Array;
      readChildren(node, ']', false);
    } else {
      node.type_ = JsonTree::NodeType::Value;
      const std::string_view token = at('"') ? stringToken() : bareToken();
      node.text_ = std::string(token);
      node.value_ = valueText(decode(token));
    }
  }

  std::string_view text_;
  std::string name_;
  std::unique_ptr<Json::CharReader> reader_;
  size_t pos_ = 0;
};

JsonTree::JsonTree(const DataSourceRef& source) {
  const Buffer& bytes = source->buffer();
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  *this = JsonTreeBuilder(text, source->filePathHint()).build();
}

JsonTree JsonTree::parse(std::string_view text, const std::string& sourceName) {
  return JsonTreeBuilder(text, sourceName).build();
}

bool JsonTree::hasChild(const std::string& key, Case match) const {
  for (const JsonTree& child : children_)
    if (sameKey(child.key_, key, match)) return true;
  return false;
}

std::size_t JsonTree::countChildren(const std::string& key, Case match) const {
  std::size_t count = 0;
  for (const JsonTree& child : children_) count += sameKey(child.key_, key, match);
  return count;
}

const JsonTree& JsonTree::getChild(const std::string& key, Case match) const {
  for (const JsonTree& child : children_)
    if (sameKey(child.key_, key, match)) return child;
  throw ExcChildNotFound("JSON node " + (key_.empty() ? std::string("(root)") : key_) +
                         " has no child " + key);
}

}  // namespace kit
