#include "XmlSetup.h"

#include <libxml/xmlIO.h>

#include <mutex>

namespace OtpBuilder {

void EnsureXmlSetup() {
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        // A schema's include and import are read through this loader too.
        xmlSetExternalEntityLoader(xmlNoNetExternalEntityLoader);
    });
}

} // namespace OtpBuilder
