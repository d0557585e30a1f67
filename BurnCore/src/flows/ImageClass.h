#pragma once
// Where an image named by args.imgtype goes: the CP flash (burned with the
// trigger naming the CP flash), the AP flash (the plain trigger), or
// neither. Both only read and log.
#include <string>

#include "FlowLine.h"

namespace BurnCore::Flows {

// "flexfile<something>" and "pkgflx<something>": the prefix alone is no
// flex type.
bool IsFlexType(const std::string& imgtype);
bool IsPkgFlexType(const std::string& imgtype);

// 1 or 0.
int IsLegalCPImage(FlowLine& line, const SharedDefs::ParaArgs& args);
int IsLegalAPImage(FlowLine& line, const SharedDefs::ParaArgs& args);

} // namespace BurnCore::Flows
