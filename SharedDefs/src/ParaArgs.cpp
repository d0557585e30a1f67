/*
 * Clone makes a plain copy of ParaArgs, then passes its two lists and tTransPara to Deepen.
 */
#include "SharedDefs/ParaArgs.h"

#include "SharedDefs/DeepPtr.h"
#include "SharedDefs/TransPara.h"

namespace SharedDefs {

ParaArgs Clone(const ParaArgs& args) {
    ParaArgs copy = args;
    Deepen(copy.filter_explicitcom_list);
    Deepen(copy.pkg_extract_para_list);
    Deepen(copy.tTransPara);
    return copy;
}

} // namespace SharedDefs
