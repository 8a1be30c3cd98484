// The chick's colours and light: yellow down with an orange beak and feet, dark glossy eyes and
// pink cheeks, a warm key light with shadows from the shadow map, a cool sky fill and a rim.
// Pieces on their way glow at their edges. SHADOW_RENDER writes depth only.
varying float fade;

#ifdef SHADOW_RENDER
void main() {
  if (fade < 0.5) discard;
  gl_FragColor = vec4(1.0);
}
#else
uniform vec3 CameraPosition;
uniform vec3 LightDir;
uniform sampler2DShadow DepthTexture;
varying vec3 worldPosition;
varying vec3 worldNormal;
varying vec3 modelPosition;
varying vec4 shadowCoord;
varying vec2 corner;
varying float scatter;

// The chick mesh is made at 30 units per model unit with the model moved by (0, -0.47, 0.085);
// the features below are in model units (make-chick's chick_shape.cpp).
const float kModelScale = 30.0;
const vec3 kModelOffset = vec3(0.0, -0.47, 0.085);

float taper(vec3 p, vec3 a, vec3 b, float ra, float rb) {
  vec3 pa = p - a;
  vec3 ba = b - a;
  float h = clamp(dot(pa, ba) / dot(ba, ba), 0.0, 1.0);
  return length(pa - ba * h) - mix(ra, rb, h);
}

vec3 albedo(vec3 m) {
  vec3 down = vec3(0.92, 0.7, 0.17);
  vec3 orange = vec3(1.0, 0.42, 0.06);
  vec3 q = vec3(abs(m.x), m.y, m.z);
  vec3 color = down;
  // Cheeks: a soft blush on each side of the face.
  float cheek = 1.0 - smoothstep(0.04, 0.15, length(q - vec3(0.49, 0.97, 0.62)));
  color = mix(color, vec3(1.0, 0.5, 0.45), 0.55 * cheek);
  // Beak, as the generator shapes it (flattened a quarter in y).
  vec3 b = vec3(m.x, (m.y - 0.95) * 1.25 + 0.95, m.z);
  float beak = min(taper(b, vec3(0.0, 0.99, 0.74), vec3(0.0, 0.93, 1.05), 0.15, 0.03),
                   taper(b, vec3(0.0, 0.9, 0.74), vec3(0.0, 0.88, 0.94), 0.1, 0.025));
  color = mix(color, orange, 1.0 - smoothstep(0.0, 0.02, beak));
  // Legs and feet below the belly.
  color = mix(color, orange, smoothstep(-0.8, -0.86, m.y));
  // Eyes.
  float eye = length(q - vec3(0.28, 1.17, 0.73)) - 0.11;
  color = mix(color, vec3(0.015, 0.012, 0.02), 1.0 - smoothstep(0.0, 0.02, eye));
  return color;
}

float eyeMask(vec3 m) {
  vec3 q = vec3(abs(m.x), m.y, m.z);
  return 1.0 - smoothstep(0.0, 0.02, length(q - vec3(0.28, 1.17, 0.73)) - 0.11);
}

// Lit (1) or in shadow (0), four taps; outside the light's box nothing shadows.
float lightVisibility() {
  vec3 s = shadowCoord.xyz / shadowCoord.w * 0.5 + 0.5;
  if (s.x <= 0.0 || s.x >= 1.0 || s.y <= 0.0 || s.y >= 1.0 || s.z >= 1.0) return 1.0;
  s.z -= 0.002;
  float texel = 1.0 / 1024.0;
  float sum = shadow2D(DepthTexture, s + vec3(-texel, -texel, 0.0)).r;
  sum += shadow2D(DepthTexture, s + vec3(texel, -texel, 0.0)).r;
  sum += shadow2D(DepthTexture, s + vec3(-texel, texel, 0.0)).r;
  sum += shadow2D(DepthTexture, s + vec3(texel, texel, 0.0)).r;
  return sum * 0.25;
}

void main() {
  // Nearly gone pieces would still hide what is drawn after them (the urn): they leave instead.
  if (fade < 0.25) discard;
  vec3 n = normalize(worldNormal);
  vec3 v = normalize(CameraPosition - worldPosition);
  if (dot(n, v) < 0.0) n = -n;  // pieces turned away show their inside lit alike
  vec3 l = normalize(LightDir);
  vec3 m = modelPosition / kModelScale - kModelOffset;
  vec3 base = albedo(m);
  float eye = eyeMask(m);

  float shadow = lightVisibility();
  float wrap = max((dot(n, l) + 0.35) / 1.35, 0.0);
  // Kept below the post chain's bright threshold: only highlights and hot edges glow.
  vec3 key = vec3(0.7, 0.62, 0.52) * wrap * mix(0.25, 1.0, shadow);
  vec3 sky = mix(vec3(0.12, 0.1, 0.09), vec3(0.26, 0.3, 0.38), n.y * 0.5 + 0.5);
  vec3 color = base * (key + sky);

  vec3 h = normalize(l + v);
  float gloss = mix(40.0, 160.0, eye);
  float spec = pow(max(dot(n, h), 0.0), gloss) * mix(0.14, 1.2, eye) * shadow;
  color += vec3(1.0, 0.95, 0.88) * spec;
  float rim = pow(1.0 - max(dot(n, v), 0.0), 3.0);
  color += vec3(0.4, 0.46, 0.56) * rim * 0.3;

  // Hot edges on the pieces in flight: bright enough for the post chain's glow.
  float edge = min(min(corner.x, corner.y), 1.0 - corner.x - corner.y);
#ifdef MODE_CLUSTER
  float heat = smoothstep(0.05, 0.4, scatter) * 0.12;
#else
  float heat = (1.0 - smoothstep(0.0, 0.1, edge)) * smoothstep(0.03, 0.35, scatter);
  // Loose triangles catch the light whichever way they tumble: gold glitter, not dark flakes.
  color = mix(color, base * 0.9, smoothstep(0.05, 0.4, scatter));
#endif
  color += vec3(1.0, 0.45, 0.12) * heat * 2.2;
  // Through the gaps the inside of the shell shows: warm, like embers, not a dark hole.
  if (!gl_FrontFacing) color = base * 0.35 + vec3(0.9, 0.38, 0.08) * 0.45;

  gl_FragColor = vec4(color * fade, fade);
}
#endif
