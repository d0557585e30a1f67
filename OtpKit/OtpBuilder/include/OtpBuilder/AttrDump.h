#pragma once
// Debugging aid: logs one attribute of an eFuse record when only the value
// is at hand, by finding the name under which the record holds that very
// object (not an equal one). Nothing in the tool calls it.
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "OtpAccess/FieldRecords.h"
#include "OtpAccess/LPCEFuseRWCell.h"

namespace OtpBuilder {

// A record's attributes in their order: name and the object it holds.
struct NamedAttr {
    std::string name;
    std::variant<const OtpAccess::FieldInt*, const OtpAccess::Bytes*> value;
};
using NameTable = std::vector<NamedAttr>;

// The value fields of a field record, in wire order.
template <class Rec>
NameTable AttributesOf(const Rec& record) {
    NameTable out;
    for (const auto& f : Rec::Fields()) out.push_back({f.name, &(record.*f.member)});
    return out;
}
// The image's byte areas and digest.
NameTable AttributesOf(const OtpAccess::LPCEFuseRWCell& image);

// Logs "list-><name>, <identity of obj>" per entry, then returns the first
// name whose entry is obj itself; nothing when none is.
std::optional<std::string> namestr(const void* obj, const NameTable& ns);

// "<name> ,id= <identity>" and "<indent><name>=<value>" (decimal, or the
// hex text of bytes); "print_objvar failed" when classobj does not hold obj.
void PrintObjVarByName(const void* obj, const std::string& valueText, const std::string& indent, const NameTable& ns);

template <class Obj, class Rec>
void print_objvar_byname(const Obj& obj, const Rec& classobj) {
    std::string value;
    if constexpr (std::is_same_v<Obj, OtpAccess::Bytes>)
        value = SharedDefs::trans(obj);
    else
        value = std::to_string(obj);
    PrintObjVarByName(&obj, value, classobj.Indent, AttributesOf(classobj));
}

} // namespace OtpBuilder
