// The post chain's Lua setters: each forwards to the chain, or does nothing without one.
// Relies on the postProcess pointer; settings keep their values until set again.
#include "post/post_setters.h"

#include "post/post_process.h"

void postBegin() {
  if (postProcess) postProcess->begin();
}

void postEnd() {
  if (postProcess) postProcess->end();
}

void postDOF(int enabled) {
  if (postProcess) postProcess->dofEnabled = enabled != 0;
}

void postVignette(float vignette) {
  if (postProcess) postProcess->vignette = vignette;
}

void postColor(float r, float g, float b) {
  if (postProcess) postProcess->colorOverlay = glm::vec3(r, g, b);
}

void postFlares(float offset, float threshold, float scale) {
  if (!postProcess) return;
  postProcess->brightOffset = offset;
  postProcess->brightThreshold = threshold;
  postProcess->glowScale = scale;
}
