// libFuzzer target: any bytes as a packet from the other side of a network match. The
// decoder must refuse them or give a message that encodes back to exactly those bytes;
// a message it accepts is then handed to a session as the game hands it, which must take
// anything without a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <variant>

#include "assets/assets.h"
#include "netplay/packet.h"
#include "netplay/net_state.h"
#include "netplay/session.h"

namespace {

netplay::Session& TheSession() {
    static netplay::Session* session = [] {
        register_embedded_images();
        auto arena = std::make_shared<TArena>();
        arena->SetImage("incbin::block.png");
        arena->Lay("1111111111111111111111111111111111111111");
        auto* game = new netplay::MatchGame(TMatch::Create(arena, nullptr), 0);
        return new netplay::Session(*game, 0, 0, netplay::MatchGame::HeldBits());
    }();
    return *session;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<netplay::Message> m = netplay::Decode(data, size);
    if (!m) return 0;
    const std::vector<std::uint8_t> again = netplay::Encode(*m);
    if (again.size() != size || !std::equal(again.begin(), again.end(), data)) std::abort();

    netplay::Session& session = TheSession();
    if (const auto* in = std::get_if<netplay::Inputs>(&*m)) {
        session.TakeAck(in->ack);
        session.TakeRemote(in->first_frame, in->samples, in->advantage);
        if (session.CanAdvance()) session.Advance(0);
        (void)session.OutgoingInputs(0, true);
    } else if (const auto* h = std::get_if<netplay::StateHash>(&*m)) {
        session.TakeRemoteHash(h->frame, h->hash);
    }
    return 0;
}
