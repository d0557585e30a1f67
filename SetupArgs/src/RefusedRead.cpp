/*
 * Holds at most one refused read per thread, and only while a KeepRefusedReads scope lives; the
 * outermost scope's end drops it. A take returns the read once, and only for the same path and
 * text.
 */
#include "RefusedRead.h"

#include <utility>

#include "SetupArgs/ConfigNamedFiles.h"

namespace SetupArgs {

namespace {

thread_local int tScopes = 0;
thread_local std::optional<detail::RefusedRead> tKept;

} // namespace

KeepRefusedReads::KeepRefusedReads() { ++tScopes; }

KeepRefusedReads::~KeepRefusedReads() {
    if (--tScopes == 0) tKept.reset();
}

namespace detail {

void KeepRefusedRead(RefusedRead read) {
    if (tScopes > 0) tKept = std::move(read);
}

std::optional<RefusedRead> TakeRefusedRead(const std::string& path, std::string_view text) {
    // Any take clears the kept read, even one that does not match.
    std::optional<RefusedRead> kept = std::exchange(tKept, std::nullopt);
    if (!kept || kept->path != path || kept->text != text) return std::nullopt;
    return kept;
}

} // namespace detail

} // namespace SetupArgs
