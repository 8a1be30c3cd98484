-- fxSplotches: the camera over the plane of splotch sprites and the colour behind them.
-- update(a, b, c, d): a the scene's time in seconds, b its progress 0 to 1, c which of the show's
-- two zooms this is (0 the black-and-white opening, 1 the colour one), d the scene code.

far, near, fov = 500, 0.1, 60
up, at, eye = float3(0, 1, 0), float3(0, 0, 0), float3(0, 0, 10)
bgColor = float3(0, 0, 0)
seed = 7
-- Dark blots drifting between the camera and the sprites, multiplied over the picture.
pfAlpha, pfScale = 0.55, 24
pfPos = float3(-11, -11, -8)
pfRadiusMin, pfRadiusMax = 0.08, 0.35
pfShift = float3(0, 0, 0)

function update(a, b, c, d)
  -- A slow drift of the eye keeps the flat layers from looking pasted on the screen.
  -- The sprites scatter up and to the right of the zoom's centre: the view leans that way.
  eye = float3(0.8 + 0.6 * math.sin(a * 0.21), 0.6 + 0.4 * math.cos(a * 0.17), 13)
  at = float3(0.8 + 0.2 * math.sin(a * 0.13), 0.6, 0)
  up = float3(0.08 * math.sin(a * 0.11), 1, 0)
  pfShift = float3(a * 0.004, a * 0.0025, a * 0.006)
  if c == 0 then
    seed = 7
    bgColor = float3(0.05, 0.055, 0.065)
  else
    seed = 19
    bgColor = float3(0.008, 0.01, 0.018)
  end
end
