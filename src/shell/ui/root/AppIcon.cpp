#include "shell/ui/root/AppIcon.h"

#include <QApplication>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <memory>

// The resources are linked into a static library: nothing registers them unless asked (outside any namespace,
// as the macro declares the registering function).
static void initIconResources()
{
    Q_INIT_RESOURCE(icons);
}

namespace {

const QString iconFile = QStringLiteral(":/icons/kelvora.svg");

// Draws the vector image at whatever size is asked, as Qt's SVG icon engine would. A QIcon made from the file's
// name would find that engine among Qt's plugins, which a start would scan for and load before the window first
// shows (the window takes its icon at four sizes when it is made); the renderer is in the program already. The
// image is read once and shared by the icon's copies (on the event loop only, as every icon is).
class VectorIconEngine : public QIconEngine
{
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        Q_UNUSED(mode);
        Q_UNUSED(state);
        if (!m_renderer)
            m_renderer = std::make_shared<QSvgRenderer>(iconFile);
        const QSize drawn = m_renderer->defaultSize().scaled(rect.size(), Qt::KeepAspectRatio);
        QRect target(QPoint(), drawn);
        target.moveCenter(rect.center());
        m_renderer->render(painter, target);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paint(&painter, image.rect(), mode, state);
        painter.end();
        return QPixmap::fromImage(std::move(image));
    }

    QIconEngine* clone() const override { return new VectorIconEngine(*this); }
    QString key() const override { return QStringLiteral("kelvora-vector"); }

private:
    std::shared_ptr<QSvgRenderer> m_renderer;
};

} // namespace

QIcon appIcon()
{
    initIconResources();
    return QIcon(new VectorIconEngine);
}

void installAppIcon()
{
    QApplication::setWindowIcon(appIcon());
}
