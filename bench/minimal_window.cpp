// The anchor of the start benchmark: a minimal Qt Widgets window of 80 labels, from the program's start to its
// first paint. Prints "first_paint_monotonic_ns=<CLOCK_MONOTONIC>" then and exits at once. Links Qt Widgets only.
#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

class Window : public QWidget
{
protected:
    void paintEvent(QPaintEvent* event) override
    {
        QWidget::paintEvent(event);
        timespec now {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        std::printf(
            "first_paint_monotonic_ns=%lld\n", static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec);
        std::fflush(stdout);
        std::_Exit(0);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Window window;
    auto* grid = new QGridLayout(&window);
    for (int i = 0; i < 80; ++i)
        grid->addWidget(new QLabel(QStringLiteral("Label %1").arg(i)), i / 8, i % 8);
    window.resize(1280, 720);
    window.show();
    return app.exec();
}
