/*
 * Turns a failed OpenSSL call into std::runtime_error carrying the oldest queued OpenSSL error,
 * and makes owning pointers for a secure BN_CTX, a BIGNUM and a named-curve group.
 */
#include "OsslPtr.h"

#include <openssl/err.h>

#include <stdexcept>

namespace CurveKeys::detail {

void ThrowOssl(const std::string& what) {
    unsigned long err = ERR_get_error();
    char buf[256] = "no detail";
    if (err) ERR_error_string_n(err, buf, sizeof buf);
    // Clearing the queue keeps errors left from this failure out of the next one's message.
    ERR_clear_error();
    throw std::runtime_error(what + " failed: " + buf);
}

BnCtxPtr NewBnCtx() { return BnCtxPtr(Ossl(BN_CTX_secure_new(), "BN_CTX_secure_new")); }
BnPtr NewBn() { return BnPtr(Ossl(BN_new(), "BN_new")); }
GroupPtr NewGroup(int nid) { return GroupPtr(Ossl(EC_GROUP_new_by_curve_name(nid), "EC_GROUP_new_by_curve_name")); }

} // namespace CurveKeys::detail
