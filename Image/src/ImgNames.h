#pragma once
// File names of image bodies and image files.
#include <string>

namespace Image {

// Replace the extension of the last path component (leading dots start none):
// GetImgName("fw/ap.bin") is "fw/ap.img", GetImgPath("ap.img") is "ap.bin".
std::string GetImgName(const std::string& biname);
std::string GetImgPath(const std::string& imgname);

} // namespace Image
