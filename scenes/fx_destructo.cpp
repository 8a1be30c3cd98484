// fxDestructo's set-up and release: script, flare field, the chick's two meshes with their cache
// "chick.data", programs and shadow map. Relies on the package, loaders and the cluster builder.
#include "scenes/fx_destructo.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "geometry/mesh_primitives.h"
#include "kit/asset_folders.h"
#include "kit/console.h"
#include "kit/data_source.h"
#include "kit/file_replace.h"
#include "kit/gl_texture.h"
#include "resources/mesh_loader.h"
#include "resources/package.h"
#include "resources/params.h"
#include "scenes/destructo_clusters.h"
#include "scenes/destructo_state.h"
#include "scenes/gradient_background.h"
#include "scenes/particle_field.h"
#include "script/script.h"

ParamSet* destructoParams = nullptr;
Script* destructoScript = nullptr;
kit::Perlin* destructoPerlin = nullptr;
ParticleField* flareField = nullptr;
kit::AxisAlignedBox chickBounds;
kit::Sphere chickSphere;
kit::gl::VboMesh chickMeshes[2];
kit::gl::GlslProg chickShaders[3];
kit::gl::GlslProg chickShadowShaders[3];
kit::gl::Fbo* shadowMap = nullptr;

namespace {

const char* const kChickCache = "chick.data";
const char* const kModeDefines[3] = {"MODE_FADEIN", "MODE_CLUSTER", "MODE_TRIANGLES"};

// The flare sprite: mipmapped, clamped at its borders.
kit::gl::Texture loadFlareTexture() {
  kit::gl::Texture::Format format;
  format.mipmapping = true;
  format.minFilter = GL_LINEAR_MIPMAP_LINEAR;
  format.wrapS = GL_CLAMP;
  format.wrapT = GL_CLAMP;
  return kit::gl::loadTexture(loadFromPackage("tex_flare.jpg"), format);
}

// Builds the clusters and writes them as "chick.data" into the first asset folder; then the
// package takes the file in (a stale entry is replaced) and records the chick it was made from.
// When the folder cannot be written, the clusters just built serve this run and the next run
// tries again.
kit::DataSourceRef rebuildChickCache(const kit::TriMesh& mesh,
                                     const std::vector<glm::vec3>& centroids,
                                     const std::vector<glm::vec3>& faceNormals,
                                     const kit::FileStamp* chick) {
  std::vector<glm::vec3> positions, normals;
  buildChickClusters(mesh, centroids, faceNormals, positions, normals);
  const std::size_t block = positions.size() * sizeof(glm::vec3);
  kit::Buffer bytes(2 * block);
  if (block > 0) {
    std::memcpy(bytes.data(), positions.data(), block);
    std::memcpy(bytes.data() + block, normals.data(), block);
  }

  const std::filesystem::path path = kit::firstAssetDirectory() / kChickCache;
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  // Replaced whole, since another run may be reading the cache while this one writes it.
  if (!kit::replaceFile(path, bytes)) {
    kit::console() << "Cache error: " << path.string() << " could not be written" << std::endl;
    return kit::DataSource::fromBuffer(std::move(bytes), kChickCache);
  }
  kit::DataSourceRef data = addToPackage(kChickCache);
  if (chick) recordPackageSource(kChickCache, *chick);
  return data;
}

// The cluster cache for this chick: from the package or a loose file, else built and stored.
// It is known by the chick mesh it was made from, as a mesh is by its OBJ: one made from another
// chick, or from one the package does not know, is rebuilt, and so is one shorter than this mesh
// needs.
kit::DataSourceRef loadChickCache(const kit::TriMesh& mesh, const std::vector<glm::vec3>& centroids,
                                  const std::vector<glm::vec3>& faceNormals) {
  kit::FileStamp chickStamp;
  const kit::FileStamp* chick = meshStamp("chick", chickStamp) ? &chickStamp : nullptr;
  if (chick && madeFromAnotherSource(kChickCache, *chick))
    return rebuildChickCache(mesh, centroids, faceNormals, chick);
  kit::DataSourceRef data;
  try {
    data = loadFromPackage(kChickCache);
  } catch (const kit::AssetLoadExc&) {
    return rebuildChickCache(mesh, centroids, faceNormals, chick);
  }
  const std::size_t needed = 24 * mesh.indices.size();
  if (data->buffer().size() < needed) {
    kit::console() << "Cache " << kChickCache << " holds " << data->buffer().size()
                   << " bytes, the chick needs " << needed << "; rebuilding it" << std::endl;
    data = rebuildChickCache(mesh, centroids, faceNormals, chick);
  }
  return data;
}

kit::gl::VboMesh makeChickMesh(const std::vector<glm::vec3>& positions,
                               const std::vector<glm::vec3>& normals,
                               const std::vector<std::uint32_t>& indices,
                               const std::vector<glm::vec3>& tags,
                               const std::vector<glm::vec3>& referencePositions,
                               const std::vector<glm::vec3>& referenceNormals) {
  kit::gl::VboMesh::Layout layout;
  layout.staticIndices = layout.staticPositions = layout.staticNormals = true;
  layout.texCoordDims[0] = layout.texCoordDims[1] = layout.texCoordDims[2] = 3;
  kit::gl::VboMesh vbo(positions.size(), indices.size(), layout, GL_TRIANGLES);
  vbo.bufferIndices(indices);
  vbo.bufferPositions(positions);
  vbo.bufferNormals(normals);
  vbo.bufferTexCoords3d(0, tags);
  vbo.bufferTexCoords3d(1, referencePositions);
  vbo.bufferTexCoords3d(2, referenceNormals);
  return vbo;
}

// The chick as two triangle soups with their per-corner data (cluster mesh, triangle mesh).
void buildChickMeshes() {
  kit::TriMesh mesh;
  loadMesh("chick", mesh);
  chickSphere = kit::calcBoundingSphere(mesh);
  chickBounds = kit::calcBoundingBox(mesh);

  const std::size_t n = mesh.indices.size();
  std::vector<glm::vec3> positions(n), normals(n);
  std::vector<std::uint32_t> indices(n);
  const bool hasNormals = mesh.normals.size() == mesh.positions.size();
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t v = mesh.indices[i];
    positions[i] = mesh.positions[v];
    normals[i] = hasNormals ? mesh.normals[v] : glm::vec3(0.0f);
    indices[i] = std::uint32_t(i);
  }
  std::vector<glm::vec3> tags = makeCornerTags(n);

