#pragma once

#include <QCoroTask>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class ArtworkLoader;
class ArtworkCache;
class QVariantAnimation;
template <typename Result> class ParallelStep;

// A poster, cover, logo or avatar loaded from a URL, decoded at decodeWidth pixels wide and kept in the shared
// ArtworkCache, so the same picture at the same width is fetched once. While it loads the placeholder shows,
// when it fails (HTTP error, no answer, bytes that are no picture) the error element shows; each is empty
// unless a builder is given. A freshly loaded picture fades in over 500 ms.
//
// The picture is drawn at the widget's size (fitted, tinted) once, on the thread pool as soon as the widget has its
// size, and kept while the size, the device pixel ratio, the fit and the tint stay the same: a paint only copies it.
// The decoded picture stays beside it (shared with the cache), since a larger window asks for it again.
//
//     auto* poster = new ArtworkImage(movie.icon, ArtworkImage::Fit::cover, 480);
//     poster->setFixedSize(160, 240);
//     poster->setErrorBuilder([] { return new QLabel(QStringLiteral("🎬")); });
class ArtworkImage : public QWidget
{
    Q_OBJECT
public:
    enum class Fit { cover, contain };
    enum class State { empty, loading, loaded, failed };
    using Builder = std::function<QWidget*()>;

    explicit ArtworkImage(QWidget* parent = nullptr);
    ArtworkImage(const QString& url, Fit fit, int decodeWidth = 480, QWidget* parent = nullptr);

    void setUrl(const QString& url);
    QString url() const { return m_url; }
    void setFit(Fit fit);
    void setDecodeWidth(int decodeWidth) { m_decodeWidth = decodeWidth; }
    // A tint drawn over the picture's own pixels with the blend mode (for example SourceIn for a one-colour
    // logo, Multiply to darken).
    void setTint(const QColor& color, QPainter::CompositionMode mode = QPainter::CompositionMode_SourceIn);
    void setPlaceholderBuilder(Builder builder);
    void setErrorBuilder(Builder builder);

    State state() const { return m_state; }
    const QImage& image() const { return m_image; }

    // While one of these lives, pictures that are not in the cache wait to be fetched (their images show the
    // placeholder meanwhile); the last one to go starts every fetch that waited. A screen holds one while it
    // builds many images at once and until its first frame is out, so that the requests are not made on the
    // way to that frame.
    class FetchHold
    {
    public:
        FetchHold();
        ~FetchHold();
        FetchHold(const FetchHold&) = delete;
        FetchHold& operator=(const FetchHold&) = delete;
    };

    // Where every ArtworkImage fetches from: the app sets an HttpArtworkLoader over the process's HTTP client
    // and takes it away before that client goes. Without one, a picture not in the cache fails.
    static void setLoader(std::shared_ptr<ArtworkLoader> loader);
    static std::shared_ptr<ArtworkLoader> loader();

    // Pictures that a screen is about to show, each as its URL and decode width, in the order they are wanted: the
    // ones an earlier fetch kept (the loader's stored bytes) are read and decoded on the thread pool from now on,
    // beside whatever the event loop does meanwhile, and join the shared cache as they are made. An image made for
    // one of them before then takes it without a turn of the loop: it waits for the thread decoding it, or decodes
    // it itself when no thread has begun on it. A picture not kept, or kept broken, loads as it always does. Does
    // nothing without a loader.
    static void prepareKept(const QList<std::pair<QString, int>>& pictures);

Q_SIGNALS:
    void stateChanged(ArtworkImage::State state);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void start();
    QCoro::Task<> load(quint64 generation);
    void setState(State state);
    void showChild(const Builder& builder);

    // What the picture drawn at the widget's size depends on.
    struct Drawing
    {
        QSize size;
        qreal ratio = 0;
        qint64 source = 0;
        Fit fit = Fit::cover;
        QColor tint;
        QPainter::CompositionMode tintMode = QPainter::CompositionMode_SourceIn;
        bool operator==(const Drawing&) const = default;
    };
    Drawing drawing() const;
    // Begins drawing the picture for the widget as it is now, off the event loop, unless that drawing is made or
    // being made already.
    void prepareDrawn();
    static QImage draw(const QImage& source, const Drawing& drawing);

    QString m_url;
    Fit m_fit = Fit::cover;
    int m_decodeWidth = 480;
    QColor m_tint;
    QPainter::CompositionMode m_tintMode = QPainter::CompositionMode_SourceIn;
    Builder m_placeholderBuilder;
    Builder m_errorBuilder;
    State m_state = State::empty;
    QImage m_image;
    Drawing m_drawnFor;
    std::shared_ptr<ParallelStep<QImage>> m_drawn;
    quint64 m_generation = 0;
    QPointer<QWidget> m_child;
    QVariantAnimation* m_fade;
};
