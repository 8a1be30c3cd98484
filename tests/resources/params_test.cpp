// Parameter sets read from ".params" files: values, names, options and every way a file fails.
// Relies on a temporary asset folder that the test fills; the package reads it as loose files.
#include "resources/params.h"

#include <gtest/gtest.h>

#include <boost/lexical_cast.hpp>
#include <optional>
#include <sstream>
#include <vector>

#include "kit/asset_folders.h"
#include "kit/console.h"
#include "kit/data_source.h"
#include "kit/json_tree.h"
#include "tests/support/temp_dir.h"

namespace {

// Outcome of loading one file; failureOf maps each exception type a load throws to one of these.
enum class Failure { None, MissingAsset, BrokenJson, NoValue, NotANumber, Duplicate };

// One parameter a loaded set must hold: value is compared with get, intValue with getInt and opts
// with the stored text exactly.
struct Expected {
  std::string name;
  float value;
  int intValue;
  std::string opts;
};

// One file's content and its expected outcome; params and absent are only checked when failure is
// None, since other cases skip the second load.
struct Case {
  const char* what;
  std::optional<std::string> json;  // no file at all when empty
  // Compared with ASSERT_EQ, so a wrong outcome ends the whole test rather than moving on to the
  // next case.
  Failure failure;
  std::vector<Expected> params;
  std::vector<std::string> absent;  // names that read as 0 and ignore set
  const char* logged = "";          // the line a refused file logs first
};

// Each case's position gives its asset name. The getInt case expects -2.7 to give -2, and 1e20 to
// give 2147483647 rather than overflow. The logged texts follow the asset name, so the
// "non-numeric value" case at position 11 expects "Parameter error: case11.params gives "a" the
// value "fast", which is no number".
const Case kCases[] = {
    {"empty object", "{}", Failure::None, {}, {"speed", ""}},
    {"names are case-sensitive",
     R"({"Speed": {"value": 2}})",
     Failure::None,
     {{"Speed", 2.0f, 2, ""}},
     {"speed", "SPEED"}},
    {"long names match whole, not by prefix",
     R"({"floorFresnelPower": {"value": 3}, "floorFresnel": {"value": 1}})",
     Failure::None,
     {{"floorFresnelPower", 3.0f, 3, ""}, {"floorFresnel", 1.0f, 1, ""}},
     {"floorFresnelPowe", "floorFresnelPower2", "floor"}},
    {"value and opts keys in any case",
     R"({"a": {"VALUE": 1.5, "Opts": "min=0 max=2"}, "b": {"value": 1.5}})",
     Failure::None,
     {{"a", 1.5f, 1, "min=0 max=2"}, {"b", 1.5f, 1, ""}},
     {}},
    {"0.1 is the nearest float",
     R"({"a": {"value": 0.1}})",
     Failure::None,
     {{"a", 0.1f, 0, ""}},
     {}},
    {"getInt truncates toward zero",
     R"({"neg": {"value": -2.7}, "pos": {"value": 2.7}, "big": {"value": 1e20}})",
     Failure::None,
     {{"neg", -2.7f, -2, ""}, {"pos", 2.7f, 2, ""}, {"big", 1e20f, 2147483647, ""}},
     {}},
    {"bare number member", R"({"a": 1})", Failure::NoValue, {}, {}},
    {"object without value", R"({"a": {"opts": "x"}})", Failure::NoValue, {}, {}},
    {"duplicate name", R"({"a": {"value": 1}, "a": {"value": 2}})", Failure::Duplicate, {}, {}},
    // Only the first would count, so an edit made by adding a line would never show.
    {"second value",
     R"({"a": {"value": 5, "opts": "", "value": 0}})",
     Failure::Duplicate,
     {},
     {},
     R"(gives "a" a second "value")"},
    {"second value in another letter case",
     R"({"a": {"value": 1}, "b": {"Value": 5, "VALUE": 0}})",
     Failure::Duplicate,
     {},
     {},
     R"(gives "b" a second "value")"},
    {"non-numeric value",
     R"({"a": {"value": "fast"}})",
     Failure::NotANumber,
     {},
     {},
     R"(gives "a" the value "fast", which is no number)"},
    {"a boolean",
     R"({"a": {"value": true}})",
     Failure::NotANumber,
     {},
     {},
     R"(gives "a" the value true, which is no number)"},
    // Values that the cast would read but no scene can draw with.
    {"NaN",
     R"({"a": {"value": "nan"}})",
     Failure::NotANumber,
     {},
     {},
     R"(gives "a" the value "nan", which is no finite number)"},
    {"infinity",
     R"({"a": {"value": "inf"}})",
     Failure::NotANumber,
     {},
     {},
     R"(gives "a" the value "inf", which is no finite number)"},
    {"minus infinity",
     R"({"a": {"value": "-Infinity"}})",
     Failure::NotANumber,
     {},
     {},
     R"(gives "a" the value "-Infinity", which is no finite number)"},
    {"past float range",
     R"({"a": {"value": -1e39}})",
     Failure::NotANumber,
     {},
     {},
     R"(gives "a" the value -1e39, which is out of float range)"},
    {"an array",
     R"({"a": {"value": [1]}})",
     Failure::NotANumber,
     {},
     {},
     R"(gives "a" a value that is an array, not a number)"},
    {"an object",
     R"({"a": {"value": {"x": 1}}})",
     Failure::NotANumber,
     {},
     {},
     R"(gives "a" a value that is an object, not a number)"},
    {"null",
     R"({"a": {"value": null}})",
     Failure::NotANumber,
     {},
     {},
     R"(gives "a" a value that is null, not a number)"},
    {"missing file", std::nullopt, Failure::MissingAsset, {}, {}},
    {"broken JSON", R"({"a": {"value": 1})", Failure::BrokenJson, {}, {}},
    {"root is no object", "[1, 2]", Failure::BrokenJson, {}, {}},
};

// Builds a set and drops it, turning the thrown type into a Failure; a duplicate is thrown as a
// bare C string whose text is checked too. Any other thrown type leaves this function uncaught.
Failure failureOf(const std::string& asset) {
  try {
    // The set is destroyed at the end of the try block, so on success the list checked right after
    // the load should be empty again.
    ParamSet set(asset);
  } catch (const kit::AssetLoadExc&) {
    return Failure::MissingAsset;
  } catch (const kit::JsonTree::ExcJsonParserError&) {
    return Failure::BrokenJson;
  } catch (const kit::JsonTree::ExcChildNotFound&) {
    return Failure::NoValue;
  } catch (const boost::bad_lexical_cast&) {
    return Failure::NotANumber;
  } catch (const char* text) {
    EXPECT_STREQ(text, "Duplicate parameter");
    return Failure::Duplicate;
  }
  return Failure::None;
}

}  // namespace

