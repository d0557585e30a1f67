#pragma once
// The flash-specific step of the image-set build: the CP system image goes to
// AP flash or CP flash as the storage configuration's two lists say. The step
// checks the lists against each other, against the CP system skip flag and
// against the presence of CP flash, then fills the CP system slot (3) or
// leaves it empty.
#include <string>
#include <vector>

#include "setup/ImageSet.h"
#include "SharedDefs/ParaArgs.h"

namespace BurnCore {

// The first name of the AP list that the CP list holds too, or null. Both
// the build and the burn refuse such lists.
const std::string* FlashSpecTwice(const SharedDefs::ParaArgs& args);
// "cp_system" stands in the AP or the CP list.
bool CpSystemListed(const SharedDefs::ParaArgs& args);
// "cp_system" stands in list exactly once.
bool CpSystemListedOnce(const std::vector<std::string>& list);

// The flash a CP system image goes to: the CP flash when the board has one
// and the CP list holds "cp_system" once, else the AP flash when the AP list
// holds it once; none when it is listed twice in one list or named only for
// a CP flash the board lacks.
enum class CpSystemFlash { None, Cp, Ap };
CpSystemFlash CpSystemRoute(const SharedDefs::ParaArgs& args);

// 0, or SharedDefs::ParameterError after logging the failed check. On return
// imglist holds exactly the CP system slot after the system record (null when
// no record was placed); a failure of the last check keeps the CP record.
int InitLdFlhSpecImgInfo(SharedDefs::ParaArgs& args, ImgList& imglist);
// Place the CP system record (when a body file is configured) with the
// storage type text "cp_flash" or "ap_flash"; 0.
int InitLdCPSpecImgInfo(SharedDefs::ParaArgs& args, ImgList& imglist);
int InitLdAPSpecImgInfo(SharedDefs::ParaArgs& args, ImgList& imglist);

} // namespace BurnCore
