// The environment cube map that the effects' shaders sample: six package images made into one
// GL cube-map texture, built on first request and cached until the application's shutdown.
#pragma once

#include "kit/gl.h"
#include "kit/image.h"

class CubeMap {
 public:
  // Faces in the order +X, +Y, +Z, -X, -Y, -Z, each width x height with the +X face's channels
  // (std::runtime_error otherwise). The texture stays bound to GL_TEXTURE_CUBE_MAP of the
  // active unit.
  CubeMap(int width, int height, const kit::Surface8u& posX, const kit::Surface8u& posY,
          const kit::Surface8u& posZ, const kit::Surface8u& negX, const kit::Surface8u& negY,
          const kit::Surface8u& negZ);
  // Deletes the GL texture too (while a context is current), so a map rebuilt after
  // releaseCubeMaps() does not leave the old one behind.
  ~CubeMap();
  CubeMap(const CubeMap&) = delete;
  CubeMap& operator=(const CubeMap&) = delete;

  // The GL texture name, for glBindTexture(GL_TEXTURE_CUBE_MAP, ...).
  GLuint textureId() const { return texture_; }
  void bind() const { glBindTexture(GL_TEXTURE_CUBE_MAP, texture_); }
  static void unbind() { glBindTexture(GL_TEXTURE_CUBE_MAP, 0); }

 private:
  GLuint texture_ = 0;
};

// The cached "HDRCube" environment (shared: callers never delete it). A missing or undecodable
// face throws before anything is cached, so a later request starts again.
CubeMap* getHdrCubeMap();

// Deletes every cached cube map and empties the cache.
void releaseCubeMaps();