TEST(ParamsTest, FilesGiveTheirValuesOrFailAsSpecified) {
  // Asset lookup is reset to this one folder, so each case name resolves only to the file this
  // test wrote.
  testsupport::TempDir folder{"params"};
  kit::resetAssetDirectories();
  kit::addAssetDirectory(folder.path());

  int index = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // The missing-file case writes nothing, so its name resolves to no file.
    std::string asset = "case" + std::to_string(index++) + ".params";
    if (c.json) testsupport::writeFile(folder / asset, *c.json);

    std::ostringstream log;
    // The console points at the local log only around the load, and is cleared before any ASSERT
    // can leave the loop with it still set.
    kit::setConsoleStream(&log);
    const Failure failure = failureOf(asset);
    kit::setConsoleStream(nullptr);
    ASSERT_EQ(failure, c.failure);
    // logged defaults to "", so its first char is the terminator and the check is skipped.
    if (*c.logged) {
      EXPECT_EQ(log.str(), "Parameter error: " + asset + " " + c.logged + "\n");
    }
    // A failed load must not leave an entry in the shared paramSets list.
    EXPECT_TRUE(paramSets.empty()) << "a set that failed to load stays listed";
    if (c.failure != Failure::None) continue;

    {
      // The inner block bounds this set's lifetime, so the check after it can see the set removed
      // from paramSets.
      ParamSet set(asset);
      ASSERT_EQ(paramSets.size(), 1u);
      EXPECT_EQ(paramSets.front(), &set);
      EXPECT_EQ(set.parameters().size(), c.params.size());
      for (const Expected& p : c.params) {
        SCOPED_TRACE(p.name);
        ASSERT_EQ(set.parameters().count(p.name), 1u);
        const Param& param = *set.parameters().at(p.name);
        // Compared exactly, so the 0.1 case passes only if the stored value equals 0.1f.
        EXPECT_EQ(set.get(p.name), p.value);
        EXPECT_EQ(param.getInt(), p.intValue);
        EXPECT_EQ(param.opts, p.opts);
        // 42.5 is exact in float, so exact comparison after the write is sound.
        set.set(p.name, 42.5f);
        EXPECT_EQ(set.get(p.name), 42.5f);
      }
      // Writing a name the file does not give must be ignored and must not add an entry, which the
      // size check after the loop confirms.
      for (const std::string& name : c.absent) {
        set.set(name, 5.0f);
        EXPECT_EQ(set.get(name), 0.0f) << name;
      }
      EXPECT_EQ(set.parameters().size(), c.params.size());
    }
    EXPECT_TRUE(paramSets.empty());
  }
  // Cleared so later tests do not look up assets in this folder.
  kit::resetAssetDirectories();
}

