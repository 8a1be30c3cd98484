// Parameter sets: the named float tuning values of an effect, read from its JSON ".params" asset.
// Relies on the package loader for the file and kit::JsonTree to read it.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>

// The tweak panel a parameter could be shown on. This platform has none, so the type is never
// defined; it only keeps the parameter's interface operation in place.
class InterfacePanel;

class Param {
 public:
  virtual ~Param() = default;
  virtual float getFloat() const = 0;
  virtual std::int32_t getInt() const = 0;
  virtual void setFloat(float value) = 0;
  virtual void addToInterface(InterfacePanel* panel, const std::string& name) = 0;

  std::string opts;  // the file's "opts" text, kept for a panel and not interpreted
};

class ParamFloat : public Param {
 public:
  explicit ParamFloat(float value) : value_(value) {}
  float getFloat() const override { return value_; }
  std::int32_t getInt() const override;
  void setFloat(float value) override { value_ = value; }
  void addToInterface(InterfacePanel* panel, const std::string& name) override;

 private:
  float value_;
};

class ParamSet {
 public:
  // Reads the set from the ".params" asset `name`. Throws kit::AssetLoadExc for a missing asset,
  // kit::JsonTree::ExcJsonParserError for bad JSON, kit::JsonTree::ExcChildNotFound for a
  // parameter without "value", boost::bad_lexical_cast for a value that is no number and the
  // plain string "Duplicate parameter" for a repeated name or a parameter with two "value" keys
  // (in any letter case).
  explicit ParamSet(const std::string& name);
  ~ParamSet();
  ParamSet(const ParamSet&) = delete;
  ParamSet& operator=(const ParamSet&) = delete;

  // The parameter's value; 0 for a name the set does not hold (names match exactly), with a
  // "Parameter warning" line the first time in the run that the name is read from this file.
  // Scenes and scripts look values up every frame, so a lookup makes no string of its own.
  float get(std::string_view name) const;
  // Changes the parameter's value until the set is deleted; a name the set does not hold is
  // ignored.
  void set(std::string_view name, float value);

  const std::string& name() const { return name_; }
  const std::map<std::string, std::unique_ptr<Param>, std::less<>>& parameters() const {
    return parameters_;
  }

 private:
  std::string name_;
  std::map<std::string, std::unique_ptr<Param>, std::less<>> parameters_;
};

namespace kit {
class JsonTree;
}

// What ParamSet's constructor does with its asset's tree, with the same errors (`sourceName` names
// the asset in them); adds to `parameters`.
void readParameters(const kit::JsonTree& root, const std::string& sourceName,
                    std::map<std::string, std::unique_ptr<Param>, std::less<>>& parameters);

// Every live parameter set, in order of creation.
extern std::list<ParamSet*> paramSets;
