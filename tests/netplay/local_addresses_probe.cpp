// Prints this machine's addresses for other machines, one a line, as the host's waiting
// screen lists them. Run by the tests inside a network namespace they set up.
#include <cstdio>

#include "platform/net.h"

int main() {
    for (const std::string& a : platform::local_addresses()) std::printf("%s\n", a.c_str());
    return 0;
}
