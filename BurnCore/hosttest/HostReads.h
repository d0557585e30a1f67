#pragma once
// The README's host calls for a memory read, a flash UUID read and a read in
// 64 KB blocks, as a host writes them against the public headers. The lines
// between the markers are the README's own: the host tests compare the two
// and run these on a simulated board.
#include "BurnCore/DoMain.h"
#include "SharedDefs/ParaArgs.h"

namespace HostReads {

// On line 0, after loadpara; 0 when every read-back file holds what it was
// asked for.
inline int ReadLine0() {
    // README host reads begin
    SharedDefs::CmdArgs mem;                   // 256 bytes from address 0x840000
    mem.lineid = 0;
    mem.memaddr = 0x840000;
    mem.memlen = 0x100;
    mem.memrbf = "mem.bin";
    if (const int ret = BurnCore::do_main("memread", mem); ret != 0) return ret;

    SharedDefs::CmdArgs uuid;                  // the flash UUID
    uuid.lineid = 0;
    uuid.uuidrbf = "uuid.bin";
    if (const int ret = BurnCore::do_main("flash_uuid_rd", uuid); ret != 0) return ret;

    SharedDefs::CmdArgs blocks;                // 128 KB of the AP flash in 64 KB blocks
    blocks.lineid = 0;
    blocks.memaddr = 0x840000;
    blocks.memlen = 0x20000;
    blocks.memrbf = "flash.bin";
    blocks.flhstep64k = 1;
    if (const int ret = BurnCore::do_main("memread", blocks); ret != 0) return ret;
    // README host reads end
    return 0;
}

} // namespace HostReads
