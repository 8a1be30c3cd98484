// Cube-map textures from six surfaces, and the cache of the one environment map.
// Relies on runtime/package for the face images and kit/image for decoding them.
#include "resources/cube_map.h"

#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "kit/gl_object.h"
#include "kit/gl_texture.h"
#include "resources/package.h"

namespace {

std::map<std::string, std::unique_ptr<CubeMap>> cubeMapCache;

void checkFace(const kit::Surface8u& face, int width, int height, bool alpha, const char* which) {
  // Every face is read as width x height pixels of the +X face's channels: anything else would be
  // read past its end.
  if (face.width != width || face.height != height || face.hasAlpha != alpha)
    throw std::runtime_error(
        std::string("Cube map face ") + which + " is " + std::to_string(face.width) + "x" +
        std::to_string(face.height) + (face.hasAlpha ? " RGBA" : " RGB") + ", expected " +
        std::to_string(width) + "x" + std::to_string(height) + (alpha ? " RGBA" : " RGB"));
}

}  // namespace

CubeMap::CubeMap(int width, int height, const kit::Surface8u& posX, const kit::Surface8u& posY,
                 const kit::Surface8u& posZ, const kit::Surface8u& negX, const kit::Surface8u& negY,
                 const kit::Surface8u& negZ) {
  const bool alpha = posX.hasAlpha;
  if (width <= 0 || width != height)
    throw std::runtime_error("Cube map faces must be square, not " + std::to_string(width) + "x" +
                             std::to_string(height));
  const kit::Surface8u* faces[6] = {&posX, &negX, &posY, &negY, &posZ, &negZ};
  const char* names[6] = {"+X", "-X", "+Y", "-Y", "+Z", "-Z"};
  for (int f = 0; f < 6; ++f) checkFace(*faces[f], width, height, alpha, names[f]);

  glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_CUBE_MAP, texture_);
  const GLenum pixelFormat = alpha ? GL_RGBA : GL_RGB;
  // Rows are tightly packed; GL's default 4-byte row alignment would misread RGB rows of a width
  // that is not a multiple of 4. The previous alignment is restored for whoever relies on it.
  GLint alignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  for (int f = 0; f < 6; ++f)
    glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(f), 0, GL_RGBA, width, height,
                 0, pixelFormat, GL_UNSIGNED_BYTE, faces[f]->pixels.data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
}

CubeMap::~CubeMap() {
  if (texture_ && kit::gl::isContextCurrent()) glDeleteTextures(1, &texture_);
}

CubeMap* getHdrCubeMap() {
  auto cached = cubeMapCache.find("HDRCube");
  if (cached != cubeMapCache.end()) return cached->second.get();

  static const char* const kFaces[6] = {"Right", "Top", "Back", "Left", "Bottom", "Front"};
  kit::Surface8u images[6];
  for (int f = 0; f < 6; ++f) {
    const std::string name = std::string("HDRCube") + kFaces[f] + ".png";
    images[f] = kit::loadImage(loadFromPackage(name));
    kit::gl::checkTextureSize(name, images[f].width, images[f].height,
                              GL_MAX_CUBE_MAP_TEXTURE_SIZE);
  }
  const int w = images[0].width, h = images[0].height;
  auto cubeMap = std::make_unique<CubeMap>(w, h, images[0], images[1], images[2], images[3],
                                           images[4], images[5]);
  CubeMap* result = cubeMap.get();
  cubeMapCache["HDRCube"] = std::move(cubeMap);
  return result;
}

void releaseCubeMaps() {
  cubeMapCache.clear();
}
