// The tool's own files that this program's tests read and write lie in a
// scratch folder of the program's own, never in the build's bin folder.
#include "TestSupport/ToolDir.h"

const auto* const kToolDir = TestSupport::UseScratchToolDir();
