// Fuzz target for the JSON tree and the parameter-set reader: any text parses or is refused with
// the reader's documented errors, and every node of a parsed tree can be walked.
#include <boost/lexical_cast.hpp>
#include <sstream>
#include <string_view>

#include "kit/console.h"
#include "kit/json_tree.h"
#include "resources/params.h"
#include "tests/fuzz/fuzz_harnesses.h"

namespace {

std::size_t walk(const kit::JsonTree& node) {
  std::size_t count = 1 + node.getKey().size() + node.getValue().size();
  for (const kit::JsonTree& child : node.getChildren()) count += walk(child);
  return count;
}

}  // namespace

int fuzz::params(const std::uint8_t* data, std::size_t size) {
  // The reader logs each refused parameter; a fuzzing run would be all log.
  static std::ostringstream discarded;
  discarded.str("");
  kit::setConsoleStream(&discarded);
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    kit::JsonTree root = kit::JsonTree::parse(text, "fuzz.params");
    if (walk(root) == 0) fail("an empty walk");
    std::map<std::string, std::unique_ptr<Param>, std::less<>> parameters;
    readParameters(root, "fuzz.params", parameters);
    for (const auto& entry : parameters) entry.second->getInt();
  } catch (const kit::JsonTree::ExcJsonParserError&) {
  } catch (const kit::JsonTree::ExcChildNotFound&) {
  } catch (const boost::bad_lexical_cast&) {
  } catch (const char*) {
  }
  kit::setConsoleStream(nullptr);
  return 0;
}
