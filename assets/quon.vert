// The logo: every triangle carries its centroid (unit 0), face normal (unit 1) and a random pair
// (unit 2), so Destruct can fly each one off along its normal, tumbling and shrinking, with no
// work on the CPU. At Destruct 0 the logo stands whole.
uniform mat4 ViewProjection;
uniform mat4 World;
uniform float Destruct;

varying vec3 vPosition;
varying vec3 vNormal;
varying float vFade;

vec3 turn(vec3 p, vec3 axis, float angle) {
  float c = cos(angle), s = sin(angle);
  return p * c + cross(axis, p) * s + axis * dot(axis, p) * (1.0 - c);
}

void main() {
  vec3 centroid = gl_MultiTexCoord0.xyz;
  vec3 faceNormal = gl_MultiTexCoord1.xyz;
  vec2 pair = gl_MultiTexCoord2.xy;

  // Triangles leave one after another, the pair deciding who goes first.
  float t = clamp(Destruct * 1.6 - pair.x * 0.6, 0.0, 1.0);
  float eased = t * t;
  vec3 axis = normalize(vec3(pair.y - 0.5, pair.x - 0.5, 0.35));
  float angle = eased * (3.0 + 9.0 * pair.y);
  vec3 local = turn(gl_Vertex.xyz - centroid, axis, angle) * (1.0 - 0.7 * t);
  vec3 drift = faceNormal * (25.0 + 80.0 * pair.x) + vec3(0.0, 30.0 * (pair.y - 0.35), 0.0);
  vec3 p = centroid + local + drift * eased;

  vec4 position = World * vec4(p, 1.0);
  vPosition = position.xyz;
  vNormal = (World * vec4(turn(gl_Normal, axis, angle), 0.0)).xyz;
  vFade = 1.0 - smoothstep(0.6, 1.0, t);
  gl_Position = ViewProjection * position;
}
