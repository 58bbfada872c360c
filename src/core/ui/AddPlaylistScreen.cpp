/*
 * Builds the form for adding a playlist and keeps it in step with an AddPlaylistController, which
 * holds the typed texts, the selected tab, the busy state, the error and the picked file. The
 * widgets are disposable: rebuild() drops them and makes new ones when the layout turns wide or
 * narrow, refilling the fields from the controller. User input goes into the controller, whose
 * changed() signal runs apply() to push its state back into the widgets. The build methods also
 * append to the tab list and the focus order, so the sequence in which they run matters.
 */
#include "core/ui/AddPlaylistScreen.h"

#include "core/i18n/Translations.h"
#include "core/ui/AppStyles.h"
#include "core/ui/AppWindow.h"
#include "core/ui/BusySpinner.h"
#include "core/ui/FocusableTile.h"
#include "core/ui/TvKeys.h"
#include "core/ui/TvScrollArea.h"
#include "core/ui/WideLayout.h"
#include "platform/Spawn.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Style sheets get their colours as text with the alpha first, so translucent colours survive:
// errorRed becomes "#ffcf6679".
QString hex(const QColor& color)
{
    return color.name(QColor::HexArgb);
}

// fromRgba keeps the alpha byte of the number; the plain QColor(QRgb) constructor would ignore it.
const QColor errorRed = QColor::fromRgba(0xFFCF6679);
const QColor cardColor = QColor::fromRgba(0xFF12122A);
const QColor screenColor = QColor::fromRgba(0xFF060613);

// The label has no parent yet; the layout it is added to gives it one. Word wrap is on by default,
// so a caller that needs a single line must switch it off, as the remote button does.
QLabel* makeLabel(const QString& text, int size, const QColor& color, int weight = 400)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    // These are bare declarations without a selector, and the string ends in a semicolon. Callers
    // rely on both when they append more declarations to styleSheet().
    label->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: %3; background: transparent;")
                             .arg(hex(color))
                             .arg(size)
                             .arg(weight));
    return label;
}

// A tile that looks like a filled button with a centred label.
FocusableTile* makeButton(QLabel*& label, const QString& text, int height, std::function<void()> onTap)
{
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("buttonBody"));
    body->setAttribute(Qt::WA_StyledBackground);
    // The #buttonBody selector keeps background and radius on the body itself; bare declarations
    // would be inherited by the label inside it.
    body->setStyleSheet(QStringLiteral("#buttonBody { background: %1; border-radius: 14px; }").arg(hex(AppStyles::accent())));
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(12, 0, 12, 0);
    // Handed back through the reference so that the caller can hide the text later or reach the
    // body's row through the label's parent.
    label = new QLabel(text);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 15px; font-weight: 700; letter-spacing: 0.5px;"
                                        "background: transparent;")
                             .arg(hex(AppStyles::onAccent())));
    row->addWidget(label, 1);
    auto* tile = new FocusableTile(body, std::move(onTap));
    tile->setFixedHeight(height);
    return tile;
}

// One sheet serves both the single-line and the multi-line field, so the URL box looks the same
// whichever class it has. The arg() calls fill the lowest free placeholders in turn: colours into
// %1 and %2, the size (17 wide, 15 narrow) into %3, then the border colours into %4 and %5.
QString fieldStyle(bool wide)
{
    return QStringLiteral("QLineEdit, QPlainTextEdit { background: %1; color: %2; font-size: %3px;"
                          " border: 0.5px solid %4; border-radius: 14px; padding: 10px 12px; }"
                          "QLineEdit:focus, QPlainTextEdit:focus { border: 1.5px solid %5; }"
                          "QLineEdit { lineedit-password-character: 8226; }")
        .arg(hex(AppStyles::surface()), hex(AppStyles::lightText()))
        .arg(wide ? 17 : 15)
        .arg(hex(AppStyles::outline()), hex(AppStyles::accent()));
}

} // namespace

