// The addresses the host's waiting screen gives for other machines, read in a network
// namespace of the test's own with known interfaces: loopback up, one veth end up with a
// test address, the other end down with another.
#include <gtest/gtest.h>

#include <string>

#include "child.h"
#include "namespaces.h"
#include "support/scratch_dir.h"

namespace {

TEST(LocalAddresses, OnlyAddressesOfInterfacesThatAreUpAndNotLoopback) {
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    std::string why;
    if (!net_test::NetworkNamespacesWork(dir.path(), &why)) GTEST_SKIP() << why;
    // 192.0.2.0/24 and 198.51.100.0/24 are kept for documentation and tests.
    const std::string script =
        "ip link set lo up && ip addr add 127.0.0.2/8 dev lo"
        " && ip link add v0 type veth peer name v1"
        " && ip addr add 192.0.2.5/24 dev v0 && ip link set v0 up"
        " && ip addr add 198.51.100.7/24 dev v1 || exit 77; exec " LOCAL_ADDRESSES_PROBE_PATH;
    std::vector<std::string> command = net_test::InNewNetwork();
    command.insert(command.end(), {"/bin/sh", "-c", script});
    net_test::Child probe(command, dir.path(), "probe");
    const std::optional<int> status = probe.Wait(10000);
    ASSERT_TRUE(status);
    if (*status == 77) GTEST_SKIP() << "no veth pair in a network namespace here: " << probe.Err();
    ASSERT_EQ(*status, 0) << probe.Err();
    EXPECT_EQ(probe.Out(), "192.0.2.5\n");
}

}  // namespace
