// Union key files of both curves: X, Y and d, w bytes each, little-endian.
// Anything else is refused with KeyFileError; the public key read is the
// file's first 2w bytes and the private key its last w.
#include "KeyErrors.h"
#include "KeyFileClass.h"
#include "QuietLogs.h"
#include "Require.h"
#include "ScratchDir.h"

#include <cstddef>
#include <cstdint>
#include <string>

using CurveKeys::Bytes;
using CurveKeys::KeyFileClass;
using CurveKeys::KeyFileError;
using Fuzz::Require;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Fuzz::QuietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = Fuzz::ScratchDir::Write("union.key", data, size);
    for (const char* curve : {"curve_256", "curve_224"}) {
        const KeyFileClass keys(curve);
        const std::size_t w = static_cast<std::size_t>(keys.num_bytes);
        try {
            const Bytes d = keys.GetPrivKeyUnion(path);
            Require(size == 3 * w && d == Bytes(data + 2 * w, data + size), "the private key is the last third");
        } catch (const KeyFileError&) {
        }
        try {
            const Bytes xy = keys.GetPubKeyUnion(path);
            Require(size == 3 * w && xy == Bytes(data, data + 2 * w), "the public key is the first two thirds");
        } catch (const KeyFileError&) {
        }
    }
    return 0;
}
