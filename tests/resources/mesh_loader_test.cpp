// Mesh loading with its one-time OBJ conversion, and shaders built with define prefixes.
// Relies on runtime/mesh_loader over temporary asset folders (and the package) and headless GL.
#include "resources/mesh_loader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "kit/asset_folders.h"
#include "kit/console.h"
#include "resources/package.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/gl_context.h"

namespace fs = std::filesystem;

namespace {

const char* const kQuadObj =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 0 1\n"
    "f 1/1/1 2/2/1 3/3/1\nf 1/1/1 3/3/1 4/4/1\n";
// The same quad scaled by 3: a file of the same size.
const char* const kTripledQuadObj =
    "v 0 0 0\nv 3 0 0\nv 3 3 0\nv 0 3 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 0 1\n"
    "f 1/1/1 2/2/1 3/3/1\nf 1/1/1 3/3/1 4/4/1\n";

// Two asset folders, "first" (empty, where converted files go) and "second"; removed at the end.
class MeshLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() /
           ("quon_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
            "_" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "first");
    fs::create_directories(root / "second");
    kit::resetAssetDirectories();
    kit::addAssetDirectory(root / "first");
    kit::addAssetDirectory(root / "second");
    // The package is looked for in the current folder first: make that one ours too.
    previousFolder = fs::current_path();
    fs::current_path(root);
  }
  void TearDown() override {
    releasePackage();
    kit::setConsoleStream(nullptr);
    kit::resetAssetDirectories();
    fs::current_path(previousFolder);
    fs::remove_all(root);
  }
  void write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  static void setTime(const fs::path& path, std::time_t seconds, long nanoseconds = 0) {
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
  }
  std::string takeLog() {
    std::string text = log.str();
    log.str("");
    return text;
  }
  // One run of the show's package: open, and release when the next run starts or the test ends.
  bool openRun() {
    releasePackage();
    return openPackage("test.quon");
  }
  fs::path root;
  fs::path previousFolder;
  std::ostringstream log;
};

}  // namespace

TEST_F(MeshLoaderTest, ObjOnlyMeshIsConvertedIntoTheFirstFolder) {
  write(root / "second" / "quad.obj", kQuadObj);
  kit::TriMesh mesh;
  loadMesh("quad", mesh);
  EXPECT_EQ(mesh.positions.size(), 4u);  // shared corners merged
  EXPECT_EQ(mesh.normals.size(), 4u);
  EXPECT_EQ(mesh.texCoords.size(), 4u);
  EXPECT_EQ(mesh.indices.size(), 6u);
  ASSERT_TRUE(fs::exists(root / "first" / "quad.mesh"));
  EXPECT_EQ(fs::file_size(root / "first" / "quad.mesh"), 17u + 12 * 4 + 12 * 4 + 8 * 4 + 4 * 6);

  // From now on the mesh file serves the mesh: the OBJ is no longer needed.
  fs::remove(root / "second" / "quad.obj");
  kit::TriMesh again;
  loadMesh("quad", again);
  EXPECT_EQ(again.positions, mesh.positions);
  EXPECT_EQ(again.indices, mesh.indices);
}

TEST_F(MeshLoaderTest, MeshWithNeitherFileThrowsAssetLoad) {
  kit::TriMesh mesh;
  EXPECT_THROW(loadMesh("nothing", mesh), kit::AssetLoadExc);
  EXPECT_FALSE(fs::exists(root / "first" / "nothing.mesh"));
}

// A mesh that the package holds and that no OBJ stands beside is served as it is; an OBJ that
// turns up is what the mesh is made from from then on.
TEST_F(MeshLoaderTest, MeshInThePackageWithoutAnObjIsServedUntilAnObjTurnsUp) {
  if (!openRun()) GTEST_SKIP() << "no package storage in this build";
  kit::TriMesh triangle;
  triangle.positions = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
  triangle.indices = {0, 1, 2};
  kit::writeMeshFile(triangle, root / "second" / "tri.mesh");
  kit::TriMesh mesh;
  loadMesh("tri", mesh);  // stores the loose file in the package

  // Next run: the loose mesh is gone, and the package serves it.
  ASSERT_TRUE(openRun());
  fs::remove(root / "second" / "tri.mesh");
  loadMesh("tri", mesh);
  EXPECT_EQ(mesh.positions, triangle.positions);
  EXPECT_FALSE(fs::exists(root / "first" / "tri.mesh"));

  // An OBJ beside it, older than the package even: the mesh is made from it.
  write(root / "second" / "tri.obj", kQuadObj);
  setTime(root / "second" / "tri.obj", std::time(nullptr) - 5000);
  loadMesh("tri", mesh);
  EXPECT_EQ(mesh.positions.size(), 4u);
  EXPECT_TRUE(fs::exists(root / "first" / "tri.mesh"));
}

