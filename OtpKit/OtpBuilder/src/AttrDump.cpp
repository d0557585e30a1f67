// The attribute dump: names looked up by object identity.
#include "OtpBuilder/AttrDump.h"

#include <cstdint>

#include "BuilderLog.h"
#include "SharedDefs/StrFormat.h"

namespace OtpBuilder {

namespace {

// Returns the pointer held in the entry's variant as an untyped address, whatever its pointee
// type, so that it can be compared with obj.
const void* Address(const NamedAttr& attr) {
    return std::visit([](auto* p) { return static_cast<const void*>(p); }, attr.value);
}

// Turns the address into an integer for the log lines only; lookups compare pointers, not these
// numbers.
unsigned long long Identity(const void* obj) { return reinterpret_cast<std::uintptr_t>(obj); }

} // namespace

// Holds pointers into image, so the table is usable only while that record lives.
NameTable AttributesOf(const OtpAccess::LPCEFuseRWCell& image) {
    return {{"aHWPlatSpare", &image.aHWPlatSpare},
            {"aSwAppSpare", &image.aSwAppSpare},
            {"aECDSAPubkey", &image.aECDSAPubkey},
            {"HashValue", &image.HashValue}};
}

// Logs one line per table entry, each carrying obj's identity, then returns the first entry whose
// address equals obj. Gives nullopt when obj is not one of the listed areas.
std::optional<std::string> namestr(const void* obj, const NameTable& ns) {
    for (const auto& attr : ns) Log().log(SharedDefs::StrFormat("list->%s, %llu", attr.name.c_str(), Identity(obj)));
    for (const auto& attr : ns)
        if (Address(attr) == obj) return attr.name;
    return std::nullopt;
}

void PrintObjVarByName(const void* obj, const std::string& valueText, const std::string& indent, const NameTable& ns) {
    const auto name = namestr(obj, ns);
    // An object missing from the table gets one failure line and no value line.
    if (!name) {
        Log().log("print_objvar failed");
        return;
    }
    Log().log(SharedDefs::StrFormat("%s %s %llu", name->c_str(), ",id=", Identity(obj)));
    Log().log(indent + *name + "=" + valueText);
}

} // namespace OtpBuilder
