-- fxDestructo: the chick gathers from flying triangles, stands while the camera circles it and
-- the urn beside it, bursts into chunks as the destruct ball sweeps through and comes together
-- again, then breaks into triangles for good, and the chrome zipper ball unzips where it stood.
-- a is the scene's time in seconds, b how far the zipper ball has opened (0 closed, 1 open).

local beat = 0.6854714468393809
local bar = 4 * beat

-- The host writes these three before every update (x, y and z into the tables kept here).
modelCenter = float3(0, 0, 0)
modelDims = float3(0, 0, 0)
modelRadius = 0

-- Section starts in bars.
local gatherEnd = 3
local burstStart, burstEnd = 5.5, 9
local breakStart = 9.5
local breakEnd = 12.5
-- The zipper ball (radius 100 around the origin) takes the chick's place once it is gone.
local zipperStart = 12.5

local function p(name) return params.get(name) end

local function camera(t, r)
  local angle = p("orbitStart") + p("orbitSpeed") * t
  local distance = r * p("cameraDistance") * (1.08 - 0.12 * ramp(t, 0, 12 * bar))
  -- Far enough back for the zipper ball, which is twice the chick's size.
  distance = distance * lerp(1, 3.6, smoothstep(zipperStart - 1.5, zipperStart + 1.5, t / bar))
  local target = modelCenter + float3(0.42 * r, -0.12 * r, -0.1 * r)
  eye = target + float3(math.sin(angle) * distance, p("cameraHeight") * r, math.cos(angle) * distance)
  at = target
  up = float3(0, 1, 0)
  fov = p("fov")
  near = 5
  far = 4000
  focus = length(eye - modelCenter)
  focalRange = 2.2 * r
  postDOF(1)
end

-- The ball grows out of the chick's middle: every piece it reaches has arrived.
local function gather(t, r)
  destructModeFade = 1
  destructModeCluster = 0
  local g = ramp(t, -0.3 * bar, gatherEnd * bar)
  destructPos = modelCenter + float3(0, -0.3 * r, 0.2 * r)
  destructRadius = r * (0.35 + 1.6 * smoothstep(0, 1, g))
  destructAmount = 1
  destructBase = 0
  destructDist = 2.2 * r
end

-- The ball sweeps from the left through the chick and the urn; chunks fly and fall back.
local function burst(t, r)
  destructModeFade = 0
  destructModeCluster = 1
  local s = ramp(t, burstStart * bar, burstEnd * bar)
  destructPos = modelCenter + float3(lerp(-2.4 * r, 2.6 * r, s), 0.25 * r, 0.15 * r)
  destructRadius = 0.62 * r
  destructAmount = 1
  destructBase = 0
  destructDist = 0.75 * r
end

-- The last pass: the surface of a huge ball sinks through the chick from above; every triangle
-- it has passed is gone for good.
local function shatter(t, r)
  destructModeFade = 0
  destructModeCluster = 0
  local s = ramp(t, breakStart * bar, breakEnd * bar)
  destructPos = modelCenter + float3(0.2 * r, 3.2 * r, 0.4 * r)
  destructRadius = r * lerp(1.9, 5.2, smoothstep(0, 1, s))
  destructAmount = 1
  destructBase = smoothstep(0.85, 1.0, s)
  destructDist = 1.6 * r
end

local function still()
  destructModeFade = 0
  destructModeCluster = 0
  destructRadius = 0
  destructPos = float3(0, 0, 0)
  destructAmount = 0
  destructBase = 0
  destructDist = 0
end

function update(a, b, c, d)
  local r = modelRadius
  local t = a
  camera(t, r)

  if t < gatherEnd * bar then
    gather(t, r)
  elseif t < burstStart * bar then
    still()
  elseif t < burstEnd * bar then
    burst(t, r)
  elseif t < breakStart * bar then
    still()
  else
    shatter(t, r)
  end

  lightPos = float3(0.75, 0.95, 0.55) * 150
  shadowUnits = p("shadowUnits")
  shadowFactor = p("shadowFactor")

  drawGradient = 1
  bgColor0 = float3(0.05, 0.06, 0.08)
  bgColor1 = float3(0.3, 0.36, 0.45)
  bgRadius = 1500

  drawChick = 1
  -- The ball would swallow the urn beside the chick, so the urn leaves as the ball arrives.
  local zipping = t >= zipperStart * bar
  drawUrn = zipping and 0 or 1
  urnReflectance = p("urnReflectance")
  urnMatMix = p("urnMatMix")
  drawZipperBall = zipping and 1 or 0
  debugDraw = 0

  pfAlpha = p("flareAlpha") * smoothstep(0, 2 * bar, t)
  pfScale = 700
  pfPos = modelCenter - float3(350, 350, 350)
  pfRadiusMin = 1.5
  pfRadiusMax = 5
  pfShift = float3(0.002 * t, 0.006 * t, 0.001 * t)
end
