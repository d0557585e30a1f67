#pragma once
// Refuses to compile where the main component's private folders are on the
// include path: a host program sees the public headers only. The CTest test
// BurnCore_host_guard shows that it fires when they are.
#if __has_include("setup/ToolState.h") || __has_include("front/CallFrame.h") || \
    __has_include("line/LineControl.h") || __has_include("flows/FlowLine.h")
#error "a host program sees the public headers only"
#endif
