// Glossy tiles: dark glass boxes, some lit amber from within by their noise, all mirroring the
// studio environment by Reflectance.
uniform vec3 CameraPosition;
uniform float Reflectance;
uniform samplerCube CubeMap;

varying vec3 vPosition;
varying vec3 vNormal;
varying float vNoise;
varying float vAlpha;

const vec3 kWarm = vec3(1.0, 0.6, 0.3);

void main() {
  vec3 n = normalize(vNormal);
  vec3 v = normalize(CameraPosition - vPosition);
  vec3 env = textureCube(CubeMap, reflect(-v, n)).rgb;
  float fresnel = 0.2 + 0.8 * pow(1.0 - max(dot(n, v), 0.0), 4.0);
  float ember = smoothstep(0.3, 0.55, vNoise);
  vec3 body = mix(vec3(0.06, 0.07, 0.09) * (0.6 + 0.4 * max(n.y, 0.0)), kWarm * 1.4, ember);
  vec3 colour = mix(body, env, clamp(Reflectance * fresnel, 0.0, 1.0));
  gl_FragColor = vec4(colour, vAlpha);
}
