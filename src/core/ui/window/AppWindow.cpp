#include "core/ui/window/AppWindow.h"

#include "core/i18n/UiLocale.h"
#include "core/i18n/UiTexts.h"
#include "core/ui/Theme.h"
#include "core/ui/focus/DirectionalFocus.h"
#include "core/ui/focus/TvKeys.h"
#include "core/ui/window/FloatingLayer.h"
#include "core/ui/window/OverlayPanel.h"
#include "core/ui/window/Page.h"
#include "core/ui/window/Snackbar.h"
#include "core/ui/window/WideLayout.h"
#include "platform/Clock.h"
#include "platform/QueuedWork.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScreen>
#include <QShortcut>
#include <QTextEdit>
#include <QTimer>
#include <QTranslator>
#include <QWindow>

#include <memory>
#include <utility>

namespace {

// Text fields keep their arrow keys: the caret moves, and nothing else happens.
bool keepsArrows(const QWidget* widget)
{
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget)
        || qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget);
}

constexpr std::chrono::milliseconds fullScreenGrantWait(1500);

bool isLayerKey(const QKeyEvent* event)
{
    return event->key() == Qt::Key_F6 && TvKeys::hasNoModifiers(event);
}

// Puts the theme back to the plain size and takes a translator of the toolkit's texts out when it is deleted.
class PlainThemeAfterChildren : public QObject
{
public:
    PlainThemeAfterChildren(QTranslator* translator, QObject* parent)
        : QObject(parent)
        , m_translator(translator)
    {
    }

    ~PlainThemeAfterChildren() override
    {
        if (m_translator) {
            QCoreApplication::removeTranslator(m_translator);
            delete m_translator;
        }
        Theme::setScale(1);
    }

private:
    QTranslator* m_translator;
};

} // namespace

AppWindow::AppWindow(QWidget* parent)
    : QWidget(parent)
    , m_navigator(new Navigator(this))
    , m_clock(&Clock::system())
    , m_fullScreenCheck(new QTimer(this))
{
    Theme::install(*qApp);
    // Pages and the snackbar left open when the window is torn down complete their awaiting side through queued
    // calls; this delivers them even when the window outlives the event loop.
    finishQueuedWorkAtExit();
    setWindowTitle(UiTexts::productName());
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(false);
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, &AppWindow::onFocusChanged);
    connect(&UiLocale::instance(), &UiLocale::changed, this, &AppWindow::applyUiLocale);
    applyUiLocale();
    // Shortcuts rather than keys: a focused text field or button would otherwise keep them.
    // A window manager answers a full-screen request at once; one that has not within this time is not there.
    m_fullScreenCheck->setSingleShot(true);
    m_fullScreenCheck->setInterval(fullScreenGrantWait);
    connect(m_fullScreenCheck, &QTimer::timeout, this, &AppWindow::coverScreen);
    for (const QKeySequence& keys : { QKeySequence(Qt::Key_F11), QKeySequence(Qt::ALT | Qt::Key_Return),
             QKeySequence(QKeyCombination(Qt::AltModifier | Qt::KeypadModifier, Qt::Key_Enter)) }) {
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, &AppWindow::toggleFullScreen);
    }
}

AppWindow::~AppWindow()
{
    // The children go after this destructor, moving the focus as they go; this object no longer listens.
    disconnect(m_focusWatch);
    if (m_snackbar)
        m_snackbar->dismiss();
    // Whatever is built after this window (another window, a page on its own) starts at the plain size, without
    // this window's translation of the toolkit's texts. Both changes restyle or retranslate every widget there is,
    // so they wait until this window's pages are gone: done here, they laid out every page again just before
    // deleting it, which was most of the time the program took to leave. The children go in the order they came,
    // so one made now goes last.
    new PlainThemeAfterChildren(std::exchange(m_qtTranslator, nullptr), this);
}

AppWindow* AppWindow::of(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* window = qobject_cast<AppWindow*>(const_cast<QWidget*>(w)))
            return window;
    }
    return nullptr;
}

QCoro::Task<QVariant> AppWindow::showDialog(QWidget* content, OverlayOptions options)
{
    return showOverlay(content, Navigator::EntryKind::dialog, options);
}

QCoro::Task<QVariant> AppWindow::showBottomSheet(QWidget* content, OverlayOptions options)
{
    return showOverlay(content, Navigator::EntryKind::sheet, options);
}

