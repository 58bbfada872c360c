#include "core/ui/artwork/ArtworkImage.h"

#include "core/ui/AppStyles.h"
#include "core/ui/artwork/ArtworkCache.h"
#include "core/ui/artwork/ArtworkLoader.h"
#include "core/ui/artwork/ImageSignature.h"
#include "platform/IdleThreads.h"
#include "platform/ParallelStep.h"
#include "platform/Spawn.h"
#include "platform/http/HttpClient.h"

#include <QCoreApplication>
#include <QHash>
#include <QThread>
#include <QThreadPool>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace {

std::shared_ptr<ArtworkLoader>& loaderSlot()
{
    static std::shared_ptr<ArtworkLoader> loader;
    return loader;
}

// The fetch holds in force, and the images that wait for the last of them to go (all on the event loop).
int& fetchHolds()
{
    static int holds = 0;
    return holds;
}

QList<QPointer<ArtworkImage>>& heldImages()
{
    static QList<QPointer<ArtworkImage>> images;
    return images;
}

// A kept picture being read and decoded ahead of the image that will show it. Each has a number of its own: the
// thread that made one hands it to the loop by that number, and a later preparation of the same picture is not it.
struct PreparedImage
{
    quint64 number = 0;
    std::shared_ptr<ParallelStep<QImage>> step;
};

// By cache key (on the event loop).
QHash<QString, PreparedImage>& preparedImages()
{
    static QHash<QString, PreparedImage> images;
    return images;
}

// The threads that prepare pictures: a few, so that the event loop, making the screen that will show them meanwhile,
// keeps a core of its own. A screen's pictures come in one burst: they end soon after it.
QThreadPool& preparingThreads()
{
    static QThreadPool* pool = [] {
        auto* threads = new QThreadPool;
        threads->setMaxThreadCount(std::clamp(QThread::idealThreadCount() / 2, 1, 4));
        letIdleThreadsEndSoon(*threads);
        return threads;
    }();
    return *pool;
}

// The prepared picture of key (only the preparation with that number, when one is given), out of the preparations
// and into the shared cache; null when none was prepared for key or it was not kept whole (the image then loads it
// as it always does).
QImage takePrepared(const QString& key, std::optional<quint64> number = std::nullopt)
{
    const auto prepared = preparedImages().constFind(key);
    if (prepared == preparedImages().cend() || (number && prepared->number != *number))
        return {};
    const std::shared_ptr<ParallelStep<QImage>> step = prepared->step;
    preparedImages().erase(prepared);
    const QImage image = step->take();
    if (!image.isNull())
        ArtworkCache::shared().insert(key, image);
    return image;
}

} // namespace

