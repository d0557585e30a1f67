#pragma once
// Fixed patch sequences. Each call builds a fresh package, writes its lines to
// standard output and returns the serialised bytes.
#include "SharedDefs/Bytes.h"

namespace PokeScript {

using SharedDefs::Bytes;

// The default package embedded in boot image headers: one INSTR_NOP, 48 bytes.
Bytes GppTest();
Bytes GppTestForTQ402();
Bytes GppTestForTQ403();
// Register test sequences: 7700 and 7868 bytes.
Bytes GppTestNewRTLQUMDA();
Bytes GppTestBackForFPGA();

} // namespace PokeScript
