#pragma once
// The operator's interrupt, for hosts.
//
// The library installs no signal handler: the command-line program turns its
// SIGINT into this call, and a host with its own handler (or none) calls it
// when it wants the running downloads stopped.
namespace BurnCore {

// Breaks every boot download and loader preamble sync running in this
// process as the console interrupt does: each ends with DownloadBreakError
// after its break path (the disconnect, where one is due), its port is closed
// and its line released. A device command started afterwards runs as usual.
// Async-signal-safe.
void RequestUserBreak() noexcept;

} // namespace BurnCore
