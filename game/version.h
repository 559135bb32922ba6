// The client's version: what it sends in the version check and what the server must accept
// (the stand-in server answers with it unless told another).
#pragma once

constexpr int kClientMajor = 3;
constexpr int kClientMinor = 4;
