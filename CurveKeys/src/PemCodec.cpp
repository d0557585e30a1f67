/*
 * Converts between the key byte forms and PEM. Encoding builds an EVP_PKEY from OSSL_PARAMs (group
 * name, named-curve encoding, uncompressed point and, for a private key, the scalar), then writes
 * SEC1 private or SubjectPublicKeyInfo public PEM. Decoding reads PEM from memory without a pass
 * phrase and requires an EC key on the expected curve. It returns fixed-width little-endian bytes:
 * w for the scalar, or X then Y for the point. Each refusal clears the OpenSSL error queue and
 * throws KeyFileError with FileCheckErr, prefixed by the path.
 */
#include "PemCodec.h"

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/obj_mac.h>
#include <openssl/objects.h>
#include <openssl/pem.h>

#include "KeyErrors.h"
#include "EcMath.h"
#include "SharedDefs/ErrorCodes.h"

namespace CurveKeys::detail {

namespace {

// The uncompressed point encoding 04 || X || Y, big-endian.
Bytes PointOctets(const PublicKey& key) {
    // With w = 32 the result is 65 bytes: 0x04, then 32 bytes of X and 32 of Y, big-endian as the
    // PEM point form takes them.
    size_t w = static_cast<size_t>(key.curve().num_bytes);
    Bytes out{0x04};
    Bytes x = key.X().ToBE(w), y = key.Y().ToBE(w);
    out.insert(out.end(), x.begin(), x.end());
    out.insert(out.end(), y.begin(), y.end());
    return out;
}

PkeyPtr BuildPkey(const PublicKey& pub, const KeyPair* pair) {
    ParamBldPtr bld(Ossl(OSSL_PARAM_BLD_new(), "OSSL_PARAM_BLD_new"));
    Bytes oct = PointOctets(pub);
    Ossl(OSSL_PARAM_BLD_push_utf8_string(bld.get(), OSSL_PKEY_PARAM_GROUP_NAME, pub.curve().group_name, 0),
         "OSSL_PARAM_BLD_push_utf8_string");
    // Group encoding makes the written key name its curve by identifier instead of listing the
    // curve parameters.
    Ossl(OSSL_PARAM_BLD_push_utf8_string(bld.get(), OSSL_PKEY_PARAM_EC_ENCODING, OSSL_PKEY_EC_ENCODING_GROUP, 0),
         "OSSL_PARAM_BLD_push_utf8_string");
    Ossl(OSSL_PARAM_BLD_push_octet_string(bld.get(), OSSL_PKEY_PARAM_PUB_KEY, oct.data(), oct.size()),
         "OSSL_PARAM_BLD_push_octet_string");
    BigNum d;
    if (pair) {
        d = pair->D();
        // Set on the copy of d so that OpenSSL takes its constant-time paths for the private
        // scalar.
        BN_set_flags(d.get(), BN_FLG_CONSTTIME);
        Ossl(OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_PRIV_KEY, d.get()), "OSSL_PARAM_BLD_push_BN");
    }
    ParamPtr params(Ossl(OSSL_PARAM_BLD_to_param(bld.get()), "OSSL_PARAM_BLD_to_param"));
    PkeyCtxPtr ctx(Ossl(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr), "EVP_PKEY_CTX_new_from_name"));
    // Comparing with 1 makes only 1 count as success. A negative answer would otherwise pass Ossl
    // as true.
    Ossl(EVP_PKEY_fromdata_init(ctx.get()) == 1, "EVP_PKEY_fromdata_init");
    EVP_PKEY* pkey = nullptr;
    // The selection must match the parameters pushed: the scalar is there only when pair is
    // non-null.
    Ossl(EVP_PKEY_fromdata(ctx.get(), &pkey, pair ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY, params.get()) == 1,
         "EVP_PKEY_fromdata");
    return PkeyPtr(pkey);
}

std::string BioText(BIO* bio) {
    char* data = nullptr;
    // data points into the BIO's own buffer; the string copies len bytes before the caller frees
    // the BIO.
    long len = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<size_t>(len));
}

[[noreturn]] void Refuse(const std::string& path, const std::string& why) {
    ERR_clear_error();
    throw KeyFileError(SharedDefs::FileCheckErr, path + ": " + why);
}

// Never asks for a pass phrase: an encrypted key simply fails to decode.
int NoPassphrase(char*, int, int, void*) { return -1; }