QCoro::Task<QVariant> AppWindow::showOverlay(QWidget* content, Navigator::EntryKind kind, OverlayOptions options)
{
    auto* overlay = new OverlayPanel(content, kind, options, this);
    return m_navigator->pushEntry(overlay, kind, options.backDismisses);
}

Snackbar* AppWindow::openSnackbar(const QString& text, const QString& action, std::chrono::milliseconds duration)
{
    hideSnackbar();
    auto* bar = new Snackbar(text, this, action);
    m_snackbar = bar;
    ClockTimer* timer = m_clock->createTimer().release();
    timer->setParent(bar);
    timer->setSingleShot(true);
    connect(timer, &ClockTimer::timeout, bar, &Snackbar::dismiss);
    connect(bar, &Snackbar::closed, bar, &QObject::deleteLater);
    bar->place();
    bar->show();
    timer->start(duration);
    Q_EMIT snackbarShown(text, static_cast<int>(duration.count()));
    return bar;
}

QCoro::Task<> AppWindow::showSnackbar(const QString& text, std::chrono::milliseconds duration)
{
    Snackbar* bar = openSnackbar(text, QString(), duration);
    // The window may go first, taking the snackbar with it: that ends the wait too.
    auto closing = signalOrDestroyed(bar, &Snackbar::closed);
    co_await std::move(closing);
}

QCoro::Task<bool> AppWindow::showSnackbarAction(
    const QString& text, const QString& action, std::chrono::milliseconds duration, bool takeFocus)
{
    Snackbar* bar = openSnackbar(text, action, duration);
    auto chosen = std::make_shared<bool>(false);
    connect(bar, &Snackbar::actionChosen, bar, [chosen] { *chosen = true; });
    if (takeFocus)
        bar->takeFocus();
    auto closing = signalOrDestroyed(bar, &Snackbar::closed);
    co_await std::move(closing);
    co_return *chosen;
}

void AppWindow::hideSnackbar()
{
    if (m_snackbar)
        m_snackbar->dismiss();
    m_snackbar = nullptr;
}

QString AppWindow::snackbarText() const
{
    return m_snackbar && m_snackbar->isVisible() ? m_snackbar->text() : QString();
}

Snackbar* AppWindow::snackbar() const
{
    return m_snackbar && m_snackbar->isVisible() ? m_snackbar.data() : nullptr;
}

bool AppWindow::isWide() const
{
    return WideLayout::isWide(this);
}

void AppWindow::toggleFullScreen()
{
    // Without a window manager the window's state is nobody's answer (the X platform keeps reading back the full
    // screen it asked for): the window's own record says which way to go.
    const bool full = m_placesItself ? m_coversScreen : isFullScreen();
    if (full) {
        showNormal();
        // Nobody gives the window its former size back: the plain one, on the screen.
        if (m_placesItself && screen()) {
            m_coversScreen = false;
            setGeometry(QRect(screen()->geometry().topLeft(),
                QSize(Theme::unitWidth, Theme::unitHeight).boundedTo(screen()->geometry().size())));
        }
        return;
    }
    showFullScreen();
    if (m_placesItself)
        coverScreen();
    else
        m_fullScreenCheck->start();
}

void AppWindow::coverScreen()
{
    if (!screen() || (!m_placesItself && !isFullScreen()))
        return;
    if (!m_placesItself && geometry() == screen()->geometry())
        return;
    // A bare X session (a TV computer that starts only this program) has no window manager to honour the request:
    // the window would stay where and as large as it was, the rest of the screen black.
    m_placesItself = true;
    m_coversScreen = true;
    setGeometry(screen()->geometry());
}

void AppWindow::leaveProgram()
{
    // Where the focus lands meanwhile no longer matters. The window is not hidden: hiding sends every widget of
    // every page a hide event, a walk as long as deleting them; it goes from the screen when the process ends.
    disconnect(m_focusWatch);
    for (QWidget* widget : m_navigator->pages()) {
        if (auto* page = qobject_cast<Page*>(widget))
            page->leaveProgram();
    }
}

void AppWindow::parkFocus()
{
    setFocus(Qt::OtherFocusReason);
}

void AppWindow::raiseFloatingLayers()
{
    if (m_snackbar)
        m_snackbar->raise();
}

