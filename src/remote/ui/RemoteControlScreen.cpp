/*
 * Lets this device act as a remote control, with one of two forms on show: an idle form for
 * pairing and choosing a saved screen, or a pad of keys once the client is connected. The client
 * holds the session; its signals queue a rebuild(), which picks the form and builds it anew from
 * the client's state and from m_message, m_busy and m_savedScreens. Scanning, pairing, connecting
 * and the dialogs are coroutines started from callbacks. The screen can be deleted while they
 * wait, so each tests a QPointer to it before touching members again.
 */
#include "remote/ui/RemoteControlScreen.h"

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
#include "core/ui/fields/TvTextField.h"
#include "core/ui/window/AppWindow.h"
#include "core/ui/window/Navigator.h"
#include "platform/AppException.h"
#include "platform/Spawn.h"
#include "remote/ui/PairingScanScreen.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString logTag = QStringLiteral("remote");

QString withName(const char* key, const QString& name)
{
    return translate(QString::fromLatin1(key), { { QStringLiteral("name"), name } });
}

StyledLabel* wrappedLabel(const QString& text, const TextStyle& style, const QString& name = {})
{
    auto* label = new StyledLabel(text, style);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

// The screen's title starts the line in the interface's reading order, whatever the script of its text.
StyledLabel* headline(const QString& text)
{
    auto* label = new StyledLabel(text, theme().text.headline);
    label->setObjectName(QStringLiteral("remoteTitle"));
    label->setAlignment(
        Qt::AlignAbsolute | Qt::AlignVCenter | (UiLocale::instance().isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft));
    return label;
}

// The name does real work: rebuild() restores focus by looking up the same name in the new
// content, so it has to stay the same from one build to the next.
TvButton* textButton(const QString& text, const QString& name, const TileStyle& style, TvButton::Callback onTap)
{
    auto* button = new TvButton(style, std::move(onTap));
    button->setText(text);
    button->setObjectName(name);
    return button;
}

} // namespace

// The client is held by reference and must outlive the screen. The saved list is loaded and the
// first content built before a coroutine starts, because the coroutines show messages through
// rebuild() and reconnectOnOpen() picks from that list. A code given at opening takes precedence:
// the last saved screen is then not tried.
RemoteControlScreen::RemoteControlScreen(
    RemoteClient& client, std::optional<QString> initialCode, ImagePicker pickImage, QWidget* parent)
    : Page(parent)
    , m_client(client)
    , m_pickImage(std::move(pickImage))
{
    setObjectName(QStringLiteral("remoteControlScreen"));
    setBackgroundColor(theme().color.screen);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new TvScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget;
    auto* outer = new QHBoxLayout(body);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* inner = new QWidget;
    inner->setMaximumWidth(Theme::px(560));
    outer->addWidget(inner);
    m_column = new QVBoxLayout(inner);
    m_column->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);

    // Every change of the session rebuilds once per turn of the event loop.
    const auto queueRebuild = [this] {
        // The flag drops repeats: stateChanged and nowPlayingChanged in the same turn give one
        // rebuild. It is cleared before rebuild() runs, so a change signalled during the rebuild
        // queues another one and is not lost.
        if (m_rebuildQueued)
            return;
        m_rebuildQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_rebuildQueued = false;
            rebuild();
        });
    };
    connect(&m_client, &RemoteClient::stateChanged, this, queueRebuild);
    connect(&m_client, &RemoteClient::nowPlayingChanged, this, queueRebuild);
    connect(&UiLocale::instance(), &UiLocale::changed, this, queueRebuild);

    m_savedScreens = m_client.loadSavedScreens();
    rebuild();
    if (initialCode) {
        QPointer self(this);
        // The code is copied into the callback because the constructor's parameter is gone by the
        // next turn. With the screen as context, the call is dropped if the screen is deleted
        // first.
        QTimer::singleShot(0, this, [this, code = *initialCode] { spawn(handleCode(code), logTag); });
    } else {
        spawn(reconnectOnOpen(), logTag);
    }
}

// The client is not told to disconnect, so leaving the screen does not by itself end the session.
// A screen opened later on a client that is still connected starts on the pad.
RemoteControlScreen::~RemoteControlScreen() = default;

