#pragma once
// Owning pointers for the OpenSSL objects used here, and one way to turn a
// failed OpenSSL call into an exception.
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <memory>
#include <string>

namespace CurveKeys::detail {

template <auto Fn>
struct Deleter {
    template <class T>
    void operator()(T* p) const { Fn(p); }
};

using BnCtxPtr = std::unique_ptr<BN_CTX, Deleter<BN_CTX_free>>;
using BnPtr = std::unique_ptr<BIGNUM, Deleter<BN_clear_free>>;
using GroupPtr = std::unique_ptr<EC_GROUP, Deleter<EC_GROUP_free>>;
using PointPtr = std::unique_ptr<EC_POINT, Deleter<EC_POINT_free>>;
using PkeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO_free_all>>;
using ParamBldPtr = std::unique_ptr<OSSL_PARAM_BLD, Deleter<OSSL_PARAM_BLD_free>>;
using ParamPtr = std::unique_ptr<OSSL_PARAM, Deleter<OSSL_PARAM_free>>;

// Throws std::runtime_error naming what failed, with OpenSSL's first error,
// and clears this thread's OpenSSL error queue.
[[noreturn]] void ThrowOssl(const std::string& what);

// Checks the result of an OpenSSL call that answers 1 (or a pointer) on success.
template <class T>
T Ossl(T result, const char* what) {
    if (!result) ThrowOssl(what);
    return result;
}

BnCtxPtr NewBnCtx();
BnPtr NewBn();
GroupPtr NewGroup(int nid);

} // namespace CurveKeys::detail
