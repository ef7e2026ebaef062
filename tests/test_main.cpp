// Every test program runs inside a Qt application object, so timers, sockets and serial ports
// work; the tests drive ticks directly and only spin the loop where real I/O must arrive.
#include <gtest/gtest.h>
#ifdef KESTRA_TEST_WIDGETS
#include <QApplication>
using test_application = QApplication;
#else
#include <QCoreApplication>
using test_application = QCoreApplication;
#endif

int main(int argc, char** argv)
{
#ifdef KESTRA_TEST_WIDGETS
    // Widget tests render offscreen unless a display was chosen on purpose; test discovery at
    // build time runs the program without ctest's environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    test_application app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
