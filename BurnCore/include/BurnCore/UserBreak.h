#pragma once
// The operator's interrupt, for hosts.
//
// The library installs no signal handler: the command-line program turns its
// SIGINT into this call, and a host with its own handler (or none) calls it
// when it wants the running downloads stopped.
namespace BurnCore {

// Breaks every device command running in this process as the console
// interrupt does, within half a second wherever it waits (a read on a silent
// board, its retries, a pause between steps): each takes its break path
// (the disconnect, where one is due, with a short grace for the board's
// answer), its port is closed and its line released, and the command ends
// with DownloadBreakError, whatever its step failed with after the break. A
// running external reset command or package extractor is ended with its
// process group; the command ends with DownloadBreakError. A configuration
// load running meanwhile ("loadpara", do_init, do_LoadParaToArg, the
// pre-load), in the read of its file or in a step after it, ends as a failed
// load with DownloadBreakError (0x99): the loaded record stays as it was, its
// line says "LoadParaToArgs broken off by the operator's break, ret=0x99"
// ("PreLoadConstPara" for the pre-load), and the files its text names are
// not listed: the log outputs keep off every file until a load gets through.
// A command that begins (its host call is made) before the request sees it
// too; one started afterwards runs as usual.
// Async-signal-safe.
void RequestUserBreak() noexcept;

} // namespace BurnCore
