// The parts of zuved that need network client libraries (zuved serve's HTTP
// server; --db's PostgreSQL and MariaDB clients) are built into a second
// binary, zuved-network, the same command with those parts linked. Those
// libraries load some thirty more libraries at every start, which would
// cost every other run of zuved a few milliseconds; so zuved starts
// without them and hands a run that needs them over.
#pragma once

namespace zuved::cli {

// Replaces this process with zuved-network run with the same arguments.
// Returns only if it cannot be started: the exit code, the reason printed.
int runNetworkPart(char** argv);

}  // namespace zuved::cli
