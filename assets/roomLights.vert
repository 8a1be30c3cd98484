// The fittings, the spots and the stage top as lamps. Each surface is lifted a hair along its
// normal: the spots were drawn as room surfaces just before, and their glow must win the depth test.
uniform mat4 mvpMatrix;
uniform mat4 mMatrix;

varying vec3 vPosition;
varying vec3 vNormal;

void main() {
  vec4 position = mMatrix * vec4(gl_Vertex.xyz + gl_Normal * 0.8, 1.0);
  vPosition = position.xyz;
  vNormal = (mMatrix * vec4(gl_Normal, 0.0)).xyz;
  gl_Position = mvpMatrix * position;
}