// The key must be an EC key on the expected named curve.
void CheckCurve(EVP_PKEY* pkey, const Curve& curve, const std::string& path) {
    if (EVP_PKEY_get_base_id(pkey) != EVP_PKEY_EC) Refuse(path, "not an EC key");
    // A group name longer than this buffer makes the parameter read fail, and the key is refused.
    char name[80] = {0};
    size_t len = 0;
    if (!EVP_PKEY_get_utf8_string_param(pkey, OSSL_PKEY_PARAM_GROUP_NAME, name, sizeof name, &len))
        Refuse(path, "the key does not name its curve");
    // NIST names such as "P-256" map here; other names are looked up as short names. An unknown
    // name gives NID_undef, which matches no curve.
    int nid = EC_curve_nist2nid(name);
    if (nid == NID_undef) nid = OBJ_sn2nid(name);
    if (nid != curve.nid) Refuse(path, std::string("key on curve ") + name + ", expected " + std::string(curve.type));
}

BioPtr ReadBio(const std::string& text) {
    // The memory BIO reads text in place without copying, so text must outlive the BIO; each
    // caller uses it within its own scope.
    return BioPtr(Ossl(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())), "BIO_new_mem_buf"));
}

} // namespace

std::string EncodePrivatePem(const KeyPair& key) {
    PkeyPtr pkey = BuildPkey(key.Public(), &key);
    // Secure-heap memory holds the private key PEM while it is written.
    BioPtr bio(Ossl(BIO_new(BIO_s_secmem()), "BIO_new"));
    // The traditional form of an EC key is SEC1's ECPrivateKey.
    Ossl(PEM_write_bio_PrivateKey_traditional(bio.get(), pkey.get(), nullptr, nullptr, 0, nullptr, nullptr),
         "PEM_write_bio_PrivateKey_traditional");
    return BioText(bio.get());
}

std::string EncodePublicPem(const PublicKey& key) {
    PkeyPtr pkey = BuildPkey(key, nullptr);
    BioPtr bio(Ossl(BIO_new(BIO_s_mem()), "BIO_new"));
    Ossl(PEM_write_bio_PUBKEY(bio.get(), pkey.get()), "PEM_write_bio_PUBKEY");
    return BioText(bio.get());
}

Bytes DecodePrivatePem(const Curve& curve, const std::string& text, const std::string& path) {
    BioPtr bio = ReadBio(text);
    // OpenSSL's private key reader takes both SEC1 and PKCS#8 PEM. An encrypted key fails because
    // NoPassphrase answers -1.
    PkeyPtr pkey(PEM_read_bio_PrivateKey(bio.get(), nullptr, &NoPassphrase, nullptr));
    if (!pkey) Refuse(path, "not a PEM private key");
    CheckCurve(pkey.get(), curve, path);
    BIGNUM* raw = nullptr;
    if (!EVP_PKEY_get_bn_param(pkey.get(), OSSL_PKEY_PARAM_PRIV_KEY, &raw)) Refuse(path, "no private scalar");
    // Owning raw here frees it with clearing on every path, including the refusals below.
    BnPtr d(raw);
    BigNum v;
    Ossl(BN_copy(v.get(), d.get()), "BN_copy");
    // The same range rule as KeyPair's: 1 to n-1.
    if (v.IsZero() || v >= curve.Order()) Refuse(path, "private key out of range");
    return v.ToLE(static_cast<size_t>(curve.num_bytes));
}

Bytes DecodePublicPem(const Curve& curve, const std::string& text, const std::string& path) {
    BioPtr bio = ReadBio(text);
    PkeyPtr pkey(PEM_read_bio_PUBKEY(bio.get(), nullptr, &NoPassphrase, nullptr));
    if (!pkey) Refuse(path, "not a PEM public key");
    CheckCurve(pkey.get(), curve, path);
    // 133 bytes holds an uncompressed point whose coordinates have up to 66 bytes each. A longer
    // encoding fails the read and is refused.
    unsigned char oct[1 + 2 * 66];
    size_t len = 0;
    if (!EVP_PKEY_get_octet_string_param(pkey.get(), OSSL_PKEY_PARAM_PUB_KEY, oct, sizeof oct, &len))
        Refuse(path, "no public point");
    BnCtxPtr ctx = NewBnCtx();
    GroupPtr group = NewGroup(curve.nid);
    PointPtr p(Ossl(EC_POINT_new(group.get()), "EC_POINT_new"));
    // The decoded point must not be infinity and must lie on the curve, whatever encoding the file
    // used. The output is always fixed-width X and Y.
    if (!EC_POINT_oct2point(group.get(), p.get(), oct, len, ctx.get()) ||
        EC_POINT_is_at_infinity(group.get(), p.get()) || EC_POINT_is_on_curve(group.get(), p.get(), ctx.get()) != 1)
        Refuse(path, "public key is not a point on " + std::string(curve.type));
    BigNum x, y;
    Affine(group.get(), p.get(), x, y, ctx.get());
    size_t w = static_cast<size_t>(curve.num_bytes);
    // Each coordinate is written as w little-endian bytes, X first, matching the raw and union key
    // layout.
    Bytes out = x.ToLE(w);
    Bytes yb = y.ToLE(w);
    out.insert(out.end(), yb.begin(), yb.end());
    return out;
}

} // namespace CurveKeys::detail
