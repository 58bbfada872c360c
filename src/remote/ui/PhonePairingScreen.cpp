/*
 * Carries a pairing offer from opening to its end and shows each stage. startPairing() asks the
 * host for an offer and starts a one-second countdown; tick() and the host's phonePaired signal
 * then change the state members, and rebuild() replaces the content with a new one built from
 * them. The status shown follows from m_error, m_pairedName, m_offer and m_remaining, so these
 * must be written before rebuild() is called. The header stays outside the rebuilt content, and
 * focus is carried across by object name. The host may be absent or go away, so it is checked
 * before use.
 */
#include "remote/ui/PhonePairingScreen.h"

#include "core/i18n/Translations.h"
#include "core/i18n/UiLocale.h"
#include "core/log/AppLog.h"
#include "core/ui/AppIcon.h"
#include "core/ui/Theme.h"
#include "core/ui/controls/BoxFrame.h"
#include "core/ui/controls/BusySpinner.h"
#include "core/ui/controls/FocusableTile.h"
#include "core/ui/controls/StyledLabel.h"
#include "core/ui/controls/TitleBarButton.h"
#include "core/ui/controls/TvButton.h"
#include "core/ui/controls/TvScrollArea.h"
#include "platform/AppException.h"
#include "platform/Clock.h"
#include "platform/QrCodes.h"
#include "remote/host/PairingHost.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The link as black square modules on white, error correction level L, with the standard quiet zone.
class PairingCodeView : public QWidget
{
public:
    // The text is encoded once here and painting only reads the result. When the encoder throws
    // AppException the error is logged and m_width stays 0, which paints as a plain white square.
    PairingCodeView(const QString& text, int size)
    {
        setObjectName(QStringLiteral("pairingQrCode"));
        setFixedSize(size, size);
        std::optional<QrCodes::Symbol> symbol;
        try {
            symbol = QrCodes::get().encode(text);
        } catch (const AppException& error) {
            AppLog::log(QStringLiteral("remote"), error.message());
        }
        if (!symbol)
            return;
        m_width = symbol->width;
        // Modules are stored row by row: (x, y) sits at y * m_width + x, so in a symbol 25 wide
        // the module at x 3, y 2 is entry 53.
        m_modules.resize(qsizetype(symbol->width) * symbol->width);
        for (int i = 0; i < symbol->width * symbol->width; ++i)
            m_modules[i] = symbol->modules.at(i) != 0;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        if (m_width == 0)
            return;
        constexpr int quietZone = 4;
        // The quiet zone counts on both sides: a symbol 25 wide in a 240-pixel square gets 240 /
        // 33, about 7.27 pixels a module, and its first module starts about 29 pixels in.
        const qreal module = qreal(qMin(width(), height())) / (m_width + 2 * quietZone);
        for (int y = 0; y < m_width; ++y) {
            for (int x = 0; x < m_width; ++x) {
                if (m_modules[qsizetype(y) * m_width + x])
                    painter.fillRect(
                        QRectF((x + quietZone) * module, (y + quietZone) * module, module, module), Qt::black);
            }
        }
    }

private:
    int m_width = 0;
    QList<bool> m_modules;
};

StyledLabel* centredLabel(const QString& text, const TextStyle& style, const QString& name = {})
{
    auto* label = new StyledLabel(text, style);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

} // namespace

