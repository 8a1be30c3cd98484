// Bad input as a user meets it: the real frame runner on broken assets, packages, sound and GL,
// with the exact lines it prints and its exit status (docs/troubleshooting.md).
// Relies on build/quon-frames, the repository's assets, kit::storage and setpriv when root.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "kit/image.h"
#include "kit/storage/storage.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

struct ShowRun {
  int status = -1;
  std::vector<std::string> lines;  // every non-empty output line but the package's upkeep
  std::string text;                // everything, for failure messages
};

// Runs quon-frames in `folder` at show time 0 on SDL's dummy sound driver, with `environment`
// (VAR=value words, which may name another driver) and `prefix` (a command to run it under).
// "Compiled: " and "Compressed: " lines are the package filling itself, which a fresh folder
// always does; they are left out of `lines`.
ShowRun runFrames(const fs::path& folder, const std::string& environment = "",
                  const std::string& prefix = "") {
  ShowRun run;
  run.text = testsupport::runCommand("cd '" + folder.string() + "' && " + prefix +
                                         " env SDL_AUDIODRIVER=dummy " + environment +
                                         " '" QUON_BINARY_DIR
                                         "/quon-frames' --size 96x54 --no-aa --times 0 "
                                         "--out frames 2>&1",
                                     &run.status);
  std::istringstream in(run.text);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line.rfind("Compiled: ", 0) == 0 || line.rfind("Compressed: ", 0) == 0)
      continue;
    run.lines.push_back(line);
  }
  return run;
}

// A scratch folder whose assets/ holds `files`, found before the repository's own assets.
void writeAssets(const fs::path& folder, const std::map<std::string, std::string>& files) {
  fs::create_directories(folder / "assets");
  for (const auto& [name, text] : files) testsupport::writeFile(folder / "assets" / name, text);
}

// The run printed exactly these lines (each a regular expression), and then, when `more` is
// set, anything further (a compiler's own log).
void expectLines(const ShowRun& run, const std::vector<std::string>& expected, bool more = false) {
  if (more ? run.lines.size() < expected.size() : run.lines.size() != expected.size()) {
    ADD_FAILURE() << "printed " << run.lines.size() << " lines, want " << expected.size() << ":\n"
                  << run.text;
    return;
  }
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_TRUE(std::regex_match(run.lines[i], std::regex(expected[i])))
        << "line " << i << ": " << run.lines[i] << "\nwant: " << expected[i];
}

std::string quoted(const std::string& text) {
  return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

// A valid PNG of width x height black pixels; with `declared`, a 1 x 1 one whose header claims
// that size instead (the decoder meets the claim before any pixel).
std::string pngBytes(int width, int height, bool declared = false) {
  testsupport::TempDir folder{"bad-input-png"};
  kit::writePng(folder / "image.png",
                kit::Surface8u(declared ? 1 : width, declared ? 1 : height, false));
  const kit::Buffer bytes = testsupport::readFile(folder / "image.png");
  std::string png(bytes.begin(), bytes.end());
  for (int i = 0; declared && i < 4; ++i) {
    png[16 + i] = static_cast<char>(width >> (24 - 8 * i));
    png[20 + i] = static_cast<char>(height >> (24 - 8 * i));
  }
  return png;
}

const std::string kLoading = quoted("Error: Sorry, there was some problem loading the demo.  :/");
const std::string kShaders = quoted("Error: Sorry, there was some problem creating shaders.  :/");

// The repository's asset `name` as text.
std::string asset(const std::string& name) {
  const kit::Buffer bytes = testsupport::readFile(QUON_SOURCE_DIR "/assets/" + name);
  return std::string(bytes.begin(), bytes.end());
}

// `text` with its first `from` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << "no " << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// The repository's script `asset` with `edit` applied: `line` appended, or put after the first
// line that starts with `after`.
std::string editedScript(const std::string& name, const std::string& line,
                         const std::string& after = "") {
  std::string text = asset(name);
  if (after.empty()) return text + "\n" + line + "\n";
  const std::size_t at = text.find("\n" + after);
  const std::size_t end = at == std::string::npos ? at : text.find('\n', at + 1);
  EXPECT_NE(end, std::string::npos) << name << " has no line starting with " << after;
  return end == std::string::npos ? text : text.insert(end + 1, line + "\n");
}

// A common strict mode: writing a global that the script has not declared is an error.
const char* const kStrictWrites =
    "setmetatable(_G, {__newindex = function(t, k) error(\"undeclared global \" .. tostring(k), "
    "2) end})";

// The stack lines of a recursion in `script` that overflows: the innermost and outermost ten
// levels around a line with how many were left out. A recursion through the C function
// `through` has its levels among the script's.
std::vector<std::string> overflowLines(const std::string& script, const std::string& through = "") {
  std::vector<std::string> lines{"Script error: " + quoted(script) + ":[0-9]+: stack overflow"};
  std::string level = quoted(script) + "\\([0-9]+\\): (f|\\?)";
  if (!through.empty()) level = "(" + level + "|" + quoted("[C](-1): " + through) + ")";
  for (int i = 0; i < 10; ++i) lines.push_back(level);
  lines.push_back("\\([0-9]+ stack levels left out\\)");
  for (int i = 0; i < 10; ++i) lines.push_back(level);
  return lines;
}

struct Case {
  const char* what;
  std::map<std::string, std::string> files;
  std::vector<std::string> lines;
  int status;
  bool more = false;
  // Whether the frame is drawn before a failure (one at shutdown).
  bool drawnFirst = false;
};

void runCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir folder{"bad-input"};
    writeAssets(folder.path(), c.files);
    ShowRun run = runFrames(folder.path());
    EXPECT_EQ(run.status, c.status) << run.text;
    expectLines(run, c.lines, c.more);
    // A run that fails before its shutdown ends before its first frame is drawn; one that goes
    // on draws it.
    EXPECT_EQ(fs::exists(folder / "frames" / "frame-0.00.png"), c.status == 0 || c.drawnFirst);
  }
}

}  // namespace

