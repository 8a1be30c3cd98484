// The mirror floor: dark polished tiles whose opacity falls with the Fresnel term, so that the
// mirrored hall drawn beneath shows through most at grazing angles. The stage's glow pools on it.
uniform vec3 CameraPosition;
uniform float FresnelPower;

varying vec3 vPosition;

const vec3 kWarm = vec3(1.0, 0.6, 0.3);
const float kTile = 200.0;

void main() {
  vec3 v = normalize(CameraPosition - vPosition);
  float facing = clamp(v.y, 0.0, 1.0);
  float fresnel = pow(1.0 - facing, max(FresnelPower, 0.01));
  float reflection = mix(0.35, 0.92, fresnel);

  // Thin seams between the tiles, antialiased by the screen-space width of a tile.
  vec2 cell = abs(fract(vPosition.xz / kTile) - 0.5);
  vec2 width = fwidth(vPosition.xz / kTile) * 1.5;
  vec2 seam = smoothstep(vec2(0.5) - width - 0.004, vec2(0.5) - 0.004, cell);
  float seams = max(seam.x, seam.y);

  float r = length(max(abs(vPosition.xz) - 800.0, 0.0));
  vec3 pool = kWarm * 0.12 / (1.0 + pow(r / 500.0, 2.0));
  vec3 colour = vec3(0.05, 0.06, 0.08) + pool;
  colour *= 1.0 - 0.5 * seams;
  float alpha = 1.0 - reflection * (1.0 - 0.6 * seams);
  gl_FragColor = vec4(colour, alpha);
}
