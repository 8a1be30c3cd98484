// Billboard particle field: each particle's four vertices share its position in the unit cube and
// are pushed out along the camera's Right and Up by the corner coordinates. MODE_GLOW: additive flares.
//   gl_Vertex.xyz        position in the unit cube, drifted by Shift and wrapped back into it
//   gl_MultiTexCoord0    (corner u, corner v, P): P turns the sprite (dark blots only)
//   gl_MultiTexCoord1    (Q, R): Q picks the radius between Radius.x and Radius.y (world units
//                        after World), R the particle's brightness (flares) or density (blots)
uniform mat4 ViewProjection;
uniform mat4 World;
uniform vec3 CameraPosition;
uniform vec3 Right;
uniform vec3 Up;
uniform vec3 Shift;
uniform vec2 Radius;

varying vec2 vUv;
varying float vWeight;

void main() {
  // Wrapping keeps the cloud filling the cube however far it drifts; particles fade out near the
  // faces they wrap across, so none pops in or out.
  vec3 cell = fract(gl_Vertex.xyz + Shift);
  vec3 edge = min(cell, 1.0 - cell);
  float border = smoothstep(0.0, 0.06, min(edge.x, min(edge.y, edge.z)));

  vec3 centre = (World * vec4(cell, 1.0)).xyz;
  float size = mix(Radius.x, Radius.y, gl_MultiTexCoord1.x);
  vec2 corner = gl_MultiTexCoord0.xy * 2.0 - 1.0;
  vec3 position = centre + (Right * corner.x + Up * corner.y) * size;

  // A sprite that the camera is about to pass through would cover the screen: fade it first.
  float eyeDistance = length(centre - CameraPosition);
  float nearFade = smoothstep(size * 0.75, size * 3.0, eyeDistance);

#ifdef MODE_GLOW
  // Flares keep their rays upright like a lens's streaks and twinkle in brightness.
  vUv = gl_MultiTexCoord0.xy;
  vWeight = border * nearFade * (0.35 + 0.65 * gl_MultiTexCoord1.y);
#else
  float angle = gl_MultiTexCoord0.z * 6.2831855;
  float c = cos(angle), s = sin(angle);
  vUv = vec2(c * corner.x - s * corner.y, s * corner.x + c * corner.y) * 0.5 + 0.5;
  vWeight = border * nearFade * (0.55 + 0.45 * gl_MultiTexCoord1.y);
#endif
  gl_Position = ViewProjection * vec4(position, 1.0);
}
