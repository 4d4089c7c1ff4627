// Every test process gets its own HOME, XDG folders, installation folder and
// system registry folder, so no test sees the user's files or another test's.
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    kelvo::test::PrepareTestEnvironment();
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    kelvo::test::RemoveTestEnvironment();
    return result;
}
