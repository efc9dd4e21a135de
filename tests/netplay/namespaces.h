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

}  // namespace net_test
