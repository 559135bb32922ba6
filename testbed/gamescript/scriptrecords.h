// The game's records as a script names them: every notification the client reads, the data store
// that the enter and state replies carry, and the fields of the client's requests, each field by a
// short name bound to its place in the shared layouts (game/gamewire_layout.h,
// game/gamedata_layout.h). The scripted game mode of the stand-in server and the native replay
// compose what they send and check what they receive with these tables.
//
// An assignment is `name=value`:
//   - a value is a comma-separated list of numbers (decimal, 0x hexadecimal, negative), written
//     word after word from the field's place; `v*n` stands for n words of v; a list longer than
//     the field is refused;
//   - an indexed field takes its indices after dots: `hand.2` (chair 2's hand), `meld.1.0`
//     (chair 1's first meld: four ids, chair, kind, count);
//   - a text field takes "quoted text" (UTF-8 in the script, GBK in the record, cut to fit, always
//     terminated);
//   - `@N=...` writes words (or a quoted text) at byte offset N, whatever the kind;
//   - `bytes=N` sends the record N bytes long (cut, or zero-extended), for the short and long
//     records of the hostile cases.
// In a check (`MatchScriptRequest`) the same names compare instead of write; `*` matches any word,
// and `bytes=N` checks the request's length. `ReadScriptRequestField` reads one word by name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ScriptRecord {
    int32_t code = 0;
    std::vector<uint8_t> bytes;
};

// Composes the notification of `kind` (ready, deal, end, discard, turnup, passed, peng, chi, pao,
// paoshown, hand, signal, rebuild, ranking, viewanswer, leaveask, leaveanswer, or raw with
// code=N). False, with the reason in *error, for an unknown kind, field or value.
bool ComposeScriptRecord(const std::string& kind, const std::vector<std::string>& assignments, ScriptRecord* out,
                         std::string* error);
// The whole data store (game-start block, game-state block, player records: 4916 bytes): the
// start block's fields by their names, the state block's and the player records' as `state.NAME`
// (the names of the round-end record).
bool ComposeScriptStore(const std::vector<std::string>& assignments, std::vector<uint8_t>* out, std::string* error);
// Applies assignments of `kind` to a record already composed (the store's blocks are built up
// line by line).
bool ApplyScriptAssignments(const std::string& kind, const std::vector<std::string>& assignments,
                            std::vector<uint8_t>* bytes, std::string* error);

// Checks the fields of a request of `code` against `checks`; false with the first difference in
// *mismatch. Every request knows the header's user, room, table and chair.
bool MatchScriptRequest(int32_t code, const uint8_t* data, int32_t length, const std::vector<std::string>& checks,
                        std::string* mismatch);
// The word a field names (its first word) in a request; false when the name is no field of it
// or the word lies beyond the request.
bool ReadScriptRequestField(int32_t code, const uint8_t* data, int32_t length, const std::string& name, int32_t* value);
// False for a check that names no field of the request (found when the script is read).
bool CheckScriptRequestFields(int32_t code, const std::vector<std::string>& checks, std::string* error);

// A request of `code` that meets the checks (a wild word reads 0): what a stand-in client sends in
// the replay's tests. The request has its usual length (a discard with one card, a signal with
// the checked data), or the checked `bytes=`.
bool ComposeScriptRequest(int32_t code, const std::vector<std::string>& checks, std::vector<uint8_t>* out,
                          std::string* error);

// The kinds `ComposeScriptRecord` knows, for the script's messages.
std::vector<std::string> ScriptRecordKinds();
