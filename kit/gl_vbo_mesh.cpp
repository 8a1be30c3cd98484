// Static vertex and index buffers, filled once and drawn through the client-array pointers.
// Relies on kit/gl.h and kit/gl_object for safe deletion at exit.
#include "kit/gl_vbo_mesh.h"

#include <stdexcept>
#include <string>

#include "kit/gl_object.h"

namespace kit::gl {

namespace {

// Each slot indexes both the names and filled arrays; texture coordinates for unit u go in slot
// kFirstTexCoords + u, so the four fixed slots plus eight units make kSlots 12.
enum Slot {
  kIndices,
  kPositions,
  kNormals,
  kColors,
  kFirstTexCoords,
  kSlots = kFirstTexCoords + 8
};

}  // namespace

// Held through a shared_ptr, so copies of a VboMesh share these buffers. A name stays 0 until its
// slot's first upload, and filled decides which arrays bindArrays and unbindArrays turn on.
struct VboMesh::Buffers {
  std::size_t numVertices = 0;
  std::size_t numIndices = 0;
  Layout layout;
  GLenum primitive = GL_TRIANGLES;
  GLuint names[kSlots] = {};
  bool filled[kSlots] = {};
  // The RGB and RGBA setters share the kColors slot; this records 3 or 4 from the latest of them
  // and is handed to glColorPointer.
  int colorComponents = 0;

  // With no current context, as at process exit, the names are left to the driver rather than
  // deleted.
  ~Buffers() {
    if (!isContextCurrent()) return;
    for (GLuint& name : names)
      if (name) glDeleteBuffers(1, &name);
  }

