#include "CurveKeys/KeyArgs.h"

namespace CurveKeys {

KeyArgs KeyArgsFrom(const SharedDefs::ParaArgs& args) {
    KeyArgs k;
    k.curve_type = args.curve_type;
    // Loading tests the flag for non-zero, export for 1: keep both readings.
    k.use_key_union = args.use_key_union == 0 ? 0 : args.use_key_union == 1 ? 1 : -1;
    k.keyfile = args.keyfile;
    k.privkeyfile = args.privkeyfile;
    k.pubkeyfile = args.pubkeyfile;
    k.keyfilebl = args.keyfilebl;
    k.privkeyfilebl = args.privkeyfilebl;
    k.pubkeyfilebl = args.pubkeyfilebl;
    k.input = args.input;
    k.output = args.output;
    k.cfgfile = args.cfgfile;
    return k;
}

} // namespace CurveKeys