// The controller is built from m_services, not from the parameter, which has already been moved
// from. That works because m_services is declared before m_controller in the class, and members
// are initialised in declaration order. The controller and the layout watcher are children of the
// screen, so they outlive every rebuild of the form.
AddPlaylistScreen::AddPlaylistScreen(Services services, AddPlaylistController::AddedHandler onAdded,
                                     bool fromSettings, QWidget* parent)
    : Page(parent)
    , m_services(std::move(services))
    , m_fromSettings(fromSettings)
    , m_controller(new AddPlaylistController(m_services.accountCheck, std::move(onAdded), this))
    , m_layout(new WideLayout(this))
{
    setObjectName(QStringLiteral("addPlaylistScreen"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#addPlaylistScreen { background: %1; }").arg(hex(screenColor)));
    m_controller->setRemoteOpener(m_services.openRemoteControl);
    connect(m_controller, &AddPlaylistController::changed, this, &AddPlaylistScreen::apply);
    connect(m_layout, &WideLayout::wideChanged, this, &AddPlaylistScreen::rebuild);
    // Constructing the layout with the screen as parent installs it, which is why layout() is
    // valid on the next line and in rebuild().
    new QVBoxLayout(this);
    layout()->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

AddPlaylistScreen::~AddPlaylistScreen() = default;

// Runs on every show, so the one-time parts, the fade and the disclaimer, are each guarded by
// their own flag.
void AddPlaylistScreen::showEvent(QShowEvent* event)
{
    Page::showEvent(event);
    // Catches a width class that differs from the one the form was last built for, so that the
    // screen does not appear in the wrong arrangement.
    if (m_builtWide != m_layout->isWide())
        rebuild();
    if (!m_introStarted) {
        m_introStarted = true;
        auto* fade = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(fade);
        auto* animation = new QPropertyAnimation(fade, "opacity", this);
        animation->setDuration(AppStyles::animationMs(800));
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        // The effect is dropped at the end: it would otherwise repaint the whole form through an offscreen
        // buffer for the rest of the screen's life.
        connect(animation, &QPropertyAnimation::finished, this, [this] { setGraphicsEffect(nullptr); });
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }
    // The flag is set before the timer fires, so a second show in between cannot queue the dialog
    // twice. The timer has the screen as its context and is dropped if the screen is destroyed
    // first.
    if (!m_fromSettings && !m_disclaimerChecked && m_services.showDisclaimer) {
        m_disclaimerChecked = true;
        // After the first frame, so the dialog opens over a drawn screen.
        QTimer::singleShot(0, this, [this] {
            spawn(m_services.showDisclaimer(this), QStringLiteral("disclaimer"));
        });
    }
}

// Replaces the whole content for the current width class. Nothing the user typed is lost, because
// each field writes its text to the controller on every change and reads it back when it is built
// again.
void AddPlaylistScreen::rebuild()
{
    const bool wide = m_layout->isWide();
    m_builtWide = wide;
    // Focus is parked before the old content is hidden, since Qt passes the focus on to some other
    // widget when the focused one disappears.
    if (m_content) {
        if (AppWindow* window = appWindow(); window && isAncestorOf(QApplication::focusWidget()))
            window->parkFocus();
        // Deletion is deferred because a rebuild may start from an event that an old widget is
        // still handling. Hiding it at once takes it out of the layout's space until then. The
        // QPointer members that the new form does not set, such as m_phone in the narrow one, turn
        // null when the deletion happens.
        m_content->deleteLater();
        m_content->hide();
    }
    // Both lists are only ever appended to while building. Left uncleared, old tiles would keep
    // the first indexes and apply() would match the tab number against the wrong ones.
    m_tabs.clear();
    m_order.clear();

    m_content = new QWidget;
    auto* outer = new QVBoxLayout(m_content);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The first-run screen gets no bar and so no back button. The button is also left out of
    // m_order, so Up from a field does not reach it.
    if (m_fromSettings) {
        auto* bar = new QWidget;
        auto* barRow = new QHBoxLayout(bar);
        barRow->setContentsMargins(8, 8, 8, 0);
        QLabel* backLabel = nullptr;
        auto* back = makeButton(backLabel, QStringLiteral("←"), 40, [this] { finish(); });
        back->setObjectName(QStringLiteral("addPlaylistBack"));
        back->setFixedWidth(48);
        barRow->addWidget(back);
        // The wide form has its own heading, so the title stays empty there; the label is still
        // added because its stretch keeps the back button at the left edge.
        auto* title = makeLabel(wide ? QString() : QStringLiteral("Add Playlist"), 20, AppStyles::lightText(), 600);
        barRow->addWidget(title, 1);
        outer->addWidget(bar);
    }

    if (wide) {
        auto* row = new QHBoxLayout;
        row->setSpacing(0);
        auto* left = new QWidget;
        left->setObjectName(QStringLiteral("brandPanel"));
        left->setAttribute(Qt::WA_StyledBackground);
        left->setStyleSheet(QStringLiteral("#brandPanel { background: %1; }").arg(hex(cardColor)));
        auto* leftColumn = new QVBoxLayout(left);
        leftColumn->setAlignment(Qt::AlignCenter);
        auto* icon = makeLabel(QStringLiteral("TV"), 40, AppStyles::onAccent(), 800);
        icon->setAlignment(Qt::AlignCenter);
        icon->setFixedSize(120, 120);
        // Appending works because makeLabel() sets bare declarations ending in a semicolon.
        icon->setStyleSheet(icon->styleSheet() + QStringLiteral("background: %1; border-radius: 28px;").arg(hex(AppStyles::accent())));
        leftColumn->addWidget(icon, 0, Qt::AlignHCenter);
        auto* brand = makeLabel(QStringLiteral("Kelvora"), 44, AppStyles::lightText(), 800);
        brand->setAlignment(Qt::AlignCenter);
        leftColumn->addWidget(brand);
        auto* tagline = makeLabel(QStringLiteral("Stream Your Media"), 18, AppStyles::mutedText());
        tagline->setAlignment(Qt::AlignCenter);
        leftColumn->addWidget(tagline);
        // Stretch 2 here against 3 for the form: of 1000 pixels the brand panel gets about 400 and
        // the form about 600, as long as the minimum sizes allow it.
        row->addWidget(left, 2);

        auto* scroll = new TvScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setStyleSheet(QStringLiteral("background: transparent;"));
        auto* rightHost = new QWidget;
        auto* rightColumn = new QVBoxLayout(rightHost);
        rightColumn->setContentsMargins(56, 32, 56, 32);
        // Equal stretches above and below centre the form vertically while there is room. When it
        // is taller than the viewport they shrink to nothing and the area scrolls.
        rightColumn->addStretch(1);
        auto* form = buildForm(true);
        form->setMaximumWidth(520);
        rightColumn->addWidget(form, 0, Qt::AlignHCenter);
        rightColumn->addStretch(1);
        scroll->setWidget(rightHost);
        row->addWidget(scroll, 3);
        outer->addLayout(row, 1);
    } else {
        auto* scroll = new TvScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setStyleSheet(QStringLiteral("background: transparent;"));
        auto* host = new QWidget;
        auto* column = new QVBoxLayout(host);
        column->setContentsMargins(16, 24, 16, 24);
        auto* card = new QWidget;
        card->setObjectName(QStringLiteral("addPlaylistCard"));
        card->setAttribute(Qt::WA_StyledBackground);
        card->setStyleSheet(QStringLiteral("#addPlaylistCard { background: %1; border-radius: 14px; }").arg(hex(cardColor)));
        card->setMaximumWidth(400);
        auto* cardColumn = new QVBoxLayout(card);
        cardColumn->setContentsMargins(24, 24, 24, 24);
        cardColumn->addWidget(buildForm(false));
        column->addWidget(card, 0, Qt::AlignHCenter | Qt::AlignTop);
        column->addStretch(1);
        scroll->setWidget(host);
        outer->addWidget(scroll, 1);
    }

    layout()->addWidget(m_content);
    // The new widgets still have unstyled tabs, an empty browse title, and a visible error box and
    // spinner. Applying the state last, once all of them exist, puts that right.
    apply();
}

// Creates the parts from top to bottom, and each focusable one joins m_order as it is made. Moving
// a block here therefore also changes where Up and Down lead. For the wide form the order is
// phone, three tabs, URL field, three account fields, browse box, Connect; the narrow one has no
// phone tile and ends with the remote tile.
QWidget* AddPlaylistScreen::buildForm(bool wide)
{
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    if (wide) {
        column->addWidget(makeLabel(QStringLiteral("Add Playlist"), 28, AppStyles::lightText(), 700));
        column->addWidget(makeLabel(
            QStringLiteral("Typing a URL with the remote is painful — pair your phone and send it across instead."),
            15, AppStyles::mutedText()));

        auto* phoneBody = new QWidget;
        phoneBody->setObjectName(QStringLiteral("phoneBody"));
        phoneBody->setAttribute(Qt::WA_StyledBackground);
        phoneBody->setStyleSheet(QStringLiteral("#phoneBody { background: %1; border-radius: 14px; }").arg(hex(AppStyles::surface())));
        auto* phoneRow = new QHBoxLayout(phoneBody);
        phoneRow->setContentsMargins(16, 14, 16, 14);
        auto* qr = makeLabel(QStringLiteral("▦"), 28, AppStyles::accent(), 700);
        phoneRow->addWidget(qr);
        auto* texts = new QVBoxLayout;
        texts->addWidget(makeLabel(QStringLiteral("Add from your phone"), 17, AppStyles::lightText(), 700));
        texts->addWidget(makeLabel(
            QStringLiteral("Show a QR code, scan it with your phone, and send the playlist over"), 13,
            AppStyles::mutedText()));
        phoneRow->addLayout(texts, 1);
        phoneRow->addWidget(makeLabel(QStringLiteral("→"), 20, AppStyles::mutedText()));
        // Works while a connect runs too: the phone may send the playlist that the form could not.
        m_phone = new FocusableTile(phoneBody, [this] {
            if (m_services.openPhonePairing)
                spawn(m_services.openPhonePairing(), QStringLiteral("remote"));
        });
        m_phone->setObjectName(QStringLiteral("addFromPhone"));
        m_phone->setAutofocus(true);
        column->addWidget(m_phone);
        m_order << m_phone.data();

        auto* divider = new QHBoxLayout;
        auto line = [] {
            auto* l = new QFrame;
            l->setFrameShape(QFrame::HLine);
            l->setStyleSheet(QStringLiteral("color: %1;").arg(hex(AppStyles::outline())));
            return l;
        };
        divider->addWidget(line(), 1);
        divider->addWidget(makeLabel(QStringLiteral("or enter manually"), 13, AppStyles::hintText()));
        divider->addWidget(line(), 1);
        column->addLayout(divider);
    } else {
        auto* icon = makeLabel(QStringLiteral("TV"), 24, AppStyles::onAccent(), 800);
        icon->setAlignment(Qt::AlignCenter);
        icon->setFixedSize(72, 72);
        icon->setStyleSheet(icon->styleSheet() + QStringLiteral("background: %1; border-radius: 18px;").arg(hex(AppStyles::accent())));
        column->addWidget(icon, 0, Qt::AlignHCenter);
        auto* brand = makeLabel(QStringLiteral("Kelvora"), 28, AppStyles::lightText(), 800);
        brand->setAlignment(Qt::AlignCenter);
        column->addWidget(brand);
        // Only the narrow form has a subtitle; it tells adding one more playlist from getting
        // started.
        m_subtitle = makeLabel(translate(m_fromSettings ? QStringLiteral("common.add") : QStringLiteral("login.getStarted")),
                               14, AppStyles::mutedText());
        m_subtitle->setAlignment(Qt::AlignCenter);
        column->addWidget(m_subtitle);
    }

    column->addWidget(buildTabBar(wide));
    // The page index is used directly as the controller's tab number, so the pages must be added
    // in the order of the tab bar: URL, Xtream, file.
    m_stack = new QStackedWidget;
    m_stack->addWidget(buildUrlTab(wide));
    m_stack->addWidget(buildXtreamTab(wide));
    m_stack->addWidget(buildFileTab());
    column->addWidget(m_stack);

    m_errorBox = new QWidget;
    m_errorBox->setObjectName(QStringLiteral("errorBox"));
    m_errorBox->setAttribute(Qt::WA_StyledBackground);
    // The fill is the same red as errorRed, with an alpha of 0x1A out of 0xFF, roughly a tenth.
    m_errorBox->setStyleSheet(QStringLiteral("#errorBox { background: #1ACF6679; border: 1px solid %1; border-radius: 12px; }")
                                  .arg(hex(errorRed)));
    auto* errorRow = new QHBoxLayout(m_errorBox);
    errorRow->setContentsMargins(12, 10, 12, 10);
    errorRow->addWidget(makeLabel(QStringLiteral("⚠"), 16, errorRed), 0, Qt::AlignTop);
    m_errorLabel = makeLabel(QString(), 13, errorRed);
    m_errorLabel->setObjectName(QStringLiteral("errorText"));
    // Without this QLabel would guess the format, and a message containing markup-like text would
    // be rendered instead of shown as written.
    m_errorLabel->setTextFormat(Qt::PlainText);
    errorRow->addWidget(m_errorLabel, 1);
    column->addWidget(m_errorBox);

    // makeButton() needs a reference to a plain pointer, which the QPointer member cannot provide,
    // hence the detour through a local.
    QLabel* connectLabel = nullptr;
    m_connect = makeButton(connectLabel, translate(QStringLiteral("login.connect")), wide ? 50 : 48,
                           [this] { startConnect(); });
    m_connect->setObjectName(QStringLiteral("connectButton"));
    m_connectLabel = connectLabel;
    auto* spinner = new BusySpinner(22, Qt::white);
    // The label's parent is the button body, so the spinner lands in the same row as the text.
    // apply() shows exactly one of the two, and the button keeps its place in the form and the
    // focus while it changes.
    m_connectLabel->parentWidget()->layout()->addWidget(spinner);
    // The cast holds because makeButton() gives the body a QHBoxLayout; it has to change along
    // with that function.
    static_cast<QHBoxLayout*>(m_connectLabel->parentWidget()->layout())->setAlignment(spinner, Qt::AlignCenter);
    m_connectSpinner = spinner;
    column->addWidget(m_connect);
    m_order << m_connect.data();

    if (!wide) {
        auto* remoteBody = new QWidget;
        auto* remoteRow = new QHBoxLayout(remoteBody);
        remoteRow->setAlignment(Qt::AlignCenter);
        remoteRow->addWidget(makeLabel(QStringLiteral("⌨"), 16, AppStyles::accent()));
        auto* remoteLabel = makeLabel(translate(QStringLiteral("login.useAsRemote")), 14, AppStyles::accent(), 600);
        remoteLabel->setWordWrap(false);
        remoteRow->addWidget(remoteLabel);
        // The tile is not disabled during a connect, so the check has to be made at the moment of
        // the tap.
        m_remote = new FocusableTile(remoteBody, [this] {
            // Taken and ignored while a connect runs.
            if (m_controller->busy() || !m_services.openRemoteControl)
                return;
            spawn(m_services.openRemoteControl(std::nullopt), QStringLiteral("remote"));
        });
        m_remote->setObjectName(QStringLiteral("useAsRemote"));
        m_remote->setFixedHeight(44);
        column->addWidget(m_remote);
        m_order << m_remote.data();
    }
    return form;
}

// Three tiles whose position is their tab number. A tap only tells the controller; the page switch
// and the highlight follow in apply(), so a tab change that comes from elsewhere looks the same.
QWidget* AddPlaylistScreen::buildTabBar(bool wide)
{
    auto* bar = new QWidget;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    const QStringList keys = {QStringLiteral("login.url"), QStringLiteral("login.xtream"), QStringLiteral("login.file")};
    const QStringList icons = {QStringLiteral("🔗"), QStringLiteral("🔑"), QStringLiteral("📁")};
    for (int i = 0; i < 3; ++i) {
        auto* body = new QWidget;
        // The names tabBody and tabLabel are what the style sheet in apply() selects by. All three
        // tabs can share them because each body carries its own sheet.
        body->setObjectName(QStringLiteral("tabBody"));
        body->setAttribute(Qt::WA_StyledBackground);
        auto* content = new QHBoxLayout(body);
        content->setAlignment(Qt::AlignCenter);
        auto* label = new QLabel(translate(keys[i]));
        label->setObjectName(QStringLiteral("tabLabel"));
        content->addWidget(label);
        // The index is captured by value, as the loop variable is gone by the time of a tap.
        auto* tab = new FocusableTile(body, [this, i] {
            m_controller->setTab(static_cast<AddPlaylistController::Tab>(i));
        });
        tab->setObjectName(QStringLiteral("tab%1").arg(i));
        tab->setFixedHeight(wide ? 46 : 42);
        row->addWidget(tab, 1);
        m_tabs << tab;
        m_order << tab;
    }
    Q_UNUSED(icons);
    return bar;
}

// Makes a single-line field in which Enter starts the connect and, through the event filter, Up
// and Down move along the wide form. The caller fills in the text and adds the field to the layout
// and to m_order.
QLineEdit* AddPlaylistScreen::makeField(const QString& label, const QString& hint, bool wide)
{
    auto* field = new QLineEdit;
    // Without a hint the label doubles as placeholder, so an empty field still says what belongs
    // in it. The accessible name is the label in either case.
    field->setPlaceholderText(hint.isEmpty() ? label : hint);
    field->setAccessibleName(label);
    field->setStyleSheet(fieldStyle(wide));
    field->installEventFilter(this);
    connect(field, &QLineEdit::returnPressed, this, [this] {
        if (!m_controller->busy())
            startConnect();
    });
    return field;
}

// The two variants differ in more than height: the narrow box does not come from makeField(), so
// Enter does not connect and the event filter does not see its keys.
QWidget* AddPlaylistScreen::buildUrlTab(bool wide)
{
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(makeLabel(translate(QStringLiteral("login.pasteUrl")), 14, AppStyles::mutedText()));
    const QString label = translate(QStringLiteral("login.playlistUrl"));
    const QString hint = QStringLiteral("http://host:port/get.php?username=X&password=Y&type=m3u_plus");
    if (wide) {
        auto* field = makeField(label, hint, wide);
        // The text is set before the signal is connected, so refilling a rebuilt field does not
        // report a change to the controller. The other fields follow the same order.
        field->setText(m_controller->urlText());
        connect(field, &QLineEdit::textChanged, m_controller, &AddPlaylistController::setUrlText);
        m_urlField = field;
    } else {
        // Narrow: up to three lines, and Enter starts a new line.
        auto* field = new QPlainTextEdit;
        field->setPlaceholderText(hint);
        field->setAccessibleName(label);
        field->setStyleSheet(fieldStyle(wide));
        // Otherwise Tab would insert a tab character and keep keyboard users inside the box.
        field->setTabChangesFocus(true);
        field->setPlainText(m_controller->urlText());
        // Three lines plus 28 pixels, of which the vertical padding in fieldStyle() takes 20. With
        // a line spacing of 18 the box is 82 pixels high.
        field->setFixedHeight(field->fontMetrics().lineSpacing() * 3 + 28);
        // This textChanged signal carries no text, unlike the one of QLineEdit, so the slot reads
        // it from the box.
        connect(field, &QPlainTextEdit::textChanged, this,
                [this, field] { m_controller->setUrlText(field->toPlainText()); });
        m_urlField = field;
    }
    // m_urlField is a plain QWidget pointer because it can hold either class; apply() finds out
    // which with qobject_cast.
    column->addWidget(m_urlField);
    m_order << m_urlField.data();
    return page;
}

// All three fields write through to the controller, the password included, which is how they
// survive a switch between wide and narrow.
QWidget* AddPlaylistScreen::buildXtreamTab(bool wide)
{
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    m_server = makeField(QStringLiteral("Server URL"), QStringLiteral("http://your-provider.example:8080"), wide);
    m_server->setText(m_controller->serverText());
    connect(m_server, &QLineEdit::textChanged, m_controller, &AddPlaylistController::setServerText);
    m_username = makeField(QStringLiteral("Username"), QString(), wide);
    m_username->setText(m_controller->usernameText());
    connect(m_username, &QLineEdit::textChanged, m_controller, &AddPlaylistController::setUsernameText);
    m_password = makeField(QStringLiteral("Password"), QString(), wide);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setText(m_controller->passwordText());
    connect(m_password, &QLineEdit::textChanged, m_controller, &AddPlaylistController::setPasswordText);
    // The list fixes both the position in the column and the place in the focus order, so the two
    // cannot drift apart.
    for (QLineEdit* field : {m_server.data(), m_username.data(), m_password.data()}) {
        column->addWidget(field);
        m_order << field;
    }
    return page;
}

QWidget* AddPlaylistScreen::buildFileTab()
{
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(makeLabel(QStringLiteral("Import a local M3U playlist file"), 14, AppStyles::mutedText()));
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("browseBody"));
    body->setAttribute(Qt::WA_StyledBackground);
    body->setStyleSheet(QStringLiteral("#browseBody { background: %1; border: 1px dashed %2; border-radius: 14px; }")
                            .arg(hex(AppStyles::surface()), hex(AppStyles::outline())));
    auto* inner = new QVBoxLayout(body);
    inner->setContentsMargins(16, 18, 16, 18);
    inner->setAlignment(Qt::AlignCenter);
    m_browseIcon = makeLabel(QStringLiteral("⇪"), 28, AppStyles::accent(), 700);
    m_browseIcon->setAlignment(Qt::AlignCenter);
    inner->addWidget(m_browseIcon);
    // Left empty on purpose: the text depends on whether a file is picked, and apply() fills it
    // in.
    m_browseTitle = makeLabel(QString(), 15, AppStyles::lightText(), 600);
    m_browseTitle->setAlignment(Qt::AlignCenter);
    m_browseTitle->setObjectName(QStringLiteral("browseTitle"));
    inner->addWidget(m_browseTitle);
    m_browseHint = makeLabel(QStringLiteral("Supports .m3u and .m3u8 files"), 12, AppStyles::hintText());
    m_browseHint->setAlignment(Qt::AlignCenter);
    inner->addWidget(m_browseHint);
    // Only starts the picker. The chosen path comes back through the controller's pickedFile(),
    // which apply() reads.
    m_browse = new FocusableTile(body, [this] {
        if (m_services.filePicker)
            spawn(m_controller->pickM3uFile(m_services.filePicker), QStringLiteral("add-playlist"));
    });
    m_browse->setObjectName(QStringLiteral("browseBox"));
    column->addWidget(m_browse);
    m_order << m_browse.data();
    return page;
}

// Brings the widgets in line with the controller. It runs on every changed() signal and at the end
// of each rebuild, so it has to be repeatable: applying the same state twice must not move the
// focus or the text cursor.
void AddPlaylistScreen::apply()
{
    const int tab = static_cast<int>(m_controller->tab());
    for (int i = 0; i < m_tabs.size(); ++i) {
        if (!m_tabs[i])
            continue;
        const bool selected = i == tab;
        QWidget* body = m_tabs[i]->content();
        body->setStyleSheet(QStringLiteral("#tabBody { background: %1; border-radius: 12px; }"
                                           "#tabLabel { color: %2; font-size: 14px; font-weight: %3; background: transparent; }")
                                .arg(selected ? QStringLiteral("#2600E5FF") : hex(AppStyles::surface()),
                                     selected ? hex(AppStyles::accent()) : hex(AppStyles::mutedText()))
                                .arg(selected ? 700 : 500));
    }
    // Whether the focus is inside the stack must be found out before the switch, because switching
    // hides the old page and Qt then moves the focus away. If it was inside, it goes to the tile
    // of the new tab; focus elsewhere, for example on a tab tile, stays put.
    if (m_stack && m_stack->currentIndex() != tab) {
        QWidget* focused = QApplication::focusWidget();
        const bool focusInside = focused && m_stack->isAncestorOf(focused);
        m_stack->setCurrentIndex(tab);
        if (focusInside && tab < m_tabs.size() && m_tabs[tab])
            m_tabs[tab]->setFocus();
    }
    // The text is compared first because setting it resets the cursor, which would disturb the
    // user on each keystroke that comes back through changed().
    if (m_urlField) {
        // The pairing-link path clears the link; keep the field in step without echoing back.
        if (auto* line = qobject_cast<QLineEdit*>(m_urlField.data()); line && line->text() != m_controller->urlText()) {
            const QSignalBlocker block(line);
            line->setText(m_controller->urlText());
        } else if (auto* text = qobject_cast<QPlainTextEdit*>(m_urlField.data());
                   text && text->toPlainText() != m_controller->urlText()) {
            const QSignalBlocker block(text);
            text->setPlainText(m_controller->urlText());
        }
    }
    const auto& error = m_controller->errorText();
    if (m_errorBox) {
        // The box is hidden rather than emptied when there is no error, so it takes up no room in
        // the column.
        m_errorBox->setVisible(error.has_value());
        m_errorLabel->setText(error.value_or(QString()));
    }
    if (m_connect) {
        const bool busy = m_controller->busy();
        m_connectLabel->setVisible(!busy);
        m_connectSpinner->setVisible(busy);
    }
    if (m_browseTitle) {
        const auto& picked = m_controller->pickedFile();
        if (picked) {
            QString name = *picked;
            // Keeps what follows the last separator of either kind. "C:\lists\tv.m3u" has its last
            // one at index 8, so the name starts at 9: "tv.m3u". Without a separator both searches
            // give -1 and the whole text is kept from index 0.
            name = name.mid(std::max(name.lastIndexOf(QLatin1Char('\\')), name.lastIndexOf(QLatin1Char('/'))) + 1);
            m_browseIcon->setText(QStringLiteral("✓"));
            m_browseIcon->setStyleSheet(QStringLiteral("color: #FF4CAF50; font-size: 28px; font-weight: 700; background: transparent;"));
            // Elided at 640 pixels by the label's own font, so a very long name cannot stretch the
            // box without limit.
            m_browseTitle->setText(m_browseTitle->fontMetrics().elidedText(name, Qt::ElideRight, 2 * 320));
        } else {
            m_browseTitle->setText(QStringLiteral("Browse for M3U file"));
        }
        m_browseHint->setVisible(!picked.has_value());
    }
}

// Shared by the Connect button and the Enter key. The check at the top keeps a second press from
// starting another attempt while one runs; progress and errors come back through changed().
void AddPlaylistScreen::startConnect()
{
    if (m_controller->busy())
        return;
    spawn(m_controller->connectPlaylist(), QStringLiteral("add-playlist"));
}

// Sees the keys of the single-line fields before they do. In the wide form plain Up and Down move
// between the elements and are swallowed; with a modifier, or in the narrow form, the key goes on
// as usual.
bool AddPlaylistScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && m_builtWide) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (TvKeys::hasNoModifiers(key) && (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up)) {
            moveAlongForm(qobject_cast<QWidget*>(watched), key->key() == Qt::Key_Down ? 1 : -1);
            return true;
        }
    }
    return Page::eventFilter(watched, event);
}

