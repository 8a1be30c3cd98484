// Edge-aware antialiasing of the composite: finds the local edge, walks along it to its ends and
// blends across it by how far this pixel is from the nearer end. Relies on the composite on unit 0.

// Flat areas (contrast under the thresholds) are copied untouched. "TexelSize" is one composite
// texel; the composite is sampled with linear filtering, which the edge walk relies on: a tap
// half a texel across the edge reads the average of both sides.
uniform sampler2D Source;
uniform vec2 TexelSize;
varying vec2 uv;

// Contrast, relative to the brightest neighbour, below which a pixel is no edge.
const float kEdgeThreshold = 0.125;
// Absolute contrast floor, so that noise in dark areas is left alone.
const float kEdgeThresholdMin = 0.0312;
// How strongly single-pixel detail is smoothed.
const float kSubpixelAmount = 0.75;
#define EDGE_SEARCH_STEPS 12

float luma(vec3 c) {
  return dot(c, vec3(0.299, 0.587, 0.114));
}

float lumaAt(vec2 at) {
  return luma(texture2D(Source, at).rgb);
}

void main() {
  vec3 centre = texture2D(Source, uv).rgb;
  float m = luma(centre);
  float n = lumaAt(uv + vec2(0.0, TexelSize.y));
  float s = lumaAt(uv - vec2(0.0, TexelSize.y));
  float e = lumaAt(uv + vec2(TexelSize.x, 0.0));
  float w = lumaAt(uv - vec2(TexelSize.x, 0.0));
  float lo = min(m, min(min(n, s), min(e, w)));
  float hi = max(m, max(max(n, s), max(e, w)));
  float range = hi - lo;
  if (range < max(kEdgeThresholdMin, hi * kEdgeThreshold)) {
    gl_FragColor = vec4(centre, 1.0);
    return;
  }

  float ne = lumaAt(uv + TexelSize);
  float sw = lumaAt(uv - TexelSize);
  float nw = lumaAt(uv + vec2(-TexelSize.x, TexelSize.y));
  float se = lumaAt(uv + vec2(TexelSize.x, -TexelSize.y));

  // Single-pixel detail: how far the centre stands out from its neighbourhood's average.
  float average = (2.0 * (n + s + e + w) + ne + nw + se + sw) / 12.0;
  float subpixel = smoothstep(0.0, 1.0, clamp(abs(average - m) / range, 0.0, 1.0));
  subpixel = subpixel * subpixel * kSubpixelAmount;

  // A horizontal edge changes luma from row to row, a vertical one from column to column.
  float acrossRows = abs(n + s - 2.0 * m) * 2.0 + abs(ne + se - 2.0 * e) + abs(nw + sw - 2.0 * w);
  float acrossColumns = abs(e + w - 2.0 * m) * 2.0 + abs(ne + nw - 2.0 * n) + abs(se + sw - 2.0 * s);
  bool horizontal = acrossRows >= acrossColumns;

  // The neighbour across the edge: the side with the steeper step.
  float lumaPos = horizontal ? n : e;
  float lumaNeg = horizontal ? s : w;
  float across = horizontal ? TexelSize.y : TexelSize.x;
  float side = lumaPos;
  float gradient = abs(lumaPos - m);
  if (abs(lumaNeg - m) > gradient) {
    side = lumaNeg;
    gradient = abs(lumaNeg - m);
    across = -across;
  }
  vec2 toSide = horizontal ? vec2(0.0, across) : vec2(across, 0.0);
  vec2 along = horizontal ? vec2(TexelSize.x, 0.0) : vec2(0.0, TexelSize.y);

  // Walk both ways along the seam between this pixel and the side until it ends.
  vec2 seam = uv + toSide * 0.5;
  float seamLuma = 0.5 * (m + side);
  float endStep = gradient * 0.25;
  vec2 posAt = seam + along;
  vec2 negAt = seam - along;
  float posDelta = lumaAt(posAt) - seamLuma;
  float negDelta = lumaAt(negAt) - seamLuma;
  bool posEnd = abs(posDelta) >= endStep;
  bool negEnd = abs(negDelta) >= endStep;
  // A trip count the compiler cannot see keeps this a real loop: unrolled (as a constant count
  // gets), every pixel of a block pays for all the steps, where the loop lets a block leave once
  // each of its pixels found both ends. TexelSize is never 0, so the count is the same.
  int steps = TexelSize.x > 0.0 ? EDGE_SEARCH_STEPS : 0;
  for (int i = 0; i < steps; i++) {
    if (posEnd && negEnd) break;
    if (!posEnd) {
      posAt += along;
      posDelta = lumaAt(posAt) - seamLuma;
      posEnd = abs(posDelta) >= endStep;
    }
    if (!negEnd) {
      negAt -= along;
      negDelta = lumaAt(negAt) - seamLuma;
      negEnd = abs(negDelta) >= endStep;
    }
  }
  float posDist = horizontal ? posAt.x - uv.x : posAt.y - uv.y;
  float negDist = horizontal ? uv.x - negAt.x : uv.y - negAt.y;
  bool posCloser = posDist < negDist;
  float nearest = min(posDist, negDist);
  float endDelta = posCloser ? posDelta : negDelta;

  // Blend only where the edge bends away from this pixel: the nearer end must lie on the other
  // side of the seam's luma than the centre does.
  bool centreBelow = m < seamLuma;
  float edgeBlend = ((endDelta < 0.0) != centreBelow) ? 0.5 - nearest / (posDist + negDist) : 0.0;
  float amount = max(edgeBlend, subpixel);
  gl_FragColor = vec4(texture2D(Source, uv + toSide * amount).rgb, 1.0);
}
