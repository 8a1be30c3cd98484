// Liquid chrome: the environment mirrored by Reflectance and a Fresnel rim, over a dark body
// that the glowing stage warms from below.
uniform vec3 CameraPosition;
uniform float Reflectance;
uniform samplerCube CubeMap;

varying vec3 vPosition;
varying vec3 vNormal;

const vec3 kWarm = vec3(1.0, 0.6, 0.3);

void main() {
  vec3 n = normalize(vNormal);
  vec3 v = normalize(CameraPosition - vPosition);
  float facing = max(dot(n, v), 0.0);
  vec3 env = textureCube(CubeMap, reflect(-v, n)).rgb;
  float fresnel = 0.25 + 0.75 * pow(1.0 - facing, 3.0);
  vec3 body = vec3(0.05, 0.06, 0.08) + kWarm * 0.35 * max(-n.y, 0.0) +
              vec3(0.1, 0.12, 0.16) * max(n.y, 0.0);
  vec3 colour = mix(body, env, clamp(Reflectance * fresnel, 0.0, 1.0));
  colour += kWarm * 0.6 * pow(1.0 - facing, 6.0);
  gl_FragColor = vec4(colour, 1.0);
}
