// The hall's surfaces, drawn once mirrored below the floor and once upright: world position,
// normal and occlusion coordinates for the fragment stage. World carries the mirror.
uniform mat4 WorldViewProjection;
uniform mat4 World;

varying vec3 vPosition;
varying vec3 vNormal;
varying vec2 vTexCoord;

void main() {
  vec4 position = World * gl_Vertex;
  vPosition = position.xyz;
  vNormal = (World * vec4(gl_Normal, 0.0)).xyz;
  vTexCoord = gl_MultiTexCoord0.xy;
  gl_Position = WorldViewProjection * position;
}
