// The stand-in server's referee as the scene's tests see it: the table behind a small interface of
// plain numbers, so a test of the scene does not include the rules class (whose card-state names
// the scene's sprites share).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SceneReferee {
public:
    // Where the referee's answers go, by chair.
    struct Output {
        virtual ~Output() {}
        virtual void Reply(int32_t chair, int32_t result, const uint8_t* data, int32_t length) = 0;
        virtual void Notify(int32_t chair, int32_t code, const uint8_t* data, int32_t length) = 0;
    };
    // One table of `games` games from the seed; its clock is `tick`.
    SceneReferee(Output& out, uint32_t seed, int32_t games, int32_t paceMs, int32_t room, int32_t table,
                 uint32_t (*tick)());
    ~SceneReferee();

    void Seat(int32_t chair, int32_t userId, const std::string& name, bool robot);
    void OnRequest(int32_t chair, int32_t code, int32_t sequence, int32_t wantReply, const uint8_t* data,
                   int32_t length);
    void Tick();

    bool Finished() const;
    int32_t Games() const;
    std::string Fault() const;
    // The chair is to play a card (the play phase, its turn).
    bool IsToPlay(int32_t chair) const;
    // The opening is over: the cards are played and claimed.
    bool InPlay() const;
    // The cards the chair holds, in id order.
    std::vector<int32_t> Hand(int32_t chair) const;
    // The chair's meld points as the last round's end found them. The referee resets the table
    // once the round-end record is out, before the chair whose request ended the round hears it
    // (after its reply): read at that chair's notice, the live points would be the next round's.
    int32_t SettledMeldPoints(int32_t chair) const;
    // The melds the chair holds, each with its type code and its card ids in id order.
    struct Meld {
        int32_t type;
        std::vector<int32_t> cards;
    };
    std::vector<Meld> Melds(int32_t chair) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};