ArtworkImage::ArtworkImage(QWidget* parent)
    : QWidget(parent)
    , m_fade(new QVariantAnimation(this))
{
    setFocusPolicy(Qt::NoFocus);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    connect(m_fade, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

ArtworkImage::ArtworkImage(const QString& url, Fit fit, int decodeWidth, QWidget* parent)
    : ArtworkImage(parent)
{
    m_fit = fit;
    m_decodeWidth = decodeWidth;
    setUrl(url);
}

void ArtworkImage::setUrl(const QString& url)
{
    if (url == m_url && m_state != State::empty)
        return;
    m_url = url;
    start();
}

void ArtworkImage::setFit(Fit fit)
{
    m_fit = fit;
    if (isVisible())
        prepareDrawn();
    update();
}

void ArtworkImage::setTint(const QColor& color, QPainter::CompositionMode mode)
{
    m_tint = color;
    m_tintMode = mode;
    if (isVisible())
        prepareDrawn();
    update();
}

void ArtworkImage::setPlaceholderBuilder(Builder builder)
{
    m_placeholderBuilder = std::move(builder);
    if (m_state == State::loading)
        showChild(m_placeholderBuilder);
}

void ArtworkImage::setErrorBuilder(Builder builder)
{
    m_errorBuilder = std::move(builder);
    if (m_state == State::failed)
        showChild(m_errorBuilder);
}

void ArtworkImage::setLoader(std::shared_ptr<ArtworkLoader> loader)
{
    loaderSlot() = std::move(loader);
}

std::shared_ptr<ArtworkLoader> ArtworkImage::loader()
{
    return loaderSlot();
}

void ArtworkImage::prepareKept(const QList<std::pair<QString, int>>& pictures)
{
    const std::shared_ptr<ArtworkLoader> source = loader();
    if (!source)
        return;
    for (const auto& [url, decodeWidth] : pictures) {
        const QString key = ArtworkCache::keyFor(url, decodeWidth);
        if (url.isEmpty() || preparedImages().contains(key) || !ArtworkCache::shared().find(key).isNull())
            continue;
        auto decoding = [source, url = url, decodeWidth = decodeWidth] {
            const std::optional<QByteArray> bytes = source->stored(QUrl(url));
            return bytes ? decodeImage(*bytes, decodeWidth) : QImage();
        };
        // Made before any image asked for it: into the shared cache on the loop's next turn, so that the thread's
        // copy is the only one kept.
        static quint64 lastNumber = 0;
        const quint64 number = ++lastNumber;
        auto made = [key, number] {
            QMetaObject::invokeMethod(
                qApp, [key, number] { takePrepared(key, number); }, Qt::QueuedConnection);
        };
        auto step = ParallelStep<QImage>::start(std::move(decoding), std::move(made), &preparingThreads());
        preparedImages().insert(key, PreparedImage { number, std::move(step) });
    }
}

void ArtworkImage::start()
{
    ++m_generation;
    m_fade->stop();
    m_image = QImage();
    m_drawn.reset();
    if (m_url.isEmpty()) {
        setState(State::failed);
        return;
    }
    const QString key = ArtworkCache::keyFor(m_url, m_decodeWidth);
    QImage cached = ArtworkCache::shared().find(key);
    if (cached.isNull())
        cached = takePrepared(key);
    if (!cached.isNull()) {
        m_image = cached;
        setState(State::loaded);
        return;
    }
    // A picture kept on disk by an earlier fetch is at hand like one in memory: it shows from the screen's first
    // frame (a fetch hold holds back requests only) and, never having been awaited, does not fade in.
    if (const std::shared_ptr<ArtworkLoader> source = loader()) {
        const QUrl url(m_url);
        if (const std::optional<QByteArray> bytes = source->stored(url)) {
            const QImage image = decodeImage(*bytes, m_decodeWidth);
            if (!image.isNull()) {
                ArtworkCache::shared().insert(ArtworkCache::keyFor(m_url, m_decodeWidth), image);
                m_image = image;
                setState(State::loaded);
                return;
            }
            source->forget(url);
        }
    }
    setState(State::loading);
    if (fetchHolds() > 0) {
        if (!heldImages().contains(this))
            heldImages() << this;
        return;
    }
    spawn(load(m_generation), QStringLiteral("artwork"));
}

ArtworkImage::FetchHold::FetchHold()
{
    ++fetchHolds();
}

ArtworkImage::FetchHold::~FetchHold()
{
    if (--fetchHolds() > 0)
        return;
    // An image that went, or that was given another picture meanwhile, has nothing left to fetch here.
    const QList<QPointer<ArtworkImage>> waiting = std::exchange(heldImages(), {});
    for (const QPointer<ArtworkImage>& image : waiting) {
        if (image && image->m_state == State::loading)
            spawn(image->load(image->m_generation), QStringLiteral("artwork"));
    }
}

QCoro::Task<> ArtworkImage::load(quint64 generation)
{
    QPointer<ArtworkImage> self(this);
    const QString url = m_url;
    const int decodeWidth = m_decodeWidth;
    std::shared_ptr<ArtworkLoader> source = loader();
    QImage image;
    if (source) {
        try {
            QCoro::Task<QByteArray> fetching = source->fetch(QUrl(url));
            const QByteArray bytes = co_await std::move(fetching);
            image = decodeImage(bytes, decodeWidth);
            if (image.isNull())
                source->forget(QUrl(url));
        } catch (const std::exception&) {
            // Shown as the error element; a missing poster is not worth a log line.
        }
    }
    if (!image.isNull())
        ArtworkCache::shared().insert(ArtworkCache::keyFor(url, decodeWidth), image);
    if (!self || self->m_generation != generation)
        co_return;
    if (image.isNull()) {
        self->setState(State::failed);
        co_return;
    }
    self->m_image = image;
    self->setState(State::loaded);
    const int fadeMs = AppStyles::animationMs(500);
    if (fadeMs > 0) {
        self->m_fade->setDuration(fadeMs);
        self->m_fade->start();
    }
}

void ArtworkImage::setState(State state)
{
    m_state = state;
    // A widget not shown yet is drawn for the size it is given when it is shown.
    if (state == State::loaded && isVisible())
        prepareDrawn();
    switch (state) {
    case State::loading:
        showChild(m_placeholderBuilder);
        break;
    case State::failed:
        showChild(m_errorBuilder);
        break;
    default:
        showChild({});
        break;
    }
    update();
    Q_EMIT stateChanged(state);
}

void ArtworkImage::showChild(const Builder& builder)
{
    delete m_child;
    if (!builder)
        return;
    m_child = builder();
    if (!m_child)
        return;
    m_child->setParent(this);
    m_child->setGeometry(rect());
    m_child->show();
}

void ArtworkImage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_child)
        m_child->setGeometry(rect());
    // A widget gets its size just before it is first shown: what remains to be done before its first paint is done
    // meanwhile.
    prepareDrawn();
}

