-- The metaballs of 'bars' and 'zbll': a puddle on the stage from which soft balls climb one by
-- one as the section's progress grows ('bars', param 0 to 1), then circle high up around the
-- zipper ball ('zbll', param 1 to 2). update returns the grid for the baller to mesh.

local grid = vox.new(64, 48, 64)
grid:setMeshMode("smooth")

local count = 11

-- A fixed spread of sizes, orbits and heights per ball: the same every run.
local function spread(i, k)
  return ((i * k) % 17) / 17
end

function update(time, param, step)
  grid:setFallOff(params.get("ballSoftness"))
  grid:clear()
  local climb = math.min(param, 1)
  local ring = saturate(param - 1)
  local ringIn = smoothstep(0, 0.25, ring)

  -- The puddle shrinks as the balls leave it.
  local puddle = 20 - 8 * climb
  grid:addBall(32, 1, 32, float3(puddle, 2.5, puddle), 0)

  for i = 1, count do
    local phase = i * 2.39996
    local leave = (i - 1) / count * 0.75
    local h = smoothstep(leave, leave + 0.2, climb)
    local radius = (3 + 4 * spread(i, 7)) * (0.4 + 0.6 * h)
    local orbit = (5 + 13 * spread(i, 11)) * (0.35 + 0.65 * h)
    local a = phase + time * (0.25 + 0.35 * spread(i, 5))
    local y = 2 + h * (8 + 22 * spread(i, 13)) + 1.5 * h * math.sin(time * 1.3 + phase)

    -- 'zbll': every ball joins one ring about the middle of the grid.
    local ringA = 2 * math.pi * i / count + time * 0.6
    local ringY = 24 + 5 * math.sin(time * 1.7 + i)
    local x = lerp(32 + math.cos(a) * orbit, 32 + math.cos(ringA) * 20, ringIn)
    local z = lerp(32 + math.sin(a) * orbit, 32 + math.sin(ringA) * 20, ringIn)
    y = lerp(y, ringY, ringIn)
    radius = lerp(radius, 4.5, ringIn)
    grid:addBall(x, y, z, radius, 0)
  end
  grid:blur(1)
  return grid
end
