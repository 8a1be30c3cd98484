// Boxes of the box mesher: each vertex's colour holds its box centre (rgb x 256, in cells) and a
// noise value (alpha). Explode pushes the boxes out from the grid's floor centre and shrinks
// them, Time makes them bob, FadeOut fades them.
uniform mat4 ViewProjection;
uniform mat4 World;
uniform float Explode;
uniform float Time;
uniform float FadeOut;

varying vec3 vPosition;
varying vec3 vNormal;
varying float vNoise;
varying float vAlpha;

void main() {
  vec3 centre = gl_Color.rgb * 256.0;
  float noise = gl_Color.a;
  vec3 away = centre - vec3(32.0, 0.0, 32.0);
  float reach = length(away) + 0.001;
  float shrink = clamp(0.92 - 0.15 * Explode, 0.3, 1.0);
  vec3 p = centre + (gl_Vertex.xyz - centre) * shrink;
  p += (away / reach) * Explode * (8.0 + 10.0 * noise) + vec3(0.0, Explode * 6.0, 0.0);
  p.y += sin(Time * 3.0 + noise * 9.0 + centre.x * 0.3) * 0.25;

  vec4 position = World * vec4(p, 1.0);
  vPosition = position.xyz;
  vNormal = (World * vec4(gl_Normal, 0.0)).xyz;
  vNoise = noise;
  vAlpha = clamp(1.0 - FadeOut, 0.0, 1.0);
  gl_Position = ViewProjection * position;
}
