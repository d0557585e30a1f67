/*
 * Names loader commands for logs, recognizes those names, and encodes loader replies. A reply is a
 * header, the data, then a Crc32 of both. The two tables serve both lookup directions: code to
 * name when naming frames, and name to validity when checking names.
 */
#include "SimBoard/LoaderWire.h"

#include <cstdio>
#include <stdexcept>

#include "SimBoard/BoardCrc.h"

namespace SimBoard {

namespace {
struct NamedCommand {
    std::uint8_t code;
    const char* name;
};
constexpr NamedCommand kCommands[] = {
    {LoaderCmd::Erase, "erase"},         {LoaderCmd::MemRead, "memread"},       {LoaderCmd::MemWrite, "memwrite"},
    {LoaderCmd::BlockRead, "blockread"}, {LoaderCmd::Uuid, "uuid"},             {LoaderCmd::Fetch, "fetch"},
    {LoaderCmd::EFuseRead, "efuseread"}, {LoaderCmd::EFuseBurn, "efuseburn"},   {LoaderCmd::BurnOne, "burnone"},
    {LoaderCmd::BurnStatus, "burnstatus"}, {LoaderCmd::KeepAlive, "keepalive"}, {LoaderCmd::SysReset, "sysreset"},
    {LoaderCmd::Nego, "nego"},           {LoaderCmd::Extend, "extend"},
};

struct NamedExtended {
    std::uint32_t code;
    const char* name;
};
constexpr NamedExtended kExtended[] = {
    {ExtCmd::TermMode, "termmode"}, {ExtCmd::RunTimeCfg, "runtimecfg"}, {ExtCmd::TurnSecDld, "turnsecdld"},
    {ExtCmd::ExtErase, "exterase"}, {ExtCmd::ExtBurn, "extburn"},
};
} // namespace

std::string LoaderCommandName(std::uint8_t code) {
    for (const auto& c : kCommands)
        if (c.code == code) return c.name;
    // Unknown codes are named by their hex value, so 0x7f gives "0x7f".
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02x", code);
    return buf;
}

std::string LoaderFrameName(const HostFrame& f) {
    // An extended frame is named by its sub-command when that is known; otherwise it is named
    // extend.
    if (f.command == LoaderCmd::Extend && f.data.size() >= 4) {
        const std::uint32_t code = SharedDefs::getint32(std::span<const std::uint8_t>(f.data).first(4));
        for (const auto& e : kExtended)
            if (e.code == code) return e.name;
    }
    return LoaderCommandName(f.command);
}

bool IsLoaderName(std::string_view name) {
    // "sync" is accepted although no table entry carries it.
    if (name == "sync") return true;
    for (const auto& c : kCommands)
        if (name == c.name) return true;
    for (const auto& e : kExtended)
        if (name == e.name) return true;
    return false;
}

Bytes EncodeLoaderReply(const LoaderReply& r) {
    // Without a length-byte override, more than 255 data bytes cannot be described and throw. An
    // override is sent as is, whatever the data size.
    if (!r.lengthByte && r.data.size() > 0xFF) throw std::length_error("loader reply data longer than its length byte");
    const auto len = r.lengthByte.value_or(static_cast<std::uint8_t>(r.data.size()));
    Bytes out = ReplyHeadAndData({r.command, r.sequence, r.cid, r.ncid, r.status, len}, r.data);
    // The CRC covers header and data and is appended as a 32-bit word.
    SharedDefs::PutLe32(out, Crc32(out));
    return out;
}

} // namespace SimBoard