ArtworkImage::Drawing ArtworkImage::drawing() const
{
    return { size(), devicePixelRatio(), m_image.cacheKey(), m_fit, m_tint, m_tintMode };
}

void ArtworkImage::prepareDrawn()
{
    if (m_state != State::loaded || m_image.isNull() || size().isEmpty())
        return;
    const Drawing wanted = drawing();
    if (m_drawn && m_drawnFor == wanted)
        return;
    m_drawnFor = wanted;
    m_drawn = ParallelStep<QImage>::start(
        [source = m_image, wanted] { return draw(source, wanted); }, {}, &preparingThreads());
}

QImage ArtworkImage::draw(const QImage& source, const Drawing& drawing)
{
    QImage picture = source;
    if (drawing.tint.isValid()) {
        picture = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter tint(&picture);
        tint.setCompositionMode(drawing.tintMode);
        tint.fillRect(picture.rect(), drawing.tint);
    }
    // Drawn into a clear picture exactly as it would be drawn over the widget's background: blending that picture
    // over the background afterwards gives the same pixels.
    const QSize pixels(static_cast<int>(std::ceil(drawing.size.width() * drawing.ratio)),
        static_cast<int>(std::ceil(drawing.size.height() * drawing.ratio)));
    QImage drawn(pixels, QImage::Format_ARGB32_Premultiplied);
    drawn.setDevicePixelRatio(drawing.ratio);
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF box(drawing.size);
    const Qt::AspectRatioMode mode = drawing.fit == Fit::cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio;
    const QSizeF shown = QSizeF(picture.size()).scaled(box, mode);
    const QRectF target(
        (box.width() - shown.width()) / 2, (box.height() - shown.height()) / 2, shown.width(), shown.height());
    painter.setClipRect(QRectF(QPointF(), box));
    painter.drawImage(target, picture);
    return drawn;
}

void ArtworkImage::paintEvent(QPaintEvent*)
{
    if (m_state != State::loaded || m_image.isNull())
        return;
    prepareDrawn();
    if (!m_drawn)
        return;
    const QImage drawn = m_drawn->take();
    QPainter painter(this);
    if (m_fade->state() == QAbstractAnimation::Running)
        painter.setOpacity(m_fade->currentValue().toReal());
    painter.drawImage(QPoint(0, 0), drawn);
}
