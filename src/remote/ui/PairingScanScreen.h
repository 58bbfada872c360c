#pragma once

#include "core/ui/window/Page.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class PairingFrameReader;
class QVBoxLayout;
class StyledLabel;
class TvTextField;

// The phone's scanner: the camera's picture over the whole screen, read for a QR code frame by frame, and beside it
// the two other ways in, a picture file of the code and the pasted link. Closes with the text of the first code it
// reads (or the link pasted), which the remote screen then handles; Back closes it with nothing. Without a camera
// it says so and offers the other two.
class PairingScanScreen : public Page
{
    Q_OBJECT
public:
    // Chooses a picture file of a code; none when cancelled.
    using PicturePicker = std::function<QCoro::Task<std::optional<QString>>()>;

    enum class CameraUse {
        // The system's camera, when it has one.
        systemCamera,
        // A view that takes frames only through its video sink, as a camera's would arrive: how a picture is fed
        // through the camera's road where there is no camera.
        framesOnly,
    };

    explicit PairingScanScreen(
        PicturePicker pickPicture, CameraUse cameraUse = CameraUse::systemCamera, QWidget* parent = nullptr);
    ~PairingScanScreen() override;

    // The text of the first QR code in a picture file; none when the file is no picture or shows no code. Throws
    // AppException when the QR module cannot be opened.
    static std::optional<QString> readCodeFromImage(const QString& path);
    // The file picker's filter for a picture of a code: the common picture formats this system can read, as
    // "Pictures (*.png *.jpg …)" in the interface's language.
    static QString pictureFilter();

    // For tests.
    bool showsCamera() const { return !m_cameraView.isNull(); }
    PairingFrameReader* frameReader() const { return m_reader; }

private:
    void openCamera(CameraUse cameraUse);
    void showNoCamera(const QString& reasonKey);
    void deliver(const QString& text);
    void setStatus(const QString& key);
    QCoro::Task<> choosePicture();

    PicturePicker m_pickPicture;
    QVBoxLayout* m_cameraArea = nullptr;
    QPointer<QWidget> m_cameraView;
    PairingFrameReader* m_reader = nullptr;
    StyledLabel* m_status = nullptr;
    TvTextField* m_codeField = nullptr;
    bool m_handled = false;
    bool m_picking = false;
};
