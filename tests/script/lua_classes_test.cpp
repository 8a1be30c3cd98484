// The host's Lua classes as scripts see them: construction, metatables and the method preamble,
// the camera's aspect, the spline's log and ends, mesh bounds and shader lifetimes. Relies on bare
// Lua states opened like a script's, temporary asset folders and, for programs, headless GL.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "kit/asset_folders.h"
#include "kit/bspline.h"
#include "kit/camera.h"
#include "kit/console.h"
#include "kit/data_source.h"
#include "kit/gl.h"
#include "kit/gl_glsl_prog.h"
#include "kit/tri_mesh.h"
#include "post/post_process.h"
#include "script/lua_class.h"
#include "script/lua_float3.h"
#include "script/object_bytes.h"
#include "script/script_libraries.h"
#include "tests/support/gl_context.h"
#include "tests/support/lua_state.h"

namespace fs = std::filesystem;

namespace {

using testsupport::LuaState;

// Compares component by component, so a failure names the axis that is off. The default tolerance
// of 1e-6 suits exact inputs; pass a wider one for computed curves.
void expectVec3(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-6f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Errors are matched by substring, so the checks hold whatever text script.run puts around the
// library's message.
bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A temporary asset folder, the first in the list, removed at the end.
class LuaClassAssetsTest : public testing::Test {
 protected:
  // The folder name joins the test's name and the process id, so tests and concurrent runs never
  // share a folder. remove_all first clears anything left by an earlier run that stopped midway.
  // The directories are reset before adding, so no folder from an earlier test is searched before
  // this one.
  void SetUp() override {
    folder = fs::temp_directory_path() /
             ("quon_classes_" +
              std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
              std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    kit::resetAssetDirectories();
    kit::addAssetDirectory(folder);
  }
  // Resetting before removing means no later lookup searches a folder that no longer exists.
  void TearDown() override {
    kit::resetAssetDirectories();
    fs::remove_all(folder);
  }
  // Binary mode writes the text byte for byte. The temporary stream is flushed and closed at the
  // end of the statement, before any script reads the file.
  void write(const std::string& name, const std::string& text) {
    std::ofstream(folder / name, std::ios::binary) << text;
  }
  fs::path folder;
};

// A Lua table literal of the unit square's four corners in the z = 0 plane, in order. It is
// spliced into spline constructions.
const char* const kSquare = "{float3(0,0,0), float3(1,0,0), float3(1,1,0), float3(0,1,0)}";

}  // namespace

// Splines log their points to the console, so the stream is redirected to keep that output out of
// the test log.
TEST(LuaClassesTest, ConstructorsGiveObjectsWhoseMetatableIsTheClassTable) {
  LuaState script;
  std::ostringstream splineLog;
  kit::setConsoleStream(&splineLog);
  const char* constructions[] = {"camera.new()", "camera:new()", "camera.new(1, 2, 3)",
                                 "spline:new({})", "spline.new(0, {float3(1,2,3)})"};
  for (const char* construction : constructions) {
    SCOPED_TRACE(construction);
    // The class is the text before the first '.' or ':'; for example "spline:new({})" gives
    // "spline". That text is then compared in Lua with the object's metatable and its new method.
    const std::string cls =
        std::string(construction).substr(0, std::string(construction).find_first_of(".:"));
    EXPECT_EQ(script.run(std::string("local o = ") + construction +
                         " assert(type(o) == 'userdata', 'not an object')"
                         " assert(getmetatable(o) == " +
                         cls +
                         ", 'metatable shown')"
                         " assert(o.new == " +
                         cls + ".new, 'no methods through __index')"),
              "");
  }
  // The stream is restored before the stack-local log goes out of scope.
  kit::setConsoleStream(nullptr);
  // Each class global must be a plain table with a new function, not only the ones constructed
  // above.
  EXPECT_EQ(script.run("for _, c in ipairs({camera, mesh, shader, spline}) do"
                       "  assert(type(c) == 'table' and type(c.new) == 'function') end"),
            "");
}

// The preamble's errors name the class that the method belongs to.
TEST(LuaClassesTest, MethodsRefuseObjectsOfOtherClasses) {
  LuaState script;
  std::ostringstream splineLog;
  kit::setConsoleStream(&splineLog);
  // One object of each of three kinds (the grid from the vox module), so that each method below
  // can be handed an object of another class.
  ASSERT_EQ(script.run("cam = camera.new() path = spline:new({float3(0,0,0)})"
                       " grid = vox.new(2, 2, 2)"),
            "");
  kit::setConsoleStream(nullptr);
  struct Case {
    const char* call;
    const char* error;
  };
  // The first four cases pass an object of the wrong class; the next two pass a non-object. Then
  // come bad later arguments, where setPerspective's missing far clip is #4 in a dot call.
  // spline.new and mesh.new take the class table first, so their own arguments start at #2. The
  // last case is the library's wording when self is wrong in a colon call.
  const Case cases[] = {
      {"mesh.getDims(cam)", "bad argument #1 to 'getDims' (mesh expected, got userdata)"},
      {"camera.setFov(path, 30)", "bad argument #1 to 'setFov' (camera expected, got userdata)"},
      {"spline.getPosition(cam, 0)",
       "bad argument #1 to 'getPosition' (spline expected, got userdata)"},
      {"shader.bind(grid)", "bad argument #1 to 'bind' (shader expected, got userdata)"},
      {"cam.lookAt({}, {}, {})", "bad argument #1 to 'lookAt' (userdata expected, got table)"},
      {"path.getDerivative()",
       "bad argument #1 to 'getDerivative' (userdata expected, got no value)"},
      {"camera.setPerspective(cam, 60, 1)", "bad argument #4 to 'setPerspective'"},
      {"spline.getPosition(path, 't')", "bad argument #2 to 'getPosition'"},
      {"spline.new(spline, 5)", "bad argument #2 to 'new' (table expected, got number)"},
      {"mesh.new(mesh)", "bad argument #2 to 'new' (string expected, got no value)"},
      // A colon call counts from the first argument after the object, as the library does.
      {"cam:setPerspective(60, 1)", "bad argument #3 to 'setPerspective'"},
      {"local t = {getDims = mesh.getDims} t:getDims()",
       "calling 'getDims' on bad self (userdata expected, got table)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    // The message after << is only evaluated when the check fails, so the call runs a second time
    // only to show its error.
    EXPECT_TRUE(contains(script.run(c.call), c.error)) << script.run(c.call);
  }
}

// A finaliser of the same collection can still reach an object whose own finaliser ran first (the
// later-made object goes first): the preamble refuses it instead of using freed memory.
TEST(LuaClassesTest, FinalisedObjectsAreRefused) {
  LuaState script;
  // Both p and c are locals, so both become garbage when the chunk ends. When p's finaliser runs,
  // c is already finalised. pcall keeps the refusal from escaping the finaliser and stores it in
  // the globals ok and err.
  ASSERT_EQ(
      script.run("local p = newproxy(true) local c = camera.new()"
                 " getmetatable(p).__gc = function() ok, err = pcall(camera.setFov, c, 10) end"),
      "");
  // Asking for one result leaves err on the stack for the next line to read.
  ASSERT_EQ(script.run("collectgarbage() collectgarbage() assert(ok == false) return err", 1), "");
  EXPECT_TRUE(contains(lua_tostring(script.state, -1), "object already finalised"));
}

TEST(LuaClassesTest, CameraMethodsReachTheCamera) {
  LuaState script;
  ASSERT_EQ(script.run("cam = camera.new() cam:setPerspective(50, 2, 500)"
                       " cam:lookAt(float3(1, 2, 3), float3(0, 0, 0), float3(0, 0, 1))"),
            "");
  // Reads the host's camera behind the global, so the checks see what the methods stored, not what
  // Lua reports.
  const auto* cam = script.object<kit::CameraPersp>("cam");
  EXPECT_EQ(cam->getFov(), 50.0f);
  EXPECT_EQ(cam->getNearClip(), 2.0f);
  EXPECT_EQ(cam->getFarClip(), 500.0f);
  expectVec3(cam->getEyePoint(), {1, 2, 3});
  expectVec3(cam->getWorldUp(), {0, 0, 1});
  // setFov changes only the field of view; the far clip kept from setPerspective shows the other
  // fields survive.
  ASSERT_EQ(script.run("cam:setFov(20)"), "");
  EXPECT_EQ(cam->getFov(), 20.0f);
  EXPECT_EQ(cam->getFarClip(), 500.0f);
}

TEST(LuaClassesTest, SetPerspectiveTakesTheAspectOfThePostChain) {
  LuaState script;
  // A chain left by an earlier test would make the first aspect check see that chain's target.
  ASSERT_EQ(postProcess, nullptr);
  ASSERT_EQ(script.run("cam = camera.new() cam:setPerspective(60, 1, 1000)"), "");
  // The arguments are fov, near and far, as the previous test shows. With no post chain, the
  // aspect is fixed at 16:9.
  EXPECT_EQ(script.object<kit::CameraPersp>("cam")->getAspectRatio(), 16.0f / 9.0f);

  // Building the chain needs a GL context and its shader assets from the source tree.
  ASSERT_TRUE(testsupport::makeGlContext(64, 64));
  kit::resetAssetDirectories();
  kit::addAssetDirectory(QUON_SOURCE_DIR "/assets");
  createPostProcess(1280, 720);
  ASSERT_NE(postProcess, nullptr);
  // A 4:3 window still draws into the chain's 16:9 target.
  postProcess->resize(1024.0f, 768.0f);
  ASSERT_EQ(script.run("cam:setPerspective(60, 1, 1000)"), "");
  EXPECT_FLOAT_EQ(script.object<kit::CameraPersp>("cam")->getAspectRatio(), 1024.0f / 576.0f);
  postProcess->resize(1280.0f, 720.0f);
  ASSERT_EQ(script.run("cam:setPerspective(60, 1, 1000)"), "");
  EXPECT_FLOAT_EQ(script.object<kit::CameraPersp>("cam")->getAspectRatio(), 1280.0f / 720.0f);
  // Deleting and nulling the global restores the no-chain state that the start of this test
  // requires.
  delete postProcess;
  postProcess = nullptr;
  kit::resetAssetDirectories();
}

TEST(LuaClassesTest, SplineLogsItsPointsAndClosesOnlyForTrue) {
  struct Case {
    const char* loopArgument;
    bool closed;
  };
  // Only the Lua value true closes the curve; 1 is truthy but still gives an open spline.
  const Case cases[] = {{"true", true}, {"1", false}, {"false", false}, {"nil", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loopArgument);
    LuaState script;
    std::ostringstream log;
    kit::setConsoleStream(&log);
    const std::string made =
        script.run(std::string("s = spline:new(") + kSquare + ", " + c.loopArgument + ")");
    kit::setConsoleStream(nullptr);
    ASSERT_EQ(made, "");
    // One line per point: its 1-based index, then the coordinates in brackets.
    EXPECT_EQ(log.str(), "1: [0,0,0]\n2: [1,0,0]\n3: [1,1,0]\n4: [0,1,0]\n");
    EXPECT_EQ(script.object<kit::BSpline3f>("s")->isLoop(), c.closed);

    // Each expression is evaluated in the script and its float3 read back.
    const glm::vec3 start = script.vec3("s:getPosition(0)");
    const glm::vec3 end = script.vec3("s:getPosition(1)");
    if (c.closed) {
      expectVec3(end, start);
      EXPECT_GT(glm::length(start), 0.1f);  // a closed curve passes near, not through, its points
    } else {
      // An open spline passes through its first and last points at t = 0 and t = 1.
      expectVec3(start, {0, 0, 0});
      expectVec3(end, {0, 1, 0});
      // Leaving the first point along the first leg, towards +x.
      const glm::vec3 d = script.vec3("s:getDerivative(0)");
      EXPECT_GT(d.x, 0.0f);
      EXPECT_NEAR(d.y, 0.0f, 1e-6f);
    }
  }
}

TEST(LuaClassesTest, SplineLogsKeysAsTextAndNonTablePointsAsZero) {
  LuaState script;
  std::ostringstream log;
  kit::setConsoleStream(&log);
  // The second value, 7, is not a table, so it is read as the origin. 1e6 is logged as 1e+06.
  const std::string made = script.run("s = spline:new({[1] = float3(0.5, -2, 1e6), [2] = 7})");
  kit::setConsoleStream(nullptr);
  ASSERT_EQ(made, "");
  EXPECT_EQ(log.str(), "1: [0.5,-2,1e+06]\n2: [0,0,0]\n");
}

TEST_F(LuaClassAssetsTest, MeshBoundsComeFromItsBox) {
  struct Case {
    glm::vec3 min, max;
  };
  const Case cases[] = {{{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
                        {{1.0f, -3.0f, 2.0f}, {2.0f, -1.0f, 5.0f}}};
  for (const Case& c : cases) {
    kit::TriMesh box;
    // Bit 0 of the corner number picks x, bit 1 picks y and bit 2 picks z. For example, corner 5
    // (binary 101) is (max.x, min.y, max.z).
    for (int corner = 0; corner < 8; ++corner)
      box.positions.push_back({corner & 1 ? c.max.x : c.min.x, corner & 2 ? c.max.y : c.min.y,
                               corner & 4 ? c.max.z : c.min.z});
    // Two quads, the z-min face (corners 0 to 3) and the z-max face (corners 4 to 7), together use
    // all eight corners. The bounds therefore span the full box.
    box.indices = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5};
    kit::writeMeshFile(box, folder / "box.mesh");
    LuaState script;
    // The file is box.mesh; the script names it without the extension.
    ASSERT_EQ(script.run("m = mesh:new('box')"), "");
    // The second case gives dims (1, 2, 3) and centre (1.5, -2, 3.5).
    expectVec3(script.vec3("m:getDims()"), c.max - c.min);
    expectVec3(script.vec3("m:getCenter()"), (c.min + c.max) * 0.5f);
  }
}

// The loader's exception leaves the constructor and reaches the host that called the script; the
// half-made object is finalised later like any other.
TEST_F(LuaClassAssetsTest, MeshWithoutAssetThrowsTheLoadersException) {
  LuaState script;
  ASSERT_EQ(luaL_loadstring(script.state, "m = mesh:new('nowhere')"), 0);
  // A raw lua_call, not pcall, so the C++ exception propagates out through Lua to this test.
  EXPECT_THROW(lua_call(script.state, 0, 0), kit::AssetLoadExc);
  // The aborted call leaves values on the stack; clearing it keeps later runs starting from an
  // empty stack.
  lua_settop(script.state, 0);
  // The global was never assigned, since the constructor threw before returning.
  EXPECT_EQ(script.run("collectgarbage() assert(m == nil)"), "");
}

namespace {

// Minimal shaders. The fragment shader's output depends on whether RED is defined, which the
// prefix argument can do.
const char* const kVertex = "void main() { gl_Position = ftransform(); }\n";
const char* const kFragment =
    "void main() {\n#ifdef RED\n gl_FragColor = vec4(1.0);\n#else\n gl_FragColor = vec4(0.5);\n"
    "#endif\n}\n";

}  // namespace

TEST_F(LuaClassAssetsTest, ShaderChecksThePrefixFirstAndThrowsForMissingSources) {
  write("t.vert", kVertex);
  write("t.frag", kFragment);
  LuaState script;
  struct Case {
    const char* call;
    const char* error;
  };
  // The arguments are read from the last back: the prefix (#4) first, even with both paths
  // missing. Then the fragment path (#3) comes before the vertex path (#2), as the fourth case
  // shows with two bad paths reporting #3.
  const Case cases[] = {
      {"shader.new(0, nil, nil)", "bad argument #4 to 'new' (string expected, got nil)"},
      {"shader.new(0, 't.vert', 't.frag')", "bad argument #4 to 'new' (string expected, got nil)"},
      {"shader.new(0, 't.vert', 't.frag', {})",
       "bad argument #4 to 'new' (string expected, got table)"},
      {"shader.new(0, {}, nil, '')", "bad argument #3 to 'new'"},
      {"shader.new(0, nil, 't.frag', '')", "bad argument #2 to 'new'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_TRUE(contains(script.run(c.call), c.error)) << script.run(c.call);
  }
  ASSERT_EQ(luaL_loadstring(script.state, "shader:new('t.vert', 'gone.frag', '')"), 0);
  // A missing fragment file throws the asset loader's exception through a raw call, as with
  // meshes.
  EXPECT_THROW(lua_call(script.state, 0, 0), kit::AssetLoadExc);
  lua_settop(script.state, 0);
  // The half-made shader is finalised here without any error.
  EXPECT_EQ(script.run("collectgarbage()"), "");
}

TEST_F(LuaClassAssetsTest, DroppedShaderReleasesItsProgramUnlessTheHostHoldsIt) {
  // Creating programs needs a GL context.
  ASSERT_TRUE(testsupport::makeGlContext());
  write("t.vert", kVertex);
  write("t.frag", kFragment);
  for (bool hostCopy : {false, true}) {
    SCOPED_TRACE(hostCopy ? "host copy" : "script only");
    LuaState script;
    // The doubled backslash reaches Lua as the escape \n. The prefix is therefore "#define RED"
    // plus a line end, so the RED branch compiles.
    ASSERT_EQ(script.run("s = shader:new('t.vert', 't.frag', '#define RED\\n') s:bind()"), "");
    const kit::gl::GlslProg* program = script.object<kit::gl::GlslProg>("s");
    // The handle is taken now, because once the script's object is collected, program no longer
    // points at a live object.
    const GLuint handle = program->getHandle();
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(static_cast<GLuint>(current), handle);
    ASSERT_EQ(script.run("s:unbind()"), "");
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0);

    kit::gl::GlslProg copy;
    // The copy shares the program, so the program outlives the Lua object's finaliser for as long
    // as the copy lives.
    if (hostCopy) copy = *program;
    ASSERT_EQ(script.run("s = nil collectgarbage()"), "");
    EXPECT_EQ(glIsProgram(handle) == GL_TRUE, hostCopy);
    // Dropping the copy deletes the program in the host-copy case. In the other case the program
    // was already gone.
    copy = kit::gl::GlslProg();
    EXPECT_EQ(glIsProgram(handle), GL_FALSE);
  }
}

namespace {

constexpr std::size_t kMiB = std::size_t(1) << 20;

// Puts the bound back however the test ends.
struct ObjectBound {
  // Keeps the bound's reset in a destructor, so the bound is set back to 1 GiB even when an ASSERT
  // returns early.
  explicit ObjectBound(std::size_t bytes) { setObjectByteBound(bytes); }
  ~ObjectBound() { setObjectByteBound(std::size_t(1) << 30); }
};

}  // namespace

// A script's live meshes, shaders and grids count against one bound, each with its size (a
// mesh's arrays, a program as the driver's, a grid's cells): kept past it, even with the
// collector stopped, the next one is refused with its size. Dropped ones are finalised as they
// are made (the collector steps by their sizes), and before a refusal.
TEST_F(LuaClassAssetsTest, MeshesShadersAndGridsShareOneBound) {
  ASSERT_TRUE(testsupport::makeGlContext());
  write("t.vert", kVertex);
  write("t.frag", kFragment);
  // 65536 positions at 12 bytes come to 786432 bytes, and 65536 indices at 4 bytes to 262144
  // bytes. The sum is 1048576, exactly 1 MiB.
  kit::TriMesh strip;  // 1 MiB: 12 bytes a position, 4 an index
  for (std::uint32_t i = 0; i < 65536; ++i) {
    strip.positions.push_back({float(i % 3), float(i % 5), 0.0f});
    strip.indices.push_back(i);
  }
  kit::writeMeshFile(strip, folder / "strip.mesh");
  const std::string hold =
      " of 1 MiB: the script's live meshes, shaders and grids hold 4 MiB, and 4 MiB is the most "
      "they may";
  struct Case {
    const char* make;
    std::string refusal;
  };
  // The grid is 128·128·64 = 1048576 cells at one byte each, 1 MiB like the mesh. The refusal
  // texts give 1 MiB for the shader too.
  const Case cases[] = {
      {"mesh:new('strip')", "mesh.new: cannot load the mesh strip" + hold},
      {"shader:new('t.vert', 't.frag', '')",
       "shader.new: cannot build a program of t.vert and "
       "t.frag" +
           hold},
      {"vox.new(128, 128, 64)", "vox.new: cannot make a 128x128x64 grid" + hold},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.make);
    {
      // Without a lowered bound, objects dropped every frame must still be finalised fast enough
      // that no more than 4 MiB are live after any frame.
      LuaState script;
      ASSERT_EQ(script.run(std::string("function frame() local dropped = ") + c.make + " end"), "");
      for (int frame = 0; frame < 30; ++frame) {
        ASSERT_EQ(script.run("frame()"), "");
        ASSERT_LE(liveObjectBytes(script.state), 4 * kMiB) << "frame " << frame;
      }
    }
    ObjectBound bound(4 * kMiB);
    LuaState script;
    // The collector is stopped, so the four kept objects fill the bound exactly and nothing is
    // freed behind the test's back.
    ASSERT_EQ(script.run(std::string("collectgarbage('stop') kept = {}\n"
                                     "function keep() kept[#kept + 1] = ") +
                         c.make + " end\nfunction drop() local dropped = " + c.make + " end"),
              "");
    for (int frame = 0; frame < 4; ++frame) ASSERT_EQ(script.run("keep()"), "");
    EXPECT_EQ(liveObjectBytes(script.state), 4 * kMiB);
    EXPECT_TRUE(contains(script.run("keep()"), c.refusal)) << script.run("keep()");
    // The collector stays stopped after kept is dropped. The 30 drops can only succeed because the
    // refused-path collection finalises the dropped objects before any refusal.
    ASSERT_EQ(script.run("kept = nil collectgarbage('stop')"), "");
    for (int frame = 0; frame < 30; ++frame) ASSERT_EQ(script.run("drop()"), "");
    EXPECT_LE(liveObjectBytes(script.state), 4 * kMiB);
  }
  // One bound over all three kinds.
  ObjectBound bound(4 * kMiB);
  LuaState script;
  // Two meshes, a shader and a grid fill the 4 MiB together, so a fifth object of any kind is
  // refused.
  ASSERT_EQ(script.run("kept = {mesh:new('strip'), shader:new('t.vert', 't.frag', ''),"
                       " vox.new(128, 128, 64), mesh:new('strip')}"),
            "");
  EXPECT_TRUE(contains(script.run("kept[5] = vox.new(128, 128, 64)"),
                       "vox.new: cannot make a 128x128x64 grid" + hold));
  ASSERT_EQ(script.run("kept = nil collectgarbage()"), "");
  // After a full collection nothing is counted, so every kind gives its bytes back.
  EXPECT_EQ(liveObjectBytes(script.state), 0u);
}