// A null host is allowed and ends in the error state. The clock is kept by reference and must
// outlive the screen, since each new code takes a timer from it. startPairing() comes last because
// its rebuild() needs m_column.
PhonePairingScreen::PhonePairingScreen(PairingHost* host, QString screenName, Clock& clock, QWidget* parent)
    : Page(parent)
    , m_host(host)
    , m_screenName(std::move(screenName))
    , m_clock(clock)
{
    setObjectName(QStringLiteral("phonePairingScreen"));
    setBackgroundColor(theme().color.screen);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget;
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(Theme::px(QMargins(16, 12, 16, 12)));
    headerRow->setSpacing(Theme::px(12));
    auto* back = makeTitleBarButton(AppIcon::arrowBack, [this] { finish(); });
    back->setObjectName(QStringLiteral("pairingBack"));
    headerRow->addWidget(back);
    auto* title = new StyledLabel(theme().text.headline);
    title->setObjectName(QStringLiteral("pairingTitle"));
    // The title starts the line in the interface's reading order, whatever the script of its text.
    const auto retitle = [title] {
        title->setText(translate(QStringLiteral("remote.pairingTitle")));
        title->setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter
            | (UiLocale::instance().isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft));
    };
    retitle();
    // rebuild() does not touch the header, so the title follows a language change on its own. With
    // the label as context the connection ends when the label does.
    connect(&UiLocale::instance(), &UiLocale::changed, title, retitle);
    headerRow->addWidget(title, 1);
    column->addWidget(header);
    auto* divider = new BoxFrame(theme().divider);
    divider->setFixedHeight(1);
    column->addWidget(divider);

    auto* scroll = new TvScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget;
    auto* outer = new QHBoxLayout(body);
    outer->setContentsMargins(Theme::px(QMargins(16, 16, 16, 24)));
    auto* inner = new QWidget;
    inner->setMaximumWidth(Theme::px(520));
    outer->addWidget(inner);
    m_column = new QVBoxLayout(inner);
    m_column->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
    back->setFocus();

    if (m_host) {
        // Once m_pairedName is set, further signals are ignored until startPairing() clears it, so
        // the first name stays. Stopping the countdown keeps tick() from turning the announcement
        // into an expiry.
        connect(m_host, &PairingHost::phonePaired, this, [this](const QString& name) {
            // Only a phone that paired through this screen's open code counts.
            if (!m_offer || m_pairedName)
                return;
            m_pairedName = name;
            if (m_countdown)
                m_countdown->stop();
            rebuild();
        });
    }
    connect(&UiLocale::instance(), &UiLocale::changed, this, &PhonePairingScreen::rebuild);
    startPairing();
}

// closePairingWindow() is called in whatever state the screen is, also after tick() has closed the
// window or when none was opened, so the host has to accept the extra call.
PhonePairingScreen::~PhonePairingScreen()
{
    if (m_countdown)
        m_countdown->stop();
    if (m_host)
        m_host->closePairingWindow();
}

// Empty without an offer. An expired offer still gives its link, as only startPairing() clears
// m_offer.
QString PhonePairingScreen::link() const
{
    return m_offer ? pairingLinkOf(*m_offer) : QString();
}

