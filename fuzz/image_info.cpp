// Image-info files as the package extractor writes them: every loading
// stage either succeeds with a record that keeps its invariants (filled
// slots below the counts, names inside the extraction folder, 32-byte
// digests) or refuses the file with a result code, and nothing escapes as an
// exception. A file that reads as a JSON object takes a written-back sync
// record and keeps every other member; the record then reads back as up to
// date. A document nested deeper than 64, or with anything after it, is
// refused by every stage and left as it was; the refusal names the file and
// where: its first NUL byte, or a byte that follows a whole document. An
// external storage "EF" is configured, so bound images can load.
#include "BundleWarden/CBundleWarden.h"
#include "QuietLogs.h"
#include "Require.h"
#include "ScratchDir.h"
#include "SharedDefs/ConfigRefusal.h"
#include "SharedDefs/Constants.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/ExtStorDict.h"
#include "SharedDefs/TransPara.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

using Fuzz::Require;
using Json = nlohmann::ordered_json;

namespace {

SharedDefs::ParaArgs gArgs;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Objects and arrays inside one another, the top level counted; walked
// without recursion, as the document may be as deep as the input is long.
std::size_t Depth(const Json& doc) {
    std::size_t deepest = 0;
    std::vector<std::pair<const Json*, std::size_t>> todo{{&doc, 1}};
    while (!todo.empty()) {
        const auto [value, depth] = todo.back();
        todo.pop_back();
        if (!value->is_structured()) continue;
        deepest = std::max(deepest, depth);
        for (const Json& child : *value) todo.emplace_back(&child, depth + 1);
    }
    return deepest;
}

// Whether no object of a JSON text gives a name twice; read as events, so
// that the parse keeping the last value cannot hide one.
class UniqueNames {
public:
    static bool Of(const std::string& text) {
        UniqueNames names;
        return Json::sax_parse(text, &names) && names.unique_;
    }

    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(Json::number_integer_t) { return true; }
    bool number_unsigned(Json::number_unsigned_t) { return true; }
    bool number_float(Json::number_float_t, const Json::string_t&) { return true; }
    bool string(Json::string_t&) { return true; }
    bool binary(Json::binary_t&) { return true; }
    // Arrays hold no names; they get an empty set so that ends pair up.
    bool start_object(std::size_t) { return Open(); }
    bool start_array(std::size_t) { return Open(); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }
    bool key(Json::string_t& name) {
        unique_ = unique_ && open_.back().insert(name).second;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    bool Open() {
        open_.emplace_back();
        return true;
    }
    bool Close() {
        open_.pop_back();
        return true;
    }

    std::vector<std::set<std::string>> open_;
    bool unique_ = true;
};

// The document as the loaders accept it: UTF-8 JSON without a byte-order
// mark whose top level is an object, nested at most 64 deep, no object
// giving a name twice, nothing after it. JSON text holds no NUL byte, and
// this parse would stop at one as at the end of the text.
std::optional<Json> AsObject(const std::string& text) {
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0 || text.find('\0') != std::string::npos) return std::nullopt;
    Json doc = Json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || Depth(doc) > 64 || !UniqueNames::Of(text)) return std::nullopt;
    return doc;
}

bool Inside(const std::string& name) {
    return !name.empty() && name[0] != '/' && name.find('\0') == std::string::npos;
}

void CheckList(const std::vector<BundleWarden::CPkgImageItem>& list, int64_t count, int limit) {
    Require(list.size() == static_cast<std::size_t>(limit), "a list keeps its slots");
    Require(count >= 0 && count <= limit, "a count stays within its list");
    for (int64_t i = 0; i < limit; ++i) {
        const auto& item = list[i];
        if (i < count) {
            Require(item.valid == 1 && item.hashv && item.hashv->size() == 32, "slots below the count are filled");
            Require(Inside(item.filename), "file names stay inside the extraction folder");
        } else {
            Require(item.valid == 0 && !item.hashv && item.filename.empty(), "slots from the count on are empty");
        }
    }
}

