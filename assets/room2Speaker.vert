// fxRoom2's speakers and triangle sculpture: world position, normal and the baked image's
// coordinates for the fragment stage.
uniform mat4 WorldViewProjection;
uniform mat4 World;

varying vec3 worldPos;
varying vec3 worldNormal;
varying vec2 bakedUv;

void main() {
  worldPos = (World * gl_Vertex).xyz;
  worldNormal = (World * vec4(gl_Normal, 0.0)).xyz;
  bakedUv = gl_MultiTexCoord0.xy;
  gl_Position = WorldViewProjection * gl_Vertex;
}
