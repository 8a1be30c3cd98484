-- The timeline: which scene the show draws at each moment of the music, how the post chain grades
-- it, and the fades, flashes and tints over the whole window. draw(t) gets the music time in s.
--
-- The soundtrack's sections (bars of four beats): intro 0, rise 8, drop1 16, break 32, build1 40,
-- drop2 48, bridge 64, build2 72, drop3 80, outro 88. Scenes change on a section's first beat or
-- on the phrase (four bars) halfway through one; the drops hit with a flash on every bar.

local beat = audio.getBeatTime()
local bar = 4 * beat
local showEnd = 258.55955

local drops = {{16, 32}, {48, 64}, {80, 88}}
local sectionStarts = {8, 16, 32, 40, 48, 64, 72, 80, 88}

-- Each scene: its bars, the host's draw callback (looked up when drawn: the host registers them
-- after this chunk has run), the index and code its script gets, and how the post chain grades
-- it: depth of field, vignette, the overlay colour (0.5 grey leaves the picture as it is), the
-- glow's offset, threshold and scale, and a tint multiplied over the window.
local function grade(dof, vignette, overlay, flares, tint)
  return {dof = dof, vignette = vignette, overlay = overlay, flares = flares, tint = tint}
end

local studio = grade(0, 1.0, {0.50, 0.52, 0.56}, {150, 0.95, 0.85}, nil)
local scenes = {
  {from = 0,  to = 8,  scene = "drawSplotches", code = app.fcc("intr"), index = 0,
   look = grade(0, 1.2, {0.50, 0.50, 0.52}, {150, 0.95, 0.7}, nil)},
  {from = 8,  to = 24, scene = "drawRoom1",     code = app.fcc("bars"), index = 0,
   look = grade(0, 1.1, {0.49, 0.52, 0.58}, {150, 0.95, 0.85}, nil)},
  {from = 24, to = 32, scene = "drawRoom1",     code = app.fcc("zbll"), index = 1,
   look = grade(0, 1.1, {0.50, 0.52, 0.58}, {150, 0.95, 0.85}, nil)},
  {from = 32, to = 48, scene = "drawRoom2",     code = 0,               index = 0,
   look = grade(0, 1.0, {0.53, 0.51, 0.48}, {150, 0.95, 0.85}, {1.0, 0.97, 0.92})},
  {from = 48, to = 64, scene = "drawChick",     code = 0,               index = 0,
   look = studio},
  {from = 64, to = 68, scene = "drawRoom1",     code = app.fcc("bspl"), index = 2,
   look = grade(0, 1.1, {0.48, 0.52, 0.60}, {150, 0.95, 0.85}, nil)},
  {from = 68, to = 76, scene = "drawRoom1",     code = app.fcc("bswr"), index = 3,
   look = grade(0, 1.1, {0.52, 0.50, 0.56}, {150, 0.95, 0.85}, nil)},
  {from = 76, to = 84, scene = "drawSplotches", code = 0,               index = 1,
   look = grade(0, 1.0, {0.50, 0.50, 0.50}, {150, 0.97, 0.5}, nil)},
  {from = 84, to = 87, scene = "drawCredits",   code = 0,               index = 0, look = studio},
  {from = 87, to = 90, scene = "drawCredits",   code = 0,               index = 1, look = studio},
  {from = 90, to = showEnd / bar, scene = "drawCredits", code = 0,     index = 2, look = studio},
}
for _, s in ipairs(scenes) do
  s.start = s.from * bar
  s.finish = s.to * bar
end

local function sceneAt(t)
  for _, s in ipairs(scenes) do
    if t < s.finish then return s end
  end
  return scenes[#scenes]
end

-- How far t lies past the latest start of a bar in [fromBar, toBar), in seconds; nil outside.
local function sinceBar(t, fromBar, toBar)
  local b = t / bar
  if b < fromBar or b >= toBar then return nil end
  return t - math.floor(b) * bar
end

-- A flash that starts at full strength and dies away over `length` seconds.
local function decay(since, length)
  if not since or since >= length then return 0 end
  return 1 - since / length
end

local function grading(s)
  local look = s.look
  postDOF(look.dof)
  postVignette(look.vignette)
  postColor(look.overlay[1], look.overlay[2], look.overlay[3])
  postFlares(look.flares[1], look.flares[2], look.flares[3])
end

local function colourOps(t, s)
  if s.look.tint then multColor(s.look.tint[1], s.look.tint[2], s.look.tint[3]) end

  -- A white hit on every cut between scenes and on the first beat of each section.
  local flash = 0
  if s.start > 0 then flash = math.max(flash, 0.6 * decay(t - s.start, beat)) end
  for _, b in ipairs(sectionStarts) do
    local since = t - b * bar
    if since >= 0 then flash = math.max(flash, 0.45 * decay(since, beat)) end
  end
  -- In the drops every bar's downbeat hits.
  for _, d in ipairs(drops) do
    flash = math.max(flash, 0.18 * decay(sinceBar(t, d[1], d[2]), 0.5 * beat))
  end
  if flash > 0 then fadeWhite(math.min(flash, 1)) end

  -- Black at both ends of the show.
  local fromBlack = 1 - ramp(t, 0, 2 * bar)
  local toBlack = ramp(t, showEnd - 2 * bar, showEnd - 0.25)
  local black = math.max(fromBlack, toBlack)
  if black > 0 then fadeBlack(math.min(black, 1)) end
end

function draw(t)
  local s = sceneAt(t)
  local localTime = t - s.start
  local progress = ramp(t, s.start, s.finish)
  grading(s)
  postBegin()
  if s.scene == "drawCredits" then
    -- The credits' second number is the time of their noise.
    _G[s.scene](localTime, t, s.index, s.code)
  elseif s.scene == "drawChick" then
    -- The chick's second number opens the zipper ball: a notch on every beat of its last bars.
    local beats = (localTime - 13 * bar) / beat
    local opening = saturate((math.floor(math.max(beats, 0)) + smoothstep(0, 0.35, beats % 1)) / 10)
    _G[s.scene](localTime, opening, s.index, s.code)
  else
    _G[s.scene](localTime, progress, s.index, s.code)
  end
  postEnd()
  colourOps(t, s)
end
