// A splotch sprite: ink drawn on black. Its brightness is its coverage, so the colour is the ink
// divided by that and the coverage becomes alpha, for the additive and the alpha-blended zoom
// alike. Bias blurs the levels away from the sharpest one through the mip chain and dims them,
// so the huge near layers stay a haze behind the one in focus; BlackWhite turns the ink grey;
// Color adds a tint and carries the level's opacity.
uniform sampler2D Texture;
uniform float BlackWhite;
uniform vec4 Color;
uniform float Bias;
varying vec2 uv;

void main() {
  vec3 ink = texture2D(Texture, uv, Bias).rgb;
  float cover = max(ink.r, max(ink.g, ink.b));
  vec3 colour = ink / max(cover, 0.004);
  float grey = dot(colour, vec3(0.299, 0.587, 0.114));
  colour = mix(colour, vec3(grey), BlackWhite) + Color.rgb;
  float haze = 0.72 / (1.0 + 0.35 * Bias * Bias);
  gl_FragColor = vec4(colour, Color.a * cover * haze);
}
