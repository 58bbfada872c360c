#pragma once

#include <QImage>
#include <QStringList>

#include <functional>
#include <memory>

class QLibrary;
class QWidget;

// The camera of the pairing scanner, through the module of our own that holds Qt Multimedia
// (libkelvora_camera.so, beside the program), opened the first time a scanner is shown: a start never needs a
// camera, and would otherwise load Qt Multimedia and its backends before its first frame. The module stays open
// for the process.
class CameraLibrary
{
public:
    // One video frame from a view; given back to the module when the last copy goes, on whatever thread that is.
    using Frame = std::shared_ptr<void>;

    // Called on the event loop: each frame as it arrives, and once when the camera fails after it was opened.
    struct Handlers
    {
        std::function<void(Frame)> onFrame;
        std::function<void()> onFailure;
    };

    // Opens the module from the first of these folders that holds it. Throws AppException that names the module
    // and why it could not be opened (not found, or lacking an entry point).
    explicit CameraLibrary(const QStringList& folders);
    ~CameraLibrary();
    CameraLibrary(const CameraLibrary&) = delete;
    CameraLibrary& operator=(const CameraLibrary&) = delete;

    // The process's module, opened on the first call; later calls return the same one. Throws as the constructor
    // does; the next call tries again.
    static const CameraLibrary& get();

    // How many cameras the system offers.
    int cameraCount() const;
    // A view inside parent that draws the frames it receives, filling itself, and hands each to the handlers,
    // which live as long as the view. With openCamera it shows the system's default camera; without, frames reach
    // it only through its video sink (a QVideoSink child named "cameraSink").
    QWidget* makeView(QWidget* parent, bool openCamera, Handlers handlers) const;
    // The frame's brightness as 8-bit grey; a null image when the frame cannot be read. Safe on any thread.
    QImage greyOf(const Frame& frame) const;

private:
    using Count = int (*)();
    using MakeView = QWidget* (*)(QWidget*, int, void (*)(void*, void*), void (*)(void*), void*);
    using Grey = int (*)(void*, QImage*);
    using Release = void (*)(void*);

    std::unique_ptr<QLibrary> m_library;
    Count m_count = nullptr;
    MakeView m_makeView = nullptr;
    Grey m_grey = nullptr;
    Release m_release = nullptr;
};
