// The dump lines every eFuse record writes, under its owner's logger.
#include "OtpAccess/FieldRecords.h"

#include <type_traits>

#include "Journal/LogMgr.h"
#include "SharedDefs/StrFormat.h"

namespace OtpAccess {

void LogUnder(const std::string& modName, const std::string& message) {
    Journal::LogMgr::Instance().ModLog(modName).log(message);
}

std::string IndentOf(int depth) { return depth > 0 ? std::string(static_cast<std::size_t>(depth) * 4, ' ') : ""; }

void PrintFieldLine(const std::string& modName, const std::string& indent, std::string_view name,
                    const FieldValue& value) {
    const std::string field(name);
    const std::string pad = indent + "    ";
    std::visit(
        [&](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::monostate>)
                LogUnder(modName, "PrintObjVar " + field + " failed");
            else if constexpr (std::is_same_v<V, Bytes>)
                LogUnder(modName, pad + field + "=" + SharedDefs::trans(v));
            else {
                // A negative value prints its sign after the 0x, as the dump
                // has always written it.
                const auto magnitude = v < 0 ? 0 - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
                LogUnder(modName, SharedDefs::StrFormat("%s%s=0x%s%llx", pad.c_str(), field.c_str(), v < 0 ? "-" : "",
                                                        magnitude));
            }
        },
        value);
}

} // namespace OtpAccess
