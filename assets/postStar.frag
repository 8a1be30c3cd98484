// One pass of a streak line: eight weighted taps along the line's direction, scaled by
// "outputScale". Relies on the previous pass (or the blurred glow) on unit 0.

// Cut taps have zero weight and a zero offset. Alpha is written as 1 so that the last pass,
// which is blended with (source alpha, one), adds exactly its colour onto the glow.
uniform sampler2D Source;
uniform vec2 sampleOffsets[8];
uniform vec4 sampleWeights[8];
uniform float outputScale;
varying vec2 uv;

void main() {
  vec3 sum = vec3(0.0);
  for (int i = 0; i < 8; i++)
    sum += sampleWeights[i].rgb * texture2D(Source, uv + sampleOffsets[i]).rgb;
  gl_FragColor = vec4(sum * outputScale, 1.0);
}
