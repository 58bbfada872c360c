// The anchor of the start benchmark: a minimal Qt Widgets window of 80 labels, full screen as the program shows
// itself, shown until it is ended; its start is timed from outside, by the pixels on the screen. Links Qt Widgets
// only.
//   bench_minimal_window leave
//     The anchor of the exit benchmark: after the first paint prints "quit_monotonic_ns=<CLOCK_MONOTONIC>" and
//     quits the event loop, then leaves the ordinary way (window, application object, static destructors).
#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

bool leaveOrdinarily = false;

long long monotonicNs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

class Window : public QWidget
{
protected:
    void paintEvent(QPaintEvent* event) override
    {
        QWidget::paintEvent(event);
        if (leaveOrdinarily && !m_quitting) {
            m_quitting = true;
            std::printf("quit_monotonic_ns=%lld\n", monotonicNs());
            std::fflush(stdout);
            QCoreApplication::quit();
        }
    }

private:
    bool m_quitting = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    leaveOrdinarily = argc > 1 && std::strcmp(argv[1], "leave") == 0;
    Window window;
    auto* grid = new QGridLayout(&window);
    for (int i = 0; i < 80; ++i)
        grid->addWidget(new QLabel(QStringLiteral("Label %1").arg(i)), i / 8, i % 8);
    window.resize(1280, 720);
    window.showFullScreen();
    return app.exec();
}