void AppWindow::keyPressEvent(QKeyEvent* event)
{
    QWidget* focused = QApplication::focusWidget();
    if (floatingLayerOf(focused)) {
        // Inside a floating layer the arrows walk its controls and leave it past its edge; Back and F6 leave it.
        if (const auto direction = TvKeys::arrowDirection(event)) {
            event->accept();
            if (!DirectionalFocus::move(floatingLayerOf(focused), focused, *direction))
                returnFromFloatingLayer();
            return;
        }
        if (isLayerKey(event) || (TvKeys::isBack(event) && !event->isAutoRepeat())) {
            event->accept();
            returnFromFloatingLayer();
            return;
        }
    }
    if (const auto direction = TvKeys::arrowDirection(event)) {
        event->accept();
        QWidget* scope = m_navigator->top();
        if (!scope)
            return;
        if (focused && keepsArrows(focused))
            return;
        if (!focused || focused == this || !scope->isAncestorOf(focused)) {
            // Nothing focused: the first control takes the focus, so a remote is never stranded.
            DirectionalFocus::focus(DirectionalFocus::firstCandidate(scope));
            return;
        }
        if (!DirectionalFocus::move(scope, focused, *direction))
            enterFloatingLayer(focused, direction);
        return;
    }
    if (isLayerKey(event)) {
        event->accept();
        enterFloatingLayer(focused, std::nullopt);
        return;
    }
    if (TvKeys::isBack(event)) {
        event->accept();
        // A held Back would otherwise unwind the whole stack.
        if (!event->isAutoRepeat())
            m_navigator->back();
        return;
    }
    QWidget::keyPressEvent(event);
}

QSize AppWindow::settledSize() const
{
    // A full-screen window passes through other sizes on its way (the one it shows at, first); it ends at its
    // screen's size.
    if (isFullScreen() && screen() && !m_placed)
        return screen()->size();
    return size();
}

void AppWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_placed && windowHandle())
        windowHandle()->installEventFilter(this);
}

bool AppWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The first time the window is on screen it has the size the window system gave it. A full-screen window that
    // did not get its screen's size has no window manager to grant it, and takes the screen itself.
    if (watched == windowHandle() && event->type() == QEvent::Expose && !m_placed && windowHandle()->isExposed()) {
        const QSize assumed = settledSize();
        m_placed = true;
        windowHandle()->removeEventFilter(this);
        if (assumed != size())
            coverScreen();
    }
    return QWidget::eventFilter(watched, event);
}

void AppWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Put full screen before it shows, the window knows its scale before its pages are made: they are styled once,
    // at that scale, rather than made and styled again when the window reaches the screen's size.
    if (event->type() == QEvent::WindowStateChange && !isVisible() && Theme::setScale(Theme::scaleFor(settledSize())))
        Q_EMIT scaleChanged(Theme::scale());
}

void AppWindow::resizeEvent(QResizeEvent* event)
{
    // Before the pages take their new size, so that what they rebuild is drawn at the new scale.
    const bool scaleChanged = Theme::setScale(Theme::scaleFor(settledSize()));
    QWidget::resizeEvent(event);
    for (QObject* child : children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget && m_navigator->entryOf(widget) == widget)
            widget->setGeometry(rect());
    }
    if (m_snackbar)
        m_snackbar->place();
    const bool wide = isWide();
    if (wide != m_wide) {
        m_wide = wide;
        Q_EMIT wideChanged(wide);
    }
    if (scaleChanged)
        Q_EMIT this->scaleChanged(Theme::scale());
}

void AppWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), theme().color.screen);
}

bool AppWindow::focusNextPrevChild(bool next)
{
    // Tab cycles within the top page or overlay, as the arrows do, or within the floating layer that holds the
    // focus. A floating layer that hid, or whose last control did (Qt asks here for the next one), gives the focus
    // back.
    QWidget* scope = floatingLayerOf(QApplication::focusWidget());
    if (scope && (!scope->isVisible() || DirectionalFocus::candidates(scope).isEmpty())) {
        returnFromFloatingLayer();
        return true;
    }
    if (!scope)
        scope = m_navigator->top();
    if (!scope)
        return QWidget::focusNextPrevChild(next);
    QWidget* focused = QApplication::focusWidget();
    const QWidget* holder = focused ? focused->parentWidget() : nullptr;
    if (holder && scope->isAncestorOf(focused) && (holder == scope || holder->isVisibleTo(scope))
        && !DirectionalFocus::isCandidate(focused, scope)) {
        // The focused control itself hid or was disabled where it stands (a "Next" that goes at the last
        // item), while the row around it stays: the focus stays where the user's eye is, on its neighbour in
        // the row, rather than jumping to the first control of the page.
        if (QWidget* neighbour = DirectionalFocus::nearestInRow(scope, focused)) {
            DirectionalFocus::focus(neighbour);
            return true;
        }
    }
    const QList<QWidget*> all = DirectionalFocus::candidates(scope);
    if (all.isEmpty())
        return true;
    const qsizetype at = all.indexOf(focused);
    qsizetype target = 0;
    if (at >= 0)
        target = (at + (next ? 1 : all.size() - 1)) % all.size();
    else if (!next)
        target = all.size() - 1;
    DirectionalFocus::focus(all.at(target));
    return true;
}

