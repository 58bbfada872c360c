/*
 * Takes camera frames one at a time, turns each into a grey picture and looks for a QR code in it
 * away from the event loop. The flag m_reading links the two methods: offer sets it and drops
 * frames while it stands, and read clears it once the result is back.
 */
#include "remote/ui/PairingFrameReader.h"

#include "core/log/AppLog.h"
#include "platform/AppException.h"
#include "platform/OffLoop.h"
#include "platform/QrCodes.h"
#include "platform/Spawn.h"

#include <QPointer>

#include <optional>

namespace {

const QString logTag = QStringLiteral("remote");

} // namespace

PairingFrameReader::PairingFrameReader(const CameraLibrary& camera, QObject* parent)
    : QObject(parent)
    , m_camera(camera)
{
}

void PairingFrameReader::offer(CameraLibrary::Frame frame)
{
    if (m_reading) {
        ++m_dropped;
        return;
    }
    m_reading = true;
    spawn(read(std::move(frame)), logTag);
}

QCoro::Task<> PairingFrameReader::read(CameraLibrary::Frame frame)
{
    // The reader may be destroyed while the frame is being read, so the step captures the camera
    // and not this, and self is tested after the wait.
    QPointer self(this);
    const CameraLibrary* camera = &m_camera;
    auto step = [camera, frame = std::move(frame)]() mutable -> std::optional<QString> {
        const QImage grey = camera->greyOf(frame);
        // The camera's buffer goes back as soon as its picture is copied out.
        frame.reset();
        if (grey.isNull())
            return std::nullopt;
        return QrCodes::get().read(grey.constBits(), grey.width(), grey.height(), int(grey.bytesPerLine()));
    };
    std::optional<QString> code;
    std::optional<QString> failure;
    try {
        auto reading = runOffLoop(std::move(step));
        code = co_await std::move(reading);
    } catch (const AppException& error) {
        failure = error.message();
    }
    if (!self)
        co_return;
    // Cleared before the signals, so a slot on frameDone can offer the next frame at once. A
    // failed read gets here too and does not block later frames.
    m_reading = false;
    // Every frame would fail alike: said once.
    if (failure && !m_failureLogged) {
        m_failureLogged = true;
        AppLog::log(logTag, *failure);
    }
    emit frameDone();
    if (code && !code->isEmpty())
        emit codeRead(*code);
}
