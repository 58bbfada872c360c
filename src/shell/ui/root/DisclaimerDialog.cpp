/*
 * Shows a notice that the user must agree to, and remembers the agreement in the preferences.
 * showDisclaimerIfNeeded checks the stored flag and the screen, then builds the dialog and waits
 * on the window's showDialog. The button's handler starts acceptDisclaimer, which stores the flag
 * and closes the dialog. The dialog makes its whole content in rebuild, and again when the window
 * changes between wide and narrow, so pointers to the button and the text area are good only until
 * the next build.
 */
#include "shell/ui/root/DisclaimerDialog.h"

#include "core/i18n/UiTexts.h"
#include "core/ui/AppIcon.h"
#include "core/ui/Theme.h"
#include "core/ui/controls/BoxFrame.h"
#include "core/ui/controls/StyledLabel.h"
#include "core/ui/controls/TvButton.h"
#include "core/ui/controls/TvScrollArea.h"
#include "core/ui/focus/TvKeys.h"
#include "core/ui/window/AppWindow.h"
#include "core/ui/window/WideLayout.h"
#include "platform/PreferenceKeys.h"
#include "platform/PreferenceStore.h"
#include "platform/QueuedWork.h"
#include "platform/Spawn.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The dialog's layout table, wide and narrow, in units of a 1280x720 window; its panel (frame included) is at
// most maxWidth wide and 0.85 of the window high.
struct DisclaimerMetrics
{
    int maxWidth;
    int margin;
    int iconTile;
    int icon;
    int titleSize;
    int bodySize;
    int buttonHeight;
};

// The values stand in the order of the struct's fields, so a field added or moved there needs the
// same change in both rows. Wide, for example, gives maxWidth 500, margin 32 and buttonHeight 50.
DisclaimerMetrics metricsFor(bool wide)
{
    if (wide)
        return { 500, 32, 56, 28, 22, 15, 50 };
    return { 380, 24, 48, 24, 18, 13, 46 };
}

constexpr qreal maxHeightShare = 0.85;

// The icon's square on the accent gradient.
class GradientTile : public QWidget
{
public:
    GradientTile(int size, int iconSize, QWidget* parent = nullptr)
        : QWidget(parent)
    {
        setFixedSize(Theme::px(size), Theme::px(size));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new IconView(AppIcon::info, Theme::px(iconSize), theme().color.onAccent), 0, Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        gradient.setColorAt(0, theme().color.accent);
        gradient.setColorAt(1, theme().color.accentGradientEnd);
        painter.setBrush(gradient);
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(rect(), theme().iconTile.radius, theme().iconTile.radius);
    }
};

// Reading and writing the flag both go through this one key, which is built on the first call and
// kept.
const QString& acceptedKey()
{
    static const QString key = PreferenceKeys::disclaimerAccepted.key();
    return key;
}

} // namespace

