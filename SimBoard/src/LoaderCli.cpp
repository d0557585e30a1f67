/*
 * Turns the loader's command-line text into LoaderOptions. AddLoaderOptions binds the text fields
 * to CLI11 options. LoaderOptionsFrom must run after parsing: it starts from DefaultLoaderOptions
 * and replaces only the fields whose text is non-empty.
 */
#include "LoaderCli.h"

#include <stdexcept>

namespace SimBoard {

namespace {
// Empty text keeps the default. Both numbers are read with stoull in base 0, so 0x and
// leading-zero forms work, and each must be used up whole. For example, "0x800000:0x400000" gives
// base 0x800000 and size 0x400000, which ends at 0xC00000.
FlashWindow Window(const std::string& option, const std::string& text, FlashWindow dflt) {
    if (text.empty()) return dflt;
    const auto colon = text.find(':');
    try {
        std::size_t used = 0;
        FlashWindow w;
        w.base = std::stoull(text.substr(0, colon), &used, 0);
        const bool baseWhole = used == colon;
        w.size = colon == std::string::npos ? 0 : std::stoull(text.substr(colon + 1), &used, 0);
        constexpr std::uint64_t kSpace = 1ull << 32;
        // Size is compared with the room left above base, so the window may reach 2^32 without
        // computing a sum that could overflow. A missing colon leaves size 0 and fails.
        if (baseWhole && used == text.size() - colon - 1 && w.base < kSpace && w.size > 0 && w.size <= kSpace - w.base)
            return w;
    } catch (const std::logic_error&) {
    }
    throw std::invalid_argument(option + " wants BASE:SIZE inside 32 bits: " + text);
}

// Empty text keeps the default and "-" gives no bytes. Any other text goes to the caller's hex
// reader.
Bytes Value(const std::string& text, const Bytes& dflt, Bytes (*hex)(const std::string&)) {
    if (text.empty()) return dflt;
    return text == "-" ? Bytes{} : hex(text);
}
} // namespace

void AddLoaderOptions(CLI::App& app, LoaderCliText& text) {
    app.add_option("--ap-window", text.ap, "AP flash window BASE:SIZE (default 0x800000:0x400000)");
    app.add_option("--cp-window", text.cp, "CP flash window BASE:SIZE (default 0x8800000:0x100000)");
    app.add_option("--uuid", text.uuid, "AP flash UUID in hex, - for none");
    app.add_option("--chip-id", text.chipId, "chip id fetch answer in hex, - for empty");
    app.add_option("--fb-version", text.fbVersion, "FB device version fetch answer in hex, - for empty");
    app.add_flag("--secure", text.secure, "security fused on: negotiate first, then the secure id pair");
}

LoaderOptions LoaderOptionsFrom(const LoaderCliText& text, Bytes (*hex)(const std::string&)) {
    LoaderOptions o = DefaultLoaderOptions();
    o.ap = Window("--ap-window", text.ap, o.ap);
    o.cp = Window("--cp-window", text.cp, o.cp);
    o.uuid = Value(text.uuid, o.uuid, hex);
    o.chipId = Value(text.chipId, o.chipId, hex);
    o.fbVersion = Value(text.fbVersion, o.fbVersion, hex);
    o.secure = text.secure;
    return o;
}

} // namespace SimBoard
