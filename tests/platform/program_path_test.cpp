/*
 * Checks that ProgramFolder keeps everything before the last slash; a root-level name or a name
 * with no slash gives an empty folder.
 */
#include "platform/program_path.h"

#include <gtest/gtest.h>

namespace tolv {
namespace {

TEST(ProgramFolder, IsEverythingBeforeTheLastSlash)
{
    EXPECT_EQ(ProgramFolder("/opt/tolv/tolv"), "/opt/tolv");
    EXPECT_EQ(ProgramFolder("/tolv"), "");
    EXPECT_EQ(ProgramFolder("/a/b/"), "/a/b");
    EXPECT_EQ(ProgramFolder("tolv"), "");
}

}  // namespace
}  // namespace tolv
