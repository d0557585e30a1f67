#include "ProductDeck/FileDigest.h"

#include <exception>

#include "SharedDefs/ShaDigest.h"

namespace ProductDeck {

Digest GetCmnFileCfgDigest(const std::string& cfgfile) {
    try {
        if (auto d = SharedDefs::ShaFileDigest(cfgfile)) return std::move(d->digest);
    } catch (const std::exception&) {
        // a failure of the digest library: no digest, as for an unreadable file
    }
    return {};
}

} // namespace ProductDeck