// Negative time counts as zero and the seconds are padded: 125 seconds give "2:05", 180 give
// "3:00". Minutes never roll over into hours, so 3600 gives "60:00".
QString PhonePairingScreen::countdownText(std::chrono::seconds remaining)
{
    const auto seconds = std::max<qint64>(0, remaining.count());
    return QString::number(seconds / 60) + QLatin1Char(':')
        + QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString PhonePairingScreen::expiresText(std::chrono::seconds remaining)
{
    return translate(QStringLiteral("remote.codeExpiresIn"), { { QStringLiteral("time"), countdownText(remaining) } });
}

// Clears everything left of the previous code first, so it serves equally as first start, as retry
// after an error and for pairing another phone. Without an offer no timer is started.
void PhonePairingScreen::startPairing()
{
    m_offer.reset();
    m_error = false;
    m_pairedName.reset();
    m_remaining = codeLifetime;
    if (m_countdown)
        m_countdown->stop();
    m_offer = m_host ? m_host->openPairingWindow(m_screenName) : std::nullopt;
    if (!m_offer) {
        m_error = true;
    } else {
        // Assigning the new timer destroys the old one together with its connection, so tick()
        // runs once a second however many codes were asked for. For the same reason startPairing()
        // must not be called from tick(): it would destroy the timer whose signal is being
        // delivered.
        m_countdown = m_clock.createTimer();
        connect(m_countdown.get(), &ClockTimer::timeout, this, &PhonePairingScreen::tick);
        m_countdown->start(std::chrono::seconds(1));
    }
    rebuild();
}

// Time is counted in ticks, not read from the clock: 180 ticks take m_remaining from 3:00 to zero.
void PhonePairingScreen::tick()
{
    m_remaining -= std::chrono::seconds(1);
    // The timer is only stopped, as its own signal is still running. m_offer stays set, because an
    // offer with no time left is what rebuild() and buildStatus() take for expired.
    if (m_remaining <= std::chrono::seconds(0)) {
        m_remaining = std::chrono::seconds(0);
        m_countdown->stop();
        if (m_host)
            m_host->closePairingWindow();
        rebuild();
        return;
    }
    // Only the label's text changes here; a full rebuild every second would encode the QR code
    // again and replace the buttons under the user's focus.
    if (auto* countdown = findChild<StyledLabel*>(QStringLiteral("pairingCountdown")))
        countdown->setText(expiresText(m_remaining));
}

void PhonePairingScreen::rebuild()
{
    // Focus is noted before the swap, because hiding the old content takes it away. The name is
    // kept rather than the pointer, since the same control exists anew in the new content.
    QWidget* focused = QApplication::focusWidget();
    const QString focusName = focused && isAncestorOf(focused) ? focused->objectName() : QString();
    const bool focusInContent = focused && m_content && m_content->isAncestorOf(focused);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("pairingContent"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Theme::px(14));
    layout->addWidget(buildStatus());

    const bool expired = !m_pairedName && m_offer && m_remaining <= std::chrono::seconds(0);
    if (m_pairedName || expired || m_error) {
        auto* again = new TvButton(theme().primaryButton, [this] { startPairing(); });
        again->setObjectName(QStringLiteral("pairingAgain"));
        again->setText(
            translate(m_pairedName ? QStringLiteral("remote.pairAnother") : QStringLiteral("remote.showNewCode")));
        layout->addWidget(again, 0, Qt::AlignHCenter);
    }
    if (m_host && !m_host->devices().isEmpty())
        layout->addWidget(buildPairedPhones());
    layout->addStretch(1);

    if (m_content) {
        m_column->removeWidget(m_content);
        m_content->hide();
        // Out of the tree at once: nothing looks up a control of the old content while it waits to go.
        m_content->setParent(nullptr);
        // Deletion waits for the event loop because rebuild() may be running inside the callback
        // of a button in this very content.
        m_content->deleteLater();
    }
    m_content = content;
    m_column->addWidget(content);

    // With three phones and focus on removePhone1, removing that phone makes the third one
    // removePhone1, and focus lands there. If the name is gone, focus goes to the new-code button,
    // or to the back button when that is not shown. Focus outside the content is left alone.
    QWidget* target = focusName.isEmpty() ? nullptr : content->findChild<QWidget*>(focusName);
    if (!target && focusInContent)
        target = content->findChild<TvButton*>(QStringLiteral("pairingAgain"));
    if (!target && focusInContent)
        target = findChild<QWidget*>(QStringLiteral("pairingBack"));
    if (target)
        target->setFocus();
}

// The order of the checks matters: a paired phone is tested before expiry, so a pairing is
// announced whatever time was left. The code appears only for an offer with time remaining.
QWidget* PhonePairingScreen::buildStatus()
{
    auto* status = new QWidget;
    status->setObjectName(QStringLiteral("pairingStatus"));
    auto* layout = new QVBoxLayout(status);
    layout->setContentsMargins(0, Theme::px(8), 0, Theme::px(8));
    layout->setSpacing(Theme::px(10));
    const auto iconLine = [&](AppIcon icon, const QColor& color, const QString& text, const QString& name) {
        layout->addWidget(new IconView(icon, Theme::px(56), color), 0, Qt::AlignHCenter);
        layout->addWidget(centredLabel(text, theme().text.bodyLarge.withColor(color), name));
    };
    if (m_error) {
        iconLine(AppIcon::error, theme().color.error, translate(QStringLiteral("remote.noNetwork")),
            QStringLiteral("pairingError"));
    } else if (m_pairedName) {
        iconLine(AppIcon::check, theme().color.success,
            translate(QStringLiteral("remote.nowPaired"), { { QStringLiteral("name"), *m_pairedName } }),
            QStringLiteral("pairingDone"));
    } else if (m_offer && m_remaining <= std::chrono::seconds(0)) {
        iconLine(AppIcon::hourglass, theme().color.mutedText, translate(QStringLiteral("remote.codeExpired")),
            QStringLiteral("pairingExpired"));
    } else if (!m_offer) {
        layout->addWidget(new BusySpinner(Theme::px(40), theme().color.accent), 0, Qt::AlignHCenter);
    } else {
        layout->addWidget(buildCodePanel());
    }
    return status;
}

// Needs m_offer to be set, as it is dereferenced unchecked; buildStatus() calls this only after
// testing for it.
QWidget* PhonePairingScreen::buildCodePanel()
{
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("pairingCodePanel"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Theme::px(12));
    layout->addWidget(centredLabel(translate(QStringLiteral("remote.scanInstruction")),
        theme().text.bodyLarge.withColor(theme().color.lightText)));

    auto* box = new BoxFrame(BoxStyle().withFill(Qt::white).withRadius(12));
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(Theme::px(QMargins(8, 8, 8, 8)));
    boxLayout->addWidget(new PairingCodeView(link(), Theme::px(240)));
    layout->addWidget(box, 0, Qt::AlignHCenter);

    layout->addWidget(centredLabel(m_offer->host + QLatin1Char(':') + QString::number(m_offer->port),
        theme().text.label.withColor(theme().color.mutedText), QStringLiteral("pairingAddress")));
    // tick() finds this label by its name, so a rename here alone would leave the visible
    // countdown standing still.
    layout->addWidget(centredLabel(expiresText(m_remaining), theme().text.bodyLarge.withColor(theme().color.lightText),
        QStringLiteral("pairingCountdown")));
    layout->addWidget(centredLabel(
        translate(QStringLiteral("remote.sameWifi")), theme().text.bodySmall.withColor(theme().color.mutedText)));
    return panel;
}

QWidget* PhonePairingScreen::buildPairedPhones()
{
    auto* section = new QWidget;
    section->setObjectName(QStringLiteral("pairedPhones"));
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, Theme::px(12), 0, 0);
    layout->setSpacing(Theme::px(8));
    layout->addWidget(new StyledLabel(translate(QStringLiteral("remote.pairedPhones")), theme().text.heading));
    int index = 0;
    for (const PairedDevice& device : m_host->devices()) {
        auto* row = new BoxFrame(theme().card);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(Theme::px(QMargins(12, 8, 12, 8)));
        rowLayout->setSpacing(Theme::px(12));
        rowLayout->addWidget(new IconView(AppIcon::remote, Theme::px(24), theme().color.lightText));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(Theme::px(2));
        texts->addWidget(new StyledLabel(device.name, theme().text.label.withColor(theme().color.lightText)));
        texts->addWidget(
            new StyledLabel(translate(QStringLiteral("remote.pairedAt"),
                                { { QStringLiteral("time"),
                                    device.pairedAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) } }),
                theme().text.caption.withColor(theme().color.mutedText)));
        rowLayout->addLayout(texts, 1);
        // The id is copied because the loop's device is gone by the time the button is pressed.
        const QString id = device.id;
        auto* remove = new TvButton(theme().secondaryButton, [this, id] {
            if (m_host)
                m_host->forgetDevice(id);
            rebuild();
        });
        remove->setObjectName(QStringLiteral("removePhone%1").arg(index++));
        remove->setText(translate(QStringLiteral("remote.remove")));
        rowLayout->addWidget(remove);
        layout->addWidget(row);
    }
    return section;
}
