// VBO meshes and immediate drawing: each layout buffer reaches its built-in attribute, also with
// the arrays bound once for many draws. Relies on kit/gl_vbo_mesh, GlslProg and the headless GL.
#include "kit/gl_vbo_mesh.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "kit/gl_glsl_prog.h"
#include "tests/support/gl_context.h"

namespace {

// A quad covering the viewport, as two triangles over four vertices.
kit::TriMesh screenQuad() {
  kit::TriMesh mesh;
  // Clip-space corners: with gl_Position = gl_Vertex in drawAndRead, the quad fills the whole
  // viewport, so the centre pixel is always covered.
  mesh.positions = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
  // The two triangles share the diagonal 0-2. The centre pixel lies on it, but every vertex
  // carries the same attribute values, so either triangle gives the same colour.
  mesh.indices = {0, 1, 2, 0, 2, 3};
  return mesh;
}

// Draws with `fragmentColor` (a GLSL expression over the varyings) and reads the centre pixel.
void drawAndRead(const char* vertexBody, const char* fragmentColor, void (*drawCall)(const void*),
                 const void* mesh, unsigned char rgba[4]) {
  // Both stages declare the same three varyings, so a vertex body can hand a value to the fragment
  // expression by name.
  const std::string varyings = "varying vec4 a; varying vec4 b; varying vec4 c;\n";
  kit::gl::GlslProg prog(varyings + "void main() { gl_Position = gl_Vertex; " + vertexBody + " }",
                         varyings + "void main() { gl_FragColor = " + fragmentColor + "; }");
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // The quad's z is 0 everywhere, but turning the depth test off keeps any earlier depth state
  // from rejecting the fragments.
  glDisable(GL_DEPTH_TEST);
  prog.bind();
  // The draw must happen while the program is bound; unbinding before the read leaves no program
  // for the next case.
  drawCall(mesh);
  kit::gl::GlslProg::unbind();
  // The centre of the 64x64 context that each test creates.
  testsupport::readPixel(32, 32, rgba);
}

}  // namespace

TEST(VboMeshTest, LayoutBuffersReachBuiltInAttributes) {
  ASSERT_TRUE(testsupport::makeGlContext(64, 64));
  kit::TriMesh quad = screenQuad();
  kit::gl::VboMesh::Layout layout;
  // Only enabled buffers can be filled. The texCoordDims below must match the 3d/2d buffer calls
  // per unit, as the last test shows.
  layout.staticIndices = layout.staticPositions = layout.staticNormals = true;
  layout.staticColorsRGBA = true;
  layout.texCoordDims[0] = 3;
  layout.texCoordDims[1] = 3;
  layout.texCoordDims[2] = 2;
  kit::gl::VboMesh mesh(4, 6, layout, GL_TRIANGLES);
  mesh.bufferPositions(quad.positions);
  mesh.bufferNormals(std::vector<glm::vec3>(4, {0.0f, 0.0f, 0.5f}));
  mesh.bufferIndices(quad.indices);
  mesh.bufferColorsRGBA(std::vector<glm::vec4>(4, {0.25f, 0.0f, 0.0f, 1.0f}));
  mesh.bufferTexCoords3d(0, std::vector<glm::vec3>(4, {0.0f, 0.75f, 0.0f}));
  mesh.bufferTexCoords3d(1, std::vector<glm::vec3>(4, {0.0f, 0.0f, 1.0f}));
  mesh.bufferTexCoords2d(2, std::vector<glm::vec2>(4, {0.5f, 0.0f}));
  // Buffering leaves buffers bound, so this clears them. The binding checks after the draws then
  // judge only the draw paths.
  kit::gl::VboMesh::unbindBuffers();

  struct Case {
    const char* vertexBody;
    const char* color;
    unsigned char expected[3];
  };
  // Each value is scaled by 255 and rounded: 0.25 gives 63.75, so 64; 0.5 gives 127.5, so 128;
  // 0.75 gives 191.25, so 191. For unit 2, a 2d coordinate fills only s and t, so red carries 0.5.
  // The tolerance of 1 allows for rounding.
  const Case cases[] = {
      {"a = gl_Color;", "a", {64, 0, 0}},           {"a = vec4(gl_Normal, 1.0);", "a", {0, 0, 128}},
      {"a = gl_MultiTexCoord0;", "a", {0, 191, 0}}, {"a = gl_MultiTexCoord1;", "a", {0, 0, 255}},
      {"a = gl_MultiTexCoord2;", "a", {128, 0, 0}},
  };
  // One draw, and the arrays bound once for several draws: the same attributes either way.
  void (*const drawCalls[])(const void*) = {
      [](const void* m) { kit::gl::draw(*static_cast<const kit::gl::VboMesh*>(m)); },
      [](const void* m) {
        const auto& mesh = *static_cast<const kit::gl::VboMesh*>(m);
        mesh.bindArrays();
        // Repeated draws over the same bound arrays must not disturb the attributes or the state
        // checked below.
        for (int copy = 0; copy < 3; ++copy) mesh.drawBound();
        mesh.unbindArrays();
      }};
  for (auto drawCall : drawCalls) {
    for (const Case& c : cases) {
      unsigned char rgba[4];
      drawAndRead(c.vertexBody, c.color, drawCall, &mesh, rgba);
      for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(rgba[k], c.expected[k], 1) << c.vertexBody << " " << k;
    }
    // Callers rely on unit 0 being the client-side active unit after a multi-set draw, and on
    // no array or buffer left bound.
    GLint clientUnit = 0, arrayBuffer = -1, elementBuffer = -1;
    glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &clientUnit);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer);
    EXPECT_EQ(clientUnit, GL_TEXTURE0);
    EXPECT_EQ(arrayBuffer, 0);
    EXPECT_EQ(elementBuffer, 0);
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
}

