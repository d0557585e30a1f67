# The host kit of an installed tool folder: find_package(BurnTool CONFIG)
# with the folder on CMAKE_PREFIX_PATH gives BurnTool::BurnCore, the main
# component with its public headers (the folder's include/) and the
# libraries it links, all found relative to this file.
include(CMakeFindDependencyMacro)
find_dependency(Threads)
include("${CMAKE_CURRENT_LIST_DIR}/BurnToolTargets.cmake")
