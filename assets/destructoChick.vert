// The chick, one of three modes: MODE_FADEIN gathers it from triangles flying in, MODE_TRIANGLES
// lets triangles fly off where the destruct ball reaches, MODE_CLUSTER moves whole chunks (the
// triangles of one cluster share their reference point, normal and noise). SHADOW_RENDER: depth.
//
// Per corner: gl_MultiTexCoord0 = (corner u, corner v, signed noise), gl_MultiTexCoord1 = the
// reference point (centroid or cluster point), gl_MultiTexCoord2 = the reference normal.
uniform vec4 DestructoBall;  // centre, 1 / radius (0: no ball)
uniform mat4 WorldViewProjection;
uniform mat4 World;
uniform vec3 CameraPosition;
uniform float Explode;      // how strongly the ball acts
uniform float ExplodeBase;  // scatter of every piece, ball or not
uniform float ExplodeDist;  // how far a fully scattered piece has flown
uniform float Time;

varying float fade;  // 1 in place, 0 gone
#ifndef SHADOW_RENDER
uniform mat4 ShadowMatrix;
varying vec3 worldPosition;
varying vec3 worldNormal;
varying vec3 modelPosition;
varying vec4 shadowCoord;
varying vec2 corner;
varying float scatter;
#endif

vec3 rotateAbout(vec3 v, vec3 axis, float angle) {
  float c = cos(angle);
  float s = sin(angle);
  return v * c + cross(axis, v) * s + axis * dot(axis, v) * (1.0 - c);
}

void main() {
  vec3 tag = gl_MultiTexCoord0.xyz;
  vec3 reference = gl_MultiTexCoord1.xyz;
  vec3 referenceNormal = gl_MultiTexCoord2.xyz;
  float noise = tag.z;
  float spread = clamp(abs(noise) * 1.8, 0.0, 1.0);

  // 1 well inside the ball, 0 outside it, over a shell that the noise staggers so that the
  // pieces leave (or arrive) one after another rather than in one sheet.
  float inside = 0.0;
  if (DestructoBall.w > 0.0) {
    float d = length(reference - DestructoBall.xyz) * DestructoBall.w;
    inside = clamp((1.0 - d) * 3.0 + noise * 1.2, 0.0, 1.0);
  }
#ifdef MODE_FADEIN
  float amount = clamp(ExplodeBase + Explode * (1.0 - inside), 0.0, 1.0);
#else
  float amount = clamp(ExplodeBase + Explode * inside, 0.0, 1.0);
#endif
  amount = amount * amount * (3.0 - 2.0 * amount);

  // Spin about an axis across the reference normal; a cancelled cluster normal has no such
  // axis and tumbles about a fixed one.
  vec3 across = cross(referenceNormal, vec3(0.3 + noise, 1.0 - abs(noise), 0.5 * noise - 0.2));
  vec3 axis = dot(across, across) > 1e-8 ? normalize(across) : vec3(0.0, 0.0, 1.0);
  float angle = amount * (2.5 + 5.0 * noise) + amount * Time * 1.7 * noise;
#ifdef MODE_CLUSTER
  float shrink = 1.0 - 0.25 * amount;
#else
  float shrink = 1.0 - 0.75 * amount;
#endif
  vec3 local = rotateAbout((gl_Vertex.xyz - reference) * shrink, axis, angle);
  vec3 flight = referenceNormal * (amount * ExplodeDist * (0.55 + 0.9 * spread));
  // A little drift downwards, as if the pieces had weight.
  flight.y -= amount * amount * ExplodeDist * 0.35;
  vec4 position = World * vec4(reference + local + flight, 1.0);

#ifdef MODE_FADEIN
  // Arriving pieces show from far out, so that the chick is seen gathering from the start.
  fade = 1.0 - smoothstep(0.85, 1.0, amount);
#else
  fade = 1.0 - smoothstep(0.55, 1.0, amount);
#endif
#if defined(SHADOW_RENDER) && !defined(MODE_CLUSTER)
  // Loose triangles cast no shadow: each would fleck the surface beneath it with a dark spot.
  fade = amount < 0.02 ? fade : 0.0;
#endif
  gl_Position = WorldViewProjection * position;
#ifndef SHADOW_RENDER
  worldPosition = position.xyz;
  worldNormal = (World * vec4(rotateAbout(gl_Normal, axis, angle), 0.0)).xyz;
  modelPosition = gl_Vertex.xyz;
  shadowCoord = ShadowMatrix * position;
  corner = tag.xy;
  scatter = amount;
#endif
}
