// fxCredits: tentacles and letters in world space for the environment lighting.
// World holds only rotation, uniform scale and translation, so it turns normals as it is.
uniform mat4 World;
uniform mat4 ViewProjection;

varying vec3 worldPosition;
varying vec3 worldNormal;

void main() {
  vec4 position = World * gl_Vertex;
  worldPosition = position.xyz;
  worldNormal = (World * vec4(gl_Normal, 0.0)).xyz;
  gl_Position = ViewProjection * position;
}
