// Mesh loading with the one-time OBJ conversion, and shader building from package sources.
// Relies on runtime/package for every read and on the kit's mesh file, OBJ loader and programs.
#include "resources/mesh_loader.h"

#include "kit/activity.h"
#include "kit/asset_folders.h"
#include "kit/obj_loader.h"
#include "resources/package.h"

namespace {

std::string textOf(const kit::DataSourceRef& source) {
  const kit::Buffer& bytes = source->buffer();
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

void loadMesh(const std::string& name, kit::TriMesh& mesh) {
  const std::string meshName = name + ".mesh";
  const std::string objName = name + ".obj";
  kit::DataSourceRef data;
  try {
    data = loadFromPackage(meshName);
  } catch (const kit::AssetLoadExc&) {
    // First run with a new model: convert its OBJ once; from then on the package serves the mesh.
    kit::TriMesh converted;
    kit::DataSourceRef obj = loadAssetFromDisk(objName);
    try {
      kit::loadObj(obj->buffer(), converted, kit::ObjOptions{});
    } catch (const kit::ObjLoadExc& e) {
      // The loader sees only bytes; the report names the file it came from.
      throw kit::ObjLoadExc(objName + ": " + e.what());
    }
    kit::writeMeshFile(converted, kit::firstAssetDirectory() / meshName);
    data = loadFromPackage(meshName);
  }
  kit::readMeshFile(data->buffer(), mesh);
}

kit::gl::GlslProg loadShader(const std::string& vertexName, const std::string& fragmentName,
                             const std::string& prefix) {
  kit::DataSourceRef vertex = loadFromPackage(vertexName);
  kit::DataSourceRef fragment = loadFromPackage(fragmentName);
  const kit::Activity compiling({"while compiling shaders ", vertexName, " and ", fragmentName});
  // The prefix goes in after a "#version" line, and the compiler's messages name the files.
  return kit::gl::GlslProg({textOf(vertex), prefix, vertexName},
                           {textOf(fragment), prefix, fragmentName});
}
