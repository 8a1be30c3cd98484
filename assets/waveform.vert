// fxRoom2's spectrum bars, one cylinder per draw. The row lies in World's frame like a spectrum
// plotted on its side (frame x the bar's height, frame -y its place in the row, frame z depth);
// World's quarter turn about z stands it up. OffsetScale carries (place, foot, depth, height),
// FadeIn (grow, thickness) and NormalBlend bends the normals towards the room's up.
// In the light pass (SHADOW_PASS) each bar leans away towards the back wall, so that the light
// image holds its height as a streak.
uniform mat4 ViewProjection;
uniform mat4 World;
uniform vec4 OffsetScale;
uniform vec2 FadeIn;
uniform float NormalBlend;

varying vec3 worldPos;
varying vec3 worldNormal;
varying float along;
varying float height;

void main() {
  float h = max(OffsetScale.w * FadeIn.x, 0.5);
  float r = 2.2 + 0.2 * FadeIn.y;
  float s = gl_Vertex.y + 0.5;
  vec3 frame = vec3(OffsetScale.y + s * h, -(OffsetScale.x + gl_Vertex.x * r),
                    OffsetScale.z + gl_Vertex.z * r);
#ifdef SHADOW_PASS
  frame.z -= s * h * 1.3;
  frame.y -= gl_Vertex.x * r * 0.6;
#endif
  // The caps' normals point into the cylinder; turn them out.
  vec3 n = vec3(-gl_Normal.y, -gl_Normal.x, gl_Normal.z);
  vec3 up = vec3(1.0, 0.0, 0.0);
  n = normalize(mix(n, up, NormalBlend));
  vec4 world = World * vec4(frame, 1.0);
  worldPos = world.xyz;
  worldNormal = (World * vec4(n, 0.0)).xyz;
  along = s;
  height = h;
  gl_Position = ViewProjection * world;
}
