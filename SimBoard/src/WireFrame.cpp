/*
 * Names the commands, formats ids and builds frames for both framings of the board's wire
 * protocol. Replies are a six-byte head plus data; in agent framing a little-endian CRC-32
 * follows. Host frames have a four-byte head, then a length word and the data. In rom framing, a
 * byte sum follows Data frames; in agent framing, a CRC always follows.
 */
#include "SimBoard/WireFrame.h"

#include <algorithm>
#include <cctype>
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
    {Cmd::GetVersion, "getversion"}, {Cmd::SelImage, "selimage"},     {Cmd::Verify, "verify"},
    {Cmd::DataHead, "datahead"},     {Cmd::Data, "data"},             {Cmd::Done, "done"},
    {Cmd::Disconnect, "disconnect"}, {Cmd::AssMem, "assmem"},         {Cmd::WriteMem, "writemem"},
    {Cmd::ReadMem, "readmem"},
};
} // namespace

const char* FramingName(Framing f) { return f == Framing::Rom ? "rom" : "agent"; }

// Unknown codes come back as two hex digits; for example, 0x7f gives "0x7f".
std::string CommandName(std::uint8_t code) {
    for (const auto& c : kCommands)
        if (c.code == code) return c.name;
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02x", code);
    return buf;
}

std::optional<std::uint8_t> CommandCode(std::string_view name) {
    for (const auto& c : kCommands)
        if (name == c.name) return c.code;
    return std::nullopt;
}

// True only for codes in the table, because an unknown code's "0x.." name never matches a table
// name.
bool IsDownloadCommand(std::uint8_t code) { return CommandCode(CommandName(code)).has_value(); }

std::string IdText(std::uint32_t id) {
    std::string s;
    // Reads the four bytes from the most significant down. If all are letters or digits, they form
    // the text; otherwise the id is shown as 8 hex digits. For example, 0x41424344 gives "ABCD"
    // and 0x00000001 gives "00000001".
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((id >> shift) & 0xFF);
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            char buf[12];
            std::snprintf(buf, sizeof buf, "%08x", id);
            return buf;
        }
        s += c;
    }
    return s;
}

Reply MakeReply(const HostFrame& f, std::uint8_t status, Bytes data) {
    Reply r;
    r.command = f.command;
    // A Data reply carries the next sequence number, wrapping from 255 to 0; every other reply
    // echoes the host's.
    r.sequence = f.command == Cmd::Data ? static_cast<std::uint8_t>(f.sequence + 1) : f.sequence;
    r.status = status;
    r.data = std::move(data);
    return r;
}

Reply MakeNack(const HostFrame& f, std::uint32_t code) {
    Bytes data;
    // The error code goes into the data as four little-endian bytes.
    SharedDefs::PutLe32(data, code);
    return MakeReply(f, kNack, std::move(data));
}

Bytes ReplyHeadAndData(const std::uint8_t (&head)[6], const Bytes& data) {
    // Sized once and filled: growing a six-byte vector by the data made the
    // optimiser see a copy past its end.
    Bytes out(sizeof head + data.size());
    std::copy(std::begin(head), std::end(head), out.begin());
    std::copy(data.begin(), data.end(), out.begin() + sizeof head);
    return out;
}

Bytes EncodeReply(const Reply& r, Framing framing) {
    // The data length must fit the head's single length byte.
    if (r.data.size() > 0xFF) throw std::length_error("reply data longer than its length byte");
    Bytes out = ReplyHeadAndData(
        {r.command, r.sequence, r.cid, r.ncid, r.status, static_cast<std::uint8_t>(r.data.size())}, r.data);
    if (framing == Framing::Agent) SharedDefs::PutLe32(out, Crc32(out));
    return out;
}

Bytes EncodeHostFrame(Framing framing, std::uint8_t command, std::uint8_t sequence,
                      std::span<const std::uint8_t> data, std::uint8_t cid, std::uint8_t ncid) {
    Bytes out{command, sequence, cid, ncid};
    const auto len = static_cast<std::uint32_t>(data.size());
    if (framing == Framing::Rom) {
        SharedDefs::PutLe32(out, len);
        out.insert(out.end(), data.begin(), data.end());
        // In rom framing, only Data frames get a check: the 32-bit sum of every byte before it,
        // head, length and data included.
        if (command == Cmd::Data) {
            std::uint32_t sum = 0;
            for (std::uint8_t b : out) sum += b;
            SharedDefs::PutLe32(out, sum);
        }
        return out;
    }
    SharedDefs::PutLe32(out, LenWord(len));
    out.insert(out.end(), data.begin(), data.end());
    Bytes zeroed = out;
    // Index 7 is the top byte of the length word, so the CRC is computed with that byte taken as
    // zero.
    zeroed[7] = 0;
    SharedDefs::PutLe32(out, Crc32(zeroed));
    return out;
}

} // namespace SimBoard
