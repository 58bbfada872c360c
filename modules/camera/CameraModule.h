#pragma once

class QImage;
class QWidget;

// The entry points of the camera module (libkelvora_camera.so), which the program opens with dlopen the first time
// it shows the pairing scanner. The module holds Qt Multimedia and its backends, so that a start, which never needs
// a camera, does not load them. Plain C functions over Qt's own types: the program resolves them by name.
extern "C" {

// A frame handed over by a camera view: valid until given back with kelvora_camera_release, from any thread.
typedef void* KelvoraCameraFrame;
// Called on the view's thread (the event loop) with each frame as it arrives; the callee owns the frame.
typedef void (*KelvoraFrameHandler)(void* context, KelvoraCameraFrame frame);
// Called on the view's thread once, when the camera fails after it was opened.
typedef void (*KelvoraCameraFailed)(void* context);

// The number of cameras the system offers.
int kelvora_camera_count(void);

// Makes a view, a child of parent, that draws each frame it receives scaled to fill itself (cropped, never
// stretched) and hands every frame to onFrame. With openCamera set it opens the system's default camera and
// receives its frames; otherwise frames arrive only through the view's video sink (a QVideoSink child), which is
// how a picture is fed through the same road as the camera's frames. The camera stops when the view goes.
QWidget* kelvora_camera_view(
    QWidget* parent, int openCamera, KelvoraFrameHandler onFrame, KelvoraCameraFailed onFailure, void* context);

// Stores the frame's brightness as 8-bit grey in *grey (the luma plane of a YUV frame as it is, an RGB frame
// converted). Returns 0 and leaves *grey alone for a frame that cannot be read or has a format without one.
// Safe on any thread: it only reads the frame.
int kelvora_camera_grey(KelvoraCameraFrame frame, QImage* grey);

void kelvora_camera_release(KelvoraCameraFrame frame);
}
