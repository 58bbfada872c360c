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
class TvTextField;

// This program as the phone: pairs with another screen from a pasted pairing link or a picture of its QR code,
// lists the screens paired before and reconnects to the newest on opening, and once connected shows a remote
// (direction pad, transport and volume keys, a now-playing card) with dialogs to type text or send a playlist.
// Leaving the screen keeps the session.
class RemoteControlScreen : public Page
{
    Q_OBJECT
public:
    // Chooses an image file for a QR code; none when cancelled.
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
    // The first QR code in an image file, or none.
    static std::optional<QString> readCodeFromImage(const QString& path);

private:
    QCoro::Task<> reconnectOnOpen();
    QCoro::Task<> connectToSaved(SavedScreen screen);
    QCoro::Task<> scanImage();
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
    QPointer<TvTextField> m_codeField;
    bool m_rebuildQueued = false;
    bool m_showingPad = false;
};
