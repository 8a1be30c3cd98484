// Copies the composite into the window's letterbox, tinted by "Modulate".
// Relies on the composite colour on texture unit 0 and "uv" from postCopy.vert.
uniform sampler2D Source;
uniform vec4 Modulate;
varying vec2 uv;

void main() {
  gl_FragColor = texture2D(Source, uv) * Modulate;
}