// Without a default case, a compiler that checks enum switches can point out a failure added later
// and left out here. The value none also ends at the general text, so a failed attempt is never
// shown with an empty message.
QString RemoteControlScreen::failureText(RemoteFailure failure)
{
    switch (failure) {
    case RemoteFailure::none:
        break;
    case RemoteFailure::unreachable:
        return translate(QStringLiteral("remote.unreachable"));
    case RemoteFailure::screenNotPairing:
        return translate(QStringLiteral("remote.screenNotPairing"));
    case RemoteFailure::rejected:
        return translate(QStringLiteral("remote.rejected"));
    case RemoteFailure::impostor:
        return translate(QStringLiteral("remote.impostor"));
    case RemoteFailure::timeout:
        return translate(QStringLiteral("remote.timeout"));
    }
    return translate(QStringLiteral("remote.failed"));
}

// Rebuilds at once instead of through the queue, and that rebuild reads m_busy. Callers therefore
// set m_busy first, or the spinner would not match the message. Only the idle form shows the
// message; passing none removes its box.
void RemoteControlScreen::setMessage(std::optional<QString> message)
{
    m_message = std::move(message);
    rebuild();
}

// Tries the last entry of the saved list and does nothing when the list is empty or the client is
// already connected. A failure here is told with the screen's name, whereas connectToSaved() shows
// the client's own reason.
QCoro::Task<> RemoteControlScreen::reconnectOnOpen()
{
    if (m_savedScreens.isEmpty() || m_client.isConnected())
        co_return;
    // Copied, because m_savedScreens can be replaced during the wait, for instance when a saved
    // screen is forgotten.
    const SavedScreen last = m_savedScreens.last();
    QPointer self(this);
    m_busy = true;
    setMessage(withName("remote.reconnectingTo", last.name));
    auto connecting = m_client.reconnect(last);
    const bool connected = co_await std::move(connecting);
    // The page may have been closed and deleted during the wait. The QPointer is then null, and
    // nothing of this object may be touched, not even m_busy.
    if (!self)
        co_return;
    m_busy = false;
    setMessage(connected ? std::nullopt : std::optional<QString>(withName("remote.couldNotReach", last.name)));
}

// Links that cannot be used get their own message and return before m_busy is set or the client is
// asked. Both the code and the parsed offer live in the coroutine's frame, so they stay valid
// while pairing is awaited.
QCoro::Task<> RemoteControlScreen::handleCode(QString code)
{
    switch (classifyPairingLink(code)) {
    case PairingScanResult::notKelvora:
        setMessage(translate(QStringLiteral("remote.notKelvora")));
        co_return;
    case PairingScanResult::unsupportedVersion:
        setMessage(translate(QStringLiteral("remote.newerVersion")));
        co_return;
    case PairingScanResult::malformed:
        setMessage(translate(QStringLiteral("remote.damaged")));
        co_return;
    case PairingScanResult::valid:
        break;
    }
    const auto offer = parsePairingLink(code);
    if (!offer)
        co_return;
    QPointer self(this);
    m_busy = true;
    setMessage(withName("remote.pairingWith", offer->name));
    auto pairing = m_client.pairWith(*offer);
    const bool paired = co_await std::move(pairing);
    if (!self)
        co_return;
    m_busy = false;
    // The list is read again before setMessage(), whose rebuild draws it. After a failed pairing
    // the old list stays as it is.
    if (paired)
        m_savedScreens = m_client.loadSavedScreens();
    setMessage(paired ? std::nullopt : std::optional<QString>(failureText(m_client.failure())));
}

// The screen has to be taken by value: setMessage() rebuilds and discards the tile whose callback
// held the caller's copy, so a reference could dangle during the wait. A tap while another attempt
// is running is ignored.
QCoro::Task<> RemoteControlScreen::connectToSaved(SavedScreen screen)
{
    if (m_busy)
        co_return;
    QPointer self(this);
    m_busy = true;
    setMessage(withName("remote.connectingTo", screen.name));
    auto connecting = m_client.reconnect(screen);
    const bool connected = co_await std::move(connecting);
    if (!self)
        co_return;
    m_busy = false;
    setMessage(connected ? std::nullopt : std::optional<QString>(failureText(m_client.failure())));
}

