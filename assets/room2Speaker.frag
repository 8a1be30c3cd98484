// fxRoom2's speakers and sculpture: lacquered cabinets, matte cones and chrome triangles, told
// apart by the baked image's blue channel; all reflect the studio environment map and take the
// ceiling's light panel as their key light.
uniform sampler2D Texture;
uniform samplerCube CubeMap;
uniform vec3 CameraPosition;
uniform float Reflectance;

varying vec3 worldPos;
varying vec3 worldNormal;
varying vec2 bakedUv;

const vec3 kLightColour = vec3(1.0, 0.87, 0.72);

void main() {
  vec3 baked = texture2D(Texture, bakedUv).rgb;
  float ao = baked.r;
  vec3 n = normalize(worldNormal);
  vec3 v = normalize(CameraPosition - worldPos);
  if (dot(n, v) < 0.0) n = -n;
  vec3 nearest = vec3(clamp(worldPos.x, -840.0, 840.0), 440.0, clamp(worldPos.z, -90.0, 90.0));
  vec3 l = normalize(nearest - worldPos);
  float diffuse = max(dot(n, l), 0.0);
  float fresnel = Reflectance + (1.0 - Reflectance) * pow(1.0 - max(dot(n, v), 0.0), 5.0);
  vec3 env = textureCube(CubeMap, reflect(-v, n)).rgb;
  float spec = pow(max(dot(n, normalize(l + v)), 0.0), 80.0);
  vec3 colour;
  if (baked.b > 0.75) {
    // Chrome: mostly the environment, warmed by the panel's highlight.
    colour = env * (0.55 + 0.45 * fresnel) * vec3(1.0, 0.97, 0.92) + kLightColour * spec * 1.5;
    colour *= 0.5 + 0.5 * ao;
  } else if (baked.b > 0.25) {
    // Cones: dark paper with a soft sheen.
    vec3 base = vec3(0.05, 0.05, 0.055);
    colour = base * (0.3 + diffuse) + env * fresnel * 0.35 + kLightColour * spec * 0.15;
    colour *= ao;
  } else {
    // Cabinets: deep blue-black lacquer.
    vec3 base = vec3(0.03, 0.035, 0.05);
    colour = base * (0.4 + 1.2 * diffuse) + env * fresnel * 0.8 + kLightColour * spec * 0.6;
    colour *= ao;
  }
  gl_FragColor = vec4(colour, 1.0);
}
