// One blade of the zipper ball. The blade mesh is a unit column (x across, y along, z through its
// thickness); it becomes a gore of the sphere from the south pole to the north pole, a thin
// slice of shell s. Opening unzips the blade from the top: below a hinge that slides down it
// stays on the sphere, above it the blade curls outward and down like a peeled skin.
uniform mat4 ViewProjection;
uniform mat4 World;
uniform vec2 Radius;  // shell radius, distance between shells
uniform vec4 Blade;   // i, B, i / B, 1 / B
uniform vec3 Shell;   // s, S, s / S
uniform vec3 Tops;    // random values of the previous, this and the next blade
uniform float Time;
uniform float Open;

varying vec3 vWorldPosition;
varying vec3 vNormal;
varying float vInner;

const float PI = 3.14159265;
const float GAP = 0.02;  // share of a blade's angle left open on each side

float sinc(float x) {
  return abs(x) < 1e-4 ? 1.0 : sin(x) / x;
}

// The point at arc length t on the circle of curvature k that leaves p in direction angle b, in
// a meridian plane (x away from the axis, y up). Stays exact through k = 0.
vec2 arc(vec2 p, float b, float k, float t) {
  float h = 0.5 * k * t;
  return p + t * sinc(h) * vec2(cos(b + h), sin(b + h));
}

void main() {
  vec3 p = gl_Vertex.xyz;
  float u = p.x + 0.5;
  float v = clamp((p.y + 0.4921875) / 1.015625, 0.0, 1.0);
  float depth = p.z + 0.5;

  float r = max(Radius.x, 0.001);
  float thick = Radius.y * 0.45;

  // The zipper runs around the ball blade by blade, outer shells first, each blade a little
  // early or late by its own random value; Open = 1 has every blade fully peeled.
  float delay = 0.5 * Blade.z + 0.15 * Tops.y + 0.2 * Shell.z;
  float o = clamp(Open * 1.85 - delay, 0.0, 1.0);
  // Inner shells open less, so a core of chrome is left inside the peeled blades.
  o = o * o * (3.0 - 2.0 * o) * (1.0 - 0.6 * Shell.z);
  // Across the blade the curl blends into its neighbours', so neighbouring edges curl alike.
  float top = mix(0.5 * (Tops.x + Tops.y), 0.5 * (Tops.y + Tops.z), u);
  float flutter = sin(Time * 2.3 + Blade.z * 12.566 + Shell.x * 1.7 + v * 2.0) * 0.2;

  float len = PI * r;
  float s = v * len;
  float hinge = len * (1.0 - 0.6 * o);
  float bend = (1.0 - o * (1.7 + 0.7 * top + flutter)) / r;

  vec2 q;
  float beta;
  if (s <= hinge) {
    q = arc(vec2(0.0, -r), 0.0, 1.0 / r, s);
    beta = s / r;
  } else {
    float bh = hinge / r;
    q = arc(arc(vec2(0.0, -r), 0.0, 1.0 / r, hinge), bh, bend, s - hinge);
    beta = bh + bend * (s - hinge);
  }
  vec2 along = vec2(cos(beta), sin(beta));
  vec2 inward = vec2(-sin(beta), cos(beta));
  q += inward * depth * thick;

  // The blade keeps the width it has on the sphere as it swings out, so the tips stay pointed.
  float closedRho = max(r * sin(s / r), 0.0);
  float rho = max(q.x, 1e-3);
  float span = 2.0 * PI * Blade.w * (1.0 - 2.0 * GAP) * min(1.0, closedRho / rho);
  float spin = Time * 0.12 * (mod(Shell.x, 2.0) < 0.5 ? 1.0 : -1.0);
  float phi = 2.0 * PI * (Blade.z + 0.5 * Blade.w) + (u - 0.5) * span + spin;
  vec2 around = vec2(cos(phi), sin(phi));

  vec3 position = vec3(q.x * around.x, q.y, q.x * around.y);
  vec3 tAcross = vec3(-around.y, 0.0, around.x);
  vec3 tAlong = vec3(along.x * around.x, along.y, along.x * around.y);
  vec3 tInward = vec3(inward.x * around.x, inward.y, inward.x * around.y);
  // Normals go through the inverse of each axis's stretch, so the wide faces stay smooth and the
  // thin side walls keep their own direction.
  float sx = max(rho * span, thick);
  float sy = len / 1.015625;
  vec3 n = gl_Normal;
  vec3 normal = normalize(n.x / sx * tAcross + n.y / sy * tAlong + n.z / thick * tInward);

  vec4 world = World * vec4(position, 1.0);
  vWorldPosition = world.xyz;
  vNormal = (World * vec4(normal, 0.0)).xyz;
  vInner = clamp(n.z * 4.0, 0.0, 1.0);
  gl_Position = ViewProjection * world;
}
