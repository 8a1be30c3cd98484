// The finalisers that scripts give their proxies (newproxy), run by the host before a state
// closes: lua_close drops the error of a finaliser, while one run inside a host call is that
// script's failed call.
#pragma once

struct lua_State;

// Replaces the base library's newproxy with one that also records each proxy made with a
// metatable, in the order made. openScriptLibraries calls it once the base library is open.
void trackProxies(lua_State* state);

// For a host call just before the state closes, as lua_close would finalise: from then on the
// record holds its proxies strongly, so that the collector finalises none of them; a full
// collection, the host's own work however big the heap (script/script_watch.h's HostWorkScope),
// then the __gc of every recorded proxy, newest first, each proxy losing its metatable afterwards
// so that it is not finalised again. Repeated while finalisers make new proxies, at most ten
// times; the proxies that the tenth round makes lose their metatables unfinalised, so that the
// closing runs none of the script's code (script_watch.h's closeFinalisedScriptState).
int finaliseProxies(lua_State* state);