  std::vector<glm::vec3> centroids, faceNormals;
  computeFaceCentroids(mesh, centroids, faceNormals);

  const kit::DataSourceRef data = loadChickCache(mesh, centroids, faceNormals);
  const kit::Buffer& bytes = data->buffer();
  std::vector<glm::vec3> clusterPositions(n), clusterNormals(n);
  if (n > 0) {
    std::memcpy(clusterPositions.data(), bytes.data(), 12 * n);
    std::memcpy(clusterNormals.data(), bytes.data() + 12 * n, 12 * n);
  }

  setCornerTagNoise(tags, clusterPositions, *destructoPerlin);
  chickMeshes[kClusterMesh] =
      makeChickMesh(positions, normals, indices, tags, clusterPositions, clusterNormals);
  setCornerTagNoise(tags, centroids, *destructoPerlin);
  chickMeshes[kTriangleMesh] =
      makeChickMesh(positions, normals, indices, tags, centroids, faceNormals);
}

void loadChickShaders() {
  for (int m = 0; m < 3; ++m) {
    char prefix[96];
    std::snprintf(prefix, sizeof prefix, "#define %s\n", kModeDefines[m]);
    chickShaders[m] = loadShader("destructoChick.vert", "destructoChick.frag", prefix);
    std::snprintf(prefix, sizeof prefix, "#define %s\n#define SHADOW_RENDER\n", kModeDefines[m]);
    chickShadowShaders[m] = loadShader("destructoChick.vert", "destructoChick.frag", prefix);
  }
}

// Depth only, read through a shadow sampler with linear filtering.
void createShadowMap() {
  kit::gl::Fbo::Format format;
  format.colorBuffer = false;
  format.depthBuffer = true;
  format.depthTexture = true;
  shadowMap = new kit::gl::Fbo(kShadowMapSize, kShadowMapSize, format);
  shadowMap->bindDepthTexture(0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glBindTexture(GL_TEXTURE_2D, 0);
}

}  // namespace

void setupDestructo() {
  destructoParams = new ParamSet("fxDestructo.params");
  destructoScript = new Script("fxDestructo.s", destructoParams);
  setupGradientBackground();
  destructoPerlin = new kit::Perlin(4, 322376503u);
  flareField = new ParticleField(0, loadFlareTexture(), "#define MODE_GLOW\n");
  buildChickMeshes();
  initUrn();
  loadChickShaders();
  createShadowMap();
}

void shutdownDestructo() {
  releaseGradientBackground();
  delete flareField;
  flareField = nullptr;
  delete shadowMap;
  shadowMap = nullptr;
  delete destructoPerlin;
  destructoPerlin = nullptr;
  delete destructoParams;
  destructoParams = nullptr;
  delete destructoScript;
  destructoScript = nullptr;
  // The GL objects go with the context they were made in, before a later set-up's objects can
  // take over their names.
  for (kit::gl::VboMesh& mesh : chickMeshes) mesh = kit::gl::VboMesh();
  for (kit::gl::GlslProg& program : chickShaders) program = kit::gl::GlslProg();
  for (kit::gl::GlslProg& program : chickShadowShaders) program = kit::gl::GlslProg();
  urnMesh = kit::gl::VboMesh();
  urnShader = urnShadowShader = kit::gl::GlslProg();
}