void AppWindow::onFocusChanged(QWidget* old, QWidget* now)
{
    if (!now || now == this || now->window() != this || m_navigator->isChanging())
        return;
    QWidget* scope = m_navigator->top();
    if (!scope || scope->isAncestorOf(now) || scope == now)
        return;
    if (floatingLayerOf(now)) {
        if (old && (old == scope || scope->isAncestorOf(old)))
            m_floatingReturn = old;
        return;
    }
    // The focus left the top page or overlay (a click under it, a hidden control handing it along the tab
    // chain): bring it back inside.
    if (old && old != this && scope->isAncestorOf(old) && DirectionalFocus::isCandidate(old, scope))
        DirectionalFocus::focus(old);
    else if (QWidget* first = DirectionalFocus::firstCandidate(scope))
        DirectionalFocus::focus(first);
    else
        parkFocus();
}

FloatingLayer* AppWindow::floatingLayerOf(const QWidget* widget) const
{
    for (const QWidget* at = widget; at && at != this; at = at->parentWidget()) {
        if (at->parentWidget() == this)
            return qobject_cast<FloatingLayer*>(const_cast<QWidget*>(at));
    }
    return nullptr;
}

bool AppWindow::enterFloatingLayer(const QWidget* from, std::optional<FocusDirection> direction)
{
    // Dialogs and sheets stay modal.
    QWidget* page = m_navigator->topPage();
    if (!page || m_navigator->top() != page)
        return false;
    if (direction && page->property(FloatingLayer::arrowsStayOnPageProperty).toBool())
        return false;
    const QRect origin = from && from != this ? QRect(from->mapTo(this, QPoint(0, 0)), from->size()) : rect();
    for (FloatingLayer* layer : findChildren<FloatingLayer*>(Qt::FindDirectChildrenOnly)) {
        if (!layer->isVisible() || (direction && !DirectionalFocus::liesBeyond(origin, layer->geometry(), *direction)))
            continue;
        if (layer->takeFocus())
            return true;
    }
    return false;
}

void AppWindow::returnFromFloatingLayer()
{
    QWidget* scope = m_navigator->top();
    QWidget* back = std::exchange(m_floatingReturn, nullptr);
    if (scope && back && (back == scope || (scope->isAncestorOf(back) && DirectionalFocus::isCandidate(back, scope))))
        DirectionalFocus::focus(back);
    else if (QWidget* first = scope ? DirectionalFocus::firstCandidate(scope) : nullptr)
        DirectionalFocus::focus(first);
    else if (scope && scope->focusPolicy() != Qt::NoFocus)
        scope->setFocus(Qt::OtherFocusReason);
    else
        parkFocus();
}

void AppWindow::applyUiLocale()
{
    const UiLocale& uiLocale = UiLocale::instance();
    setLocale(uiLocale.locale());
    QGuiApplication::setLayoutDirection(uiLocale.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    if (m_qtTranslator) {
        QCoreApplication::removeTranslator(m_qtTranslator);
        delete m_qtTranslator;
        m_qtTranslator = nullptr;
    }
    if (uiLocale.code() == QLatin1String("en"))
        return;
    auto translator = std::make_unique<QTranslator>();
    if (translator->load(
            QStringLiteral("qtbase_") + uiLocale.code(), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        m_qtTranslator = translator.release();
        QCoreApplication::installTranslator(m_qtTranslator);
    }
}

void closeDialog(const QWidget* context, const QVariant& result)
{
    AppWindow* window = AppWindow::of(context);
    if (!window)
        return;
    // Only a dialog or a sheet: a page inside which the call is made stays open.
    Navigator& navigator = window->navigator();
    for (const QWidget* w = context; w; w = w->parentWidget()) {
        QWidget* entry = navigator.entryOf(w);
        if (!entry)
            return;
        if (navigator.kindOf(entry) != Navigator::EntryKind::page) {
            navigator.close(entry, result);
            return;
        }
        w = entry;
    }
}
