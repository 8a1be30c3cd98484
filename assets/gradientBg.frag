// The gradient background: Color0 below the horizon, Color1 overhead, like a studio backdrop
// that catches a little more light just above the floor line.
uniform vec4 Color0;
uniform vec4 Color1;
varying vec3 direction;

void main() {
  vec3 d = normalize(direction);
  float t = smoothstep(-0.45, 0.75, d.y);
  vec3 color = mix(Color0.rgb, Color1.rgb, t);
  // A soft band of light behind the subject, fading towards the zenith and the floor.
  float band = exp(-pow((d.y - 0.08) * 3.2, 2.0));
  color += (Color1.rgb - Color0.rgb) * 0.35 * band;
  // Half a level of dither against banding in the 8-bit output.
  float noise = fract(sin(dot(gl_FragCoord.xy, vec2(12.9898, 78.233))) * 43758.5453);
  color += (noise - 0.5) / 255.0;
  gl_FragColor = vec4(color, 1.0);
}
