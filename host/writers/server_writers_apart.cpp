// server_writers_apart.cpp - no server writer in this binary: the zuved
// command starts without the servers' client libraries (and the many
// libraries they load in turn, a few milliseconds of every run) and hands
// every run with --db over to zuved-network, which links them, before it
// makes a writer. Reaching this is a fault of that hand-over.
#include <stdexcept>

#include "server_target.h"

namespace zuved::writers {

std::unique_ptr<Writer> makeServerWriter(const WriterOptions&, const WriterTarget&) {
  throw std::logic_error("--db is loaded by zuved-network, which this run was not handed to");
}

}  // namespace zuved::writers
