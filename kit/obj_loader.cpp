// Wavefront OBJ parsing: "v", "vn", "vt" and "f" lines into a triangle mesh, corners deduplicated.
// Relies on std::from_chars so that numbers parse the same whatever locale GTK sets.
#include "kit/obj_loader.h"

#include <array>
#include <charconv>
#include <cstring>
#include <map>
#include <string_view>
#include <vector>

namespace kit {

namespace {

struct Corner {
  long position = 0;  // 1-based as in the file; 0 = absent, negative = relative to the end.
  long texCoord = 0;
  long normal = 0;
};

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

// Skips leading spaces, tabs and carriage returns, then cuts the token off `line` and leaves the
// following separator in place; it returns an empty token once only whitespace is left, which is
// how the callers detect the end of a line. For example, "  1.5 2" gives "1.5" and leaves " 2".
std::string_view nextToken(std::string_view& line) {
  std::size_t start = 0;
  while (start < line.size() && isSpace(line[start])) ++start;
  std::size_t end = start;
  while (end < line.size() && !isSpace(line[end])) ++end;
  std::string_view token = line.substr(start, end - start);
  line.remove_prefix(end);
  return token;
}

class Parser {
 public:
  explicit Parser(int lineNumber) : lineNumber_(lineNumber) {}

  // std::from_chars rejects a leading '+', so that sign is stepped over first. The token must be
  // consumed whole, so "1.5x" fails rather than reading 1.5.
  float number(std::string_view& line) {
    std::string_view token = nextToken(line);
    float value = 0.0f;
    const char* first = token.data();
    if (!token.empty() && token.front() == '+') ++first;
    auto [end, ec] = std::from_chars(first, token.data() + token.size(), value);
    if (token.empty() || ec != std::errc() || end != token.data() + token.size())
      fail("expected a number, found \"" + std::string(token) + "\"");
    return value;
  }

  // "v", "v/vt", "v//vn" or "v/vt/vn".
  Corner corner(std::string_view token) {
    // A field left empty keeps 0, meaning absent, so "1//3" gives position 1, no texture
    // coordinate and normal 3. An explicit 0 is rejected because it would look the same as an
    // absent field.
    Corner c;
    long* fields[3] = {&c.position, &c.texCoord, &c.normal};
    for (int f = 0; f < 3; ++f) {
      std::size_t slash = token.find('/');
      std::string_view part = token.substr(0, slash);
      if (!part.empty()) {
        auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), *fields[f]);
        if (ec != std::errc() || end != part.data() + part.size() || *fields[f] == 0)
          fail("bad face corner \"" + std::string(token) + "\"");
      } else if (f == 0) {
        fail("face corner without a position");
      }
      if (slash == std::string_view::npos) break;
      token.remove_prefix(slash + 1);
    }
    return c;
  }

  // A 1-based or negative (from the end) file index into a list of `size` entries, as 0-based.
  std::size_t resolve(long index, std::size_t size, const char* list) {
    // With five entries, index 3 gives 2, -1 gives 4, and -6 gives -1, which fails.
    long resolved = index > 0 ? index - 1 : static_cast<long>(size) + index;
    if (resolved < 0 || static_cast<std::size_t>(resolved) >= size)
      fail(std::string("face refers to ") + list + " " + std::to_string(index) + " of " +
           std::to_string(size));
    return static_cast<std::size_t>(resolved);
  }

  // Every parse error becomes an ObjLoadExc naming the line this parser was made for.
  [[noreturn]] void fail(const std::string& what) {
    throw ObjLoadExc("OBJ line " + std::to_string(lineNumber_) + ": " + what);
  }

 private:
  int lineNumber_;
};

struct Vertex {
  glm::vec3 position{0.0f};
  glm::vec3 normal{0.0f};
  glm::vec2 texCoord{0.0f};
};

// The exact bits of a corner's values: corners equal in all of them become one vertex.
using VertexKey = std::array<std::uint32_t, 8>;

// The floats are compared by their bits, so 0.0 and -0.0 produce different keys.
VertexKey keyOf(const Vertex& v) {
  const float values[8] = {v.position.x, v.position.y, v.position.z, v.normal.x,
                           v.normal.y,   v.normal.z,   v.texCoord.x, v.texCoord.y};
  VertexKey key;
  std::memcpy(key.data(), values, sizeof values);
  return key;
}

}  // namespace

