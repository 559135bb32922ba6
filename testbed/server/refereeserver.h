// The stand-in server's referee mode: the referee's table (testbed/server/referee/referee.h) on
// 127.0.0.1, with robot players that connect to it over the real wire (greeting, version check,
// enter request, then the game's requests) exactly as dovi.exe does. The robots take the chairs
// that the human players do not; with --robots 4 the table plays robot-only games.
//
//   dovi_standin_server --referee [--robots N] [--seat C] [--games N] [--seed S] [--pace MS]
//       [--check] [--settings F] [--table T] [--room R] [--summary F] [--port N] [--port-file F]
//       [--key HEX] [--version M.m] [--log F] [--max-seconds S]
//
// The summary file gets one line when the server ends: "games G won W drawn D claims C refused R
// timeouts T digest X fault <text or none>".
#pragma once

// Runs the referee mode with the server's command line; the process's exit code.
int RunRefereeServer(int argc, char** argv);
