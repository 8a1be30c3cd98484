// Placeholder package until the compound-file storage lands: every asset is its loose file.
// Relies on kit's asset loader.
#include "runtime/package.h"

bool openPackage(const std::string&) {
  return false;
}

kit::DataSourceRef loadAssetFromDisk(const std::string& assetName) {
  return kit::loadAsset(assetName);
}

kit::DataSourceRef addToPackage(const std::string& assetName) {
  return loadAssetFromDisk(assetName);
}

kit::DataSourceRef loadFromPackage(const std::string& assetName) {
  return addToPackage(assetName);
}

void releasePackage() {}
