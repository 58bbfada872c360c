// Linked into every test program: the settings ctest gives a test, as defaults for a test started on its own
// (build/tests/core_ui_window_tst_AppWindow, or under a debugger). Without them a UI test looks for a display
// that a terminal or a CI machine may not have. What the environment already says wins, so the runs under a
// virtual X server keep their platform.

#include <QByteArray>
#include <QtGlobal>

namespace {

void setTestEnvironmentDefaults()
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    if (!qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", QByteArrayLiteral("qt.qpa.*=false"));
}

} // namespace

// Before main, so before the test's QApplication reads the platform.
Q_CONSTRUCTOR_FUNCTION(setTestEnvironmentDefaults)
