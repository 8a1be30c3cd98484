-- Shared by every script of the show, run before the script itself: the 3-vector float3 that the
-- host builds and reads (a table with x, y and z) and the small helpers the timelines lean on.

local vec = {}
vec.__index = vec

function float3(x, y, z)
  return setmetatable({x = x or 0, y = y or 0, z = z or 0}, vec)
end

local function asVec(v)
  if type(v) == "number" then return v, v, v end
  return v.x, v.y, v.z
end

vec.__add = function(a, b)
  local ax, ay, az = asVec(a)
  local bx, by, bz = asVec(b)
  return float3(ax + bx, ay + by, az + bz)
end

vec.__sub = function(a, b)
  local ax, ay, az = asVec(a)
  local bx, by, bz = asVec(b)
  return float3(ax - bx, ay - by, az - bz)
end

vec.__mul = function(a, b)
  local ax, ay, az = asVec(a)
  local bx, by, bz = asVec(b)
  return float3(ax * bx, ay * by, az * bz)
end

vec.__div = function(a, b)
  local ax, ay, az = asVec(a)
  local bx, by, bz = asVec(b)
  return float3(ax / bx, ay / by, az / bz)
end

vec.__unm = function(a)
  return float3(-a.x, -a.y, -a.z)
end

vec.__tostring = function(a)
  return "float3(" .. a.x .. ", " .. a.y .. ", " .. a.z .. ")"
end

function dot(a, b)
  return a.x * b.x + a.y * b.y + a.z * b.z
end

function cross(a, b)
  return float3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x)
end

function length(a)
  return math.sqrt(dot(a, a))
end

-- A zero vector stays zero rather than turning into NaNs.
function normalize(a)
  local l = length(a)
  if l == 0 then return float3(0, 0, 0) end
  return a / l
end

function clamp(x, lo, hi)
  if x < lo then return lo end
  if x > hi then return hi end
  return x
end

function saturate(x)
  return clamp(x, 0, 1)
end

-- Numbers or float3 values alike.
function lerp(a, b, t)
  return a + (b - a) * t
end

function smoothstep(edge0, edge1, x)
  local t = saturate((x - edge0) / (edge1 - edge0))
  return t * t * (3 - 2 * t)
end

-- Where x lies between a and b, as 0 to 1: the progress of a timed section.
function ramp(x, a, b)
  return saturate((x - a) / (b - a))
end
