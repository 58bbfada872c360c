#pragma once

#include "core/input/PairingLink.h"
#include "core/ui/window/Page.h"
#include "remote/client/RemoteClient.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include <optional>

class QVBoxLayout;

// This program as the phone: pairs with another screen from the code its scanner reads (by the camera, from a
// picture of the code, or pasted), lists the screens paired before and reconnects to the newest on opening, and
// once connected shows a remote (direction pad, transport and volume keys, a now-playing card) with dialogs to type
// text or send a playlist. Leaving the screen keeps the session.
class RemoteControlScreen : public Page
{
    Q_OBJECT
public:
    // Chooses a picture file of a QR code for the scanner; none when cancelled.
    using ImagePicker = std::function<QCoro::Task<std::optional<QString>>()>;

    RemoteControlScreen(RemoteClient& client, std::optional<QString> initialCode, ImagePicker pickImage = {},
        QWidget* parent = nullptr);
    ~RemoteControlScreen() override;

    // Acts on a pasted or read pairing link.
    QCoro::Task<> handleCode(QString code);

    // For tests.
    const std::optional<QString>& message() const { return m_message; }
    bool isBusy() const { return m_busy; }

    static QString failureText(RemoteFailure failure);

private:
    QCoro::Task<> reconnectOnOpen();
    QCoro::Task<> connectToSaved(SavedScreen screen);
    QCoro::Task<> scan();
    QCoro::Task<> typeText();
    QCoro::Task<> sendPlaylist();
    void setMessage(std::optional<QString> message);
    void rebuild();
    QWidget* buildIdle();
    QWidget* buildRemote();

    RemoteClient& m_client;
    ImagePicker m_pickImage;
    QList<SavedScreen> m_savedScreens;
    bool m_busy = false;
    std::optional<QString> m_message;
    QVBoxLayout* m_column = nullptr;
    QPointer<QWidget> m_content;
    bool m_rebuildQueued = false;
    bool m_showingPad = false;
};
