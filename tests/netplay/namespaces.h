// Network namespaces for the tests that set up interfaces of their own: how to start a
// command in a new one, and whether this machine allows it at all.
#pragma once

#include <unistd.h>

#include <string>
#include <vector>

#include "child.h"

namespace net_test {

// The start of a command line that runs the rest in a new network namespace: as root,
// directly (a user namespace is refused inside a chroot, as in the fresh-root check);
// otherwise as root of a new user namespace.
inline std::vector<std::string> InNewNetwork() {
    if (::geteuid() == 0) return {"/usr/bin/unshare", "--net"};
    return {"/usr/bin/unshare", "--user", "--map-root-user", "--net"};
}

// Whether a new network namespace can be made here; the reason in `why` when not.
inline bool NetworkNamespacesWork(const std::string& dir, std::string* why) {
    if (::access("/usr/bin/unshare", X_OK) != 0) {
        *why = "no /usr/bin/unshare (util-linux)";
        return false;
    }
    std::vector<std::string> probe = InNewNetwork();
    probe.insert(probe.end(), {"/bin/sh", "-c", "ip link set lo up"});
    Child child(probe, dir, "namespace_probe");
    const std::optional<int> status = child.Wait(10000);
    if (status && *status == 0) return true;
    *why = "no network namespace here: " + child.Err();
    return false;
}

// Whether a new network namespace with a mount namespace of its own can be made here. Inside
// a chroot unshare cannot make the new mounts private (the root is no mount point), and then
// it refuses; a bind mount made there must never reach the machine's own files.
inline bool MountNamespacesWork(const std::string& dir, std::string* why) {
    if (!NetworkNamespacesWork(dir, why)) return false;
    std::vector<std::string> probe = InNewNetwork();
    probe.insert(probe.end(), {"--mount", "/bin/true"});
    Child child(probe, dir, "mount_namespace_probe");
    const std::optional<int> status = child.Wait(10000);
    if (status && *status == 0) return true;
    *why = "no mount namespace here: " + child.Err();
    return false;
}

// A shell script, run by InNewNetwork, that sets up a home network: a router's namespace
// on 192.168.77.1 running `router` (its output in router.out, "ready" once it listens) and
// a machine's namespace on 192.168.77.2, joined by a veth pair, that runs `machine` with
// the router as its default route. The new pair is given half a second to settle before
// the machine starts: without it about one run in four lost every answer of the first
// second. The script ends with the machine's status, 77 when no pair can be made, 3 when a
// step does not come in time; the router is stopped by its own id.
inline std::string BehindRouterScript(const std::string& router, const std::string& machine) {
    return "ip link set lo up && ip link add lan0 type veth peer name lan1"
           " && ip addr add 192.168.77.1/24 dev lan1 && ip link set lan1 up || exit 77\n" +
           router + " > router.out 2>&1 &\n"
           "router=$!\n"
           "tries=0; until grep -q ready router.out; do tries=$((tries+1)); [ $tries -gt 300 ] && exit 3; sleep 0.01; done\n"
           "unshare --net sh -c 'tries=0; until [ -e moved ]; do tries=$((tries+1)); [ $tries -gt 500 ] && exit 3;"
           " sleep 0.01; done; ip link set lo up && ip addr add 192.168.77.2/24 dev lan0 && ip link set lan0 up"
           " && ip route add default via 192.168.77.1 dev lan0 && sleep 0.5 && exec " +
           machine + "' &\n"
           "machine=$!\n"
           "tries=0; while [ \"$(readlink /proc/$machine/ns/net)\" = \"$(readlink /proc/self/ns/net)\" ]; do\n"
           "  tries=$((tries+1)); [ $tries -gt 300 ] && exit 3; sleep 0.01; done\n"
           "ip link set lan0 netns $machine && touch moved\n"
           "wait $machine; status=$?\n"
           "kill $router; wait $router\n"
           "exit $status\n";
}

}  // namespace net_test
