// The finalisers that scripts give their proxies (newproxy), run by the host before a state
// closes: lua_close drops the error of a finaliser, while one run inside a host call is that
// script's failed call.
#pragma once

struct lua_State;

// Replaces the base library's newproxy with one that also records each proxy made with a
// metatable, in the order made. openScriptLibraries calls it once the base library is open.
void trackProxies(lua_State* state);

// For a host call just before the state closes, as lua_close would finalise: one full collection
// (the proxies that the script dropped go the usual way), then the __gc of every proxy still
// alive, newest first, each proxy losing its metatable afterwards so that lua_close does not
// finalise it again. Repeated while finalisers make new proxies, at most ten times.
int finaliseProxies(lua_State* state);
