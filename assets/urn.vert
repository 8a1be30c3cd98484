// The urn beside the chick, with a response of its own to the destruct ball: its glaze ripples
// and warms where the ball's surface passes. SHADOW_RENDER: the same placement for the depth pass.
//
// The mesh arrives centred on the origin and scaled to the chick's radius R, its unit normals
// scaled alike (the urn is made one unit tall), so their length is R: the urn stands R-relative
// to the chick's right, on the chick's floor.
uniform vec4 DestructoBall;
uniform mat4 WorldViewProjection;
uniform mat4 World;
uniform vec3 CameraPosition;
uniform float Explode;
uniform float ExplodeBase;
uniform float ExplodeDist;
uniform float Time;

#ifndef SHADOW_RENDER
uniform mat4 ShadowMatrix;
varying vec3 worldPosition;
varying vec3 worldNormal;
varying vec4 shadowCoord;
varying float heat;
#endif

void main() {
  float radius = length(gl_Normal);
  vec3 n = radius > 0.0 ? gl_Normal / radius : vec3(0.0, 1.0, 0.0);
  vec3 p = gl_Vertex.xyz + vec3(1.12, -0.41, -0.3) * radius;

  // The ball's surface rings the urn like a bell as it sweeps over it: a ripple that runs with
  // the shell and dies away inside and outside it.
  float shell = 0.0;
  if (DestructoBall.w > 0.0) {
    float d = length(p - DestructoBall.xyz) * DestructoBall.w;
    shell = clamp(1.0 - abs(1.0 - d) * 3.0, 0.0, 1.0) * clamp(Explode, 0.0, 1.0);
  }
  float ripple = 0.5 + 0.5 * sin(p.y * 0.3 - Time * 7.0);
  p += n * shell * ripple * min(ExplodeDist, radius) * 0.06;

  vec4 position = World * vec4(p, 1.0);
  gl_Position = WorldViewProjection * position;
#ifndef SHADOW_RENDER
  worldPosition = position.xyz;
  worldNormal = (World * vec4(n, 0.0)).xyz;
  shadowCoord = ShadowMatrix * position;
  heat = shell * ripple;
#endif
}