  // One upload of a whole buffer; the slot must be in the layout and the data long enough.
  void upload(int slot, GLenum target, const void* data, std::size_t count, std::size_t needed,
              std::size_t bytesPerEntry, const char* what) {
    // Shorter data throws before GL is touched. Longer data is accepted, but only needed entries
    // are sent: 10 vertices of vec3 upload 10 * 12 = 120 bytes.
    if (count < needed)
      throw std::invalid_argument(std::string("VboMesh: ") + what + " has " +
                                  std::to_string(count) + " entries, needs " +
                                  std::to_string(needed));
    // A second upload to the same slot reuses the name, and glBufferData replaces its whole store.
    if (!names[slot]) glGenBuffers(1, &names[slot]);
    // The buffer stays bound on target afterwards; callers clear it with unbindBuffers.
    glBindBuffer(target, names[slot]);
    glBufferData(target, static_cast<GLsizeiptr>(needed * bytesPerEntry), data, GL_STATIC_DRAW);
    filled[slot] = true;
  }
};

namespace {

[[noreturn]] void notInLayout(const char* what) {
  throw std::invalid_argument(std::string("VboMesh: the layout has no ") + what);
}

// The unit must be in range and declared in the layout with exactly this many components: a
// 3-component upload to a unit declared with 2 throws.
void checkUnit(const VboMesh::Layout& layout, int unit, int dims) {
  if (unit < 0 || unit >= VboMesh::kMaxTexCoordSets || layout.texCoordDims[unit] != dims)
    throw std::invalid_argument("VboMesh: the layout has no " + std::to_string(dims) +
                                "-component texture coordinates on unit " + std::to_string(unit));
}

}  // namespace

// No GL buffers are made here; each is generated on its slot's first buffer call.
VboMesh::VboMesh(std::size_t numVertices, std::size_t numIndices, const Layout& layout,
                 GLenum primitive)
    : mesh_(std::make_shared<Buffers>()) {
  mesh_->numVertices = numVertices;
  mesh_->numIndices = numIndices;
  mesh_->layout = layout;
  mesh_->primitive = primitive;
}

// A mesh of 4 positions and 3 normals gets no normal buffer. RGBA colours win over RGB when both
// are long enough. With no positions only the index and position slots are declared, and any index
// then throws, since none can be below 0.
VboMesh::VboMesh(const TriMesh& mesh) {
  // Arrays shorter than the positions are left out rather than read past their end.
  const std::size_t n = mesh.positions.size();
  Layout layout;
  layout.staticIndices = true;
  layout.staticPositions = true;
  layout.staticNormals = n && mesh.normals.size() >= n;
  layout.staticColorsRGBA = n && mesh.colorsRGBA.size() >= n;
  layout.staticColorsRGB = !layout.staticColorsRGBA && n && mesh.colorsRGB.size() >= n;
  if (n && mesh.texCoords.size() >= n) layout.texCoordDims[0] = 2;
  *this = VboMesh(n, mesh.indices.size(), layout, GL_TRIANGLES);
  bufferIndices(mesh.indices);
  bufferPositions(mesh.positions);
  if (layout.staticNormals) bufferNormals(mesh.normals);
  if (layout.staticColorsRGBA) bufferColorsRGBA(mesh.colorsRGBA);
  if (layout.staticColorsRGB) bufferColorsRGB(mesh.colorsRGB);
  if (layout.texCoordDims[0]) bufferTexCoords2d(0, mesh.texCoords);
  // The uploads above leave the last array buffer and the index buffer bound.
  unbindBuffers();
}

std::size_t VboMesh::getNumVertices() const {
  return mesh_ ? mesh_->numVertices : 0;
}

std::size_t VboMesh::getNumIndices() const {
  return mesh_ ? mesh_->numIndices : 0;
}

const VboMesh::Layout& VboMesh::getLayout() const {
  // A function-local static gives an empty mesh a default Layout whose reference stays valid.
  static const Layout none;
  return mesh_ ? mesh_->layout : none;
}

void VboMesh::bufferIndices(const std::vector<std::uint32_t>& indices) {
  // Only the first numIndices entries are checked; a shorter array passes this loop and is then
  // refused by upload. With 6 vertices, index 6 throws.
  if (!mesh_ || !mesh_->layout.staticIndices) notInLayout("indices");
  // Every index must name a vertex of the mesh, or a draw would read past the vertex buffers.
  for (std::size_t i = 0; i < mesh_->numIndices && i < indices.size(); ++i)
    if (indices[i] >= mesh_->numVertices)
      throw std::invalid_argument("VboMesh: index " + std::to_string(indices[i]) + " is past the " +
                                  std::to_string(mesh_->numVertices) + " vertices");
  mesh_->upload(kIndices, GL_ELEMENT_ARRAY_BUFFER, indices.data(), indices.size(),
                mesh_->numIndices, sizeof(std::uint32_t), "index array");
}

void VboMesh::bufferPositions(const std::vector<glm::vec3>& positions) {
  if (!mesh_ || !mesh_->layout.staticPositions) notInLayout("positions");
  mesh_->upload(kPositions, GL_ARRAY_BUFFER, positions.data(), positions.size(), mesh_->numVertices,
                sizeof(glm::vec3), "position array");
}

void VboMesh::bufferNormals(const std::vector<glm::vec3>& normals) {
  if (!mesh_ || !mesh_->layout.staticNormals) notInLayout("normals");
  mesh_->upload(kNormals, GL_ARRAY_BUFFER, normals.data(), normals.size(), mesh_->numVertices,
                sizeof(glm::vec3), "normal array");
}

void VboMesh::bufferColorsRGB(const std::vector<glm::vec3>& colors) {
  if (!mesh_ || !mesh_->layout.staticColorsRGB) notInLayout("RGB colours");
  mesh_->upload(kColors, GL_ARRAY_BUFFER, colors.data(), colors.size(), mesh_->numVertices,
                sizeof(glm::vec3), "colour array");
  // Set only after the upload succeeds, so a throwing call leaves the previous count.
  mesh_->colorComponents = 3;
}

void VboMesh::bufferColorsRGBA(const std::vector<glm::vec4>& colors) {
  if (!mesh_ || !mesh_->layout.staticColorsRGBA) notInLayout("RGBA colours");
  mesh_->upload(kColors, GL_ARRAY_BUFFER, colors.data(), colors.size(), mesh_->numVertices,
                sizeof(glm::vec4), "colour array");
  mesh_->colorComponents = 4;
}

void VboMesh::bufferTexCoords2d(int unit, const std::vector<glm::vec2>& coords) {
  if (!mesh_) notInLayout("texture coordinates");
  checkUnit(mesh_->layout, unit, 2);
  mesh_->upload(kFirstTexCoords + unit, GL_ARRAY_BUFFER, coords.data(), coords.size(),
                mesh_->numVertices, sizeof(glm::vec2), "texture coordinate array");
}

void VboMesh::bufferTexCoords3d(int unit, const std::vector<glm::vec3>& coords) {
  if (!mesh_) notInLayout("texture coordinates");
  checkUnit(mesh_->layout, unit, 3);
  mesh_->upload(kFirstTexCoords + unit, GL_ARRAY_BUFFER, coords.data(), coords.size(),
                mesh_->numVertices, sizeof(glm::vec3), "texture coordinate array");
}

void VboMesh::bufferTexCoords4d(int unit, const std::vector<glm::vec4>& coords) {
  if (!mesh_) notInLayout("texture coordinates");
  checkUnit(mesh_->layout, unit, 4);
  mesh_->upload(kFirstTexCoords + unit, GL_ARRAY_BUFFER, coords.data(), coords.size(),
                mesh_->numVertices, sizeof(glm::vec4), "texture coordinate array");
}

void VboMesh::unbindBuffers() {
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// Positions must be uploaded and the count nonzero; bindArrays, drawBound and unbindArrays all
// test this, so for an undrawable mesh all three do nothing together.
bool VboMesh::drawable() const {
  return mesh_ && mesh_->filled[kPositions] && mesh_->numVertices != 0;
}

void VboMesh::bindArrays() const {
  if (!drawable()) return;
  const Buffers& m = *mesh_;
  // Each pointer call reads from whatever is bound on GL_ARRAY_BUFFER at that moment, so every
  // attribute binds its own buffer just before its pointer is set.
  glBindBuffer(GL_ARRAY_BUFFER, m.names[kPositions]);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, nullptr);
  if (m.filled[kNormals]) {
    glBindBuffer(GL_ARRAY_BUFFER, m.names[kNormals]);
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, 0, nullptr);
  }
  if (m.filled[kColors]) {
    glBindBuffer(GL_ARRAY_BUFFER, m.names[kColors]);
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(m.colorComponents, GL_FLOAT, 0, nullptr);
  }
  for (int unit = 0; unit < kMaxTexCoordSets; ++unit) {
    if (!m.filled[kFirstTexCoords + unit]) continue;
    glBindBuffer(GL_ARRAY_BUFFER, m.names[kFirstTexCoords + unit]);
    // Selects the unit that the following enable and glTexCoordPointer apply to.
    glClientActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(m.layout.texCoordDims[unit], GL_FLOAT, 0, nullptr);
  }
  // Left bound so that drawBound's glDrawElements with a null offset reads indices from this
  // buffer.
  if (m.filled[kIndices]) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.names[kIndices]);
}