// The offset a refusal names after its lead, or none when it has another text.
std::optional<std::size_t> OffsetAfter(const std::string& text, const std::string& lead) {
    if (!text.starts_with(lead) || text.size() == lead.size()) return std::nullopt;
    const std::string digits = text.substr(lead.size());
    if (digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return std::stoull(digits);
}

// Where the refusal of the file says it breaks: at its first NUL byte, or at
// a byte, no blank, after one whole document.
void CheckNamedOffset(const std::string& input, const std::string& refused) {
    const std::string lead = "image-info file " + gArgs.arg_chk_info_path + " cannot be used: ";
    if (const auto at = OffsetAfter(refused, lead + "a NUL byte at byte "))
        Require(*at == input.find('\0'), "the refusal names the first NUL byte");
    if (const auto at = OffsetAfter(refused, lead + "bytes after the JSON value, from byte ")) {
        Require(input.find('\0') == std::string::npos, "a NUL byte is named before what follows the document");
        Require(*at < input.size() && std::string(" \t\r\n").find(input[*at]) == std::string::npos,
                "the byte named after the document is no blank");
        Require(Json::accept(input.substr(0, *at)) && !Json::accept(input),
                "the bytes before the one named are one whole document");
    }
    // Read before the byte-order mark and the UTF-8 check, a NUL is named
    // whenever the text is UTF-8 and opens with no mark.
    if (input.find('\0') != std::string::npos && !input.starts_with("\xEF\xBB\xBF") &&
        refused.find("not UTF-8 at byte") == std::string::npos)
        Require(refused.starts_with(lead + "a NUL byte at byte "), "a NUL byte is named as the cause");
}

bool Allowed(int ret) {
    return ret == 0 || ret == SharedDefs::FileCheckErr || ret == SharedDefs::UnknownExtStorError;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Fuzz::QuietLogs();
    gArgs.arg_pkg_path_val = Fuzz::ScratchDir::Write("fw.pkg", reinterpret_cast<const std::uint8_t*>("pkg"), 3);
    gArgs.pkg_extract_dir = (Fuzz::ScratchDir::Path() / "pkg_extract_tmp").string();
    gArgs.tTransPara = std::make_shared<SharedDefs::TransParaClass>();
    SharedDefs::StorResClass ef;
    ef.name = "EF";
    ef.base_lna = 0x30000000;
    ef.base_size = 0x100000;
    SharedDefs::SetExtStor(gArgs.tTransPara->GetAssoPara().ext_stor_dict, "EF", ef);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    gArgs.arg_chk_info_path = Fuzz::ScratchDir::Write("imagedata.json", data, size);
    BundleWarden::CBundleWarden bw;
    BundleWarden::CPkgInfo& info = bw.pkginfo;

    SharedDefs::TakeConfigRefusal();
    const int prim = bw.PkgLoadPrimInfo(gArgs);
    Require(Allowed(prim), "the image stage answers 0 or a refusal");
    CheckNamedOffset(input, SharedDefs::TakeConfigRefusal().text);
    Require(info.GetPrimLoaded() == (prim == 0 ? 1 : 0), "the image flag follows the result");
    const int mvr = bw.PkgLoadPrimMVRGOnly(gArgs);
    Require(Allowed(mvr), "the data stage answers 0 or a refusal");
    CheckList(info.pkgflx_img_list, info.get_valid_pkgflx_imgs_num(), SharedDefs::gMaxPkgFlxNum);
    CheckList(info.mvrgd_img_list, info.get_valid_mvrgd_imgs_num(), SharedDefs::gMaxMVRGDNum);

    const int ver = bw.PkgLoadToolVerInfo(gArgs);
    Require(ver == 0 || ver == SharedDefs::FileCheckErr, "the version stage answers 0 or FileCheckErr");
    Require(info.GetPToolVerLoaded() == (ver == 0 ? 1 : 0), "the version flag follows the result");
    const int carg = bw.PkgLoadCargInfo(gArgs);
    Require(carg == 0 || carg == SharedDefs::FileCheckErr, "the argument stage answers 0 or FileCheckErr");
    Require(info.GetCargLoaded() == (carg == 0 ? 1 : 0), "the argument flag follows the result");
    const int sync = bw.PkgLoadExtSyncRec(gArgs);
    // The file is there: a bad one is refused as bad, never as missing.
    Require(sync == 0 || sync == SharedDefs::FileCheckErr, "the sync stage answers 0 or FileCheckErr");

    const std::optional<Json> before = AsObject(input);
    const int dump = bw.DumpExtSyncRec(gArgs);
    const std::string written = ReadAll(gArgs.arg_chk_info_path);
    if (!before) {
        Require(prim != 0 && mvr != 0 && ver != 0 && carg != 0 && sync != 0,
                "a file that is no object is refused by every stage");
        Require(dump == SharedDefs::FileCheckErr && written == input, "a file that is no object is left alone");
        return 0;
    }
    Require(dump == 0, "an object takes the written-back record");
    std::optional<Json> after = AsObject(written);
    Require(after.has_value() && after->contains("ExtractSyncRec"), "the rewritten file reads back");
    Json expected = *before;
    expected["ExtractSyncRec"] = (*after)["ExtractSyncRec"];
    Require(*after == expected, "every other member is kept");

    BundleWarden::CBundleWarden again;
    Require(again.PkgLoadExtSyncRec(gArgs) == 0, "the written record loads");
    Require(again.pkginfo.extract_sync_rec.ChkPkgUpdated(gArgs) == 0, "the written record is up to date");
    return 0;
}
