#include "NameField.h"

#include "SharedDefs/StrFormat.h"

namespace LoaderCalls {

// Checks and writes the fixed 15-byte name field. PutNameField checks the size before it writes
// anything, so a refused name leaves the writer untouched. An accepted name is zero-padded to the
// full width.
std::size_t CheckNameField(const std::string& name) {
    if (name.size() > kNameFieldLen)
        throw SharedDefs::CellRangeError(SharedDefs::StrFormat(
            "external storage name of %zu bytes does not fit %zu bytes", name.size(), kNameFieldLen));
    return name.size();
}

void PutNameField(SharedDefs::CellWriter& w, const std::string& name) {
    CheckNameField(name);
    w.Raw(std::span(reinterpret_cast<const std::uint8_t*>(name.data()), name.size()));
    // Example: "EF" is 2 bytes, followed by 13 zero bytes.
    w.Zeros(kNameFieldLen - name.size());
}

} // namespace LoaderCalls
