// The readout tests' fixture for the native build: the text rules read no files and no game, so
// it has nothing to prepare (the log capture is tests/readout/LogCapture.cpp).
#include "TestSupport.h"

namespace readout_test {

void ReadoutTest::SetUp() {}

void ReadoutTest::TearDown() {}

}  // namespace readout_test
