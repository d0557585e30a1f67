// Key loads on some threads while others sign: a signature is always made
// with one whole key, and the key a load hands back is the key it loaded.
#include <atomic>
#include <thread>

#include "CurveKeys/Ecdsa.h"
#include "KeyFileClass.h"
#include "CurveKeys/KeyGen.h"
#include "CurveKeys/KeyLoad.h"
#include "TestSupport.h"

namespace CurveKeysTest {
namespace {

using namespace CurveKeys;

TEST(KeyStateConcurrency, LoadsAndSignaturesDoNotMix) {
    TempDir dir;
    struct File { std::string curve, path; Bytes pub; };
    std::vector<File> files = {{"curve_256", dir.Path("a.key"), {}}, {"curve_256", dir.Path("b.key"), {}},
                               {"curve_224", dir.Path("c.key"), {}}};
    for (File& f : files) {
        ASSERT_EQ(GenKeyUnionGeneral(ArgsFor(f.curve), f.path), 0);
        f.pub = KeyFileClass(f.curve).GetPubKeyUnion(f.path);
    }
    auto known = [&](const Bytes& pub) {
        for (const File& f : files)
            if (f.pub == pub) return true;
        return false;
    };

    const Bytes digest(32, 0x5A);
    std::atomic<int> failures{0};
    std::atomic<bool> loading{true};
    std::vector<std::thread> loaders, signers;
    for (int t = 0; t < 3; ++t) {
        loaders.emplace_back([&, t] {
            for (int i = 0; i < 12; ++i) {
                const File& f = files[static_cast<size_t>(t + i) % files.size()];
                KeyArgs args = ArgsFor(f.curve, 1);
                args.keyfile = f.path;
                auto key = ECCInit(args, "appkey");
                Bytes sig = SignDigest(*key, digest);
                // The loaded key signs, and the file's public key verifies it.
                if (key->Public().KeyBytes() != f.pub || !VerifyDigest(PublicKey(key->curve(), f.pub), digest, sig))
                    ++failures;
            }
        });
    }
    for (int t = 0; t < 2; ++t) {
        signers.emplace_back([&] {
            while (loading) {
                auto key = CurrentKey();
                if (!key) continue;
                Bytes sig = SignDigest(*key, digest);
                if (!known(key->Public().KeyBytes()) || !VerifyDigest(key->Public(), digest, sig)) ++failures;
            }
        });
    }
    for (auto& th : loaders) th.join();
    loading = false;
    for (auto& th : signers) th.join();
    EXPECT_EQ(failures, 0);
}

} // namespace
} // namespace CurveKeysTest
