// The zipper ball's chrome: the environment cube map (on the active unit) reflected with a
// Fresnel rise at grazing angles; the blades' inner faces, seen once they peel, are warm gold.
uniform samplerCube EnvMap;
uniform vec3 CameraPosition;
uniform float Reflectance;

varying vec3 vWorldPosition;
varying vec3 vNormal;
varying float vInner;

void main() {
  vec3 n = normalize(vNormal);
  vec3 view = normalize(vWorldPosition - CameraPosition);
  float facing = max(dot(-view, n), 0.0);
  vec3 env = textureCube(EnvMap, reflect(view, n)).rgb;
  vec3 tint = mix(vec3(0.92, 0.95, 1.0), vec3(1.0, 0.7, 0.36), vInner);
  float fresnel = pow(1.0 - facing, 5.0);
  float reflectance = mix(Reflectance, 1.0, fresnel);
  vec3 key = normalize(vec3(0.35, 1.0, 0.45));
  vec3 base = tint * (0.06 + 0.22 * max(dot(n, key), 0.0));
  gl_FragColor = vec4(mix(base, env * tint, reflectance), 1.0);
}
