#pragma once
// The flash windows a top configuration file asks for, reckoned here from
// the rules of the layout alone, never with the loader's own arithmetic:
// - the keys ap_flash_size, cp_flash_size and cp_flash_base_addr under
//   [storage_cfg], each a hexadecimal number (blanks around, a sign, an
//   optional 0x), from 0 to 0xffffffff or refused;
// - the CP flash only where opt_storage_list names cp_flash once: its size
//   the key's, 1 MB without the key; no CP flash, size 0;
// - no [storage_cfg]: AP size 4 MB, CP size 0, CP base 0x8800000, and so for
//   a key absent (CP size aside, as above);
// - the board is told the sizes in whole MB, and the windows are those: AP
//   from 0x800000, CP from its base, each its told size long, end excluded.
// A layout is published only when the AP window holds an address, both end
// within 4 GiB and they share no address.
// The document itself is read with the ini reader, whose own target checks
// it; what the values mean is decided here.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "SetupArgs/IniFile.h"

namespace Fuzz {

// Addresses [base, end), end excluded.
struct Window {
    std::uint64_t base = 0, end = 0;

    bool Empty() const { return end <= base; }
    bool operator==(const Window&) const = default;
};

inline bool Share(const Window& a, const Window& b) {
    return !a.Empty() && !b.Empty() && a.base < b.end && b.base < a.end;
}

inline constexpr std::uint64_t kFourGiB = std::uint64_t{1} << 32;
inline constexpr std::uint64_t kMb = 0x100000;

// The three values as configured (before the cut to whole MB).
struct LayoutValues {
    std::uint64_t apSize = 0x400000, cpSize = 0, cpBase = 0x8800000;

    std::uint64_t ToldAp() const { return apSize - apSize % kMb; }
    std::uint64_t ToldCp() const { return cpSize - cpSize % kMb; }
    Window Ap() const { return {0x800000, 0x800000 + ToldAp()}; }
    Window Cp() const { return {cpBase, cpBase + ToldCp()}; }
};

// What is wrong with the windows of v, each on its own.
struct WindowFaults {
    bool noAp = false, apPast4GiB = false, cpPast4GiB = false, overlap = false;

    bool Any() const { return noAp || apPast4GiB || cpPast4GiB || overlap; }
};

inline WindowFaults FaultsOf(const LayoutValues& v) {
    const Window ap = v.Ap(), cp = v.Cp();
    return {ap.Empty(), ap.end > kFourGiB, cp.end > kFourGiB, Share(ap, cp)};
}

// What the file says of its layout.
struct ExpectedLayout {
    enum class Kind {
        Unknown, // not told here: product selection may replace the layout, the file is no ini document,
                 // or opt_storage_list names cp_flash more than once
        Refused, // a value the load must refuse (not a number, outside 32 bits, references that fail)
        Known,   // the values below
    };
    Kind kind = Kind::Unknown;
    LayoutValues values;
    bool fromSection = false; // Known from a [storage_cfg] section, not the defaults
};

namespace detail {

// A hexadecimal number from 0 to 0xffffffff ("-0" included); none for any
// other text, which the load refuses.
inline std::optional<std::uint64_t> HexValue(std::string_view text) {
    constexpr std::string_view blanks = " \t\n\v\f\r";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return std::nullopt;
    text = text.substr(first, text.find_last_not_of(blanks) - first + 1);
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
        else return std::nullopt;
        // Past 32 bits already: only whether the text is a number still counts.
        if (value < kFourGiB) value = value * 16 + digit;
    }
    if (value >= kFourGiB || (negative && value != 0)) return std::nullopt;
    return value;
}

inline std::size_t Count(std::string_view text, std::string_view what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

} // namespace detail

// The layout the text of a top configuration file asks for.
inline ExpectedLayout ExpectLayout(std::string_view text) {
    using Kind = ExpectedLayout::Kind;
    SetupArgs::IniFile doc;
    try {
        doc.ReadString(text);
    } catch (const SetupArgs::IniError&) {
        return {};
    }
    if (doc.HasOption("package_info", "select_product_support")) return {};
    ExpectedLayout out{Kind::Known, {}, false};
    const char* const sect = "storage_cfg";
    if (!doc.HasSection(sect)) return out;
    out.fromSection = true;
    try {
        const std::size_t cpListed =
            doc.HasOption(sect, "opt_storage_list") ? detail::Count(doc.Get(sect, "opt_storage_list"), "cp_flash") : 0;
        if (cpListed > 1) return {};
        const auto read = [&](const char* key, std::uint64_t& into) {
            if (!doc.HasOption(sect, key)) return true;
            const auto v = detail::HexValue(doc.Get(sect, key));
            if (!v) return false;
            into = *v;
            return true;
        };
        LayoutValues& v = out.values;
        v.cpSize = cpListed == 1 ? kMb : 0;
        if (!read("ap_flash_size", v.apSize) || (cpListed == 1 && !read("cp_flash_size", v.cpSize)) ||
            !read("cp_flash_base_addr", v.cpBase))
            return {Kind::Refused, {}, true};
    } catch (const SetupArgs::IniError&) {
        return {Kind::Refused, {}, true};
    }
    return out;
}

// A configuration that holds only the layout of v, as the loader is to read
// it: the CP flash listed where its window holds an address.
inline std::string LayoutOnlyText(const LayoutValues& v) {
    const auto hex = [](std::uint64_t n) {
        static const char digits[] = "0123456789abcdef";
        std::string s;
        do {
            s.insert(s.begin(), digits[n % 16]);
            n /= 16;
        } while (n != 0);
        return "0x" + s;
    };
    std::string text = "[storage_cfg]\nap_flash_size = " + hex(v.apSize) + "\n";
    if (v.ToldCp() != 0) text += "opt_storage_list = cp_flash\ncp_flash_size = " + hex(v.cpSize) + "\n";
    return text + "cp_flash_base_addr = " + hex(v.cpBase) + "\n";
}

} // namespace Fuzz