// The outer layout lives as long as the dialog and must be there before the first rebuild, which
// only swaps the content inside it.
DisclaimerDialog::DisclaimerDialog(std::function<void()> onAccept, QWidget* parent)
    : QWidget(parent)
    , m_onAccept(std::move(onAccept))
    , m_layout(new WideLayout(this))
{
    setObjectName(QStringLiteral("disclaimerDialog"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    connect(m_layout, &WideLayout::wideChanged, this, &DisclaimerDialog::rebuild);
    rebuild();
}

QWidget* DisclaimerDialog::agreeButton() const
{
    return m_agree;
}

// Goes by the width class of the content as built, not by the window's present one, so the hint
// fits what is on show.
int DisclaimerDialog::maxWidth() const
{
    return Theme::px(metricsFor(m_builtWide).maxWidth);
}

QSize DisclaimerDialog::sizeHint() const
{
    // As wide as the table allows; the panel narrows it when the window is smaller.
    const int width = maxWidth();
    // The text wraps, so the height depends on the width and is asked for at this one.
    return { width, heightForWidth(width) };
}

bool DisclaimerDialog::event(QEvent* event)
{
    // The dialog can be built before it is in a window, when its width class may not be the one it
    // is shown with. Both events check again, and the comparison keeps an unchanged class from
    // building everything anew.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
        if (m_builtWide != WideLayout::isWide(this))
            rebuild();
    }
    return QWidget::event(event);
}

void DisclaimerDialog::rebuild()
{
    const bool wide = WideLayout::isWide(this);
    // Read before the old content is hidden, because hiding a focused button takes its focus away.
    const bool hadFocus = m_agree && m_agree->hasFocus();
    m_builtWide = wide;
    const DisclaimerMetrics metrics = metricsFor(wide);
    if (m_content) {
        // deleteLater waits for the event loop, so the old content is hidden at once; a hidden
        // widget takes no room in the layout beside the new one.
        m_content->hide();
        m_content->deleteLater();
    }
    // Grown with the window like the text inside: a panel kept at its 1280x720 width would hide the text's end.
    setMaximumWidth(Theme::px(metrics.maxWidth));

    m_content = new QWidget;
    auto* layout = new QVBoxLayout(m_content);
    const int margin = Theme::px(metrics.margin);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(theme().space.l);
    layout->addWidget(new GradientTile(metrics.iconTile, metrics.icon), 0, Qt::AlignHCenter);

    auto* title = new StyledLabel(UiTexts::disclaimerTitle(), theme().text.title.withSize(metrics.titleSize));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    layout->addWidget(title);

    // The label reads rich text, so each paragraph is escaped: an "&" goes in as "&amp;". The
    // paragraph is the last argument, so a "%1" inside it is not replaced.
    QString html;
    for (const QString& paragraph : UiTexts::disclaimerParagraphs())
        html += QStringLiteral("<p style=\"line-height:150%; margin-bottom:%1px\">%2</p>")
                    .arg(metrics.bodySize)
                    .arg(paragraph.toHtmlEscaped());
    auto* body = new StyledLabel(html, theme().text.body.withSize(metrics.bodySize));
    body->setObjectName(QStringLiteral("disclaimerBody"));
    body->setTextFormat(Qt::RichText);
    body->setWordWrap(true);
    body->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll = new TvScrollArea;
    m_scroll->setObjectName(QStringLiteral("disclaimerScroll"));
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFitsContentHeight(true);
    m_scroll->setWidget(body);
    // One arrow press moves a line and a half: a line spacing of 20 gives a step of 30.
    m_scroll->verticalScrollBar()->setSingleStep(QFontMetrics(body->font()).lineSpacing() * 3 / 2);
    layout->addWidget(m_scroll, 1);

    // m_onAccept is read when the button is pressed, so a handler set after the build works, and
    // one handler serves every rebuild.
    m_agree = new TvButton(theme().primaryButton.withHeight(metrics.buttonHeight), [this] {
        if (m_onAccept)
            m_onAccept();
    });
    m_agree->setText(UiTexts::iAgree());
    m_agree->setObjectName(QStringLiteral("disclaimerAgree"));
    m_agree->setAutofocus(true);
    layout->addWidget(m_agree);

    this->layout()->addWidget(m_content);
    updateGeometry();
    if (hadFocus)
        m_agree->setFocus(Qt::OtherFocusReason);
}

void DisclaimerDialog::keyPressEvent(QKeyEvent* event)
{
    // The button takes only Select and Enter: the arrows and the page keys that it leaves scroll the text.
    QScrollBar* bar = m_scroll ? m_scroll->verticalScrollBar() : nullptr;
    // When the whole text fits (maximum 0) or a modifier is held, the key goes on to QWidget,
    // which leaves it to the parent. Otherwise it is accepted even at the text's end, so a further
    // Down does not leave the dialog.
    if (bar && bar->maximum() > 0 && TvKeys::hasNoModifiers(event)) {
        switch (event->key()) {
        case Qt::Key_Up:
            bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
            event->accept();
            return;
        case Qt::Key_Down:
            bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            event->accept();
            return;
        case Qt::Key_PageUp:
            bar->triggerAction(QAbstractSlider::SliderPageStepSub);
            event->accept();
            return;
        case Qt::Key_PageDown:
            bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
            event->accept();
            return;
        default:
            break;
        }
    }
    QWidget::keyPressEvent(event);
}

QCoro::Task<> acceptDisclaimer(QWidget* dialogContext, PreferenceStore& preferences)
{
    // The dialog may go while the coroutine waits, so it is looked at again before closing. The
    // preferences are used only before that wait.
    QPointer context(dialogContext);
    preferences.setBool(acceptedKey(), true);
    // Closed from the event loop, not from inside the button's own key or click handler that started this.
    QTimer hop;
    hop.setSingleShot(true);
    hop.start(0);
    auto hopped = signalOrDestroyed(&hop, &QTimer::timeout);
    co_await std::move(hopped);
    if (context)
        closeDialog(context);
}

QCoro::Task<> showDisclaimerIfNeeded(QWidget* screen, PreferenceStore& preferences)
{
    QPointer guard(screen);
    // A flag that was never stored counts as not accepted.
    if (preferences.boolOr(acceptedKey(), false))
        co_return;
    if (!guard || !guard->isVisible())
        co_return;
    AppWindow* window = AppWindow::of(guard);
    if (!window)
        co_return;
    // Made with an empty handler, since the real one needs a guarded pointer to the dialog itself.
    auto* dialog = new DisclaimerDialog({});
    QPointer<QWidget> dialogGuard(dialog);
    PreferenceStore* store = &preferences;
    dialog->setOnAccept([dialogGuard, store] {
        if (dialogGuard)
            spawn(acceptDisclaimer(dialogGuard, *store), QStringLiteral("disclaimer"));
    });
    // The dialog draws its own margins inside the panel, so the panel the user sees keeps the table's width.
    OverlayOptions options;
    options.barrierDismissible = false;
    options.backDismisses = false;
    options.padding = 0;
    // In a window 720 high the panel gets at most 612; text beyond that scrolls.
    options.maxHeightShare = maxHeightShare;
    co_await window->showDialog(dialog, options);
}