// Opens the scanner as a page and waits for its result. An invalid variant means it was closed
// with nothing, and the current message then stays. m_busy is not set while the scanner is open;
// handleCode() sets it when pairing starts.
QCoro::Task<> RemoteControlScreen::scan()
{
    AppWindow* window = AppWindow::of(this);
    if (m_busy || !window)
        co_return;
    QPointer self(this);
    // The picker is copied into the scanner, not moved, so that a second scan still has one.
    auto scanning = window->navigator().push(new PairingScanScreen(m_pickImage));
    const QVariant scanned = co_await std::move(scanning);
    if (!self || !scanned.isValid())
        co_return;
    auto handling = handleCode(scanned.toString());
    co_await std::move(handling);
}

// Asks for a line of text and sends it to the big screen. Cancel answers with an invalid variant
// and sending with the text itself; an empty text is a valid answer but is not sent. Nothing is
// trimmed, so a leading or trailing space goes out as typed.
QCoro::Task<> RemoteControlScreen::typeText()
{
    AppWindow* window = AppWindow::of(this);
    if (!window)
        co_return;
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("typeDialog"));
    auto* layout = new QVBoxLayout(content);
    layout->setSpacing(Theme::px(12));
    layout->addWidget(new StyledLabel(translate(QStringLiteral("remote.typeOnScreen")), theme().text.title));
    auto* field = new TvTextField;
    field->setObjectName(QStringLiteral("typeField"));
    field->setPlaceholderText(translate(QStringLiteral("remote.typeHint")));
    layout->addWidget(field);
    QPointer<AppWindow> guard(window);
    // The field is read at the moment of closing, while it still exists. After the wait only the
    // returned variant is used, never the field.
    const auto closeWith = [guard, content, field](bool send) {
        if (guard)
            guard->navigator().close(content, send ? QVariant(field->text()) : QVariant());
    };
    connect(field, &QLineEdit::returnPressed, content, [closeWith] { closeWith(true); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(textButton(translate(QStringLiteral("common.cancel")), QStringLiteral("typeCancel"),
        theme().textButton, [closeWith] { closeWith(false); }));
    buttons->addWidget(textButton(translate(QStringLiteral("remote.send")), QStringLiteral("typeSend"),
        theme().primaryButton, [closeWith] { closeWith(true); }));
    layout->addLayout(buttons);
    // Focus is set in the next turn, when showDialog() below has been called; at this point the
    // content is not yet in any window. With the field as context the call is dropped if the field
    // goes first.
    QTimer::singleShot(0, field, [field] { field->setFocus(); });
    QPointer self(this);
    auto asking = window->showDialog(content);
    const QVariant answer = co_await std::move(asking);
    if (!self || !answer.isValid())
        co_return;
    const QString text = answer.toString();
    if (!text.isEmpty())
        m_client.sendText(text);
}

// The dialog's answer only says whether to send. The three texts reach the code after the wait
// through local strings, which the fields keep up to date while the dialog is open.
QCoro::Task<> RemoteControlScreen::sendPlaylist()
{
    AppWindow* window = AppWindow::of(this);
    if (!window)
        co_return;
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("playlistDialog"));
    auto* layout = new QVBoxLayout(content);
    layout->setSpacing(Theme::px(12));
    layout->addWidget(new StyledLabel(translate(QStringLiteral("remote.sendPlaylistTitle")), theme().text.title));
    const auto addField = [&](const QString& placeholder, const QString& name) {
        auto* field = new TvTextField;
        field->setObjectName(name);
        field->setPlaceholderText(placeholder);
        // An address, a user name and a password.
        field->setTextLeftToRight();
        layout->addWidget(field);
        return field;
    };
    auto* url = addField(translate(QStringLiteral("login.playlistUrl")), QStringLiteral("playlistUrl"));
    auto* username = addField(translate(QStringLiteral("remote.usernameOptional")), QStringLiteral("playlistUsername"));
    auto* password = addField(translate(QStringLiteral("remote.passwordOptional")), QStringLiteral("playlistPassword"));
    password->setEchoMode(QLineEdit::Password);
    layout->addWidget(new StyledLabel(
        translate(QStringLiteral("remote.sentEncrypted")), theme().text.bodySmall.withColor(theme().color.mutedText)));
    QPointer<AppWindow> guard(window);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(textButton(translate(QStringLiteral("common.cancel")), QStringLiteral("playlistCancel"),
        theme().textButton, [guard, content] {
            if (guard)
                guard->navigator().close(content);
        }));
    buttons->addWidget(textButton(translate(QStringLiteral("remote.send")), QStringLiteral("playlistSend"),
        theme().primaryButton, [guard, content] {
            if (guard)
                guard->navigator().close(content, true);
        }));
    layout->addLayout(buttons);
    QTimer::singleShot(0, url, [url] { url->setFocus(); });
    QPointer self(this);
    // The texts are read before the dialog goes.
    QString urlText;
    QString usernameText;
    QString passwordText;
    // These strings belong to the coroutine's frame and follow every edit, so they can be read
    // after the wait, when the fields may be gone. A field nobody touches emits nothing, and its
    // string stays empty, which matches what it shows.
    connect(url, &QLineEdit::textChanged, content, [&urlText](const QString& text) { urlText = text; });
    connect(username, &QLineEdit::textChanged, content, [&usernameText](const QString& text) { usernameText = text; });
    connect(password, &QLineEdit::textChanged, content, [&passwordText](const QString& text) { passwordText = text; });
    auto asking = window->showDialog(content);
    const QVariant answer = co_await std::move(asking);
    // Cancel closes the dialog without a value, and an invalid variant converts to false, so it
    // ends here too.
    if (!self || answer.toBool() != true)
        co_return;
    const QString trimmedUrl = urlText.trimmed();
    if (trimmedUrl.isEmpty())
        co_return;
    // The address and user name lose surrounding spaces, but the password is passed exactly as
    // typed, since spaces can belong to it. A user name of two spaces is therefore sent as none,
    // while a password of two spaces is sent as it is.
    const QString trimmedUser = usernameText.trimmed();
    m_client.sendPlaylist(trimmedUrl, trimmedUser.isEmpty() ? std::nullopt : std::optional<QString>(trimmedUser),
        passwordText.isEmpty() ? std::nullopt : std::optional<QString>(passwordText));
    // The window is looked up again because the pointer from before the wait may no longer hold.
    // The snackbar is spawned, so this coroutine does not wait for it to go away.
    if (AppWindow* shown = AppWindow::of(this))
        spawn(shown->showSnackbar(translate(QStringLiteral("remote.playlistSent")), std::chrono::seconds(4)), logTag);
}