void loadObj(const Buffer& bytes, TriMesh& mesh, const ObjOptions& options) {
  mesh.clear();
  std::vector<glm::vec3> positions, normals;
  std::vector<glm::vec2> texCoords;
  struct Face {
    int line;
    std::vector<Corner> corners;
  };
  std::vector<Face> faces;

  // Lines split on '\n' alone; a trailing '\r' counts as whitespace in nextToken, and a last line
  // without a newline is still read.
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  int lineNumber = 0;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++lineNumber;
    Parser parse(lineNumber);
    // Tags other than "v", "vn", "vt" and "f", such as comments, groups, materials and blank
    // lines, fall through and are ignored.
    std::string_view tag = nextToken(line);
    if (tag == "v") {
      // Only three numbers are read, so any fourth value on the line is left unread.
      float x = parse.number(line), y = parse.number(line), z = parse.number(line);
      positions.emplace_back(x, y, z);
    } else if (tag == "vn") {
      float x = parse.number(line), y = parse.number(line), z = parse.number(line);
      normals.emplace_back(x, y, z);
    } else if (tag == "vt") {
      float u = parse.number(line);
      // A coordinate may give u alone; v then defaults to 0, as the format allows.
      std::string_view rest = line;
      float v = nextToken(rest).empty() ? 0.0f : parse.number(line);
      texCoords.emplace_back(u, v);
    } else if (tag == "f") {
      // Faces are kept with their line number and resolved only after every line is read, so a
      // face may refer to vertices listed after it and its errors still name its own line.
      Face face{lineNumber, {}};
      for (std::string_view token = nextToken(line); !token.empty(); token = nextToken(line))
        face.corners.push_back(parse.corner(token));
      if (face.corners.size() < 3) parse.fail("face with fewer than three corners");
      faces.push_back(std::move(face));
    }
  }

  // Every emitted vertex gets a normal or texture coordinate when that attribute is loaded, zeros
  // if its corner has none, so the mesh arrays stay the same length.
  const bool withNormals = options.includeNormals && !normals.empty();
  const bool withTexCoords = options.includeTexCoords && !texCoords.empty();
  std::map<VertexKey, std::uint32_t> seen;
  auto addCorner = [&](Parser& parse, const Corner& c) {
    Vertex v;
    v.position = positions[parse.resolve(c.position, positions.size(), "position")];
    // A reference is checked even when its attribute is not loaded: the file is broken either way.
    if (c.normal) {
      std::size_t n = parse.resolve(c.normal, normals.size(), "normal");
      if (withNormals) v.normal = normals[n];
    }
    if (c.texCoord) {
      std::size_t t = parse.resolve(c.texCoord, texCoords.size(), "texture coordinate");
      if (withTexCoords) v.texCoord = texCoords[t];
    }
    // The key is only filled and read when `optimize` is on.
    VertexKey key;
    if (options.optimize) {
      key = keyOf(v);
      auto found = seen.find(key);
      if (found != seen.end()) {
        mesh.indices.push_back(found->second);
        return;
      }
    }
    // The new vertex's index is the current count, and each array is appended once per vertex, so
    // the arrays stay parallel.
    auto index = static_cast<std::uint32_t>(mesh.positions.size());
    mesh.positions.push_back(v.position);
    if (withNormals) mesh.normals.push_back(v.normal);
    if (withTexCoords) mesh.texCoords.push_back(v.texCoord);
    if (options.optimize) seen.emplace(key, index);
    mesh.indices.push_back(index);
  };
  for (const Face& face : faces) {
    Parser parse(face.line);
    // Each polygon becomes a triangle fan around corner 0: a quad with corners 0..3 gives
    // triangles (0,1,2) and (0,2,3), so n corners add 3*(n-2) indices.
    for (std::size_t k = 1; k + 1 < face.corners.size(); ++k) {
      addCorner(parse, face.corners[0]);
      addCorner(parse, face.corners[k]);
      addCorner(parse, face.corners[k + 1]);
    }
  }
}

}  // namespace kit
