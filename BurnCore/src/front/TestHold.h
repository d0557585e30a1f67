#pragma once
// A test's hold in the command line's run, at the moment between its set-up
// (signals, configuration load) and the start of its command.

namespace BurnCore {

// With BURNCORE_TEST_HOLD_BEFORE_RUN naming a FIFO, opens it and reads one
// byte (or its end) before it returns, so that a test can land a stop at
// exactly this moment and then let the run go on. Inert when the variable is
// unset or empty, or the FIFO cannot be opened.
void HoldBeforeRunForTest();

} // namespace BurnCore