void RemoteControlScreen::rebuild()
{
    // Focus has to be noted before the swap, because hiding the old content takes it from the
    // control that had it.
    QWidget* focused = QApplication::focusWidget();
    const QString focusName = focused && isAncestorOf(focused) ? focused->objectName() : QString();
    const bool hadFocus = focused && isAncestorOf(focused);

    const bool pad = m_client.isConnected();
    // The pad and the pairing form share no controls: a change between them starts on the new one's own.
    const bool sameKind = m_content && m_showingPad == pad;
    // Set only after the comparison above, which needs to know the form shown until now.
    m_showingPad = pad;
    QWidget* content = pad ? buildRemote() : buildIdle();
    if (m_content) {
        m_column->removeWidget(m_content);
        m_content->hide();
        // Out of the tree at once: nothing looks up a control of the old content while it waits to go.
        m_content->setParent(nullptr);
        // Deletion is left to the event loop because the disconnect and forget buttons call
        // rebuild() from their own callbacks, and those are still running.
        m_content->deleteLater();
    }
    m_content = content;
    m_column->addWidget(content);

    // A name is followed only within the same form. Both forms have a remoteBack, so without the
    // sameKind test a connection made while focus was on that button would leave it there and not
    // start on OK.
    QWidget* target = focusName.isEmpty() || !sameKind ? nullptr : content->findChild<QWidget*>(focusName);
    if (!target && (hadFocus || !QApplication::focusWidget() || !isAncestorOf(QApplication::focusWidget()))) {
        const auto tiles = content->findChildren<FocusableTile*>();
        // The pad starts on its OK key. The idle form has none, so the search falls to its back
        // button.
        target = content->findChild<QWidget*>(QStringLiteral("remoteOk"));
        if (!target)
            target = content->findChild<QWidget*>(QStringLiteral("remoteBack"));
        if (!target && !tiles.isEmpty())
            target = tiles.first();
    }
    // During the constructor's first rebuild the screen is not visible yet, so focus is put off to
    // the next turn. The target is the context, which cancels the call if the target has been
    // deleted by then.
    if (target && isVisible())
        target->setFocus();
    else if (target)
        QTimer::singleShot(0, target, [target] { target->setFocus(); });
}