TEST(BadInputTest, SetupFailuresShowTheirMessageAndExitOne) {
  const char* brokenMeshTimeline = "local m = mesh:new('brokenMesh')\nfunction draw(t) end\n";
  runCases({
      {"bad JSON",
       {{"fxRoom1.params", "{ \"a\": { \"value\": 1 }, "}},
       {kLoading, quoted("Loading error: JSON parse error in fxRoom1.params: line 1, column 24: "
                         "Missing '}' or object member name")},
       1},
      {"duplicate parameter",
       {{"fxRoom1.params", R"({ "a": { "value": 1 }, "a": { "value": 2 } })"}},
       {quoted("Parameter error: fxRoom1.params gives \"a\" twice"), kLoading,
        "Loading error: Duplicate parameter"},
       1},
      {"parameter with a second value",
       {{"fxRoom1.params", R"({ "a": { "value": 1, "Value": 2 } })"}},
       {quoted("Parameter error: fxRoom1.params gives \"a\" a second \"value\""), kLoading,
        "Loading error: Duplicate parameter"},
       1},
      {"parameter without a value",
       {{"fxRoom1.params", R"({ "a": 3 })"}},
       {quoted("Parameter error: fxRoom1.params gives \"a\" no \"value\""), kLoading,
        "Loading error: JSON node a has no child value"},
       1},
      {"parameter whose value is no number",
       {{"fxRoom1.params", R"({ "a": { "value": "abc" } })"}},
       {quoted("Parameter error: fxRoom1.params gives \"a\" the value \"abc\", which is no "
               "number"),
        kLoading, "Loading error: bad lexical cast: .+"},
       1},
      {"parameter past float range",
       {{"fxRoom1.params", R"({ "occlusion": { "value": 1e39 } })"}},
       {quoted("Parameter error: fxRoom1.params gives \"occlusion\" the value 1e39, which is out "
               "of float range"),
        kLoading, "Loading error: bad lexical cast: .+"},
       1},
      {"parameter that is not finite",
       {{"fxRoom1.params", R"({ "occlusion": { "value": "nan" } })"}},
       {quoted("Parameter error: fxRoom1.params gives \"occlusion\" the value \"nan\", which is no "
               "finite number"),
        kLoading, "Loading error: bad lexical cast: .+"},
       1},
      {"parameter whose value is an array",
       {{"fxRoom1.params", R"({ "occlusion": { "value": [1] } })"}},
       {quoted("Parameter error: fxRoom1.params gives \"occlusion\" a value that is an array, not "
               "a number"),
        kLoading, "Loading error: bad lexical cast: .+"},
       1},
      // GL would take it without texels, and room 2 would draw dark.
      {"image larger than the largest texture",
       {{"Room2Ao.png", pngBytes(40000, 1)}},
       {kLoading, R"(Loading error: Room2Ao\.png is 40000x1 pixels, more than the largest )"
                  R"(texture of ([0-9]+)x\1)"},
       1},
      {"image too large to decode",
       {{"Room2Ao.png", pngBytes(20000, 20000, true)}},
       {kLoading, quoted("Loading error: Cannot decode Room2Ao.png: too large")},
       1},
      {"missing asset",
       {{"demo.s", "local m = mesh:new('noSuchMesh')\nfunction draw(t) end\n"}},
       {kLoading, "Loading error: Asset not found: noSuchMesh\\.obj"},
       1},
      {"malformed OBJ",
       {{"demo.s", brokenMeshTimeline}, {"brokenMesh.obj", "v 0 0 0\nv 1 0 0\nf 1 2 9\n"}},
       {kLoading, "Loading error: brokenMesh\\.obj: OBJ line 3: face refers to position 9 of 2"},
       1},
      // The compiler's lines name the stage and the file, and count the file's own lines: the
      // composite's three lines of defines come before its first.
      {"shader that does not compile",
       {{"postBlur21.frag", "this is not GLSL\n"}},
       {kShaders, "FRAGMENT: postBlur21\\.frag:1\\(.+"},
       1,
       true},
      {"shader error on the first line after the defines",
       {{"postDOF2.frag", "not glsl;\n" + asset("postDOF2.frag")}},
       {kShaders, "FRAGMENT: postDOF2\\.frag:1\\(.+"},
       1,
       true},
      {"byte that is not ASCII",
       {{"postBlur21.frag", replaced(asset("postBlur21.frag"), "Amplify;", "Amplifi\xc3\xa9;")}},
       {kShaders, quoted("FRAGMENT: postBlur21.frag:4(21): error: byte 0xC3 is not ASCII, which "
                         "GLSL code must be")},
       1},
      // The driver's shader cache has seen this text compile as a fragment shader.
      {"fragment shader copied over a vertex shader",
       {{"quon.vert", asset("quon.frag")}},
       {kShaders, "VERTEX: quon\\.vert:[0-9]+\\(.+"},
       1,
       true},
      // Each line of the linker's log once, naming both files.
      {"shaders that do not link",
       {{"postCopy.frag",
         replaced(replaced(asset("postCopy.frag"), "varying vec2 uv;", "varying vec2 uv, uv2;"),
                  "(Source, uv)", "(Source, uv2)")}},
       {kShaders, "LINK: postCopy\\.vert \\+ postCopy\\.frag: error: .*uv2.*"},
       1},
      {"empty shader file",
       {{"postCopy.frag", ""}},
       {kShaders, quoted("FRAGMENT: postCopy.frag: error: the file is empty")},
       1},
      // GL would read the code up to the NUL, what follows it unseen.
      {"NUL in a shader",
       {{"postCopy.frag", asset("postCopy.frag") + std::string("\0 not glsl", 10)}},
       {kShaders, quoted("FRAGMENT: postCopy.frag:10(1): error: byte 0x00 is a control "
                         "character, which GLSL code must not hold")},
       1},
      // The scene draws nothing with the 0 it reads, and the run goes on.
      {"parameter renamed in its file",
       {{"fxSplotches.params", replaced(asset("fxSplotches.params"), "\"levels\"", "\"levles\"")}},
       {quoted("Parameter warning: fxSplotches.params gives no \"levels\"; it reads as 0")},
       0},
      {"shader with a #version line of its own",
       {{"postBlur21.frag", "#version 120\n" + asset("postBlur21.frag")}},
       {},
       0},
  });
}

