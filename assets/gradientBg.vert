// The gradient background's sphere: passes the direction from the viewer to the fragment shader.
// The sphere is centred on the eye, so its unit positions are the view directions in world space.
varying vec3 direction;

void main() {
  direction = gl_Vertex.xyz;
  gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
}
