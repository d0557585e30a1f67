/*
 * Serialises a package into its wire form and optionally writes a trace of it. The public to_bytes
 * and show_bytes of GeneralPatch forward to the detail functions, passing standard output or a
 * null stream depending on TraceGPPInst, so tests can pass their own stream. Each record
 * serialises on its own. SerializePatch then lays out the header, all operations, all instructions
 * and the tail padding end to end.
 */
#include "PatchTrace.h"

#include <iostream>
#include <stdexcept>

namespace PokeScript {

using SharedDefs::PutBytes;
using SharedDefs::PutLe32;
using SharedDefs::trans;

Bytes GppOps::to_bytes() const {
    Bytes out;
    PutLe32(out, OpId);
    PutLe32(out, OpValue);
    return out;
}

Bytes GppInsts::to_bytes() const {
    // The check comes before any byte is written, so a bad record throws without leaving a partial
    // result.
    if (ParamNum > MaxInstParams)
        throw std::out_of_range("GppInsts ParamNum " + std::to_string(ParamNum) + " above 5");
    Bytes out;
    PutLe32(out, InstId);
    for (std::size_t i = 0; i < ParamNum; ++i)
        PutLe32(out, Parameters[i]);
    return out;
}

namespace {
// Every trace write tests this pointer, so while the switch is 0 nothing reaches standard output.
std::ostream* TraceOut() { return TraceGPPInst ? &std::cout : nullptr; }
} // namespace

Bytes GeneralPatch::to_bytes() { return detail::SerializePatch(*this, TraceOut()); }

void GeneralPatch::show_bytes() const { detail::ShowPatch(*this, TraceOut()); }

namespace detail {

Bytes SerializePatch(GeneralPatch& patch, std::ostream* trace) {
    // The counts are set before the empty check, so they are updated even when the call then
    // throws.
    patch.NumOperations = static_cast<std::uint32_t>(patch.GppOps.size());
    patch.NumInstructions = static_cast<std::uint32_t>(patch.Insts.size());
    if (patch.GppOps.empty() && patch.Insts.empty())
        throw std::out_of_range("GeneralPatch holds no record to pad after");

    Bytes out;
    PutLe32(out, patch.GPPId);
    PutLe32(out, patch.NumOperations);
    PutLe32(out, patch.NumInstructions);
    PutLe32(out, patch.Reserved0);

    // last_len ends as the size of the final instruction if there is one, else of the final
    // operation, because of the order of the two loops.
    std::size_t last_len = 0;
    for (const auto& op : patch.GppOps) {
        Bytes rec = op.to_bytes();
        last_len = rec.size();
        PutBytes(out, rec);
    }
    for (const auto& inst : patch.Insts) {
        Bytes rec = inst.to_bytes();
        last_len = rec.size();
        PutBytes(out, rec);
    }
    // A record is 4 to 24 bytes, so padlen ranges from 8 to 28: a lone NOP gives 28, a final
    // operation 24.
    const std::size_t padlen = GppTailBlock - last_len;
    out.insert(out.end(), padlen, 0);
    if (trace)
        *trace << "padlen:" << padlen << '\n';
    return out;
}

void ShowPatch(const GeneralPatch& patch, std::ostream* trace) {
    // Serialise every record even with the trace off, so a bad record fails here too.
    const std::string empty = trans(Bytes{});
    if (trace)
        *trace << "GeneralPatch:GppOps len=" << patch.GppOps.size() << ", context-> " << empty
               << ":\n\n";
    for (const auto& op : patch.GppOps) {
        Bytes rec = op.to_bytes();
        if (trace)
            *trace << "Name:" << op.Name << '\n' << trans(rec) << "\n\n";
    }
    if (trace)
        *trace << "\nGeneralPatch:GppInsts len=" << patch.Insts.size() << ", context-> " << empty
               << ":\n\n";
    for (const auto& inst : patch.Insts) {
        Bytes rec = inst.to_bytes();
        if (trace)
            *trace << "Name:" << inst.Name << '\n' << trans(rec) << "\n\n";
    }
}

} // namespace detail
} // namespace PokeScript
