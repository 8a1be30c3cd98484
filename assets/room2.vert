// fxRoom2's walls and ceiling: world position, normal and the baked image's coordinates for the
// fragment stage. The room's world matrix is a rotation and a uniform scale.
uniform mat4 mvpMatrix;
uniform mat4 mMatrix;

varying vec3 worldPos;
varying vec3 worldNormal;
varying vec2 bakedUv;

void main() {
  vec4 world = mMatrix * gl_Vertex;
  worldPos = world.xyz;
  worldNormal = (mMatrix * vec4(gl_Normal, 0.0)).xyz;
  bakedUv = gl_MultiTexCoord0.xy;
  gl_Position = mvpMatrix * world;
}
