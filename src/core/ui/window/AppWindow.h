#pragma once

#include "core/ui/focus/TvKeys.h"
#include "core/ui/window/Navigator.h"

#include <QCoroTask>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <chrono>
#include <optional>

class Clock;
class FloatingLayer;
class Snackbar;
class QTimer;
class QTranslator;

// How an overlay may be closed besides closeDialog.
struct OverlayOptions
{
    // A click on the dimmed area around the panel closes it (with a null result).
    bool barrierDismissible = true;
    // Back (Escape, a remote's Back) closes it (with a null result).
    bool backDismisses = true;
    // Room between the panel's frame and the content; negative: the theme's, for a dialog or a sheet. A
    // content that keeps its own margins takes 0, so its size is the size of the panel the user sees.
    int padding = -1;
    // The panel's largest height, as a share of the window's.
    qreal maxHeightShare = 1.0;
};

// The program's one window: the navigator's pages, the dialogs, sheets and snackbar drawn over them inside
// the window (never a nested event loop, so one grab() shows everything), the app-wide arrow-key focus moves
// and Back. It follows UiLocale: Arabic lays the interface out right to left, and Qt's own controls speak the
// interface language.
//
//     AppWindow window;
//     window.navigator().replaceBase(new HomeScreen(...));
//     const QVariant choice = co_await window.showDialog(new ConfirmPanel(...));
//     co_await window.showSnackbar(QStringLiteral("Saved"));              // 4 s by default
//
// Keys that no control used arrive here: an arrow moves the focus to the nearest control in that direction
// within the top page or overlay (not while a text field has the focus; repeats included; with nothing
// focused it focuses the first control), and Back goes to Navigator::back(). Floating layers (FloatingLayer, the
// mini player) are reached from the page by an arrow that finds nothing left on it in their direction, or by F6,
// and left again by Back, F6 or an arrow past their edge.
//
// The window sets the theme's scale from its size (Theme::scaleFor), so every screen grows with it; F11 and
// Alt+Enter switch between full screen and a normal window.
class AppWindow : public QWidget
{
    Q_OBJECT
public:
    explicit AppWindow(QWidget* parent = nullptr);
    ~AppWindow() override;

    // The window that holds widget, or null.
    static AppWindow* of(const QWidget* widget);

    Navigator& navigator() { return *m_navigator; }

    // A modal dialog: a panel centred over a dimmed window. Completes with the result given to closeDialog,
    // or null when dismissed. The window takes ownership of content.
    QCoro::Task<QVariant> showDialog(QWidget* content, OverlayOptions options = {});
    // A modal bottom sheet: a panel along the bottom edge. Completes as showDialog does.
    QCoro::Task<QVariant> showBottomSheet(QWidget* content, OverlayOptions options = {});

    // A short message along the bottom that takes no focus and goes after duration. A new snackbar replaces
    // the one shown (the newest message is the one that matters; errors must not queue up behind each other);
    // the replaced one's task completes then. Completes when this snackbar goes.
    QCoro::Task<> showSnackbar(const QString& text, std::chrono::milliseconds duration = std::chrono::seconds(4));
    // A snackbar that offers one action (an "Undo"), shown and replaced like any other. Completes with true when
    // the action was chosen before the snackbar went, false when its time ran out or another one replaced it. With
    // takeFocus its action takes the keyboard focus at once (for when the control that asked for it is gone);
    // the focus goes back where it came from when the snackbar goes. The keyboard reaches it as a floating layer.
    QCoro::Task<bool> showSnackbarAction(
        const QString& text, const QString& action, std::chrono::milliseconds duration, bool takeFocus = false);
    void hideSnackbar();
    // The text of the snackbar shown, or an empty string.
    QString snackbarText() const;
    // The snackbar shown, or null.
    Snackbar* snackbar() const;

    // The clock of the snackbar timers; the system clock unless a test gives its own.
    void setClock(Clock* clock) { m_clock = clock; }
    bool isWide() const;
    // The size the window ends at: a full-screen window's is its screen's, while it still passes through the size
    // it showed at; once the window system has shown it, the size it has.
    QSize settledSize() const;
    // Full screen, or back to the normal, resizable window it was before. Where no window manager honours full
    // screen (a bare X session), the window covers its screen itself, and leaving full screen gives a window of the
    // plain 1280x720 size (no larger than the screen) at the screen's top left.
    void toggleFullScreen();
    // True once the window found no window manager honouring its full-screen request and sized itself instead.
    bool placesItself() const { return m_placesItself; }

    // The program is leaving and will end without deleting this window: every open page, the top one first, saves
    // or tells what its destructor would (Page::leaveProgram). Nothing of the window is used afterwards.
    void leaveProgram();

    // Holds the focus on the window itself, which counts as "nothing focused" (used between screens).
    void parkFocus();
    // Keeps the snackbar above pages and overlays.
    void raiseFloatingLayers();
    // Sends the focus from a floating layer back to the control of the top page it came from (or the page's first
    // control when that one went).
    void returnFromFloatingLayer();

Q_SIGNALS:
    void snackbarShown(const QString& text, int durationMs);
    void wideChanged(bool wide);
    // After the theme took the window's new scale; the pages' WideLayouts rebuild them then.
    void scaleChanged(qreal scale);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QCoro::Task<QVariant> showOverlay(QWidget* content, Navigator::EntryKind kind, OverlayOptions options);
    // Shows a new snackbar in place of the one shown, gone after duration.
    Snackbar* openSnackbar(const QString& text, const QString& action, std::chrono::milliseconds duration);
    void onFocusChanged(QWidget* old, QWidget* now);
    FloatingLayer* floatingLayerOf(const QWidget* widget) const;
    // Enters a shown floating layer that lies in direction from the control from (any, without a direction).
    bool enterFloatingLayer(const QWidget* from, std::optional<FocusDirection> direction);
    void applyUiLocale();
    // Gives a full-screen window that did not get its screen the screen's geometry.
    void coverScreen();

    Navigator* m_navigator;
    Clock* m_clock;
    QPointer<Snackbar> m_snackbar;
    QTranslator* m_qtTranslator = nullptr;
    QMetaObject::Connection m_focusWatch;
    // The page's control that held the focus before it went into a floating layer.
    QPointer<QWidget> m_floatingReturn;
    bool m_wide = false;
    // The window system has shown the window: its size is what it is, whatever its state says.
    bool m_placed = false;
    // No window manager honoured full screen: the window sizes itself to its screen and back.
    bool m_placesItself = false;
    // While it places itself: it covers its screen (full screen by its own hand).
    bool m_coversScreen = false;
    QTimer* m_fullScreenCheck;
};

// Closes the dialog or sheet that holds context (the panel's content or anything inside it), with a result.
void closeDialog(const QWidget* context, const QVariant& result = {});
