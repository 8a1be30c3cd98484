// Bright pass: the scene image shrunk to quarter size, keeping only what is brighter than
// "BrightThreshold". Relies on the scene colour on unit 0 and "invDims" = one scene texel.

// Each of the four bilinear taps averages a 2x2 block of the 4x4 scene texels under this texel.
// The threshold is applied per tap, so a highlight a pixel wide still glows. A tap passes
// nothing at BrightThreshold and its full colour from BrightThreshold + 1 / BrightOffset on:
// the short ramp keeps highlights that hover at the threshold from flickering on and off.
uniform sampler2D Source;
uniform float BrightThreshold;
uniform float BrightOffset;
uniform vec2 invDims;
varying vec2 uv;

vec3 brightPart(vec2 at) {
  vec3 c = max(texture2D(Source, at).rgb, vec3(0.0));
  float peak = max(c.r, max(c.g, c.b));
  return c * clamp((peak - BrightThreshold) * BrightOffset, 0.0, 1.0);
}

void main() {
  vec3 sum = brightPart(uv + vec2(-invDims.x, -invDims.y));
  sum += brightPart(uv + vec2(invDims.x, -invDims.y));
  sum += brightPart(uv + vec2(-invDims.x, invDims.y));
  sum += brightPart(uv + vec2(invDims.x, invDims.y));
  gl_FragColor = vec4(sum * 0.25, 1.0);
}
