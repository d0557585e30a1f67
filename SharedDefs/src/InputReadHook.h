#pragma once
// A look into a read of an input under way, for tests: the hook runs on the
// reading thread after each read of the file's bytes, just before the file is
// checked again, so that a test can put a log output's first line into the
// file at that very moment.
#include <string>

namespace SharedDefs {

using InputReadHook = void (*)(const std::string& path);

// nullptr takes the hook away.
void SetInputReadHook(InputReadHook hook);

} // namespace SharedDefs
