// Mesh loading with the OBJ conversion (again whenever the OBJ changes), and shader building from
// package sources.
// Relies on runtime/package for every read and on the kit's mesh file, OBJ loader and programs.
#include "resources/mesh_loader.h"

#include "kit/activity.h"
#include "kit/asset_folders.h"
#include "kit/console.h"
#include "kit/obj_loader.h"
#include "resources/package.h"

namespace {

std::string textOf(const kit::DataSourceRef& source) {
  const kit::Buffer& bytes = source->buffer();
  return std::string(bytes.begin(), bytes.end());
}

// Converts the OBJ, of the time and size `obj` taken before it is read (one changed meanwhile is
// converted once more), into the first asset folder's mesh file, which the package then stores
// with that time and size. A mesh file that cannot be written (a read-only folder) is said with
// the system's reason and the mesh served from memory; the next run converts it again.
kit::DataSourceRef convertObj(const std::string& meshName, const std::string& objName,
                              const kit::FileStamp& obj) {
  kit::TriMesh converted;
  kit::DataSourceRef source = loadAssetFromDisk(objName);
  try {
    kit::loadObj(source->buffer(), converted, kit::ObjOptions{});
  } catch (const kit::ObjLoadExc& e) {
    // The loader sees only bytes; the report names the file it came from.
    throw kit::ObjLoadExc(objName + ": " + e.what());
  }
  try {
    kit::writeMeshFile(converted, kit::firstAssetDirectory() / meshName);
  } catch (const kit::MeshFileExc& e) {
    kit::console() << "Mesh error: " << e.what() << "; the converted mesh is used from memory"
                   << std::endl;
    return kit::DataSource::fromBuffer(kit::meshFileBytes(converted), meshName);
  }
  kit::DataSourceRef data = loadFromPackage(meshName);
  recordPackageSource(meshName, obj);
  return data;
}

}  // namespace

void loadMesh(const std::string& name, kit::TriMesh& mesh) {
  const std::string meshName = name + ".mesh";
  const std::string objName = name + ".obj";
  kit::FileStamp obj;
  const bool hasObj = !kit::findAsset(objName, &obj).empty();
  kit::DataSourceRef data;
  // A mesh is known by the OBJ it was made from: one made from another, or from one the package
  // does not know, is made again.
  if (!hasObj || !madeFromAnotherSource(meshName, obj)) {
    try {
      data = loadFromPackage(meshName);
    } catch (const kit::AssetLoadExc&) {
      // A new model: its OBJ is converted, and from then on the package serves the mesh.
    }
  }
  if (!data) data = convertObj(meshName, objName, obj);
  kit::readMeshFile(data->buffer(), mesh);
}

bool meshStamp(const std::string& name, kit::FileStamp& stamp) {
  return !kit::findAsset(name + ".obj", &stamp).empty() ||
         !kit::findAsset(name + ".mesh", &stamp).empty();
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
