// Triangle-mesh file reading and writing, bounding volumes and normal recalculation.
// Relies on glm and kit/file_replace; the file layout is little-endian, as is every machine the
// demo runs on.
#include "kit/tri_mesh.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <system_error>

#include "kit/file_replace.h"

namespace kit {

namespace {

// One version byte plus four uint32 counts: 1 + 4 × 4 = 17 bytes before the first array.
constexpr std::size_t kHeaderBytes = 17;

// Walks the buffer front to back, checking every read against the bytes left, so a short file
// throws MeshFileExc instead of reading past the end. It holds a reference, so the buffer must
// outlive it.
class Reader {
 public:
  explicit Reader(const Buffer& bytes) : bytes_(bytes) {}

  std::uint32_t count(const char* field) {
    std::uint32_t value;
    take(&value, sizeof value, field);
    return value;
  }

  template <typename T>
  void array(std::vector<T>& out, std::uint32_t n, const char* field) {
    // Dividing the bytes left by the element size, rather than multiplying n by it, keeps a huge
    // count from overflowing: 100 bytes left allow at most 8 vec3 entries of 12 bytes.
    if (n > (bytes_.size() - at_) / sizeof(T))
      throw MeshFileExc(std::string("Mesh file too short for its ") + field);
    out.resize(n);
    take(out.data(), n * sizeof(T), field);
  }

  // Unchecked: the only caller skips the version byte after making sure the whole header is
  // present.
  void skip(std::size_t n) { at_ += n; }

 private:
  void take(void* out, std::size_t n, const char* field) {
    // Comparing the bytes left with n, rather than at_ + n with the size, cannot overflow.
    if (bytes_.size() - at_ < n)
      throw MeshFileExc(std::string("Mesh file too short for its ") + field);
    // An empty vector's data() may be null, and memcpy with a null pointer is undefined even for
    // zero bytes.
    if (n) std::memcpy(out, bytes_.data() + at_, n);
    at_ += n;
  }

  const Buffer& bytes_;
  std::size_t at_ = 0;
};

// Copies the elements' raw bytes, so the file takes the machine's byte order and float layout.
template <typename T>
void append(Buffer& out, const T* data, std::size_t count) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
  out.insert(out.end(), bytes, bytes + count * sizeof(T));
}

}  // namespace

void readMeshFile(const Buffer& bytes, TriMesh& mesh) {
  // Cleared before the first throw can happen, so any failure leaves the destination empty,
  // colours included.
  mesh.clear();
  if (bytes.size() < kHeaderBytes) throw MeshFileExc("Mesh file too short for its header");
  // Read into a mesh of its own, so that a damaged file leaves the destination empty.
  TriMesh read;
  Reader in(bytes);
  in.skip(1);  // The version byte: every layout so far is the same.
  std::uint32_t numVertices = in.count("vertex count");
  std::uint32_t numNormals = in.count("normal count");
  std::uint32_t numTexCoords = in.count("texture coordinate count");
  std::uint32_t numIndices = in.count("index count");
  // The arrays follow in the same order as their counts, each checked against the bytes left.
  in.array(read.positions, numVertices, "positions");
  in.array(read.normals, numNormals, "normals");
  in.array(read.texCoords, numTexCoords, "texture coordinates");
  in.array(read.indices, numIndices, "indices");
  // An index past the positions would make every later draw read out of bounds.
  for (std::uint32_t index : read.indices)
    if (index >= numVertices)
      throw MeshFileExc("Mesh file index " + std::to_string(index) + " is past its " +
                        std::to_string(numVertices) + " vertices");
  mesh = std::move(read);
}

Buffer meshFileBytes(const TriMesh& mesh) {
  Buffer out;
  // 12 bytes per vec3, 8 per vec2 and 4 per index, after the header.
  out.reserve(kHeaderBytes + 12 * mesh.positions.size() + 12 * mesh.normals.size() +
              8 * mesh.texCoords.size() + 4 * mesh.indices.size());
  out.push_back(1);
  const std::uint32_t counts[4] = {static_cast<std::uint32_t>(mesh.positions.size()),
                                   static_cast<std::uint32_t>(mesh.normals.size()),
                                   static_cast<std::uint32_t>(mesh.texCoords.size()),
                                   static_cast<std::uint32_t>(mesh.indices.size())};
  append(out, counts, 4);
  append(out, mesh.positions.data(), mesh.positions.size());
  append(out, mesh.normals.data(), mesh.normals.size());
  append(out, mesh.texCoords.data(), mesh.texCoords.size());
  append(out, mesh.indices.data(), mesh.indices.size());
  return out;
}

void writeMeshFile(const TriMesh& mesh, const std::filesystem::path& path) {
  std::error_code ec;
  // Passing the error code keeps create_directories from throwing; only the write's own failure is
  // reported.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  // Replaced whole: another run converting the same OBJ may be reading the file meanwhile.
  if (!replaceFile(path, meshFileBytes(mesh)))
    throw MeshFileExc("Cannot write mesh file " + path.string() + ": " + std::strerror(errno));
}

AxisAlignedBox calcBoundingBox(const TriMesh& mesh) {
  AxisAlignedBox box;
  if (mesh.positions.empty()) return box;
  // Seeding from the first position, not zero, keeps the origin out of a box whose points all lie
  // away from it.
  box.min = box.max = mesh.positions.front();
  for (const glm::vec3& p : mesh.positions) {
    box.min = glm::min(box.min, p);
    box.max = glm::max(box.max, p);
  }
  return box;
}

Sphere calcBoundingSphere(const TriMesh& mesh) {
  Sphere sphere;
  // The box centre, not the smallest enclosing sphere: points (0,0,0) and (2,0,0) give centre
  // (1,0,0) and radius 1. Squared distances are compared, with one square root at the end.
  sphere.center = calcBoundingBox(mesh).center();
  float farthest2 = 0.0f;
  for (const glm::vec3& p : mesh.positions) {
    glm::vec3 d = p - sphere.center;
    farthest2 = std::max(farthest2, glm::dot(d, d));
  }
  sphere.radius = std::sqrt(farthest2);
  return sphere;
}

void recalculateNormals(TriMesh& mesh) {
  mesh.normals.assign(mesh.positions.size(), glm::vec3(0.0f));
  const std::size_t n = mesh.positions.size();
  // A trailing partial triangle is ignored: with 7 indices, t runs 0 and 3, and stops at 6 because
  // 8 < 7 fails.
  for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
    std::uint32_t i0 = mesh.indices[t], i1 = mesh.indices[t + 1], i2 = mesh.indices[t + 2];
    if (i0 >= n || i1 >= n || i2 >= n) continue;
    glm::vec3 c0 = mesh.positions[i0];
    glm::vec3 face = glm::cross(mesh.positions[i1] - c0, mesh.positions[i2] - c0);
    float length2 = glm::dot(face, face);
    // A zero-area triangle would divide by zero below.
    if (length2 <= 0.0f) continue;
    // Unit face normals make large and small triangles weigh the same at a shared vertex.
    face /= std::sqrt(length2);
    mesh.normals[i0] += face;
    mesh.normals[i1] += face;
    mesh.normals[i2] += face;
  }
  for (glm::vec3& normal : mesh.normals) {
    float length2 = glm::dot(normal, normal);
    // A vertex whose sum is zero keeps (0, 0, 0) rather than becoming NaN.
    if (length2 > 0.0f) normal /= std::sqrt(length2);
  }
}

}  // namespace kit
