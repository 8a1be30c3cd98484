// Parameter sets read from ".params" JSON assets, and the list of the live ones.
// Relies on loadFromPackage for the bytes, kit::JsonTree for the structure, boost for numbers.
#include "resources/params.h"

#include <boost/lexical_cast.hpp>
#include <charconv>
#include <cmath>
#include <set>
#include <typeinfo>

#include "kit/console.h"
#include "kit/json_tree.h"
#include "kit/saturate.h"
#include "resources/package.h"

std::list<ParamSet*> paramSets;

std::int32_t ParamFloat::getInt() const {
  return kit::saturatingInt(value_);
}

// No tweak panel exists on this platform, so there is nothing to add the value to.
void ParamFloat::addToInterface(InterfacePanel*, const std::string&) {}

namespace {

// What is thrown names neither the file nor the parameter (a plain text, the JSON tree's or
// boost's own), so both go to the log first.
void parameterError(const std::string& sourceName, const std::string& name,
                    const std::string& what) {
  kit::console() << "Parameter error: " << sourceName << " gives \"" << name << "\" " << what
                 << std::endl;
}

// The whole text is a number, read without the C locale (a toolkit may have made it a comma).
bool isNumber(const std::string& text) {
  double number = 0.0;
  const char* end = text.data() + text.size();
  auto result = std::from_chars(text.data(), end, number);
  return result.ec != std::errc::invalid_argument && result.ptr == end;
}

// What a value that is no number holds, for its message: only value nodes have text to quote.
std::string notANumber(const kit::JsonTree& value) {
  using kit::JsonTree;
  if (value.getNodeType() == JsonTree::NodeType::Array)
    return "a value that is an array, not a number";
  if (value.getNodeType() == JsonTree::NodeType::Object)
    return "a value that is an object, not a number";
  if (value.getText() == "null") return "a value that is null, not a number";
  return "the value " + value.getText() + ", which is no number";
}

// The parameter's float. Every refusal is boost's bad_lexical_cast, as a text that is no number
// gives it, after a line that names the file, the parameter and what is wrong with the value.
float numberOf(const kit::JsonTree& value, const std::string& sourceName, const std::string& name) {
  if (value.getNodeType() != kit::JsonTree::NodeType::Value || value.getText() == "null") {
    parameterError(sourceName, name, notANumber(value));
    throw boost::bad_lexical_cast(typeid(kit::JsonTree), typeid(float));
  }
  float number = 0.0f;
  try {
    number = boost::lexical_cast<float>(value.getValue());
  } catch (const boost::bad_lexical_cast&) {
    // A number past float's range fails the same cast as a word does; it is told apart here
    // and quoted as the file writes it.
    if (isNumber(value.getValue()))
      parameterError(sourceName, name,
                     "the value " + value.getText() + ", which is out of float range");
    else
      parameterError(sourceName, name, notANumber(value));
    throw;
  }
  // The cast reads the texts "nan" and "inf" as well; no scene can draw with them (a NaN
  // darkens whatever it shades, an infinite count never ends).
  if (!std::isfinite(number)) {
    parameterError(sourceName, name,
                   "the value " + value.getText() + ", which is no finite number");
    throw boost::bad_lexical_cast(typeid(std::string), typeid(float));
  }
  return number;
}

// The names read from each file that it does not give, each told once per run: a renamed or
// misspelt parameter reads as 0, which a scene may draw as nothing.
void warnMissing(const std::string& sourceName, std::string_view name) {
  static std::map<std::string, std::set<std::string, std::less<>>, std::less<>> told;
  auto& names = told[sourceName];
  if (names.count(name)) return;
  names.emplace(name);
  kit::console() << "Parameter warning: " << sourceName << " gives no \"" << name
                 << "\"; it reads as 0" << std::endl;
}

}  // namespace

void readParameters(const kit::JsonTree& root, const std::string& sourceName,
                    std::map<std::string, std::unique_ptr<Param>, std::less<>>& parameters) {
  using kit::JsonTree;
  if (root.getNodeType() != JsonTree::NodeType::Object)
    throw JsonTree::ExcJsonParserError(sourceName + " is not a JSON object of parameters");
  for (const JsonTree& member : root.getChildren()) {
    if (parameters.count(member.getKey())) {
      parameterError(sourceName, member.getKey(), "twice");
      throw "Duplicate parameter";
    }
    const std::size_t values = member.countChildren("value", JsonTree::Case::Insensitive);
    if (values == 0) parameterError(sourceName, member.getKey(), "no \"value\"");
    // Only the first would count: an edit made by adding a second one would never show.
    if (values > 1) {
      parameterError(sourceName, member.getKey(), "a second \"value\"");
      throw "Duplicate parameter";
    }
    const JsonTree& value = member.getChild("value", JsonTree::Case::Insensitive);
    const float number = numberOf(value, sourceName, member.getKey());
    auto param = std::make_unique<ParamFloat>(number);
    if (member.hasChild("opts", JsonTree::Case::Insensitive))
      param->opts = member.getChild("opts", JsonTree::Case::Insensitive).getValue();
    parameters[member.getKey()] = std::move(param);
  }
}

ParamSet::ParamSet(const std::string& name) : name_(name) {
  paramSets.push_back(this);
  // A set that fails to load never reaches its destructor, so it leaves the list here.
  try {
    readParameters(kit::JsonTree(loadFromPackage(name_)), name_, parameters_);
  } catch (...) {
    paramSets.remove(this);
    throw;
  }
}

ParamSet::~ParamSet() {
  paramSets.remove(this);
  for (auto& entry : parameters_) entry.second.reset();
}

float ParamSet::get(std::string_view name) const {
  auto found = parameters_.find(name);
  if (found != parameters_.end()) return found->second->getFloat();
  warnMissing(name_, name);
  return 0.0f;
}

void ParamSet::set(std::string_view name, float value) {
  auto found = parameters_.find(name);
  if (found != parameters_.end()) found->second->setFloat(value);
}
