#pragma once
// One fixed text per libxml2 error domain, level and (schema validity) code.
#include <string>

namespace OtpBuilder {

std::string DomainName(int domain);
std::string LevelName(int level);
std::string TypeName(int type);

} // namespace OtpBuilder