// Each message names the script it comes from, the host's writes of globals included.
TEST(BadInputTest, ScriptFailuresAreLoggedAndAFailedCallEndsTheShow) {
  runCases({
      // A script that does not compile has no definitions, so the first call finds none.
      {"syntax error",
       {{"demo.s", "function draw( end\n"}},
       {quoted("Script compile error: demo.s:1: <name> or '...' expected near 'end'"),
        quoted("Script error: demo.s has no function draw (attempt to call a nil value)")},
       1},
      // A callback the host calls that the script lacks is named with its script.
      {"update renamed in an effect's script",
       {{"fxSplotches.s",
         std::regex_replace(editedScript("fxSplotches.s", ""), std::regex("function update\\("),
                            "function Update(")}},
       {quoted("Script error: fxSplotches.s has no function update (attempt to call a nil value)")},
       1},
      // lua_close would drop it: the host runs the script's own finalisers before it.
      {"error in a finaliser at shutdown",
       {{"demo.s",
         "kept = newproxy(true)\ngetmetatable(kept).__gc = function() error('late') end\n"
         "function draw(t) end\n"}},
       {quoted("Script error: demo.s:2: late"), quoted("[C](-1): error"), quoted("demo.s(2): ?"),
        quoted("[C](-1): ?")},
       1,
       false,
       true},
      {"error in the top-level code",
       {{"demo.s", "function draw(t) end\nerror('boom')\n"}},
       {quoted("Script demo.s error: demo.s:2: boom")},
       0},
      {"error in a called function",
       {{"demo.s", "function draw(t)\n  local x = nil\n  x.y = 1\nend\n"}},
       {quoted("Script error: demo.s:3: attempt to index local 'x' (a nil value)"),
        quoted("demo.s(3): ?")},
       1},
      // Placed at the line that asked the host, naming the call, with the stack lines.
      {"host failure inside a call",
       {{"demo.s", "function draw(t)\n  m = mesh:new('noSuchMesh')\nend\n"}},
       {quoted("Script error: demo.s:2: Asset not found: noSuchMesh.obj (in script demo.s's call "
               "draw)"),
        quoted("[C](-1): new"), quoted("demo.s(2): ?")},
       1},
      {"shader that does not compile, made in draw",
       {{"demo.s", "function draw(t)\n  s = shader:new('postCopy.vert', 'broken.frag', '')\nend\n"},
        {"broken.frag", "void main() { oops }\n"}},
       {quoted("Script error: demo.s:2: FRAGMENT: broken.frag:") + ".*"},
       1,
       true},
      // LuaJIT's own overflow of the Lua stack inside a C function carries no place of its own:
      // the innermost Lua line is the __tostring's, or with its tail call the line that asked.
      {"stack overflow through __tostring",
       {{"demo.s",
         "local t = setmetatable({}, {__tostring = function(self) return (string.format('%s', "
         "self)) end})\nfunction draw(t0)\n  local s = string.format('%s', t)\nend\n"}},
       {quoted("Script error: demo.s:1: stack overflow")},
       1,
       true},
      {"stack overflow through __tostring's tail call",
       {{"demo.s",
         "local t = setmetatable({}, {__tostring = function(self) return string.format('%s%s', "
         "'x', self) end})\nfunction draw(t0)\n  local s = string.format('%s', t)\nend\n"}},
       {quoted("Script error: demo.s:3: stack overflow")},
       1,
       true},
      {"stack overflow in an effect's update",
       {{"fxSplotches.s", editedScript("fxSplotches.s",
                                       "local function f(n) return 1 + f(n + 1) "
                                       "end f(1)",
                                       "function update(")}},
       overflowLines("fxSplotches.s"),
       1},
      // Each level of these nests on the C stack as well, which LuaJIT does not check.
      {"stack overflow through a C function in an effect's update",
       {{"fxSplotches.s",
         editedScript("fxSplotches.s",
                      "local function f(n) return (string.gsub('a', 'a', function() if n > 0 "
                      "then return f(n - 1) end return 'b' end)) end f(2000)",
                      "function update(")}},
       overflowLines("fxSplotches.s", "gsub"),
       1},
      {"stack overflow through coroutines in an effect's update",
       {{"fxSplotches.s",
         editedScript("fxSplotches.s", "local function f() return coroutine.wrap(f)() end f()",
                      "function update(")}},
       // coroutine.wrap places the error it raises again where it was called, as Lua does.
       {"Script error: fxSplotches\\.s:[0-9]+: fxSplotches\\.s:[0-9]+: stack overflow",
        quoted("[C](-1): f"), "fxSplotches\\.s\\([0-9]+\\): \\?"},
       1},
      // The host's writes of the timeline's callbacks and of "_params_" in every script.
      {"strict mode in the timeline",
       {{"demo.s", editedScript("demo.s", kStrictWrites)}},
       {"Script error: undeclared global drawRoom1", quoted("[C](-1): error"),
        "demo\\.s\\([0-9]+\\): \\?", quoted("[C](-1): ?")},
       1},
      {"strict mode in the common script",
       {{"fxCommon.s", editedScript("fxCommon.s", kStrictWrites)}},
       {"Script error: undeclared global _params_", quoted("[C](-1): error"),
        "fxCommon\\.s\\([0-9]+\\): \\?", quoted("[C](-1): ?")},
       1},
      // fxDestructo's model globals before its update, drawn at once by a timeline of its own.
      {"strict mode in fxDestructo without modelRadius",
       {{"demo.s", "function draw(t) drawChick(t, 0, 0, 0) end\n"},
        {"fxDestructo.s",
         editedScript("fxDestructo.s", std::string("modelRadius = nil\n") + kStrictWrites)}},
       {"Script error: undeclared global modelRadius", quoted("[C](-1): error"),
        "fxDestructo\\.s\\([0-9]+\\): \\?", quoted("[C](-1): ?")},
       1},
  });
}

