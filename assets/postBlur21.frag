// Blurs the quarter-size bright image with the chain's 13-tap Gaussian kernel.
// Relies on the bright image on unit 0; offsets and weights past the 13th are zero.
uniform sampler2D Source;
uniform vec4 Amplify;
uniform vec2 sampleOffsets[16];
uniform vec4 sampleWeights[16];
varying vec2 uv;

void main() {
  vec4 sum = vec4(0.0);
  for (int i = 0; i < 13; i++) sum += sampleWeights[i] * texture2D(Source, uv + sampleOffsets[i]);
  gl_FragColor = vec4(sum.rgb * Amplify.rgb, 1.0);
}
