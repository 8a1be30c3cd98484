-- fxCredits: one credited name per section of the timeline (c picks it). The letters fly out of
-- the tentacles' root above, swinging about it, and settle into a readable line that the
-- tentacles keep rippling; the first two names are pulled back up before the next one comes.

local beat = 0.6854714468393809
local bar = 4 * beat
local sectionLength = {3 * bar, 3 * bar, 4.3 * bar}

far = 60
near = 0.1
fov = 36
up = float3(0, 1, 0)

creditScale = 1
creditSpacing = 0.14
tentacleOrigin = float3(0, 8, -14)

function update(a, b, c, d)
  creditIndex = c
  -- The studio behind the names is white: only the chrome's hottest highlights may glow.
  postFlares(150, 1.0, 0.7)
  postVignette(0.6)
  local length = sectionLength[c + 1] or sectionLength[3]

  -- In: out of the root and around it into place; out: back up the way they came.
  local arrive = 1 - smoothstep(0, 2.0, a)
  local leave = 0
  if c < 2 then leave = smoothstep(length - 1.2, length, a) end
  local away = math.max(arrive, leave)
  creditNt = 1.1 * away * away
  tentacleLength = 1 - 0.7 * away * away * away

  creditAlpha = ramp(a, 0, 0.5) * (1 - ramp(a, length - 0.25, length))
  if c == 2 then creditAlpha = ramp(a, 0, 0.5) end

  -- A slow drift keeps the reflections moving across the chrome.
  local drift = math.sin(a * 0.35)
  -- A little above the letters, so their chrome mirrors the studio's darker floor and stands
  -- out against the white behind them.
  eye = float3(-0.07 + 0.6 * drift, 0.6 + 0.15 * math.sin(a * 0.23), 7.2)
  at = float3(-0.07, 0.2, 0)
  focus = 7.2
  focalRange = 4
end