void VboMesh::drawBound() const {
  if (!drawable()) return;
  const Buffers& m = *mesh_;
  // Needs bindArrays first. Uploaded indices draw numIndices elements; a layout without indices
  // draws all vertices in order; declared but never uploaded indices draw nothing.
  if (m.filled[kIndices]) {
    glDrawElements(m.primitive, static_cast<GLsizei>(m.numIndices), GL_UNSIGNED_INT, nullptr);
  } else if (!m.layout.staticIndices) {
    glDrawArrays(m.primitive, 0, static_cast<GLsizei>(m.numVertices));
  }
}

void VboMesh::unbindArrays() const {
  if (!drawable()) return;
  const Buffers& m = *mesh_;
  glDisableClientState(GL_VERTEX_ARRAY);
  if (m.filled[kNormals]) glDisableClientState(GL_NORMAL_ARRAY);
  if (m.filled[kColors]) glDisableClientState(GL_COLOR_ARRAY);
  for (int unit = 0; unit < kMaxTexCoordSets; ++unit) {
    if (!m.filled[kFirstTexCoords + unit]) continue;
    glClientActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  // Later client-array calls would otherwise land on the last texture unit touched above.
  glClientActiveTexture(GL_TEXTURE0);
  unbindBuffers();
}

// Binds the arrays, draws and unbinds again, so no client state or buffer binding is left behind.
void VboMesh::draw() const {
  bindArrays();
  drawBound();
  unbindArrays();
}

void draw(const VboMesh& mesh) {
  mesh.draw();
}

}  // namespace kit::gl