// Each leaves the package file as it was, and the show plays from the loose files.
TEST(BadInputTest, PackagesThatCannotServeFallBackToLooseFiles) {
  // Not a compound file at all, and one cut short (an interrupted copy).
  const std::pair<const char*, const char*> damages[] = {
      {"random bytes", ": not a compound file; reading loose files"},
      {"cut short", R"(: damaged compound file \(.+\); reading loose files)"}};
  for (const auto& [damage, line] : damages) {
    SCOPED_TRACE(damage);
    testsupport::TempDir folder{"bad-input"};
    const fs::path package = folder / "tidal-embers.quon";
    if (damage == damages[0].first) {
      testsupport::writeFile(package, testsupport::randomBytes(3000, 7));
    } else {
      kit::storage::Storage::create(package)->createStream(u"demo.s")->write(
          testsupport::randomBytes(200000, 8).data(), 200000);
      fs::resize_file(package, 4096);
    }
    const kit::Buffer before = testsupport::readFile(package);
    ShowRun run = runFrames(folder.path());
    EXPECT_EQ(run.status, 0) << run.text;
    expectLines(run, {"Package error: " + quoted(package.string()) + line});
    EXPECT_EQ(testsupport::readFile(package), before);
  }
  {
    SCOPED_TRACE("package locked by another process");
    testsupport::TempDir folder{"bad-input"};
    const fs::path package = folder / "tidal-embers.quon";
    kit::storage::Storage::create(package)->createStream(u"demo.s")->write("x", 1);
    auto holder = kit::storage::Storage::open(package);
    ShowRun run = runFrames(folder.path());
    EXPECT_EQ(run.status, 0) << run.text;
    expectLines(run, {"Package error: " + quoted(package.string()) +
                      " is locked by another process; reading loose files"});
  }
  {
    SCOPED_TRACE("stream that does not inflate");
    testsupport::TempDir folder{"bad-input"};
    kit::storage::Storage::create(folder / "tidal-embers.quon")
        ->createStream(u"fxRoom1.params")
        ->write("junk!", 5);
    ShowRun run = runFrames(folder.path());
    EXPECT_EQ(run.status, 0) << run.text;
    // Served from the loose file and stored again whole.
    expectLines(run, {"Package error: fxRoom1\\.params is damaged in the package \\(.+\\)"});
    ShowRun again = runFrames(folder.path());
    EXPECT_EQ(again.status, 0) << again.text;
    expectLines(again, {});
  }
}