// A name that the file does not give reads as 0, as the scenes and scripts rely on, and says so
// once per run for each file and name, however often it is read and by however many sets.
TEST(ParamsTest, NameTheFileDoesNotGiveReadsAsZeroAndIsToldOnce) {
  testsupport::TempDir folder{"params"};
  kit::resetAssetDirectories();
  kit::addAssetDirectory(folder.path());
  // The file gives "levles" while the reads below ask for "levels".
  testsupport::writeFile(folder / "renamed.params", R"({"levles": {"value": 5}})");
  testsupport::writeFile(folder / "other.params", R"({"count": {"value": 8}})");

  std::ostringstream log;
  kit::setConsoleStream(&log);
  {
    ParamSet set("renamed.params");
    // Three frames of identical reads must still log only one warning for "levels".
    for (int frame = 0; frame < 3; ++frame) {
      EXPECT_EQ(set.get("levels"), 0.0f);
      EXPECT_EQ(set.get("levles"), 5.0f);
    }
    // A write to an unknown name logs nothing; only reads are reported.
    set.set("levels", 2.0f);  // ignored, and no reading
    // Names are case-sensitive, so "Levles" is another missing name with its own warning.
    EXPECT_EQ(set.get("Levles"), 0.0f);
  }
  {
    // The same file and name read again by a new set adds no line; the other file logs its own
    // line for "levels".
    ParamSet again("renamed.params");  // an effect set up once more in the same run
    EXPECT_EQ(again.get("levels"), 0.0f);
    ParamSet other("other.params");
    EXPECT_EQ(other.get("levels"), 0.0f);
    EXPECT_EQ(other.get("count"), 8.0f);
  }
  // Restored before the comparison so a failed expectation does not leave the console pointing at
  // the local log.
  kit::setConsoleStream(nullptr);
  kit::resetAssetDirectories();
  // Lines appear in the order of each file and name's first read.
  EXPECT_EQ(log.str(),
            "Parameter warning: renamed.params gives no \"levels\"; it reads as 0\n"
            "Parameter warning: renamed.params gives no \"Levles\"; it reads as 0\n"
            "Parameter warning: other.params gives no \"levels\"; it reads as 0\n");
}
