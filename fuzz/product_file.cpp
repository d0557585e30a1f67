// Product manager files: any content loads into a frame or is refused with a
// result code; nothing escapes as an exception. A file "base.ini" lies beside
// the input, so products whose base ini files are taken against the file's
// own folder (file_basedir_keys) can load completely.
#include "ProductDeck/ProductDeckClass.h"
#include "QuietLogs.h"
#include "Require.h"
#include "ScratchDir.h"
#include "SharedDefs/ErrorCodes.h"

#include <cstddef>
#include <cstdint>

using Fuzz::Require;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Fuzz::QuietLogs();
    Fuzz::ScratchDir::Write("base.ini", nullptr, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    SharedDefs::ParaArgs args;
    args.prmgrcfg_path_para = Fuzz::ScratchDir::Write("prmgr.json", data, size);
    ProductDeck::ProductDeckClass frame;
    const int ret = frame.LoadPrMgrCfg(args);
    Require(ret == 0 || ret == SharedDefs::ParameterError || ret == SharedDefs::FileCheckErr,
            "a load succeeds or answers ParameterError or FileCheckErr");
    for (const auto& [name, product] : frame.product_dict)
        Require(product && product->name == name, "products are filed under their names");
    return 0;
}
