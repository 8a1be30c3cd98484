// Lamps: what faces down (diffusers, lenses) glows warm white by Intensity, the stage top glows
// in soft tiles, the rest is dark brushed metal with the environment in it.
uniform vec3 eyePos;
uniform float Intensity;
uniform samplerCube CubeMap;

varying vec3 vPosition;
varying vec3 vNormal;

const vec3 kLamp = vec3(1.0, 0.78, 0.55);
const vec3 kWarm = vec3(1.0, 0.6, 0.3);
const float kStageTopY = -165.0;
const float kPendantY = 650.0;

void main() {
  vec3 n = normalize(vNormal);
  vec3 v = normalize(eyePos - vPosition);
  float fresnel = 0.08 + 0.92 * pow(1.0 - max(dot(n, v), 0.0), 5.0);
  vec3 colour = vec3(0.03, 0.035, 0.045) + textureCube(CubeMap, reflect(-v, n)).rgb * 0.3 * fresnel;

  if (n.y < -0.6 && vPosition.y > kPendantY) {
    // A pendant's diffuser: brightest in its middle, so only a small core flares. The pendants
    // hang on a grid of 1200 by 800 units.
    vec2 centre = floor(vPosition.xz / vec2(1200.0, 800.0) + 0.5) * vec2(1200.0, 800.0);
    float d = length(vPosition.xz - centre) / 110.0;
    colour = kLamp * Intensity * (0.3 + 0.75 * (1.0 - smoothstep(0.0, 0.9, d)));
  } else if (n.y < -0.6) {
    colour = kLamp * Intensity * (0.6 + 0.4 * -n.y);
  } else if (n.y > 0.6 && vPosition.y < kStageTopY + 10.0) {
    // Frosted tiles lit from below: brightest in the middle of the stage and of each tile.
    vec2 cell = abs(fract(vPosition.xz / 160.0) - 0.5);
    vec2 width = fwidth(vPosition.xz / 160.0) * 1.5;
    vec2 seam = smoothstep(vec2(0.5) - width - 0.012, vec2(0.5) - 0.012, cell);
    float centre = 1.0 - smoothstep(200.0, 900.0, length(vPosition.xz));
    float glow = (1.0 - max(seam.x, seam.y)) * (0.35 + 0.65 * centre) * (1.0 - 0.6 * length(cell));
    vec3 tile = colour * 1.5 + kWarm * Intensity * 0.3 * glow;
    colour = mix(colour * 0.5, tile, 1.0 - max(seam.x, seam.y));
  } else if (vPosition.y < kStageTopY) {
    // The stage's sides carry a glowing band just under the top.
    float band = smoothstep(-172.0, -170.0, vPosition.y) * (1.0 - smoothstep(-168.0, -166.0, vPosition.y));
    colour += kWarm * Intensity * 0.8 * band;
  }
  gl_FragColor = vec4(colour, 1.0);
}
