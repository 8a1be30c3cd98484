// A splotch sprite: the unit plane through the camera's projection and the sprite's model-view.
varying vec2 uv;

void main() {
  uv = gl_MultiTexCoord0.xy;
  gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
}
