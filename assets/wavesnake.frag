// fxRoom2's snake: a glowing warm glass tube with the studio reflected at its rim; in the light
// pass (SHADOW_PASS) a dark shape in the white light image.
uniform samplerCube CubeMap;
uniform vec3 CameraPosition;
uniform float Reflectance;

varying vec3 worldPos;
varying vec3 worldNormal;
varying float along;

void main() {
#ifdef SHADOW_PASS
  gl_FragColor = vec4(vec3(0.12), 1.0);
#else
  vec3 n = normalize(worldNormal);
  vec3 v = normalize(CameraPosition - worldPos);
  float facing = abs(dot(n, v));
  float fresnel = Reflectance + (1.0 - Reflectance) * pow(1.0 - facing, 5.0);
  vec3 env = textureCube(CubeMap, reflect(-v, n)).rgb;
  vec3 core = mix(vec3(1.0, 0.42, 0.16), vec3(1.0, 0.78, 0.5), facing * facing);
  vec3 colour = core * (0.25 + 0.65 * facing * facing) + env * fresnel * 0.8;
  gl_FragColor = vec4(colour, 1.0);
#endif
}