TEST_F(MeshLoaderTest, ConvertedMeshIsInThePackageForTheNextRun) {
  if (!openRun()) GTEST_SKIP() << "no package storage in this build";
  write(root / "second" / "quad.obj", kQuadObj);
  kit::TriMesh converted;
  loadMesh("quad", converted);
  EXPECT_TRUE(fs::exists(root / "first" / "quad.mesh"));

  ASSERT_TRUE(openRun());
  fs::remove(root / "second" / "quad.obj");
  fs::remove(root / "first" / "quad.mesh");
  kit::TriMesh mesh;
  loadMesh("quad", mesh);
  EXPECT_EQ(mesh.positions, converted.positions);
  EXPECT_EQ(mesh.indices, converted.indices);
  EXPECT_FALSE(fs::exists(root / "first" / "quad.mesh"));
}

// A mesh made from an OBJ is made again whenever the OBJ changes, in time or size (an edit, or
// an older file put back), wherever the old mesh lies: loose, in the package, or both, and however
// it came there: converted in a run with the package, or converted without it and then stored
// from the loose mesh. An OBJ left as it is is not converted again.
TEST_F(MeshLoaderTest, MeshMadeFromAnObjIsMadeAgainWhenTheObjChanges) {
  kit::setConsoleStream(&log);
  const std::time_t now = std::time(nullptr);
  const char* const wider = "# wider\nv 0 0 0\nv 3 0 0\nv 3 3 0\nv 0 3 0\nf 1 2 3\nf 1 3 4\n";
  struct Case {
    const char* where;
    bool package;
    bool storedLoose;  // converted without the package, which then stored the loose mesh
    bool keepLoose;
    const char* edited;
    std::time_t editTime;  // the first OBJ is at now - 1000, its mesh at now - 500
  };
  const Case cases[] = {
      {"in the package, same size, older time", true, false, false, kTripledQuadObj, now - 5000},
      {"loose and in the package, same time, other size", true, false, true, wider, now - 1000},
      {"loose only, newer time", false, false, true, kTripledQuadObj, now - 100},
      {"stored from the loose mesh, then only in the package, newer and wider", true, true, false,
       wider, now - 100},
      {"stored from the loose mesh, still loose and newer, older time", true, true, true,
       kTripledQuadObj, now - 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    releasePackage();
    for (const char* folder : {"first", "second"}) {
      fs::remove_all(root / folder);
      fs::create_directories(root / folder);
    }
    const fs::path obj = root / "second" / "quad.obj", converted = root / "first" / "quad.mesh";
    if (c.package && !c.storedLoose) {
      ASSERT_TRUE(openRun());
    }
    write(obj, kQuadObj);
    setTime(obj, now - 1000);
    kit::TriMesh mesh;
    loadMesh("quad", mesh);
    ASSERT_EQ(mesh.positions.size(), 4u);
    EXPECT_EQ(mesh.positions[2], glm::vec3(1, 1, 0));
    setTime(converted, now - 500);  // converted a while ago
    if (c.storedLoose) {
      ASSERT_TRUE(openRun());
      loadMesh("quad", mesh);
      EXPECT_EQ(mesh.positions[2], glm::vec3(1, 1, 0));
    }

    if (c.package) {
      ASSERT_TRUE(openRun());
    }
    if (!c.keepLoose) fs::remove(converted);
    write(obj, c.edited);
    setTime(obj, c.editTime);
    takeLog();
    loadMesh("quad", mesh);
    ASSERT_EQ(mesh.positions.size(), 4u);
    EXPECT_EQ(mesh.positions[2], glm::vec3(3, 3, 0));
    if (c.package) {
      EXPECT_NE(takeLog().find("Compressed: quad.mesh "), std::string::npos);
    }

    // Unchanged since: the mesh as made, from the package where there is one, and no conversion.
    if (c.package) {
      ASSERT_TRUE(openRun());
    }
    std::error_code ec;
    const auto made = fs::last_write_time(converted, ec);
    EXPECT_FALSE(ec) << ec.message();
    takeLog();
    kit::TriMesh again;
    loadMesh("quad", again);
    EXPECT_EQ(again.positions, mesh.positions);
    EXPECT_EQ(takeLog(), "");
    EXPECT_EQ(fs::last_write_time(converted, ec), made);
  }
}

// A mesh file that cannot be written (a read-only asset folder, or for a user who may write there
// anyway, a full disk) is said with the system's reason, and the converted mesh is used from
// memory.
TEST_F(MeshLoaderTest, MeshThatCannotBeSavedIsUsedFromMemory) {
  kit::setConsoleStream(&log);
  write(root / "second" / "quad.obj", kQuadObj);
  const fs::path first = root / "first";
  fs::permissions(first, fs::perms::owner_read | fs::perms::owner_exec);
  kit::TriMesh mesh;
  {
    testsupport::FileSizeLimit full(0);
    loadMesh("quad", mesh);
  }
  fs::permissions(first, fs::perms::owner_all);
  EXPECT_EQ(mesh.positions.size(), 4u);
  EXPECT_EQ(mesh.indices.size(), 6u);
  const std::string said = takeLog();
  const std::string start = "Mesh error: Cannot write mesh file " + (first / "quad.mesh").string();
  const std::string end = "; the converted mesh is used from memory\n";
  EXPECT_TRUE(said == start + ": " + std::strerror(EACCES) + end ||
              said == start + ": " + std::strerror(EFBIG) + end)
      << said;
  EXPECT_TRUE(fs::is_empty(first));
}

namespace {

// The source text of the program's stage of `type`, as GL received it.
std::string stageSource(const kit::gl::GlslProg& prog, GLenum type) {
  GLuint shaders[2];
  GLsizei count = 0;
  glGetAttachedShaders(prog.getHandle(), 2, &count, shaders);
  for (GLsizei i = 0; i < count; ++i) {
    GLint kind = 0, length = 0;
    glGetShaderiv(shaders[i], GL_SHADER_TYPE, &kind);
    if (static_cast<GLenum>(kind) != type) continue;
    glGetShaderiv(shaders[i], GL_SHADER_SOURCE_LENGTH, &length);
    std::string text(static_cast<std::size_t>(length), '\0');
    glGetShaderSource(shaders[i], length, nullptr, text.data());
    text.resize(text.size() ? text.size() - 1 : 0);
    return text;
  }
  return "";
}

}  // namespace

TEST_F(MeshLoaderTest, ShaderSourcesFollowThePrefixUnchanged) {
  ASSERT_TRUE(testsupport::makeGlContext());
  // The defines must stand before the first line: the sources test them straight away.
  const std::string vertex =
      "#ifndef SHADOW_PASS\n#error no prefix\n#endif\n"
      "void main() { gl_Position = gl_Vertex; }\n";
  const std::string fragment =
      "#if !defined(SHADOW_PASS) || !defined(MODE_GLOW)\n#error no prefix\n#endif\n"
      "void main() { gl_FragColor = vec4(1.0); }";
  const std::string plain = "void main() { gl_FragColor = vec4(0.5); }\n";
  write(root / "second" / "t.vert", vertex);
  write(root / "second" / "t.frag", fragment);
  write(root / "second" / "plain.vert", "void main() { gl_Position = gl_Vertex; }");
  write(root / "second" / "plain.frag", plain);

  // GL receives the kit's line naming the stage first (kit/gl_glsl_prog.h), then the prefix,
  // then a "#line" that numbers the source's first line 1 again.
  const std::string vertexStage = "#define QUON_VERTEX_SHADER\n";
  const std::string fragmentStage = "#define QUON_FRAGMENT_SHADER\n";
  const std::string prefix = "#define SHADOW_PASS\n#define MODE_GLOW\n";
  kit::gl::GlslProg prog = loadShader("t.vert", "t.frag", prefix);
  EXPECT_EQ(stageSource(prog, GL_VERTEX_SHADER), vertexStage + prefix + "#line 0\n" + vertex);
  EXPECT_EQ(stageSource(prog, GL_FRAGMENT_SHADER), fragmentStage + prefix + "#line 0\n" + fragment);

  kit::gl::GlslProg unprefixed = loadShader("plain.vert", "plain.frag", "");
  EXPECT_EQ(stageSource(unprefixed, GL_FRAGMENT_SHADER), fragmentStage + "#line 0\n" + plain);
  // Without the defines the first pair does not compile.
  EXPECT_THROW(loadShader("t.vert", "t.frag"), kit::gl::GlslProgCompileExc);
}

TEST_F(MeshLoaderTest, ShaderFailuresArriveAsTheirExceptions) {
  ASSERT_TRUE(testsupport::makeGlContext());
  write(root / "second" / "good.vert", "void main() { gl_Position = gl_Vertex; }");
  write(root / "second" / "good.frag", "void main() { gl_FragColor = vec4(1.0); }");
  write(root / "second" / "bad.vert", "void main() { nonsense }");
  write(root / "second" / "bad.frag", "void main() { nonsense }");

  // Missing assets: the vertex asset is the one asked for first.
  struct Missing {
    const char* vertex;
    const char* fragment;
    const char* named;
  };
  for (const Missing& c : {Missing{"none.vert", "none.frag", "none.vert"},
                           Missing{"good.vert", "none.frag", "none.frag"}}) {
    try {
      loadShader(c.vertex, c.fragment);
      ADD_FAILURE() << "no exception for " << c.named;
    } catch (const kit::AssetLoadExc& e) {
      EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
    }
  }

  struct Broken {
    const char* vertex;
    const char* fragment;
    const char* prefix;
  };
  // The messages name the file, and its line as the file numbers it, after the prefix's lines.
  for (const Broken& c : {Broken{"bad.vert", "good.frag", "VERTEX: bad.vert:1("},
                          Broken{"good.vert", "bad.frag", "FRAGMENT: bad.frag:1("},
                          Broken{"bad.vert", "bad.frag", "VERTEX: bad.vert:1("}}) {
    try {
      loadShader(c.vertex, c.fragment, "#define SHADOW_PASS\n#define MODE_GLOW\n");
      ADD_FAILURE() << "no exception for " << c.vertex << " " << c.fragment;
    } catch (const kit::gl::GlslProgCompileExc& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.prefix, 0), 0u) << e.what();
    }
  }
}
