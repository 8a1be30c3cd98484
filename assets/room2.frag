// fxRoom2's walls and ceiling: lit by the long light trough in the ceiling, darkened where the
// light image says the bars and the snake stand between a surface and the light; the baked image
// gives occlusion (red) and marks the light panel (blue). Colour grading comes last.
uniform sampler2D texLightmap;
uniform sampler2D ShadowMap;
uniform mat4 ShadowMatrix;
uniform vec2 ShadowScale;
uniform float Occlusion;
uniform float Brightness;
uniform float Saturation;
uniform float Contrast;
uniform vec3 eyePos;

varying vec3 worldPos;
varying vec3 worldNormal;
varying vec2 bakedUv;

const vec3 kLightColour = vec3(1.0, 0.87, 0.72);
const vec2 kStripHalf = vec2(840.0, 90.0);  // the light panel's extent in x and z
const float kStripY = 440.0;
// The light image shows what stands between the panel and the room at about this height.
const float kOccluderY = 250.0;

// Light reaching the point from the panel: 1 unless the light image is dark where the way to the
// panel crosses the occluders' height; further away, the shadow is softer.
float lightThrough(vec3 toLight) {
  if (worldPos.y >= kOccluderY) return 1.0;
  float f = (kOccluderY - worldPos.y) / max(toLight.y, 1.0);
  vec3 crossing = worldPos + toLight * f;
  vec4 p = ShadowMatrix * vec4(crossing, 1.0);
  vec2 st = p.xy * ShadowScale * 0.5 + 0.5;
  float spread = length(crossing - worldPos);
  return texture2D(ShadowMap, st, clamp(spread / 110.0, 0.0, 4.0)).r;
}

void main() {
  vec3 baked = texture2D(texLightmap, bakedUv).rgb;
  vec3 colour;
  if (baked.b > 0.5) {
    // The panel itself: a diffuser, brightest in its middle.
    float across = abs(worldPos.z) / kStripHalf.y;
    colour = kLightColour * (1.8 - 0.7 * across * across) * mix(1.0, baked.r, 0.5);
  } else {
    vec3 n = normalize(worldNormal);
    float ao = mix(1.0, baked.r, Occlusion);
    vec3 nearest = vec3(clamp(worldPos.x, -kStripHalf.x, kStripHalf.x), kStripY,
                        clamp(worldPos.z, -kStripHalf.y, kStripHalf.y));
    vec3 toLight = nearest - worldPos;
    float dist = length(toLight);
    vec3 l = toLight / dist;
    float falloff = 1.0 / (1.0 + dist * dist / (420.0 * 420.0));
    float shade = lightThrough(toLight);
    bool onFloor = n.y > 0.5;
    vec3 albedo = onFloor ? vec3(0.2, 0.215, 0.245) : vec3(0.38, 0.42, 0.5);
    vec3 ambient = vec3(0.11, 0.13, 0.17) * (0.8 + 0.2 * n.y) * ao;
    vec3 direct = kLightColour * 1.75 * max(dot(n, l), 0.0) * falloff * shade * (0.35 + 0.65 * ao);
    vec3 v = normalize(eyePos - worldPos);
    vec3 h = normalize(l + v);
    float gloss = onFloor ? 0.55 : 0.08;
    float spec = pow(max(dot(n, h), 0.0), onFloor ? 90.0 : 30.0) * gloss * shade * falloff;
    if (onFloor) {
      // Floor tiles: thin seams, kept as wide as a pixel so that they fade out in the distance.
      vec2 cell = abs(fract(worldPos.xz / 60.0) - 0.5);
      vec2 width = fwidth(worldPos.xz / 60.0);
      vec2 seam = 1.0 - smoothstep(vec2(0.5) - width * 1.5, vec2(0.5) - width * 0.5, cell);
      albedo *= 1.0 - 0.35 * (1.0 - seam.x * seam.y) * clamp(1.0 - max(width.x, width.y) * 4.0, 0.0, 1.0);
    }
    colour = albedo * (ambient + direct) + kLightColour * spec * ao;
  }
  colour *= Brightness;
  float grey = dot(colour, vec3(0.299, 0.587, 0.114));
  colour = mix(vec3(grey), colour, Saturation);
  colour = (colour - 0.5) * Contrast + 0.5;
  gl_FragColor = vec4(colour, 1.0);
}
