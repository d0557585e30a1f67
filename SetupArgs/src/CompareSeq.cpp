// Compare sequences: which bytes a chip-id choice file must hold where.
// "pos:hexbytes" parts separated by ";", all of which must hold.
#include <cstdint>
#include <optional>
#include <span>

#include "CfgLoadLog.h"
#include "LoaderUtil.h"
#include "SharedDefs/NumberText.h"
#include "FlexLoaders.h"
#include "SharedDefs/Bytes.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/InputFile.h"

namespace SetupArgs {

using SharedDefs::StrFormat;

namespace {

// A byte offset: hexadecimal with optional sign and 0x prefix, blanks
// around. A negative offset names no byte of the file and is malformed.
std::optional<int64_t> ParsePosition(const std::string& text) {
    const auto n = SharedDefs::ParseNumberText(text, SharedDefs::kHexText);
    // Rejecting magnitudes above INT64_MAX keeps the cast below from wrapping to a negative
    // offset.
    if (!n || n->overflow || n->magnitude > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
    // "-0" has a zero magnitude and passes as offset 0; "-1" is refused.
    if (n->negative && n->magnitude != 0) return std::nullopt;
    return static_cast<int64_t>(n->magnitude);
}

} // namespace

// Checks each "pos:hexbytes" part in turn against the file's bytes and stops at the first that
// fails. It returns 0 when all pass, ParameterError for a malformed or out-of-range part or a
// failed read, and FileCheckErr when the file cannot be opened or read, or its data differ. args
// is unused.
int CompSeqFlxChocFile(const SharedDefs::ParaArgs& /*args*/, const std::string& chocfilepath,
                       const std::string& compseq_full_content) {
    const std::vector<std::string> parts = loaders::SplitEvery(compseq_full_content, ';');

    SharedDefs::InputFile file;
    try {
        file = SharedDefs::OpenInputFile(chocfilepath);
    } catch (const SharedDefs::InputFileError& e) {
        ParaLog().log(StrFormat("CompSeqFlxChocFile open %s fail, file", chocfilepath.c_str()));
        ParaLog().log(e.what());
        return SharedDefs::FileCheckErr;
    }
    // Always holds a value, so the later dereferences are fine.
    const std::optional<int64_t> size = static_cast<int64_t>(file.size);

    int ret = 0;
    for (std::size_t n = 0; n < parts.size(); ++n) {
        const std::string& part = parts[n];
        const std::vector<std::string> pieces = loaders::SplitEvery(part, ':');
        // Exactly one ':' is needed: "10:ab:cd" splits into three pieces and is refused.
        if (pieces.size() != 2) {
            ParaLog().logError(StrFormat("CompSeqFlxChocFile[%d] compseq list_pair[%s] failed,  charater : not found",
                                         static_cast<int>(n), part.c_str()));
            ret = SharedDefs::ParameterError;
            break;
        }
        const std::optional<int64_t> pos = ParsePosition(pieces[0]);
        if (!pos) {
            ParaLog().logError(
                StrFormat("CompSeqFlxChocFile compseq  %s,  part1 start_pos hex string, except", part.c_str()));
            ret = SharedDefs::ParameterError;
            break;
        }
        // The start must name a byte of the file: in a 16-byte file, pos "10" (16) is refused even
        // with empty data.
        if (*pos >= *size) {
            ParaLog().logError(StrFormat("CompSeqFlxChocFile compseq  %s,  part1 start_pos %lld too large",
                                         part.c_str(), static_cast<long long>(*pos)));
            ret = SharedDefs::ParameterError;
            break;
        }
        // Two hexadecimal digits per byte and nothing else; "" is zero bytes.
        const std::optional<SharedDefs::Bytes> bytes = SharedDefs::HexPairsToBytes(pieces[1]);
        if (!bytes) {
            ParaLog().logError(StrFormat("CompSeqFlxChocFile compseq %s, unhexlify content except", part.c_str()));
            ret = SharedDefs::ParameterError;
            break;
        }
        const std::string expected(bytes->begin(), bytes->end());
        // The data may end exactly at the end of the file.
        const int64_t end = *pos + static_cast<int64_t>(expected.size());
        // In a 16-byte file at pos "E" (14), "aabb" ends at 16 and is accepted, while "aabbcc"
        // ends at 17 and is refused.
        if (end > *size) {
            ParaLog().logError(StrFormat("CompSeqFlxChocFile compseq %s, compare end pos %lld too large",
                                         part.c_str(), static_cast<long long>(end)));
            ret = SharedDefs::ParameterError;
            break;
        }
        // Sized to the expected data, so one read fetches exactly the span to compare.
        std::string real(expected.size(), '\0');
        long long got = -1;
        try {
            got = SharedDefs::ReadInputAt(
                file, std::span(reinterpret_cast<std::uint8_t*>(real.data()), real.size()),
                static_cast<std::uint64_t>(*pos));
        } catch (const SharedDefs::InputFileError& e) {
            // A log output wrote into it while it was read: as at its open.
            ParaLog().log(e.what());
            ret = SharedDefs::FileCheckErr;
            break;
        }
        if (got < 0) {
            ParaLog().logError(StrFormat("CompSeqFlxChocFile compseq %s, file data except", part.c_str()));
            ret = SharedDefs::ParameterError;
            break;
        }
        // A short read shrinks real, so its length differs from expected and it fails as a
        // mismatch below.
        real.resize(static_cast<std::size_t>(got));
        if (real != expected) {
            ParaLog().logError(StrFormat("CompSeqFlxChocFile pos %lld, %s, real data %s, not match",
                                         static_cast<long long>(*pos), loaders::BytesLiteral(expected).c_str(),
                                         loaders::BytesLiteral(real).c_str()));
            ret = SharedDefs::FileCheckErr;
            break;
        }
        ParaLog().log(StrFormat("CompSeqFlxChocFile part[%d] %s compare success", static_cast<int>(n), part.c_str()));
    }
    // With no parts at all, nothing is compared and 0 is returned.
    if (ret == 0) ParaLog().log("CompSeqFlxChocFile success");
    return ret;
}

} // namespace SetupArgs
