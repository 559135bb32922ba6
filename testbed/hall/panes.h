// The stand-in hall's hand on the client's panes, as a user at the client's window would have
// it: text typed into the chat's input and sent, the player list's context menu opened on a
// player and its call item picked, and what the chat and the list show read back as text.
// The client is another process: texts go by WM_SETTEXT/WM_GETTEXT, which the system carries
// across, and the list's records through memory of the client's process.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

namespace hallpanes {

// Puts the text into the chat's input and gives the chat pane its OK command (the Enter key's);
// false when the client has no chat input.
bool SendChat(HWND frame, const std::string& text);

// Opens the player list's context menu on the row of the user, waits for the menu and picks its
// last item (the call) with the keyboard. The steps as one line for the hall's record.
std::string CallPlayer(HANDLE process, DWORD pid, HWND frame, int32_t userId);
// The same menu's item `fromEnd` items before its end (1 the call, 2 the card-view permission).
std::string PickPlayerMenuItem(HANDLE process, DWORD pid, HWND frame, int32_t userId, int fromEnd, const char* what);

// The chat's text (line ends as "\n") and one line per player list row, "row: cell|cell|...".
std::string ReadPanes(HANDLE process, HWND frame);

}  // namespace hallpanes
