#pragma once

#include <QApplication>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

namespace TestSupport {

// Gives every test process a private home, configuration, data and cache folder, switches the
// standard paths to test mode and lets Qt WebEngine start as root. Construct it before the
// application object and call afterApplication() right after.
class TestEnvironment
{
public:
    TestEnvironment();
    ~TestEnvironment();
    void afterApplication();

    static QString homePath();
    // A session bus address where no bus listens: connecting fails at once.
    static QByteArray noSessionBusAddress();

private:
    QTemporaryDir m_home;
};

// A value that a test plants (a secret it checks never reaches a log) and that nothing else of the
// run can carry: the prefix with random digits. A plain word could also be in the run's folder
// names, which the logs carry in their paths.
QString plantedValue(const char* prefix);

} // namespace TestSupport

#define HALVARD_TEST_MAIN(TestObject)                                                                                  \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        TestSupport::TestEnvironment testEnvironment;                                                                  \
        QApplication app(argc, argv);                                                                                  \
        testEnvironment.afterApplication();                                                                            \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }

// For tests that create Qt WebEngine objects: the web engine needs shared OpenGL contexts
// before the application object exists. The prepared form runs a step of its own before then too.
#define HALVARD_WEBENGINE_TEST_MAIN_PREPARED(TestObject, prepare)                                                      \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        TestSupport::TestEnvironment testEnvironment;                                                                  \
        prepare;                                                                                                       \
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);                                                    \
        QApplication app(argc, argv);                                                                                  \
        testEnvironment.afterApplication();                                                                            \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }

#define HALVARD_WEBENGINE_TEST_MAIN(TestObject) HALVARD_WEBENGINE_TEST_MAIN_PREPARED(TestObject, (void)0)
