// Vertex stage of the bright pass that shrinks the scene image to quarter size.
// Relies on the post chain's full-screen quad: attribute "position" spans the unit square.
attribute vec2 position;
varying vec2 uv;

void main() {
  uv = position;
  gl_Position = vec4(position * 2.0 - 1.0, 0.0, 1.0);
}
