#include "CameraModule.h"

#include <QCamera>
#include <QImage>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPainter>
#include <QVideoFrame>
#include <QVideoSink>
#include <QWidget>

#include <cstring>

#define KELVORA_MODULE_EXPORT __attribute__((visibility("default")))

namespace {

// Shows the latest frame and passes every frame on. Frames may be emitted on a backend's own thread; the
// connection made with the view as context brings each one to the view's thread first.
class CameraView : public QWidget
{
public:
    CameraView(
        QWidget* parent, bool openCamera, KelvoraFrameHandler onFrame, KelvoraCameraFailed onFailure, void* context)
        : QWidget(parent)
        , m_onFrame(onFrame)
        , m_onFailure(onFailure)
        , m_context(context)
    {
        setObjectName(QStringLiteral("cameraView"));
        setAttribute(Qt::WA_OpaquePaintEvent);
        m_sink = new QVideoSink(this);
        m_sink->setObjectName(QStringLiteral("cameraSink"));
        connect(m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) { arrived(frame); });
        if (!openCamera)
            return;
        m_session = new QMediaCaptureSession(this);
        m_camera = new QCamera(QMediaDevices::defaultVideoInput(), this);
        connect(m_camera, &QCamera::errorOccurred, this, [this](QCamera::Error error, const QString&) {
            if (error == QCamera::NoError || m_failed)
                return;
            m_failed = true;
            if (m_onFailure)
                m_onFailure(m_context);
        });
        m_session->setCamera(m_camera);
        m_session->setVideoSink(m_sink);
        m_camera->start();
    }

    ~CameraView() override
    {
        // The session lets go of the camera and the sink before either goes, so no frame is delivered into a
        // half-destroyed view.
        if (m_camera)
            m_camera->stop();
        if (m_session) {
            m_session->setCamera(nullptr);
            m_session->setVideoSink(nullptr);
        }
        delete m_camera;
        delete m_session;
        delete m_sink;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        if (!m_latest.isValid())
            return;
        // Converted here rather than per frame: paints are merged, frames are not.
        const QImage image = m_latest.toImage();
        if (image.isNull() || image.width() <= 0 || image.height() <= 0)
            return;
        const QSizeF covering = QSizeF(image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
        const QRectF target((width() - covering.width()) / 2.0, (height() - covering.height()) / 2.0, covering.width(),
            covering.height());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, image);
    }

private:
    void arrived(const QVideoFrame& frame)
    {
        if (!frame.isValid())
            return;
        m_latest = frame;
        update();
        if (m_onFrame)
            m_onFrame(m_context, new QVideoFrame(frame));
    }

    KelvoraFrameHandler m_onFrame;
    KelvoraCameraFailed m_onFailure;
    void* m_context;
    QVideoSink* m_sink = nullptr;
    QMediaCaptureSession* m_session = nullptr;
    QCamera* m_camera = nullptr;
    QVideoFrame m_latest;
    bool m_failed = false;
};

// One byte of every step bytes of each row, from offset: the luma of packed and 16-bit formats.
QImage pickBytes(const QVideoFrame& frame, int step, int offset)
{
    const int width = frame.width();
    const int height = frame.height();
    const int stride = frame.bytesPerLine(0);
    if (stride < width * step || frame.mappedBytes(0) < stride * (height - 1) + width * step)
        return {};
    QImage grey(width, height, QImage::Format_Grayscale8);
    for (int y = 0; y < height; ++y) {
        const uchar* from = frame.bits(0) + qsizetype(y) * stride + offset;
        uchar* to = grey.scanLine(y);
        for (int x = 0; x < width; ++x)
            to[x] = from[qsizetype(x) * step];
    }
    return grey;
}

QImage lumaOf(const QVideoFrame& frame)
{
    const int width = frame.width();
    const int height = frame.height();
    if (width <= 0 || height <= 0 || frame.planeCount() < 1 || !frame.bits(0))
        return {};
    switch (frame.pixelFormat()) {
    case QVideoFrameFormat::Format_YUV420P:
    case QVideoFrameFormat::Format_YUV422P:
    case QVideoFrameFormat::Format_YV12:
    case QVideoFrameFormat::Format_NV12:
    case QVideoFrameFormat::Format_NV21:
    case QVideoFrameFormat::Format_IMC1:
    case QVideoFrameFormat::Format_IMC2:
    case QVideoFrameFormat::Format_IMC3:
    case QVideoFrameFormat::Format_IMC4:
    case QVideoFrameFormat::Format_Y8: {
        // The first plane is the picture in grey already: copied row by row, as the stride may pad each row.
        const int stride = frame.bytesPerLine(0);
        if (stride < width || frame.mappedBytes(0) < stride * (height - 1) + width)
            return {};
        QImage grey(width, height, QImage::Format_Grayscale8);
        for (int y = 0; y < height; ++y)
            std::memcpy(grey.scanLine(y), frame.bits(0) + qsizetype(y) * stride, size_t(width));
        return grey;
    }
    case QVideoFrameFormat::Format_YUYV:
        return pickBytes(frame, 2, 0);
    case QVideoFrameFormat::Format_UYVY:
        return pickBytes(frame, 2, 1);
    // Sixteen bits a sample, little-endian, the value in the high bits: the high byte is enough for a code.
    case QVideoFrameFormat::Format_Y16:
    case QVideoFrameFormat::Format_P010:
    case QVideoFrameFormat::Format_P016:
        return pickBytes(frame, 2, 1);
    case QVideoFrameFormat::Format_Jpeg:
        return QImage::fromData(frame.bits(0), frame.mappedBytes(0)).convertToFormat(QImage::Format_Grayscale8);
    default:
        break;
    }
    const QImage::Format format = QVideoFrameFormat::imageFormatFromPixelFormat(frame.pixelFormat());
    if (format == QImage::Format_Invalid)
        return {};
    const QImage view(frame.bits(0), width, height, frame.bytesPerLine(0), format);
    return view.convertToFormat(QImage::Format_Grayscale8);
}

} // namespace

extern "C" {

KELVORA_MODULE_EXPORT int kelvora_camera_count(void)
{
    return int(QMediaDevices::videoInputs().size());
}

KELVORA_MODULE_EXPORT QWidget* kelvora_camera_view(
    QWidget* parent, int openCamera, KelvoraFrameHandler onFrame, KelvoraCameraFailed onFailure, void* context)
{
    return new CameraView(parent, openCamera != 0, onFrame, onFailure, context);
}

KELVORA_MODULE_EXPORT int kelvora_camera_grey(KelvoraCameraFrame handle, QImage* grey)
{
    if (!handle || !grey)
        return 0;
    // A copy of our own to map: the view may be drawing the same frame meanwhile.
    QVideoFrame frame = *static_cast<const QVideoFrame*>(handle);
    if (!frame.map(QVideoFrame::ReadOnly))
        return 0;
    QImage luma = lumaOf(frame);
    frame.unmap();
    if (luma.isNull())
        return 0;
    *grey = std::move(luma);
    return 1;
}

KELVORA_MODULE_EXPORT void kelvora_camera_release(KelvoraCameraFrame frame)
{
    delete static_cast<QVideoFrame*>(frame);
}
}
