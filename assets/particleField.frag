// Billboard particle field: the sprite on texture unit 0, weighted by the field's opacity.
// MODE_GLOW adds light (blend ONE, ONE); otherwise the frame is multiplied (blend DST_COLOR, ZERO).
uniform sampler2D Texture;
uniform vec4 Color;

varying vec2 vUv;
varying float vWeight;

void main() {
  vec4 sprite = texture2D(Texture, vUv);
  float weight = Color.a * vWeight;
#ifdef MODE_GLOW
  vec3 light = sprite.rgb * Color.rgb * weight;
  gl_FragColor = vec4(light, max(light.r, max(light.g, light.b)));
#else
  // White leaves the frame unchanged, so a fading blot blends towards white, not towards black.
  vec3 factor = mix(vec3(1.0), sprite.rgb * Color.rgb, weight);
  gl_FragColor = vec4(factor, weight * (1.0 - dot(sprite.rgb, vec3(0.333))));
#endif
}
