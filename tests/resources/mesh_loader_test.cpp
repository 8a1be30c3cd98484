// Mesh loading with its one-time OBJ conversion, and shaders built with define prefixes.
// Relies on runtime/mesh_loader over temporary asset folders (and the package) and headless GL.
#include "resources/mesh_loader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "kit/asset_folders.h"
#include "resources/package.h"
#include "tests/support/gl_context.h"

namespace fs = std::filesystem;

namespace {

const char* const kQuadObj =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 0 1\n"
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
    kit::resetAssetDirectories();
    fs::current_path(previousFolder);
    fs::remove_all(root);
  }
  void write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  // One run of the show's package: open, and release when the next run starts or the test ends.
  bool openRun() {
    releasePackage();
    return openPackage("test.quon");
  }
  fs::path root;
  fs::path previousFolder;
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

TEST_F(MeshLoaderTest, MeshInThePackageIsReadFromItAndTheObjNeverLookedAt) {
  if (!openRun()) GTEST_SKIP() << "no package storage in this build";
  kit::TriMesh triangle;
  triangle.positions = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
  triangle.indices = {0, 1, 2};
  kit::writeMeshFile(triangle, root / "second" / "tri.mesh");
  kit::TriMesh mesh;
  loadMesh("tri", mesh);  // stores the loose file in the package

  // Next run: the loose mesh is gone and a newer, broken OBJ stands beside the package.
  ASSERT_TRUE(openRun());
  fs::remove(root / "second" / "tri.mesh");
  write(root / "second" / "tri.obj", "f 7 8 9\n");
  fs::last_write_time(root / "second" / "tri.obj",
                      fs::file_time_type::clock::now() + std::chrono::hours(1));
  loadMesh("tri", mesh);
  EXPECT_EQ(mesh.positions, triangle.positions);
  EXPECT_FALSE(fs::exists(root / "first" / "tri.mesh"));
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
