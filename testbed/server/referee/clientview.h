// The referee's notifications as the client reads them: every game record through the client's
// own readers (the length each handler needs, every chair and card it reads, a scene signal's
// origin and data), so the soak and the flow tests catch a record the client would drop.
#pragma once

#include <cstdint>
#include <string>

// Empty when the client takes the notification as it stands, else why it would refuse it.
std::string ClientRefuses(int32_t code, const void* data, int32_t length);
