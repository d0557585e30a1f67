#pragma once
// The operator's interrupt, for hosts.
//
// The library installs no signal handler: the command-line program turns its
// SIGINT into this call, and a host with its own handler (or none) calls it
// when it wants the running downloads stopped.
namespace BurnCore {

// Breaks every boot download and loader preamble sync running in this
// process as the console interrupt does: each takes its break path (the
// disconnect, where one is due), its port is closed and its line released.
// The broken command ends with DownloadBreakError, except when the break
// lands in the loader sync with an agent the line has downloaded (right
// after its download, or by an earlier command): any failed sync with a
// downloaded agent reads as a lost agent, and the command ends with
// AgentBootSyncErr. Boot ROM detection does not look at the break. A
// running external reset command or package extractor is ended with its
// process group; the command ends with DownloadBreakError. A device or
// package command started afterwards runs as usual. Async-signal-safe.
void RequestUserBreak() noexcept;

} // namespace BurnCore
