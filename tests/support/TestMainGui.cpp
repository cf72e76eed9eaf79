#include "common/ui/KeyConventions.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testsupport::PrepareTestEnvironment();
    QApplication app(argc, argv);
    InstallKeyConventions(app); // the windows are tested with the program's keyboard conventions
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
