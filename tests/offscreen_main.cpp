// The main of the window tests: windows are made on the toolkit's offscreen
// platform, so the tests need no display.

#include <gtest/gtest.h>

#include "platform/offscreen_session.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    platform::OffscreenSession session;
    return RUN_ALL_TESTS();
}
