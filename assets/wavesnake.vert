// fxRoom2's snake: the cylinder along its axis (model y) becomes a tube of length ThickLength.y
// and radius ThickLength.x whose centre line waves by two sums of sines (Amp, Freq, Phase), one
// across (model x, up after World) and one sideways (model z). Anim.x grows it from one end and
// moves the waves along; Flatten lays it down into a flat, horizontal ribbon.
uniform mat4 ViewProjection;
uniform mat4 World;
uniform vec2 ThickLength;
uniform vec2 Anim;
uniform float Flatten;
uniform vec4 Amp;
uniform vec4 Freq;
uniform vec4 Phase;

varying vec3 worldPos;
varying vec3 worldNormal;
varying float along;

const float kTwoPi = 6.2831853;

vec3 centreLine(float s) {
  vec4 a = Freq * (kTwoPi * s) + Phase + vec4(1.0, 1.3, 0.8, 1.1) * (Anim.x * 3.0);
  vec4 w = Amp * sin(a);
  float up = (w.x + w.y) * (1.0 - Flatten);
  return vec3(up, (s - 0.5) * ThickLength.y, w.z + w.w);
}

void main() {
  float s = gl_Vertex.y + 0.5;
  float head = clamp(Anim.x, 0.0, 1.0);
  // Round ends: the tail and the growing head taper to a point.
  float taper = sqrt(clamp(s / 0.015, 0.0, 1.0)) * sqrt(clamp((head - s) / 0.03, 0.0, 1.0));
  s = min(s, head);
  vec3 c = centreLine(s);
  vec3 tangent = normalize(centreLine(s + 0.001) - centreLine(s - 0.001));
  vec3 radial = vec3(gl_Vertex.x, 0.0, gl_Vertex.z);
  vec3 n = normalize(radial - tangent * dot(radial, tangent));
  float squash = mix(1.0, 0.3, clamp(Flatten, 0.0, 1.0));
  vec3 p = c + n * vec3(squash, 1.0, 1.0) * (ThickLength.x * taper);
  n = normalize(n * vec3(1.0 / squash, 1.0, 1.0));
  vec4 world = World * vec4(p, 1.0);
  worldPos = world.xyz;
  worldNormal = (World * vec4(n, 0.0)).xyz;
  along = s;
  gl_Position = ViewProjection * world;
}
