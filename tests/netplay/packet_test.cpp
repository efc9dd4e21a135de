// The network messages: each kind goes through its bytes unchanged, and bytes that are not
// exactly one well-formed message within the limits are refused, whatever they hold.
#include <gtest/gtest.h>

#include <random>

#include "netplay/packet.h"

namespace {

using netplay::Decode;
using netplay::Encode;
using netplay::Message;

// Gives at least one message of each kind, several at their limits: the most samples per packet,
// the longest map, frames near kMaxFrame, empty text, zero and negative numbers. The round-trip,
// cut-short and random-change tests all draw on this list.
std::vector<Message> EveryKind() {
    return {
        netplay::Hello{netplay::kProtocolMagic, netplay::kProtocolVersion, "1.0", 0x0123456789abcdefull},
        netplay::Hello{netplay::kProtocolMagic, 77, "", 0},
        netplay::Inputs{3, 100, 95, -4, {0, 1, 2, 4, 8, 15}},
        netplay::Inputs{0, 0, netplay::kMaxFrame - 120, 127,
                        std::vector<std::uint8_t>(netplay::kMaxInputsPerPacket, 5)},
        netplay::ArenaChoice{2, 3, -123456, "1111\n2 3\r\n", {}},
        netplay::ArenaChoice{1, 1, 0, std::string(netplay::kMaxMapBytes, '1'), {}},
        netplay::ArenaChoice{1, 2, 7, "", {}},
        netplay::ArenaChoice{0, 1, 7, "1", {2026, 12, 31, 23, 59, 60}},
        netplay::Again{9},
        netplay::Leave{},
        netplay::Leave{netplay::kMaxFrame},
        netplay::StateHash{4, 600, 0xfedcba9876543210ull},
    };
}

TEST(Packet, EveryKindComesBackAsSent) {
    for (const Message& m : EveryKind()) {
        const std::vector<std::uint8_t> bytes = Encode(m);
        const std::optional<Message> back = Decode(bytes.data(), bytes.size());
        // index() names the variant alternative, so a failure shows which kind broke.
        ASSERT_TRUE(back) << "kind " << m.index();
        EXPECT_TRUE(*back == m) << "kind " << m.index();
    }
}

TEST(Packet, TheHandshakeStartsWithItsMagicOnTheWire) {
    const std::vector<std::uint8_t> bytes = Encode(netplay::Hello{});
    // The first byte is the kind. The four after it are the magic, so at least five bytes are
    // needed before reading them.
    ASSERT_GE(bytes.size(), 5u);
    EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 5), "BKMR");
}

TEST(Packet, EveryCutShortOrLengthenedMessageIsRefused) {
    for (const Message& m : EveryKind()) {
        std::vector<std::uint8_t> bytes = Encode(m);
        // Every shorter prefix must be refused, down to the empty one at n = 0. This shows the
        // decoder needs every byte of each kind.
        for (std::size_t n = 0; n < bytes.size(); ++n) {
            EXPECT_FALSE(Decode(bytes.data(), n)) << "kind " << m.index() << " cut to " << n;
        }
        // A single extra zero byte must also be refused, so a message has to fill its bytes
        // exactly.
        bytes.push_back(0);
        EXPECT_FALSE(Decode(bytes.data(), bytes.size())) << "kind " << m.index() << " with a byte more";
    }
}

// Bytes written out by hand, each one field away from a good message.
TEST(Packet, FieldsOutOfRangeAreRefused) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    const std::vector<Case> cases = {
        {"no type", {}},
        {"unknown type", {0}},
        {"unknown type 7", {7}},
        {"wrong magic", {1, 'B', 'K', 'M', 'X', 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"version text too long", [] {
             // The stated length 33 is followed by 33 bytes and an 8-byte tail. No byte is
             // missing, so only the length value is out of range.
             std::vector<std::uint8_t> b = {1, 'B', 'K', 'M', 'R', 1, 0, 33};
             b.insert(b.end(), 33, 'a');
             b.insert(b.end(), 8, 0);
             return b;
         }()},
        {"version text not printable", {1, 'B', 'K', 'M', 'R', 1, 0, 1, '\n', 0, 0, 0, 0, 0, 0, 0, 0}},
        {"no samples", {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"too many samples", [] {
             // The count 121 is followed by 121 samples. As above, the bytes are all there and
             // only the count is refused.
             std::vector<std::uint8_t> b = {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 121};
             b.insert(b.end(), 121, 0);
             return b;
         }()},
        {"a sample with a fifth bit", {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 16}},
        {"frames past the last", {2, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0x7f, 0, 1, 0}},
        {"ack past the last frame", {2, 0, 0, 0, 0, 0, 0x80, 0, 0, 0, 0, 0, 1, 0}},
        {"arena 0", {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"arena 4", {3, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"map longer than allowed", {3, 0, 0, 1, 0, 0, 0, 0, 0x01, 0x00, 0x01, 0x00}},
        {"map length past the bytes", {3, 0, 0, 1, 0, 0, 0, 0, 5, 0, 0, 0, '1', '1'}},
        {"hash frame past the last", {6, 0, 0, 0, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"leave with a byte more", {5, 0, 0, 0, 0, 0}},
        {"leave keeping frames past the last", {5, 0, 0, 0, 0x80}},
        {"arena chosen in month 13", {3, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0xea, 0x07, 13, 1, 0, 0, 0}},
        {"arena chosen at hour 24", {3, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0xea, 0x07, 1, 1, 24, 0, 0}},
    };
    for (const Case& c : cases) {
        // Each case is checked on its own, and `what` names the one that failed.
        EXPECT_FALSE(Decode(c.bytes.data(), c.bytes.size())) << c.what;
    }
}

// Random bytes and random changes to good messages: either refused or a message that
// encodes back to exactly those bytes (so nothing was read that was not there).
TEST(Packet, AnyBytesDecodeToNothingOrToThemselves) {
    // The fixed seed makes every run try the same changes, so a failure repeats.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> byte(0, 255);
    const std::vector<Message> kinds = EveryKind();
    for (int round = 0; round < 20000; ++round) {
        // The rounds cycle through the kinds in order.
        std::vector<std::uint8_t> bytes = Encode(kinds[static_cast<std::size_t>(round) % kinds.size()]);
        // Long encodings are cut to 300 bytes. These rounds start from an already cut-short
        // message, so they are expected to be refused.
        if (bytes.size() > 300) bytes.resize(300);
        // Each round makes 1 to 4 changes, cycling with the round number: round 0 makes 1 change,
        // round 3 makes 4, round 4 makes 1 again.
        const int changes = 1 + round % 4;
        for (int i = 0; i < changes; ++i) {
            // A position can be picked twice, or get its old value back, so fewer bytes may
            // actually differ.
            bytes[static_cast<std::size_t>(byte(rng)) % bytes.size()] = static_cast<std::uint8_t>(byte(rng));
        }
        const std::optional<Message> m = Decode(bytes.data(), bytes.size());
        if (m) {
            // An accepted message must encode to exactly the bytes it came from. A decoder that
            // skipped a byte, or let two byte strings decode to the same message, fails here.
            EXPECT_EQ(Encode(*m), bytes);
        }
    }
}

}  // namespace
