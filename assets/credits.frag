// fxCredits: studio environment light on the tentacles and letters. Reflectance 0 gives the dark,
// wet tentacle skin that mirrors the room only at grazing angles; toward 1 a warm chrome. Both
// sink into darkness near Origin, the tentacles' common root.
uniform samplerCube EnvMap;
uniform vec3 CameraPosition;
uniform float Reflectance;
uniform float Alpha;
uniform vec3 Origin;

varying vec3 worldPosition;
varying vec3 worldNormal;

void main() {
  vec3 v = normalize(CameraPosition - worldPosition);
  vec3 n = normalize(worldNormal);
  // The tubes' normals point inward: light whichever side faces the eye.
  n = faceforward(n, -v, n);

  vec3 mirrored = textureCube(EnvMap, reflect(-v, n)).rgb;
  // A blurred stand-in for the light arriving from all around: the map sampled along the
  // normal and its neighbours.
  vec3 around = 0.5 * textureCube(EnvMap, n).rgb + 0.25 * textureCube(EnvMap, n + vec3(0.0, 0.6, 0.0)).rgb
              + 0.25 * textureCube(EnvMap, n - vec3(0.0, 0.4, 0.0)).rgb;

  float facing = max(dot(n, v), 0.0);
  float fresnel = pow(1.0 - facing, 5.0);
  float mirror = clamp(Reflectance + (1.0 - Reflectance) * (0.04 + 0.96 * fresnel), 0.0, 1.0);

  vec3 skin = vec3(0.16, 0.17, 0.22) * around + vec3(0.05, 0.035, 0.03);
  vec3 tint = mix(vec3(0.75, 0.8, 0.9), vec3(1.2, 0.95, 0.62), Reflectance);
  vec3 colour = mix(skin, mirrored * tint, mirror);

  // The studio's key light, high on the left, as a warm highlight that the post chain makes glow.
  vec3 key = normalize(vec3(-0.45, 0.75, 0.5));
  float highlight = pow(max(dot(n, normalize(key + v)), 0.0), 48.0);
  colour += highlight * vec3(1.5, 1.2, 0.85) * (0.35 + 0.65 * Reflectance);

  float fromRoot = distance(worldPosition, Origin);
  colour *= smoothstep(0.5, 9.0, fromRoot);
  gl_FragColor = vec4(colour, Alpha);
}
