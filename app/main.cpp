#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kelvora"));
    QApplication::setOrganizationName(QStringLiteral("Kelvora"));
    QWidget window;
    window.setWindowTitle(QStringLiteral("Kelvora"));
    window.resize(1280, 720);
    window.show();
    return app.exec();
}
