// Composite: the scene (blurred by depth of field under ENABLE_DOF), plus the glow, graded by the
// colour overlay and darkened by the vignette. Relies on units 0-3 and one of USE_32/25/8.

// Units: 0 scene colour, 1 scene depth, 2 glow, 3 random directions (cos a, sin a, u), tiled one
// texel per pixel and shifted every frame through RandDirMad, so the rotated tap disc turns
// banding into fine noise that does not stand still. USE_32, USE_25 and USE_8 pick the number of
// disc taps; the chain takes the largest that the GPU compiles.
uniform sampler2D FrameBuffer;
uniform sampler2D DepthBuffer;
uniform sampler2D GlowTexture;
uniform sampler2D RandDirTexture;
uniform vec4 RandDirMad;
uniform vec2 TexelSize;
uniform vec2 ZRange;
uniform float focalDepth;
uniform float focalRange;
uniform float GlowScale;
uniform vec3 ColorOverlay;
uniform float Vignette;
varying vec2 uv;

#if defined(USE_32)
#define DISC_TAPS 32
#elif defined(USE_25)
#define DISC_TAPS 25
#else
#define DISC_TAPS 8
#endif

#ifdef ENABLE_DOF
// The widest blur, as a fraction of the picture height, so that the look holds at every size.
const float kMaxBlur = 0.012;
const float kGoldenAngle = 2.3999632;

// Eye distance of the scene point at `at`, from the perspective depth between ZRange's planes.
float eyeDepth(vec2 at) {
  float ndc = texture2D(DepthBuffer, at).r * 2.0 - 1.0;
  float n = ZRange.x;
  float f = ZRange.y;
  return 2.0 * n * f / (f + n - ndc * (f - n));
}

// Blur radius in pixels: none at the focal depth, the widest one focalRange away and beyond.
float blurRadius(float depth) {
  float amount = clamp(abs(depth - focalDepth) / max(focalRange, 0.0001), 0.0, 1.0);
  return amount * kMaxBlur / TexelSize.y;
}

vec3 depthOfField() {
  vec3 centre = texture2D(FrameBuffer, uv).rgb;
  float depth = eyeDepth(uv);
  float radius = blurRadius(depth);
  if (radius < 0.5) return centre;

  vec3 rnd = texture2D(RandDirTexture, uv * RandDirMad.xy + RandDirMad.zw).rgb;
  mat2 spin = mat2(rnd.x, rnd.y, -rnd.y, rnd.x);
  vec3 sum = centre;
  float total = 1.0;
  for (int i = 0; i < DISC_TAPS; i++) {
    // A golden-angle spiral fills the disc evenly; the random value jitters the tap radii.
    float reach = sqrt((float(i) + rnd.z) / float(DISC_TAPS)) * radius;
    float angle = float(i) * kGoldenAngle;
    vec2 at = uv + spin * vec2(cos(angle), sin(angle)) * reach * TexelSize;
    float tapDepth = eyeDepth(at);
    float tapRadius = blurRadius(tapDepth);
    // A sharp point behind this one must not bleed into its blur; a blurred one in front may.
    if (tapDepth > depth) tapRadius = min(tapRadius, radius);
    float weight = smoothstep(reach - 0.5, reach + 0.5, tapRadius);
    sum += texture2D(FrameBuffer, at).rgb * weight;
    total += weight;
  }
  return sum / total;
}
#endif

// The overlay blend: grey 0.5 leaves the picture as it is, other colours grade shadows and
// highlights towards themselves.
vec3 overlay(vec3 base, vec3 blend) {
  vec3 low = 2.0 * base * blend;
  vec3 high = 1.0 - 2.0 * (1.0 - base) * (1.0 - blend);
  return mix(low, high, step(0.5, base));
}

void main() {
#ifdef ENABLE_DOF
  vec3 colour = depthOfField();
#else
  vec3 colour = texture2D(FrameBuffer, uv).rgb;
#endif
  colour += texture2D(GlowTexture, uv).rgb * GlowScale;
  colour = overlay(clamp(colour, 0.0, 1.0), ColorOverlay);

  // 0 at the centre, 1 in the corners: sqrt 2 times the distance from the centre.
  float edge = length(uv - 0.5) * 1.4142136;
  colour *= max(1.0 - Vignette * 0.75 * smoothstep(0.3, 1.0, edge), 0.0);
  gl_FragColor = vec4(clamp(colour, 0.0, 1.0), 1.0);
}
