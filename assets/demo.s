-- The timeline: which scene the show draws at each moment of the music, wrapped in the post
-- chain, with the fades over the whole window. draw(t) gets the music time in seconds.

local beat = 0.6854714468393809
local bar = 4 * beat
local showEnd = 258.56

-- Four characters as one code, the first in the highest byte, as the scenes expect.
local function fcc(s)
  if #s ~= 4 then return 0 end
  local a, b, c, d = string.byte(s, 1, 4)
  return ((a * 256 + b) * 256 + c) * 256 + d
end

-- start and finish in bars; scene is the name of the host's draw callback, looked up when drawn
-- (the host registers the callbacks after this chunk has run); index goes to the scene's script.
local sections = {
  {from = 0,  to = 8,  scene = "drawSplotches", code = fcc("intr"), index = 0},
  {from = 8,  to = 24, scene = "drawRoom1",     code = fcc("bars"), index = 0},
  {from = 24, to = 32, scene = "drawRoom1",     code = fcc("zbll"), index = 1},
  {from = 32, to = 48, scene = "drawRoom2",     code = 0,           index = 0},
  {from = 48, to = 60, scene = "drawChick",     code = 0,           index = 0},
  {from = 60, to = 68, scene = "drawRoom1",     code = fcc("bspl"), index = 2},
  {from = 68, to = 76, scene = "drawRoom1",     code = fcc("bswr"), index = 3},
  {from = 76, to = 84, scene = "drawSplotches", code = 0,           index = 1},
  {from = 84, to = 87, scene = "drawCredits",   code = 0,           index = 0},
  {from = 87, to = 90, scene = "drawCredits",   code = 0,           index = 1},
  {from = 90, to = showEnd / bar, scene = "drawCredits", code = 0,  index = 2},
}
for _, s in ipairs(sections) do
  s.start = s.from * bar
  s.finish = s.to * bar
end

local function sectionAt(t)
  for _, s in ipairs(sections) do
    if t < s.finish then return s end
  end
  return sections[#sections]
end

-- Black at both ends of the show, a short white flash on every cut between scenes.
local function colourOps(t, s)
  local fromBlack = 1 - ramp(t, 0, 2 * bar)
  local toBlack = ramp(t, showEnd - 2 * bar, showEnd)
  local black = math.max(fromBlack, toBlack)
  if black > 0 then fadeBlack(black) end
  if s.start > 0 then
    local flash = 1 - ramp(t, s.start, s.start + beat)
    if flash > 0 then fadeWhite(0.6 * flash) end
  end
end

function draw(t)
  local s = sectionAt(t)
  local localTime = t - s.start
  local progress = ramp(t, s.start, s.finish)
  postBegin()
  if s.scene == "drawCredits" then
    -- The credits' second number is the time of their noise.
    _G[s.scene](localTime, t, s.index, s.code)
  else
    _G[s.scene](localTime, progress, s.index, s.code)
  end
  postEnd()
  colourOps(t, s)
end
