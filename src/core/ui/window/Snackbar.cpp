/*
 * Shows a short text in a strip near the bottom of its parent, with a button when an action is
 * given. The button's press emits actionChosen and then goes through dismiss, as the destructor
 * does, so both end in the same hide and closed signal. The m_closed flag is shared by these paths
 * and also bars the strip from taking the focus.
 */
#include "core/ui/window/Snackbar.h"

#include "core/ui/Theme.h"
#include "core/ui/controls/BoxFrame.h"
#include "core/ui/controls/TvButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kMaxWidth = 560;
constexpr int kMargin = 16;
} // namespace

Snackbar::Snackbar(const QString& text, QWidget* window, const QString& action)
    : FloatingLayer(window)
{
    setFocusPolicy(Qt::NoFocus);
    m_label = new QLabel(text, this);
    m_label->setWordWrap(true);
    const TextStyle& style = theme().snackbarText;
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    m_label->setPalette(palette);
    m_label->setFont(style.font(m_label->font()));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(theme().space.l, theme().space.m + 2, theme().space.l, theme().space.m + 2);
    layout->addWidget(m_label, 1);
    if (action.isEmpty()) {
        // With no button to press, clicks go through the strip to what lies under it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        return;
    }
    // The strip keeps its height: the button's own room is taken from the strip's margins.
    layout->setContentsMargins(theme().space.l, theme().space.xs, theme().space.s, theme().space.xs);
    m_action = new TvButton(theme().textButton, [this] {
        if (m_closed)
            return;
        // The choice is announced before closed, so a listener to both can tell a chosen action
        // from a plain dismissal.
        Q_EMIT actionChosen();
        dismiss();
    });
    m_action->setObjectName(QStringLiteral("snackbarAction"));
    m_action->setText(action);
    layout->addWidget(m_action, 0, Qt::AlignVCenter);
}

Snackbar::~Snackbar()
{
    // Whoever awaits this snackbar learns that it is gone.
    dismiss();
}

QString Snackbar::text() const
{
    return m_label->text();
}

QString Snackbar::actionText() const
{
    return m_action ? m_action->text() : QString();
}

TvButton* Snackbar::actionButton() const
{
    return m_action;
}

void Snackbar::place()
{
    const QWidget* window = parentWidget();
    // A parent 1920 wide gives min(560, 1888) = 560 at x = 680; one 400 wide gives 368 at x = 16.
    // The height follows from this width because the label wraps.
    const int width = std::min(kMaxWidth, window->width() - 2 * kMargin);
    const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
    setGeometry((window->width() - width) / 2, window->height() - height - kMargin, width, height);
    raise();
}

void Snackbar::dismiss()
{
    if (m_closed)
        return;
    // Set before hiding and emitting, so that a slot calling dismiss again returns at once and
    // closed is emitted only once.
    m_closed = true;
    hide();
    Q_EMIT closed();
}

bool Snackbar::takeFocus()
{
    // Without a button, or once closed or hidden, there is nothing to focus, and false tells the
    // caller so.
    if (!m_action || m_closed || !isVisible())
        return false;
    m_action->setFocus(Qt::OtherFocusReason);
    return true;
}

void Snackbar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    BoxFrame::paintBox(painter, QRectF(rect()), theme().snackbar);
}