QWidget* RemoteControlScreen::buildIdle()
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("remoteIdle"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(Theme::px(QMargins(16, 12, 16, 24)));
    layout->setSpacing(Theme::px(12));

    auto* header = new QHBoxLayout;
    auto* back = makeTitleBarButton(AppIcon::arrowBack, [this] { finish(); });
    back->setObjectName(QStringLiteral("remoteBack"));
    header->addWidget(back);
    header->addWidget(headline(translate(QStringLiteral("remote.title"))), 1);
    layout->addLayout(header);

    layout->addWidget(new IconView(AppIcon::remote, Theme::px(56), theme().color.accent), 0, Qt::AlignHCenter);
    layout->addWidget(wrappedLabel(
        translate(QStringLiteral("login.remoteTitle")), theme().text.bodyLarge.withColor(theme().color.lightText)));
    layout->addWidget(wrappedLabel(
        translate(QStringLiteral("login.remoteHint")), theme().text.bodySmall.withColor(theme().color.mutedText)));
    // The same box carries progress, such as a reconnect under way, and failures. It stays until
    // setMessage() is called with none or with another text.
    if (m_message) {
        auto* box = new BoxFrame(theme().errorBox);
        auto* boxLayout = new QVBoxLayout(box);
        boxLayout->addWidget(wrappedLabel(
            *m_message, theme().text.label.withColor(theme().color.lightText), QStringLiteral("remoteMessage")));
        layout->addWidget(box);
    }

    // The local button hides the method of the same name, hence the explicit this. The guard
    // against a second attempt is the m_busy test inside scan(); the dimming shows that state to
    // the user.
    auto* scan = textButton(translate(QStringLiteral("login.scanPairing")), QStringLiteral("remoteScan"),
        theme().primaryButton, [this] { spawn(this->scan(), logTag); });
    scan->setDimmed(m_busy);
    layout->addWidget(scan, 0, Qt::AlignHCenter);
    if (m_busy)
        layout->addWidget(new BusySpinner(Theme::px(32), theme().color.accent), 0, Qt::AlignHCenter);

    if (!m_savedScreens.isEmpty()) {
        layout->addWidget(new StyledLabel(translate(QStringLiteral("remote.pairedScreens")), theme().text.heading));
        int index = 0;
        // Rows are numbered by position. With three screens, forgetting number 1 makes the third
        // one number 1, and rebuild() finds forgetScreen1 again and focuses it. Forgetting the
        // last row leaves no such name, and focus goes to the back button.
        for (const SavedScreen& screen : m_savedScreens) {
            auto* row = new QWidget;
            auto* rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(0, 0, 0, 0);
            auto* texts = new QWidget;
            auto* textLayout = new QHBoxLayout(texts);
            textLayout->addWidget(new IconView(AppIcon::tv, Theme::px(24), theme().color.lightText));
            auto* lines = new QVBoxLayout;
            lines->addWidget(new StyledLabel(screen.name, theme().text.label.withColor(theme().color.lightText)));
            lines->addWidget(new StyledLabel(screen.host + QLatin1Char(':') + QString::number(screen.port),
                theme().text.caption.withColor(theme().color.mutedText)));
            textLayout->addLayout(lines, 1);
            // The callback keeps its own copy of the screen, because the list element is gone as
            // soon as m_savedScreens is loaded again.
            auto* tile = new FocusableTile(texts, [this, screen] { spawn(connectToSaved(screen), logTag); });
            tile->setObjectName(QStringLiteral("savedScreen%1").arg(index));
            tile->setTileStyle(theme().tile);
            rowLayout->addWidget(tile, 1);
            // The order counts: the rows are drawn from m_savedScreens and not from the client, so
            // without the reload between forgetting and rebuilding the forgotten screen would
            // still be listed.
            auto* remove = new TvButton(theme().iconButton, [this, screen] {
                m_client.forgetScreen(screen);
                m_savedScreens = m_client.loadSavedScreens();
                rebuild();
            });
            remove->setIcon(AppIcon::close);
            remove->setObjectName(QStringLiteral("forgetScreen%1").arg(index));
            rowLayout->addWidget(remove);
            layout->addWidget(row);
            ++index;
        }
    }
    layout->addStretch(1);
    return content;
}

