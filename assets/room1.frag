// The hall: dark blue-grey surfaces under a cool fill, warmed by the glowing stage and the
// fittings overhead, darkened by the baked occlusion raised to Occlusion, with a faint sheen of
// the studio environment.
uniform sampler2D Texture;
uniform samplerCube CubeMap;
uniform float Occlusion;
uniform vec3 CameraPosition;

varying vec3 vPosition;
varying vec3 vNormal;
varying vec2 vTexCoord;

const vec3 kWarm = vec3(1.0, 0.6, 0.3);
const vec3 kAlbedo = vec3(0.24, 0.28, 0.34);
const float kStageY = -165.0;
const float kCeilingY = 845.0;

void main() {
  vec3 n = normalize(vNormal);
  vec3 v = normalize(CameraPosition - vPosition);
  float ao = pow(max(texture2D(Texture, vTexCoord).r, 0.001), Occlusion);

  vec3 fill = mix(vec3(0.12, 0.14, 0.19), vec3(0.34, 0.4, 0.52), n.y * 0.5 + 0.5);

  // The stage top glows like a broad lamp just above the floor.
  vec3 toStage = vec3(clamp(vPosition.x, -700.0, 700.0), kStageY + 20.0,
                      clamp(vPosition.z, -700.0, 700.0)) - vPosition;
  float stageDistance = length(toStage) + 1.0;
  float stage = max(dot(n, toStage / stageDistance), 0.0) / (1.0 + pow(stageDistance / 700.0, 2.0));

  // The pendants light what faces up, most of all below them.
  float height = clamp((kCeilingY - vPosition.y) / 1000.0, 0.0, 1.0);
  float overhead = max(n.y, 0.0) * (0.25 + 0.45 * height);

  vec3 light = fill + kWarm * (0.9 * stage + 0.7 * overhead);
  vec3 colour = kAlbedo * light * ao;

  vec3 r = reflect(-v, n);
  float fresnel = 0.04 + 0.96 * pow(1.0 - max(dot(n, v), 0.0), 5.0);
  colour += textureCube(CubeMap, r).rgb * vec3(0.7, 0.78, 0.9) * (0.12 * fresnel) * ao;
  gl_FragColor = vec4(colour, 1.0);
}