TEST(VboMeshTest, DefaultLayoutAndImmediateDrawTakeWhatTheMeshHolds) {
  ASSERT_TRUE(testsupport::makeGlContext(64, 64));
  kit::TriMesh quad = screenQuad();
  // Filling texCoords and colorsRGB, and leaving normals empty, decides the layout that the next
  // constructor infers.
  quad.texCoords.assign(4, {0.0f, 1.0f});
  quad.colorsRGB.assign(4, {1.0f, 0.0f, 0.0f});
  kit::gl::VboMesh mesh(quad);
  EXPECT_FALSE(mesh.getLayout().staticNormals);
  EXPECT_TRUE(mesh.getLayout().staticColorsRGB);
  EXPECT_EQ(mesh.getLayout().texCoordDims[0], 2);
  EXPECT_EQ(mesh.getNumIndices(), 6u);

  // Red comes from colour 1.0 and green from the texture coordinate's t of 1.0, so both paths
  // should give 255 and 255.
  const char* body = "a = gl_Color; b = gl_MultiTexCoord0;";
  unsigned char vbo[4], immediate[4];
  drawAndRead(
      body, "vec4(a.r, b.g, 0.0, 1.0)",
      [](const void* m) { kit::gl::draw(*static_cast<const kit::gl::VboMesh*>(m)); }, &mesh, vbo);
  drawAndRead(
      body, "vec4(a.r, b.g, 0.0, 1.0)",
      [](const void* m) { kit::gl::draw(*static_cast<const kit::TriMesh*>(m)); }, &quad, immediate);
  for (const unsigned char* rgba : {vbo, immediate}) {
    EXPECT_EQ(rgba[0], 255);
    EXPECT_EQ(rgba[1], 255);
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(VboMeshTest, BuffersOutsideTheLayoutOrTooShortThrow) {
  ASSERT_TRUE(testsupport::makeGlContext());
  kit::gl::VboMesh::Layout layout;
  layout.staticIndices = layout.staticPositions = true;
  layout.texCoordDims[1] = 2;
  // Three vertices and three indices, with no primitive mode given.
  kit::gl::VboMesh mesh(3, 3, layout);
  // Normals were not enabled in the layout, so buffering them is refused.
  EXPECT_THROW(mesh.bufferNormals(std::vector<glm::vec3>(3)), std::invalid_argument);
  // Unit 1 was declared with 2 dimensions, so 3d coordinates are refused.
  EXPECT_THROW(mesh.bufferTexCoords3d(1, std::vector<glm::vec3>(3)), std::invalid_argument);
  // Two positions are fewer than the three vertices.
  EXPECT_THROW(mesh.bufferPositions(std::vector<glm::vec3>(2)), std::invalid_argument);
  // Index 3 names no vertex when there are only three, numbered 0 to 2.
  EXPECT_THROW(mesh.bufferIndices({0, 1, 3}), std::invalid_argument);
  EXPECT_NO_THROW(mesh.bufferTexCoords2d(1, std::vector<glm::vec2>(3)));
}
