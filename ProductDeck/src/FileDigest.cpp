#include "ProductDeck/FileDigest.h"

#include <exception>

#include "SharedDefs/ShaDigest.h"
#include "SharedDefs/UserBreak.h"

namespace ProductDeck {

Digest GetCmnFileCfgDigest(const std::string& cfgfile) {
    try {
        if (auto d = SharedDefs::ShaFileDigest(cfgfile)) return std::move(d->digest);
    } catch (const SharedDefs::UserBreak&) {
        throw; // a stop is no unreadable file: the load ends by it
    } catch (const std::exception&) {
        // a failure of the digest library: no digest, as for an unreadable file
    }
    return {};
}

} // namespace ProductDeck
