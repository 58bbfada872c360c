/*
 * Paints a themed strip around a word-wrapped label and reports its end through one signal. The
 * constructor neither positions nor shows the strip; place() reads the window's size at that
 * moment, so it has to run again after a resize.
 */
#include "core/ui/Snackbar.h"

#include "core/ui/BoxFrame.h"
#include "core/ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kMaxWidth = 560;
constexpr int kMargin = 16;
}

Snackbar::Snackbar(const QString& text, QWidget* window)
    : QWidget(window)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_label = new QLabel(text, this);
    m_label->setWordWrap(true);
    const TextStyle& style = theme().snackbarText;
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    m_label->setPalette(palette);
    m_label->setFont(style.font(m_label->font()));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(theme().space.l, theme().space.m + 2, theme().space.l, theme().space.m + 2);
    layout->addWidget(m_label);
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

void Snackbar::place()
{
    const QWidget* window = parentWidget();
    // A 1280 wide window gives min(560, 1248) = 560, a 400 wide one 368.
    const int width = std::min(kMaxWidth, window->width() - 2 * kMargin);
    // The wrapped label's height depends on the width; sizeHint() answers when the layout has no
    // such height.
    const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
    setGeometry((window->width() - width) / 2, window->height() - height - kMargin, width, height);
    raise();
}

void Snackbar::dismiss()
{
    if (m_closed)
        return;
    // Set before the signal, so a slot that dismisses again returns early.
    m_closed = true;
    hide();
    Q_EMIT closed();
}

void Snackbar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    BoxFrame::paintBox(painter, QRectF(rect()), theme().snackbar);
}
