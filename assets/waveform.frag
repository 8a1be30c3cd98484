// fxRoom2's spectrum bars: chrome reflecting the studio, their tops glowing warmer the taller they
// are; in the light pass (SHADOW_PASS) a half-dark streak in the light image.
uniform samplerCube CubeMap;
uniform vec3 CameraPosition;
uniform float Reflectance;

varying vec3 worldPos;
varying vec3 worldNormal;
varying float along;
varying float height;

void main() {
#ifdef SHADOW_PASS
  gl_FragColor = vec4(vec3(0.3), 1.0);
#else
  vec3 n = normalize(worldNormal);
  vec3 v = normalize(CameraPosition - worldPos);
  float facing = abs(dot(n, v));
  float fresnel = Reflectance + (1.0 - Reflectance) * pow(1.0 - facing, 5.0);
  vec3 env = textureCube(CubeMap, reflect(-v, n)).rgb;
  // Cool steel at the foot, warming towards the top of the taller bars.
  float level = clamp(height / 200.0, 0.0, 1.0);
  vec3 tint = mix(vec3(0.45, 0.55, 0.7), vec3(1.0, 0.7, 0.45), along * level);
  vec3 chrome = env * (0.3 + 0.5 * fresnel) * tint;
  // The light panel above, as a highlight running down the bar.
  vec3 nearest = vec3(clamp(worldPos.x, -840.0, 840.0), 440.0, clamp(worldPos.z, -90.0, 90.0));
  vec3 l = normalize(nearest - worldPos);
  float spec = pow(max(dot(n, normalize(l + v)), 0.0), 40.0);
  chrome += vec3(1.0, 0.87, 0.72) * spec * 0.8;
  float tip = smoothstep(0.85, 1.0, along) * level;
  vec3 glow = vec3(1.0, 0.55, 0.22) * tip * 0.9;
  gl_FragColor = vec4(chrome + glow, 1.0);
#endif
}
