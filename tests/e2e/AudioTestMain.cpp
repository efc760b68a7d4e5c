// The sound tests' main: a Qt core application (for QProcess) and a private HOME.
#include "AudioTestSupport.h"

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new audiotest::PrivateHome);
    return RUN_ALL_TESTS();
}