// Reads the client's name, title and playing state once, as a snapshot. The keys send commands and
// change nothing on show themselves; a new title or state appears when the client's signals queue
// the next rebuild.
QWidget* RemoteControlScreen::buildRemote()
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("remotePad"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(Theme::px(QMargins(16, 12, 16, 24)));
    layout->setSpacing(Theme::px(12));
    // A missing name is treated like an empty one: the header then shows the general title, and
    // the card the text for an unnamed screen.
    const QString name = m_client.screenName().value_or(QString());

    auto* header = new QHBoxLayout;
    auto* back = makeTitleBarButton(AppIcon::arrowBack, [this] { finish(); });
    back->setObjectName(QStringLiteral("remoteBack"));
    header->addWidget(back);
    header->addWidget(headline(name.isEmpty() ? translate(QStringLiteral("remote.title")) : name), 1);
    // Rebuilds at once, without waiting for the client's signal. Should stateChanged be emitted as
    // well, the queued rebuild merely repeats the work.
    auto* disconnect = new TvButton(theme().iconButton, [this] {
        m_client.disconnectFromScreen();
        rebuild();
    });
    disconnect->setIcon(AppIcon::close);
    disconnect->setToolTip(translate(QStringLiteral("remote.disconnect")));
    disconnect->setObjectName(QStringLiteral("remoteDisconnect"));
    header->addWidget(disconnect);
    layout->addLayout(header);

    auto* card = new BoxFrame(theme().card);
    auto* cardLayout = new QHBoxLayout(card);
    cardLayout->addWidget(
        new IconView(m_client.isPlaying() ? AppIcon::play : AppIcon::tv, Theme::px(32), theme().color.accent));
    auto* cardTexts = new QVBoxLayout;
    cardTexts->addWidget(new StyledLabel(
        withName("remote.connectedTo", name.isEmpty() ? translate(QStringLiteral("remote.unnamedScreen")) : name),
        theme().text.caption.withColor(theme().color.mutedText)));
    const QString title = m_client.nowPlayingTitle();
    auto* titleLabel = new StyledLabel(title.isEmpty() ? translate(QStringLiteral("remote.nothingPlaying")) : title,
        theme().text.bodyLarge.withColor(theme().color.lightText));
    titleLabel->setObjectName(QStringLiteral("remoteNowPlaying"));
    titleLabel->setWordWrap(true);
    // Holds the wrapped title to two lines: at a line spacing of 24 pixels the limit is 24 * 2 + 2
    // = 50, so a long title cannot push the keys down the page.
    titleLabel->setMaximumHeight(titleLabel->fontMetrics().lineSpacing() * 2 + 2);
    cardTexts->addWidget(titleLabel);
    cardLayout->addLayout(cardTexts, 1);
    layout->addWidget(card);

    // The callback stores only the pointer and reads it at each tap, so type must be a string
    // literal or otherwise last as long as the button.
    const auto command
        = [this](const char* type) { return [this, type] { m_client.sendCommand(QString::fromLatin1(type)); }; };
    // These keys show an icon without text, so the tool tip is where their translated meaning is
    // found. The name is what brings focus back to the same key after a rebuild.
    const auto key
        = [&](AppIcon icon, const QString& tip, const QString& name, TvButton::Callback onTap, const TileStyle& style) {
              auto* button = new TvButton(style, std::move(onTap));
              button->setIcon(icon);
              button->setToolTip(tip);
              button->setObjectName(name);
              return button;
          };

    // The pad keeps its screen directions in a right-to-left layout too: up is up, left is left on the big screen.
    const auto arrow = [](const QString& glyph, const QString& name, TvButton::Callback onTap) {
        auto* button = textButton(glyph, name, theme().iconButton, std::move(onTap));
        button->setLayoutDirection(Qt::LeftToRight);
        return button;
    };
    // Setting the direction on the glyph buttons is not enough: in a right-to-left layout the grid
    // would mirror its columns, and column 0 with the left key would stand on the right.
    auto* padBox = new QWidget;
    padBox->setLayoutDirection(Qt::LeftToRight);
    auto* pad = new QGridLayout(padBox);
    pad->addWidget(arrow(QStringLiteral("▲"), QStringLiteral("remoteUp"), command("up")), 0, 1, Qt::AlignCenter);
    pad->addWidget(arrow(QStringLiteral("◀"), QStringLiteral("remoteLeft"), command("left")), 1, 0, Qt::AlignCenter);
    pad->addWidget(textButton(QStringLiteral("OK"), QStringLiteral("remoteOk"), theme().primaryButton, command("ok")),
        1, 1, Qt::AlignCenter);
    pad->addWidget(arrow(QStringLiteral("▶"), QStringLiteral("remoteRight"), command("right")), 1, 2, Qt::AlignCenter);
    pad->addWidget(arrow(QStringLiteral("▼"), QStringLiteral("remoteDown"), command("down")), 2, 1, Qt::AlignCenter);
    layout->addWidget(padBox, 0, Qt::AlignHCenter);

    // These lines go into the content's layout and not into padBox, so unlike the pad they follow
    // the interface's reading direction. The stretch at either end keeps the keys centred.
    const auto row = [&](QList<QWidget*> keys) {
        auto* line = new QHBoxLayout;
        line->addStretch(1);
        for (QWidget* widget : keys)
            line->addWidget(widget);
        line->addStretch(1);
        layout->addLayout(line);
    };
    // Back and home send a command, but search opens the typing dialog on this device, the same
    // one as the button further down.
    row({ key(AppIcon::arrowBack, translate(QStringLiteral("remote.keyBack")), QStringLiteral("remoteKeyBack"),
              command("back"), theme().iconButton),
        key(AppIcon::home, translate(QStringLiteral("remote.keyHome")), QStringLiteral("remoteHome"), command("home"),
            theme().iconButton),
        key(
            AppIcon::search, translate(QStringLiteral("remote.keySearch")), QStringLiteral("remoteSearch"),
            [this] { spawn(typeText(), logTag); }, theme().iconButton) });
    // Play and pause share one command, and the icon is chosen from the playing state known when
    // the pad was built. When that state changes, the rebuild swaps the icon and returns focus to
    // remotePlayPause, so the key can be pressed again straight away.
    row({ key(AppIcon::replay10, translate(QStringLiteral("remote.keyBack10")), QStringLiteral("remoteSeekBack"),
              command("seek_backward"), theme().iconButton),
        key(m_client.isPlaying() ? AppIcon::pause : AppIcon::play, translate(QStringLiteral("remote.keyPlayPause")),
            QStringLiteral("remotePlayPause"), command("play_pause"), theme().primaryButton),
        key(AppIcon::forward10, translate(QStringLiteral("remote.keyForward30")), QStringLiteral("remoteSeekForward"),
            command("seek_forward"), theme().iconButton) });
    row({ key(AppIcon::skipPrevious, translate(QStringLiteral("remote.keyPrevious")), QStringLiteral("remotePrevious"),
              command("previous"), theme().iconButton),
        key(AppIcon::volumeDown, translate(QStringLiteral("remote.keyVolumeDown")), QStringLiteral("remoteVolumeDown"),
            command("volume_down"), theme().iconButton),
        key(AppIcon::volumeMute, translate(QStringLiteral("remote.keyMute")), QStringLiteral("remoteMute"),
            command("mute"), theme().iconButton),
        key(AppIcon::volumeUp, translate(QStringLiteral("remote.keyVolumeUp")), QStringLiteral("remoteVolumeUp"),
            command("volume_up"), theme().iconButton),
        key(AppIcon::skipNext, translate(QStringLiteral("remote.keyNext")), QStringLiteral("remoteNext"),
            command("next"), theme().iconButton) });
    // The callback only starts the coroutine and returns at its first wait. The dialog then runs
    // on its own, and what is entered is sent after it closes, provided this screen still exists.
    layout->addWidget(textButton(translate(QStringLiteral("remote.typeOnScreen")), QStringLiteral("remoteType"),
                          theme().secondaryButton, [this] { spawn(typeText(), logTag); }),
        0, Qt::AlignHCenter);
    layout->addWidget(textButton(translate(QStringLiteral("remote.sendPlaylist")), QStringLiteral("remotePlaylist"),
                          theme().secondaryButton, [this] { spawn(sendPlaylist(), logTag); }),
        0, Qt::AlignHCenter);
    layout->addStretch(1);
    return content;
}
