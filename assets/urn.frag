// The urn's glaze: a deep cobalt ceramic that MaterialMix blends towards mirror chrome, with the
// studio environment reflected by a Fresnel term from Reflectance, shadowed by the shadow map,
// and glowing warm where the destruct ball heats it. SHADOW_RENDER writes depth only.
#ifdef SHADOW_RENDER
void main() {
  gl_FragColor = vec4(1.0);
}
#else
uniform vec3 CameraPosition;
uniform vec3 LightDir;
uniform float Reflectance;
uniform float MaterialMix;
uniform sampler2DShadow DepthTexture;
uniform samplerCube CubeMap;
varying vec3 worldPosition;
varying vec3 worldNormal;
varying vec4 shadowCoord;
varying float heat;

float lightVisibility() {
  vec3 s = shadowCoord.xyz / shadowCoord.w * 0.5 + 0.5;
  if (s.x <= 0.0 || s.x >= 1.0 || s.y <= 0.0 || s.y >= 1.0 || s.z >= 1.0) return 1.0;
  s.z -= 0.002;
  float texel = 1.0 / 1024.0;
  float sum = shadow2D(DepthTexture, s + vec3(-texel, -texel, 0.0)).r;
  sum += shadow2D(DepthTexture, s + vec3(texel, -texel, 0.0)).r;
  sum += shadow2D(DepthTexture, s + vec3(-texel, texel, 0.0)).r;
  sum += shadow2D(DepthTexture, s + vec3(texel, texel, 0.0)).r;
  return sum * 0.25;
}

void main() {
  vec3 n = normalize(worldNormal);
  vec3 v = normalize(CameraPosition - worldPosition);
  if (dot(n, v) < 0.0) n = -n;  // the inside of the neck
  vec3 l = normalize(LightDir);
  float shadow = lightVisibility();

  vec3 environment = textureCube(CubeMap, reflect(-v, n)).rgb;
  float facing = max(dot(n, v), 0.0);
  float fresnel = Reflectance + (1.0 - Reflectance) * pow(1.0 - facing, 5.0);

  vec3 glaze = vec3(0.05, 0.15, 0.42);
  float diffuse = max(dot(n, l), 0.0) * mix(0.15, 1.0, shadow);
  vec3 sky = mix(vec3(0.12, 0.11, 0.1), vec3(0.35, 0.4, 0.5), n.y * 0.5 + 0.5);
  vec3 ceramic = glaze * (vec3(1.05, 0.93, 0.8) * diffuse + sky) + environment * fresnel;
  vec3 chrome = environment * mix(vec3(1.0), vec3(1.0, 0.86, 0.6), 0.3);
  vec3 color = mix(ceramic, chrome, clamp(MaterialMix, 0.0, 1.0));

  vec3 h = normalize(l + v);
  color += vec3(1.0, 0.95, 0.88) * pow(max(dot(n, h), 0.0), 120.0) * 1.5 * shadow;
  color += vec3(1.0, 0.62, 0.25) * heat * heat * 0.2;
  gl_FragColor = vec4(color, 1.0);
}
#endif
