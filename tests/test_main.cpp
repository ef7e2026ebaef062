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
    // Test discovery runs the programs without the CTest environment; widgets need no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    test_application app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
