#pragma once

#include <QString>

#include <memory>
#include <optional>

class QDBusPendingCallWatcher;

// Keeps the display awake: while held, the desktop starts neither its screen saver nor its display power saving.
// Holding twice is holding once; releasing what is not held does nothing. Nothing here fails: where the desktop
// offers no way to hold the display, holding has no effect.
class ScreenSaverInhibitor
{
public:
    virtual ~ScreenSaverInhibitor() = default;

    // reason: what the desktop may show as the cause (for instance "Playing video").
    virtual void inhibit(const QString& reason) = 0;
    virtual void uninhibit() = 0;
};

// Through the desktop's session interface, org.freedesktop.ScreenSaver on the session bus (Linux desktops), when
// it is present. The calls are asynchronous and never block the event loop; a release asked for while the hold
// is still being answered releases the hold once the answer arrives.
class DBusScreenSaverInhibitor : public ScreenSaverInhibitor
{
public:
    explicit DBusScreenSaverInhibitor(QString applicationName);
    ~DBusScreenSaverInhibitor() override;

    void inhibit(const QString& reason) override;
    void uninhibit() override;

private:
    void onInhibitAnswer(QDBusPendingCallWatcher* watcher);
    void sendUninhibit(uint cookie);

    QString m_applicationName;
    bool m_wanted = false;
    bool m_asking = false;
    std::optional<uint> m_cookie;
    // Answers of a hold still on their way refer to this; it goes with the inhibitor.
    std::shared_ptr<DBusScreenSaverInhibitor*> m_self;
};
