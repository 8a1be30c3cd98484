-- fxRoom2: the long room with the light trough, the speakers, the snake and the spectrum bars.
-- update(t, progress, index, code) gets the scene's own seconds; it sets the camera in four shots
-- of four bars each and the globals that the room, the snake and the bars read every frame.

local beat = audio.getBeatTime()
local bar = 4 * beat
local shotLength = 4 * bar

-- Each shot: the eye and target at its start and at its end, and its field of view.
local shots = {
  {eye0 = float3(-720, 110, 205), eye1 = float3(-480, 150, 190),
   at0 = float3(-60, 170, -150), at1 = float3(60, 180, -150), fov = 55},
  {eye0 = float3(-140, 120, 240), eye1 = float3(140, 130, 235),
   at0 = float3(-40, 215, -200), at1 = float3(40, 215, -200), fov = 64},
  {eye0 = float3(870, 45, 75), eye1 = float3(830, 70, 45),
   at0 = float3(0, 150, -30), at1 = float3(0, 170, -20), fov = 50},
  {eye0 = float3(360, 215, 232), eye1 = float3(-360, 200, 232),
   at0 = float3(120, 60, -80), at1 = float3(-120, 60, -80), fov = 58},
}

-- The bars' tuning: a row fading to both ends, mostly the spectrum, a little loudness.
wavePosY = 8
waveFFTMinSize = 0.08
waveFFTMaxSize = 1.0
waveFFTScale = 60.0
waveFFTWeight = 0.75
waveUpRate = 0.55
waveDownRate = 0.09
waveScale = 230
waveShape = 0.75
waveWeight = 0.5
waveReflectance = 0.3
waveNormalBlend = 0.15

drawSnake = 1
drawWaveform = 1
occlusion = 0.9
shadowScale = 1.0
near = 4
far = 5000
up = float3(0, 1, 0)

-- A pulse on every beat: 1 on the beat, dying away before the next.
local function beatPulse(t)
  local phase = (t / beat) % 1
  return math.exp(-5 * phase)
end

function update(t, progress, index, code)
  local shot = math.min(math.floor(t / shotLength), #shots - 1)
  local s = shots[shot + 1]
  local k = smoothstep(0, 1, (t - shot * shotLength) / shotLength)
  eye = lerp(s.eye0, s.eye1, k)
  at = lerp(s.at0, s.at1, k)
  fov = s.fov
  focus = length(at - eye)
  focalRange = 400

  -- The speakers slide apart over the first two bars; the snake grows over the first three and
  -- then keeps moving its waves; the bars rise over the first bar.
  speakerAnim = 140 * smoothstep(0, 2 * bar, t)
  snakeGrow = 0.35 * t / bar
  snakeThickness = 4 + 3 * beatPulse(t)
  snakeFlatten = 0.8 * smoothstep(shotLength * 3.5, shotLength * 4, t)
  waveFadeIn = smoothstep(0, bar, t)
end
