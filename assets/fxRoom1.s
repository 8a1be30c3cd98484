-- fxRoom1's direction: the camera through the hall, the lights on the beat, and which of the logo,
-- metaballs, zipper ball, soft body and particle field show in each of its four sections.
-- update(a, b, c, d): a the section's time in seconds, b its progress 0 to 1, c its index
-- (0 'bars', 1 'zbll', 2 'bspl', 3 'bswr'), d the scene code.

local beat = audio.getBeatTime()
local bar = 4 * beat

far, near, fov = 12000, 10, 50
up = float3(0, 1, 0)
eye = float3(1500, 300, 1500)
at = float3(0, 100, 0)
focus, focalRange = 1800, 1400

floorFresnelPower = 2.5
lightIntens = 2.2
spotLightIntens = 3

drawInflateMesh, drawBaller, drawZipperBall, drawLogo = 0, 0, 0, 0

ballPos = float3(0, 0, 0)
ballReflectance = 0.85
ballExplode, ballFadeOut = 0, 0

zipperBallPos = float3(0, 540, 0)
zipperBallRadius = 150
zipperBallNt = 0

logoScale = 10
logoPos = float3(0, 520, 0)
logoAngles = float3(0, 0, 0)
logoReflectance = 0.9
logoDestruct = 0

-- Dust motes drifting through the whole hall.
pfAlpha = 0
pfScale = 3400
pfPos = float3(-1700, -255, -1700)
pfRadiusMin, pfRadiusMax = 2, 7
pfShift = float3(0, 0, 0)

inflateGravity = 0.05
inflateInflate, inflateInflateFFT = 20, 60
inflateNoise, inflateNoiseFFT = 10, 40
inflateReflectance = 0.8
inflatePreAmp, inflatePostAmp = 0, 4
inflateNoiseAmp, inflateNoiseFreq = 10, 0.004

-- A camera on an ellipse about the stage, inside the walls, at angle theta.
local function orbit(theta, rx, rz, height)
  return float3(rx * math.sin(theta), height, rz * math.cos(theta))
end

-- 1 on each beat, dying away before the next.
local function pulse(t)
  local f = (t % beat) / beat
  return math.exp(-5 * f)
end

local sections = {}

-- 'bars': the logo hangs over the stage and breaks apart as the metaballs climb out of it.
sections[0] = function(t, progress)
  local theta = 0.35 + 0.035 * t
  eye = orbit(theta, 1500, 1900, 360 - 4 * t)
  at = float3(0, 200, 0)
  drawBaller = 1
  drawLogo = t < 17 and 1 or 0
  logoPos = float3(0, 470 + 10 * math.sin(t * 0.7), 0)
  logoAngles = float3(0.08 * math.sin(t * 0.5), theta, 0)
  logoDestruct = ramp(t, 8, 16)
  focus = length(eye - at)
end

-- 'zbll': the soft cushion swells on the stage; above it the balls circle the zipper ball as
-- it opens.
sections[1] = function(t, progress)
  local theta = 1.9 + 0.05 * t
  eye = orbit(theta, 1600, 2000, 520 + 60 * math.sin(t * 0.3))
  at = float3(0, 300, 0)
  drawBaller = 1
  drawInflateMesh = 1
  ballPos = float3(0, 330, 0)
  drawZipperBall = 1
  zipperBallNt = smoothstep(0.1, 0.9, progress)
  focus = length(eye - at)
end

-- 'bspl': low over the mirror floor, a splash on every bar.
sections[2] = function(t, progress)
  eye = float3(820 - 6 * t, 60 + 2 * t, 900 - 4 * t)
  at = float3(0, 40, 0)
  drawBaller = 1
  ballReflectance = 0.95
  focus = length(eye - at)
end

-- 'bswr': from above, the swarm of boxes thickens; the logo comes back together over it and
-- the boxes blow apart at the end.
sections[3] = function(t, progress)
  local theta = 3.6 + 0.06 * t
  eye = orbit(theta, 1500, 1700, 620 - 8 * t)
  at = float3(0, 220, 0)
  drawBaller = 1
  ballReflectance = 0.6
  ballExplode = smoothstep(0.75, 1, progress) * 3
  ballFadeOut = smoothstep(0.85, 1, progress)
  drawLogo = 1
  logoPos = float3(0, 440, 0)
  logoAngles = float3(-0.15, theta, 0)
  logoDestruct = 1 - smoothstep(0.05, 0.45, progress)
  focus = length(eye - logoPos)
end

function update(a, b, c, d)
  drawInflateMesh, drawBaller, drawZipperBall, drawLogo = 0, 0, 0, 0
  ballPos = float3(0, 0, 0)
  ballExplode, ballFadeOut = 0, 0
  ballReflectance = 0.85
  pfAlpha = 0.6
  pfShift = float3(0.02 * a, 0.01 * a, 0)
  lightIntens = 1.0
  spotLightIntens = 1.6 + 1.8 * pulse(a)
  local section = sections[c] or sections[0]
  section(a, b)
end
