// Smooth blobs (the metaballs and fxInflate's soft body): world position and normal.
uniform mat4 ViewProjection;
uniform mat4 World;

varying vec3 vPosition;
varying vec3 vNormal;

void main() {
  vec4 position = World * gl_Vertex;
  vPosition = position.xyz;
  vNormal = (World * vec4(gl_Normal, 0.0)).xyz;
  gl_Position = ViewProjection * position;
}
