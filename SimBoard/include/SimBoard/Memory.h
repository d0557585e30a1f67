#pragma once
// The board's memory: named regions of bytes, each a sparse address space
// (so a write at a high address costs only the pages it touches). Regions
// that exist so far: "rom.header" and "rom.body" (the agent's header and body
// as the boot ROM received them), "rom.mem" (words written by the remap
// commands, at their address), and per image transferred to the agent
// "agent.<ID>.header" and "agent.<ID>" (ID the body's image id, e.g. DKBI).
// With a dump folder every write is mirrored into <folder>/<region>.bin at
// the same offset; the folder is made when the memory is, so a folder that
// cannot be made stops the board at its start, not at its first transfer.
#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "SharedDefs/Bytes.h"

namespace SimBoard {

using SharedDefs::Bytes;

class Region {
public:
    void Write(std::uint64_t offset, std::span<const std::uint8_t> bytes);
    // Bytes never written read as 0.
    Bytes Read(std::uint64_t offset, std::size_t n) const;
    // One past the highest byte written.
    std::uint64_t Extent() const { return extent_; }

private:
    static constexpr std::size_t kPage = 4096;
    std::map<std::uint64_t, std::array<std::uint8_t, kPage>> pages_;
    std::uint64_t extent_ = 0;
};

class Memory {
public:
    // Makes the dump folder (and its parents) when missing; throws
    // std::runtime_error naming the folder when it cannot.
    explicit Memory(std::string dumpDir = "");

    void Write(const std::string& region, std::uint64_t offset, std::span<const std::uint8_t> bytes);
    // Forgets a region (and empties its dump file).
    void Clear(const std::string& region);
    const Region* Find(const std::string& region) const;
    std::vector<std::string> Names() const;

private:
    void Mirror(const std::string& region, std::uint64_t offset, std::span<const std::uint8_t> bytes, bool truncate);

    std::string dumpDir_;
    std::map<std::string, Region> regions_;
};

} // namespace SimBoard
