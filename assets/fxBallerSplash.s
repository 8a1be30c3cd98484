-- The metaballs of 'bspl': once a bar a drop falls onto the puddle, throws up a crown of
-- droplets that fall back, and a jet rises from the middle. update returns the grid.

local grid = vox.new(64, 48, 64)
grid:setMeshMode("smooth")

local bar = 4 * 0.6854714468393809
local gravity = 70   -- cells per second squared

function update(time, param, step)
  grid:setFallOff(params.get("ballSoftness"))
  grid:clear()
  local t = time % bar
  local fall = 0.7                       -- seconds from the top to the puddle
  grid:addBall(32, 1, 32, float3(22, 2.5, 22), 0)

  if t < fall then
    local y = 44 - 0.5 * (44 - 3) * (t / fall) * (t / fall)
    grid:addBall(32, y, 32, float3(3.2, 3.2 + 3 * t / fall, 3.2), 0)
  else
    local dt = t - fall
    -- The crown: droplets thrown out and up, pulled back down, shrinking as they go.
    -- At most 256: each drop is a ball for the grid, and more only crowd the same crown.
    local drops = math.min(math.floor(params.get("splashDrops")), 256)
    for i = 1, drops do
      local a = 2 * math.pi * i / drops + 0.4 * math.sin(i * 7.1)
      local speed = 16 + 6 * math.sin(i * 3.7)
      local up = 22 + 8 * math.cos(i * 5.3)
      local r = 6 + speed * dt
      local y = 2 + up * dt - 0.5 * gravity * dt * dt
      if y > 0 and r < 30 then
        local size = 2.6 * (1 - dt / bar) + 0.8
        grid:addBall(32 + math.cos(a) * r, y, 32 + math.sin(a) * r, size, 0)
      end
    end
    -- A ripple running out over the puddle.
    local ripple = 4 + 24 * dt
    if ripple < 30 then
      for k = 0, 23 do
        local a = 2 * math.pi * k / 24
        grid:addBall(32 + math.cos(a) * ripple, 3, 32 + math.sin(a) * ripple, 2.2, 0)
      end
    end
    -- The jet in the middle, rising after the crown and falling back into the puddle.
    local jet = math.max(0, dt - 0.15)
    local jy = 2 + 40 * jet - 0.5 * gravity * jet * jet
    if jy > 2 then
      grid:addBall(32, jy * 0.5, 32, float3(2.4, jy * 0.5, 2.4), 0)
      grid:addBall(32, jy, 32, 3, 0)
    end
  end
  grid:blur(1)
  return grid
end