// A package the user may not write (here: a file mode the run's user cannot write through)
// serves its streams; a newer loose file is used in the run but not stored, said once however
// often it is loaded (the shared script by every effect).
TEST(BadInputTest, ReadOnlyPackageServesEditsWithoutStoringThem) {
  testsupport::TempDir folder{"bad-input"};
  fs::create_directories(folder / "assets");
  ASSERT_EQ(runFrames(folder.path()).status, 0);  // fills a package in assets/
  const fs::path package = folder / "assets" / "tidal-embers.quon";
  ASSERT_TRUE(fs::exists(package));
  // The edit shows in the run: its new last line fails after the timeline's definitions.
  kit::Buffer edited = testsupport::readFile(QUON_SOURCE_DIR "/assets/demo.s");
  for (char c : std::string("\nerror('edited')\n")) edited.push_back(static_cast<std::uint8_t>(c));
  testsupport::writeFile(folder / "assets" / "demo.s", edited);
  kit::Buffer common = testsupport::readFile(QUON_SOURCE_DIR "/assets/fxCommon.s");
  for (char c : std::string("\n-- edited\n")) common.push_back(static_cast<std::uint8_t>(c));
  testsupport::writeFile(folder / "assets" / "fxCommon.s", common);
  fs::permissions(package, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // Root writes through any file mode, so the run drops to an unprivileged user.
  std::string prefix;
  if (geteuid() == 0) {
    fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read |
                                       fs::perms::others_exec);
    fs::remove_all(folder / "frames");  // the first run's frame is root's
    fs::create_directories(folder / "frames");
    fs::permissions(folder / "frames", fs::perms::all);
    prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups";
  }
  const kit::Buffer before = testsupport::readFile(package);
  ShowRun run =
      runFrames(folder.path(), "HOME=/nonexistent MESA_SHADER_CACHE_DISABLE=true", prefix);
  EXPECT_EQ(run.status, 0) << run.text;
  expectLines(run, {"Package updating fxCommon\\.s\\([0-9]+ vs [0-9]+\\)",
                    quoted("Package error: fxCommon.s is not stored: the package is read-only"),
                    "Package updating demo\\.s\\([0-9]+ vs [0-9]+\\)",
                    quoted("Package error: demo.s is not stored: the package is read-only"),
                    R"(Script demo\.s error: demo\.s:[0-9]+: edited)"});
  EXPECT_EQ(testsupport::readFile(package), before);
}

