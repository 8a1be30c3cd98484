// The logo's chrome: the studio environment mirrored by Reflectance over dark steel, with a warm
// kick from the stage below. Fragments fade as their triangle flies off.
uniform vec3 CameraPosition;
uniform float Reflectance;
uniform samplerCube CubeMap;

varying vec3 vPosition;
varying vec3 vNormal;
varying float vFade;

const vec3 kWarm = vec3(1.0, 0.6, 0.3);

void main() {
  vec3 n = normalize(vNormal);
  vec3 v = normalize(CameraPosition - vPosition);
  if (dot(n, v) < 0.0) n = -n;
  // The studio's soft greys pushed down and its panels up, so the chrome reads as polished.
  vec3 env = textureCube(CubeMap, reflect(-v, n)).rgb;
  env = env * env * 1.6;
  float fresnel = 0.3 + 0.7 * pow(1.0 - max(dot(n, v), 0.0), 4.0);
  vec3 steel = vec3(0.05, 0.06, 0.08) * (0.4 + 0.6 * max(n.y, 0.0));
  vec3 colour = mix(steel, env * vec3(0.95, 0.97, 1.0), clamp(Reflectance * fresnel, 0.0, 1.0));
  colour += kWarm * 0.6 * max(-n.y, 0.0);
  gl_FragColor = vec4(colour, vFade);
}
