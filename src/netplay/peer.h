// The conversation of a network game with the other game, from the greeting to the last
// goodbye: what goes out, what comes in, and where each message that comes is taken. The
// screens around it are the flow's; the peer draws nothing and never waits.
//
// The message sequence. Each side's messages arrive in the order sent (the reliable ones;
// Inputs go unreliably and may be lost, doubled or overtaken, which their numbering
// absorbs). A message is kept until the state it belongs to takes it, so one that comes
// early (the host's greeting and arena choice in one poll, the next match's choice while
// the joiner still shows its game-over screen) is never dropped; one of no use where it
// comes is dropped. A Leave, and the link's end, end every state.
//
//   state        side    sends                    may arrive               leads to
//   ----------   ------  -----------------------  -----------------------  ------------------------
//   connecting   both    -                        (the link's connected)   greeting
//   greeting     both    Hello                    Hello (anything before   arena, or a refusal when
//                                                 it is of no use)         the versions or builds
//                                                                          differ; 5 s for the Hello
//   arena        host    ArenaChoice(match)       -                        match
//                joiner  -                        ArenaChoice(match)       match
//   match        both    Inputs every frame,      Inputs, StateHash of     game over once both
//                        StateHash every 30       this match; Again and    confirm the last frame,
//                        confirmed frames         the next ArenaChoice     or a desync (both stop at
//                                                 are kept for after       the first differing hash)
//   game over    both    Inputs while the other   Inputs of this match     arena for match + 1
//                        side lacks some          (kept: as in match)
//                host    Again(match) on P once   -
//                        the joiner has all keys
//                joiner  -                        Again(match)
//   any          both    Leave on Esc             Leave                    the end, "The other
//                                                                          player left"
//
// Every wait for the other side is bounded by the link's silence watch (10 s without a
// datagram, keep-alives included); the greeting has its own 5 s.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "netplay/packet.h"
#include "netplay/session.h"
#include "platform/net.h"

namespace netplay {

class Peer {
public:
    // The conversation over `link`, connecting or connected.
    explicit Peer(platform::NetLinkRef link) : link_(std::move(link)) {}

    // Takes in what arrived without waiting: the link's events, and each message decoded
    // and kept in arrival order for the state that takes it. Bytes that are no message are
    // counted and dropped. Called by every take below.
    void Poll();
    bool Connected() const { return connected_; }
    // The other side left, or the link ended (NetEnd says why; none while it is up).
    bool OtherLeft() const { return other_left_; }
    platform::NetEnd Ended() const { return ended_; }
    bool Trouble() const { return other_left_ || ended_ != platform::NetEnd::none; }
    // Datagrams from the other side that were not a message of ours.
    std::uint64_t Malformed() const { return malformed_; }
    const platform::NetLinkRef& Link() const { return link_; }

    // ---- greeting
    // Sends this game's greeting.
    void Greet(const std::string& game_version, std::uint64_t determinism_hash);
    // The other game's greeting, once it came; what came before it is of no use and dropped,
    // what came after it stays for the states after.
    std::optional<Hello> TakeHello();

    // A state where nothing from the other side is of use (the host choosing the arena):
    // polls, and drops what came.
    void Idle();

    // ---- arena and matches, counted from 0 on both sides
    std::uint16_t MatchNumber() const { return match_; }
    // The host: offers the arena of the match about to start (its number is set here).
    void OfferArena(ArenaChoice choice);
    // The joiner: the host's arena for this match, once it came.
    std::optional<ArenaChoice> TakeArena();
    // The match in play, and its game-over screen: the other side's inputs and hashes go to
    // `session`; the host's next steps are kept for after.
    void TakeMatchMessages(Session& session);
    // Our inputs the other side still needs, and hashes of newly confirmed states.
    void SendMatchMessages(Session& session);
    // The joiner on its game-over screen: true once, when the host started another match.
    bool TakeAgain();
    // The host: starts another match; the joiner hears it.
    void SendAgain();
    // Both: the next match begins (after Again).
    void NextMatch() { ++match_; }

    // ---- leaving
    // Esc: the other side hears that we left; what is queued goes out for at most
    // `flush_ms`. The link is of no use afterwards.
    void Leave(int flush_ms);
    // Esc in a match: the same, keeping the first `frames` frames of `session`'s match, all
    // confirmed here. Our inputs that the other side may lack for them go first, reliably,
    // so it can keep the very same frames.
    void LeaveKeeping(const Session& session, std::uint32_t frames, int flush_ms);
    // The frames the other side kept when it left in a match, once its Leave came.
    std::optional<std::uint32_t> OtherKept() const { return other_kept_; }
    // Closes the link politely, telling the other side nothing more.
    void Close(int flush_ms);

private:
    void Send(const Message& m, bool reliable);

    platform::NetLinkRef link_;
    bool connected_ = false;
    bool other_left_ = false;
    platform::NetEnd ended_ = platform::NetEnd::none;
    std::uint64_t malformed_ = 0;
    std::vector<Message> inbox_;  // arrived, not yet taken, in arrival order
    std::uint16_t match_ = 0;
    bool again_ = false;  // the host's Again for this match came early
    std::optional<ArenaChoice> next_arena_;  // the next match's arena came early
    std::optional<std::uint32_t> other_kept_;
};

// What a desync leaves: every input of both sides from frame 0, with the map, enough to play
// the match again to the frame.
struct DesyncRecord {
    std::string version;
    bool host = true;  // this side hosted (played green)
    int arena_number = 0;
    int start_clock = 0;
    std::uint32_t desync_frame = 0;
    std::string map;
    const Session* session = nullptr;
};
// The record's bytes: plain lines, each side's inputs one hex digit a frame.
std::string DesyncRecordText(const DesyncRecord& record);
// Writes the record as a new file of its own, readable by the user alone, in `directory`
// (made when missing). Returns its path, or "" with the reason in `why`.
std::string WriteDesyncRecord(const DesyncRecord& record, const std::string& directory, std::string* why = nullptr);

}  // namespace netplay