// Takes a step of 1 or -1 from the given field. With the URL tab open the shown list is phone,
// three tabs, URL field, Connect: from the field at index 4, Down leads to Connect at 5 and Up to
// the file tab at 3.
void AddPlaylistScreen::moveAlongForm(QWidget* from, int step)
{
    // The form's elements that are shown now, in visual order (fields of hidden tabs are skipped).
    QList<QWidget*> shown;
    // isVisibleTo() asks about visibility relative to the screen, so the pages that the stack has
    // hidden drop out. Pointers to deleted widgets are null and skipped.
    for (const auto& widget : m_order) {
        if (widget && widget->isVisibleTo(this))
            shown << widget;
    }
    const qsizetype at = shown.indexOf(from);
    if (at < 0)
        return;
    const qsizetype next = at + step;
    from->clearFocus();
    // The filter serves only fields of the wide form, which have the phone tile above and Connect
    // below, so a step from them stays within the list. The focus reason tells the target from
    // which direction it was reached.
    if (next >= 0 && next < shown.size())
        shown[next]->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

QWidget* AddPlaylistScreen::connectButton() const
{
    return m_connect;
}
QWidget* AddPlaylistScreen::phoneButton() const
{
    return m_phone;
}
QWidget* AddPlaylistScreen::remoteButton() const
{
    return m_remote;
}
// Gives null for an index outside the list, so callers can probe without knowing the number of
// tabs.
QWidget* AddPlaylistScreen::tabButton(int index) const
{
    return index >= 0 && index < m_tabs.size() ? m_tabs[index].data() : nullptr;
}
QWidget* AddPlaylistScreen::browseBox() const
{
    return m_browse;
}
QWidget* AddPlaylistScreen::urlField() const
{
    return m_urlField;
}
QString AddPlaylistScreen::errorShown() const
{
    // Judged relative to the screen, so the answer is right even while the screen itself is not on
    // display.
    return m_errorBox && m_errorBox->isVisibleTo(const_cast<AddPlaylistScreen*>(this)) ? m_errorLabel->text() : QString();
}
QString AddPlaylistScreen::subtitleShown() const
{
    return m_subtitle ? m_subtitle->text() : QString();
}
