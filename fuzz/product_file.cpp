// Product manager files: any content loads into a frame or is refused with a
// result code; nothing escapes as an exception. A file "base.ini" lies beside
// the input, so products whose base ini files are taken against the file's
// own folder (file_basedir_keys) can load completely.
//
// A file holds one JSON document and nothing after it but blanks, and JSON
// text holds no NUL byte: a file that breaks either is refused as unreadable
// (FileCheckErr), whatever the document before. The refusal names the file
// and where: the first NUL, or a byte that follows a whole document.
#include "ProductDeck/ProductDeckClass.h"
#include "QuietLogs.h"
#include "Require.h"
#include "ScratchDir.h"
#include "SharedDefs/ConfigRefusal.h"
#include "SharedDefs/ErrorCodes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

using Fuzz::Require;

namespace {

// The offset a refusal names after its lead, or none when it has another text.
std::optional<std::size_t> OffsetAfter(const std::string& text, const std::string& lead) {
    if (!text.starts_with(lead) || text.size() == lead.size()) return std::nullopt;
    const std::string digits = text.substr(lead.size());
    if (digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return std::stoull(digits);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Fuzz::QuietLogs();
    Fuzz::ScratchDir::Write("base.ini", nullptr, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    SharedDefs::ParaArgs args;
    args.prmgrcfg_path_para = Fuzz::ScratchDir::Write("prmgr.json", data, size);
    const std::string& path = args.prmgrcfg_path_para;
    SharedDefs::TakeConfigRefusal();
    ProductDeck::ProductDeckClass frame;
    const int ret = frame.LoadPrMgrCfg(args);
    const SharedDefs::ConfigRefusal refused = SharedDefs::TakeConfigRefusal();
    Require(ret == 0 || ret == SharedDefs::ParameterError || ret == SharedDefs::FileCheckErr,
            "a load succeeds or answers ParameterError or FileCheckErr");
    for (const auto& [name, product] : frame.product_dict)
        Require(product && product->name == name, "products are filed under their names");

    const bool bom = text.starts_with("\xEF\xBB\xBF");
    if (const std::size_t nul = text.find('\0'); nul != std::string::npos) {
        Require(ret == SharedDefs::FileCheckErr, "a file holding a NUL byte is refused");
        // A byte-order mark is refused before anything else is looked at.
        if (!bom)
            Require(refused.text == path + ": a NUL byte at byte " + std::to_string(nul),
                    "the refusal names the file and its first NUL byte");
        return 0;
    }
    // A strict parse takes one document and blanks, nothing more.
    if (!nlohmann::json::accept(text))
        Require(ret == SharedDefs::FileCheckErr, "a file that is not one JSON document is refused");
    if (const auto at = OffsetAfter(refused.text, path + ": bytes after the JSON value, from byte ")) {
        Require(*at < text.size() && std::string(" \t\r\n").find(text[*at]) == std::string::npos,
                "the byte named after the document is no blank");
        Require(nlohmann::json::accept(text.substr(0, *at)) && !nlohmann::json::accept(text),
                "the bytes before the one named are one whole document");
    }
    return 0;
}
