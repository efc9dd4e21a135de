// The join box on the headless backend: what the player types is read as --join= reads a
// host, anything else is answered and asked again; the host kept from last time is filled in
// only when it is one, and a host given is kept for next time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "flow/join_box.h"
#include "platform/gui.h"
#include "platform/headless_control.h"
#include "support/scratch_dir.h"

namespace {

namespace headless = platform::headless;
using Event = headless::DialogEvent;

class JoinBox : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(config.ok());
        headless::reset();
        setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    }
    void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }

    std::string kept() const {
        std::ifstream in(config.path() + "/brakmoor/last-host");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void keep(const std::string& bytes) const {
        std::filesystem::create_directories(config.path() + "/brakmoor");
        std::ofstream(config.path() + "/brakmoor/last-host", std::ios::binary) << bytes;
    }
    // The text each join box's field was made with, in order.
    static std::vector<std::string> fields_shown() {
        std::vector<std::string> shown;
        for (const std::string& gadget : headless::dialog_gadgets()) {
            if (gadget.starts_with("field:")) shown.push_back(gadget.substr(6, gadget.rfind('@') - 6));
        }
        return shown;
    }

    ScratchDir config;
};

TEST_F(JoinBox, WhatCannotBeAHostIsAnsweredAndAskedAgain) {
    headless::script_dialog({
        {headless::kTypeIntoField, "   "},
        {platform::kEventGadgetAction, "Join"},
        {headless::kTypeIntoField, "host:99999"},
        {platform::kEventGadgetAction, "Join"},
        {headless::kTypeIntoField, "[::1"},
        {platform::kEventGadgetAction, "Join"},
        {headless::kTypeIntoField, "  example.org:4000 "},
        {platform::kEventGadgetAction, "Join"},
    });
    NetOptions options;
    ASSERT_TRUE(ask_join_address(options));
    EXPECT_EQ(options.address, "example.org");
    EXPECT_EQ(options.port, 4000);
    EXPECT_FALSE(options.host);
    EXPECT_FALSE(options.ask_address);
    EXPECT_EQ(headless::notices(),
              (std::vector<std::string>{
                  "Type the name or address of the host to join.",
                  "\"host:99999\" is not a host name or address (HOST, HOST:PORT or [ADDRESS]:PORT).",
                  "\"[::1\" is not a host name or address (HOST, HOST:PORT or [ADDRESS]:PORT)."}));
    // Each box again holds what was typed, to mend.
    EXPECT_EQ(fields_shown(), (std::vector<std::string>{"", "", "host:99999", "[::1"}));
    EXPECT_EQ(kept(), "example.org:4000");
}

TEST_F(JoinBox, TheHostKeptIsFilledInOnlyWhenItIsOne) {
    struct Case {
        std::string file;
        std::string shown;
    };
    const Case cases[] = {
        {"192.0.2.7:4000\n", "192.0.2.7:4000"},
        {"not a host:x", ""},
        {std::string(300, 'a'), ""},  // longer than a field holds: refused unread
        {std::string("ho\0st", 5), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        headless::reset();
        keep(c.file);
        headless::script_dialog({{platform::kEventGadgetAction, "Cancel"}});
        NetOptions options;
        EXPECT_FALSE(ask_join_address(options));
        EXPECT_EQ(fields_shown(), std::vector<std::string>{c.shown});
        EXPECT_EQ(kept(), c.file) << "cancelling changed the file";
    }
}

TEST_F(JoinBox, ClosingTheBoxGivesUp) {
    headless::script_dialog({{headless::kTypeIntoField, "example.org"}, {platform::kEventWindowClose, ""}});
    NetOptions options;
    EXPECT_FALSE(ask_join_address(options));
    EXPECT_EQ(kept(), "");
}

}  // namespace
