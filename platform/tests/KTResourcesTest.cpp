/*
 * Checks that the image is in the resources built into the program.
 */
#include <QFile>
#include <gtest/gtest.h>

TEST(KTResources, ApplicationResourcesAreBuiltIn)
{
    EXPECT_TRUE(QFile::exists(":/images/Kelto.svg"));
}
