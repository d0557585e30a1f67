// Raw key files of both curves: a private key file is d (w bytes), a public
// key file X then Y (2w bytes), little-endian. Anything else is refused with
// KeyFileError; what is read is the file's content.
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
    const std::string path = Fuzz::ScratchDir::Write("raw.key", data, size);
    const Bytes content(data, data + size);
    for (const char* curve : {"curve_256", "curve_224"}) {
        const KeyFileClass keys(curve);
        try {
            Require(keys.GetPrivKeyFromRawFile(path) == content, "a raw private key is the file");
        } catch (const KeyFileError&) {
        }
        try {
            Require(keys.GetPubKeyFromRawFile(path) == content, "a raw public key is the file");
        } catch (const KeyFileError&) {
        }
    }
    return 0;
}
