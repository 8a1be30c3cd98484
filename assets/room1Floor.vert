// The mirror floor: its world position for the Fresnel term and the tiles.
uniform mat4 WorldViewProjection;
uniform mat4 World;

varying vec3 vPosition;

void main() {
  vPosition = (World * gl_Vertex).xyz;
  gl_Position = WorldViewProjection * gl_Vertex;
}
