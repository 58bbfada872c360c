#pragma once

#include "remote/ui/CameraLibrary.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

// Reads QR codes from camera frames as they arrive. One frame at a time is read, off the event loop; frames that
// arrive meanwhile are dropped at once: the next frame is as good as any held back, and a backlog would only
// make the answer lag behind the camera and keep the camera's buffers from it.
class PairingFrameReader : public QObject
{
    Q_OBJECT
public:
    explicit PairingFrameReader(const CameraLibrary& camera, QObject* parent = nullptr);

    // Starts reading the frame when none is being read; otherwise drops it.
    void offer(CameraLibrary::Frame frame);
    bool isReading() const { return m_reading; }
    int droppedFrames() const { return m_dropped; }

Q_SIGNALS:
    // The text of a code found in a frame; never empty.
    void codeRead(const QString& text);
    // A frame was read, whether it held a code or not.
    void frameDone();

private:
    QCoro::Task<> read(CameraLibrary::Frame frame);

    const CameraLibrary& m_camera;
    bool m_reading = false;
    int m_dropped = 0;
    bool m_failureLogged = false;
};
