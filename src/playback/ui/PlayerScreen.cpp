#include "playback/ui/PlayerScreen.h"

#include "core/ui/AppWindow.h"
#include "core/ui/Theme.h"
#include "platform/Spawn.h"
#include "playback/player/MpvPlayer.h"
#include "playback/ui/MpvVideoWidget.h"
#include "playback/ui/PlayerLoadingIndicator.h"

#include <QLabel>
#include <QPalette>

PlayerScreen::PlayerScreen(PlayerScreenArgs args, PlayerScreenState::Services services, QWidget* parent)
    : Page(parent)
    , m_state(std::make_unique<PlayerScreenState>(std::move(args), withVideoOutput(std::move(services))))
    , m_loading(new PlayerLoadingIndicator(this))
    , m_error(new QLabel(this))
{
    setObjectName(QStringLiteral("PlayerScreen"));
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, Qt::black);
    setPalette(background);
    // The screen itself carries the player's keys; what it does not use travels on to the window (Back).
    setFocusPolicy(Qt::StrongFocus);

    // Until the error panel comes, the message (the recovery's last word) is shown plainly in the middle.
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    m_error->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette errorPalette = m_error->palette();
    errorPalette.setColor(QPalette::WindowText, theme().color.lightText);
    m_error->setPalette(errorPalette);
    m_error->hide();

    connect(m_state.get(), &PlayerScreenState::playerCreated, this, &PlayerScreen::onPlayerCreated);
    connect(m_state.get(), &PlayerScreenState::changed, this, &PlayerScreen::rebuild);
    connect(m_state.get(), &PlayerScreenState::focusRequested, this, [this] {
        if (isVisible())
            setFocus(Qt::OtherFocusReason);
    });
    connect(m_state.get(), &PlayerScreenState::closeRequested, this, [this] { finish(); });
    connect(m_state.get(), &PlayerScreenState::noteRequested, this,
        [this](const QString& text, std::chrono::milliseconds duration) {
            if (AppWindow* window = appWindow())
                spawn(window->showSnackbar(text, duration), QStringLiteral("player.note"));
        });

    m_state->onStart();
    rebuild();
}

PlayerScreen::~PlayerScreen()
{
    // The picture's render context must go while the player still exists.
    delete m_video;
    m_video = nullptr;
    m_state.reset();
}

PlayerScreenState::Services PlayerScreen::withVideoOutput(PlayerScreenState::Services services)
{
    // Drawn through the render API where OpenGL exists; elsewhere libmpv must not open a window of its own.
    const QString output = MpvVideoWidget::openGlAvailable() ? QStringLiteral("libmpv") : QStringLiteral("null");
    services.playerOptions.prepend(MpvOption { QStringLiteral("vo"), output });
    return services;
}

bool PlayerScreen::onBackRequested()
{
    leave();
    return true;
}

void PlayerScreen::leave()
{
    if (m_leaving)
        return;
    m_leaving = true;
    spawn(m_state->exitPlayer(), QStringLiteral("player.exit"));
}

void PlayerScreen::onPlayerCreated(PlayerBackend* player)
{
    delete m_video;
    m_video = new MpvVideoWidget(qobject_cast<MpvPlayer*>(player), this);
    m_video->setFocusPolicy(Qt::NoFocus);
    m_video->lower();
    m_video->show();
    layoutLayers();
}

void PlayerScreen::rebuild()
{
    const PlayerScreenState::Status& status = m_state->status();
    m_loading->setVisible(status.loading);
    m_error->setText(status.errorMessage);
    m_error->setVisible(status.hasError);
}

void PlayerScreen::resizeEvent(QResizeEvent* event)
{
    Page::resizeEvent(event);
    layoutLayers();
}

void PlayerScreen::layoutLayers()
{
    if (m_video)
        m_video->setGeometry(rect());
    m_loading->setGeometry(rect());
    m_error->setGeometry(rect().adjusted(48, 48, -48, -48));
    m_loading->raise();
    m_error->raise();
}
