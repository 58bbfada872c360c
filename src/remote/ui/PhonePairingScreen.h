#pragma once

#include "core/input/PairingLink.h"
#include "core/ui/window/Page.h"

#include <QPointer>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class Clock;
class ClockTimer;
class PairingHost;
class QVBoxLayout;

// The screen side of pairing a phone: opens a pairing window on the host and shows its link as a QR code with a
// countdown, announces the phone that paired through it, and lists the paired phones with a way to remove each.
// The window closes when the countdown ends, when a phone paired, and when the screen goes. Without a host or a
// network address it says so and offers to try again.
class PhonePairingScreen : public Page
{
    Q_OBJECT
public:
    static constexpr std::chrono::seconds codeLifetime { 180 };

    PhonePairingScreen(PairingHost* host, QString screenName, Clock& clock, QWidget* parent = nullptr);
    ~PhonePairingScreen() override;

    // Opens a new window and shows its code.
    void startPairing();

    // For tests: what the screen shows.
    const std::optional<PairingOffer>& offer() const { return m_offer; }
    const std::optional<QString>& pairedName() const { return m_pairedName; }
    std::chrono::seconds remaining() const { return m_remaining; }
    QString link() const;

    // "m:ss".
    static QString countdownText(std::chrono::seconds remaining);
    // The countdown's line in the interface language.
    static QString expiresText(std::chrono::seconds remaining);

private:
    void tick();
    void rebuild();
    QWidget* buildStatus();
    QWidget* buildCodePanel();
    QWidget* buildPairedPhones();

    QPointer<PairingHost> m_host;
    QString m_screenName;
    Clock& m_clock;
    std::optional<PairingOffer> m_offer;
    // No offer could be made (no host, no network address or no free port).
    bool m_error = false;
    std::optional<QString> m_pairedName;
    std::chrono::seconds m_remaining = codeLifetime;
    std::unique_ptr<ClockTimer> m_countdown;
    QVBoxLayout* m_column = nullptr;
    QPointer<QWidget> m_content;
};