// Without a card only the sound layer's one line shows (alsa-lib's own reports are dropped); a
// file that is no MP3 is refused the same way. The show plays silent on its own clock.
TEST(BadInputTest, WithoutASoundCardOrWithBadMusicTheShowPlaysSilent) {
  {
    SCOPED_TRACE("no sound card");
    testsupport::TempDir folder{"bad-input"};
    fs::create_directories(folder / "assets");
    testsupport::writeFile(folder / "no-cards.conf", "");
    const std::string noCard =
        "SDL_AUDIODRIVER=alsa ALSA_CONFIG_PATH='" + (folder / "no-cards.conf").string() + "'";
    ASSERT_EQ(runFrames(folder.path(), noCard).status, 0);  // fills a package in assets/
    // Filled, the package gives nothing more to say: the output is the one line, whole.
    ShowRun run = runFrames(folder.path(), noCard);
    EXPECT_EQ(run.status, 0) << run.text;
    EXPECT_EQ(run.text, "BASS error 2\n");
    EXPECT_TRUE(fs::exists(folder / "frames" / "frame-0.00.png"));
  }
  {
    SCOPED_TRACE("music that is no MP3");
    testsupport::TempDir folder{"bad-input"};
    writeAssets(folder.path(), {{"ashwren06.mp3", "not an mp3 at all\n"}});
    ShowRun run = runFrames(folder.path(), "SDL_AUDIODRIVER=dummy");
    EXPECT_EQ(run.status, 0) << run.text;
    expectLines(run, {"BASS error 6"});
    EXPECT_TRUE(fs::exists(folder / "frames" / "frame-0.00.png"));
  }
}

TEST(BadInputTest, WithoutAUsableGlContextTheWindowErrorShowsAndExitsOne) {
  const std::pair<const char*, const char*> cases[] = {
      // glvnd finds no EGL driver at all.
      {"__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent.json",
       R"(Window error: no OpenGL window could be created \(.+\))"},
      // A context that offers too little for shaders and render targets.
      {"MESA_GL_VERSION_OVERRIDE=1.0",
       R"(Window error: OpenGL 2\.0 with framebuffer objects is needed; the driver offers 1\.0 \(.+\))"},
  };
  for (const auto& [environment, line] : cases) {
    SCOPED_TRACE(environment);
    testsupport::TempDir folder{"bad-input"};
    ShowRun run = runFrames(folder.path(), environment);
    EXPECT_EQ(run.status, 1) << run.text;
    expectLines(run, {line});
    EXPECT_FALSE(fs::exists(folder / "frames" / "frame-0.00.png"));
  }
}
