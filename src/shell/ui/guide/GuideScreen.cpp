/*
 * Builds the guide screen: a header above a stack of three pages (spinner, "no channels" text,
 * programme grid), plus the details dialog of a programme. Construction only wires things up; the
 * first show starts the guide state, and from then on that state's signals choose the page and
 * refresh the grid. The grid reports presses as row and programme indices, which are looked up in
 * the state to open the dialog or set a reminder. The grid works on references to the state and
 * the logo pictures, so both are made before it.
 */
#include "shell/ui/guide/GuideScreen.h"

#include "core/i18n/Translations.h"
#include "core/i18n/UiLocale.h"
#include "core/ui/AppIcon.h"
#include "core/ui/AppStyles.h"
#include "core/ui/Theme.h"
#include "core/ui/artwork/PosterImages.h"
#include "core/ui/controls/BoxFrame.h"
#include "core/ui/controls/BusySpinner.h"
#include "core/ui/controls/FocusableTile.h"
#include "core/ui/window/AppWindow.h"
#include "core/ui/window/WideLayout.h"
#include "platform/Spawn.h"
#include "shell/guide/GuideState.h"
#include "shell/services/AppServices.h"
#include "shell/ui/guide/GuideGrid.h"
#include "shell/ui/kit/HomeTiles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString logTag = QStringLiteral("guide");

// A flat bar whose filled part is fixed at construction: the value is clamped to 0..1 and there is
// no setter, so showing another value takes a new bar. The height is fixed and the layout gives
// the width; at 0.25 and 400 pixels wide, the accent covers the first 100. The "progress" property
// exposes the clamped value, not the one passed in.
class ProgressBar : public QWidget
{
public:
    ProgressBar(qreal value, int height)
        : m_value(std::clamp(value, 0.0, 1.0))
    {
        setFixedHeight(height);
        setProperty("progress", m_value);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QColor track = AppStyles::lightText();
        track.setAlphaF(0.15);
        painter.fillRect(rect(), track);
        painter.fillRect(QRectF(0, 0, width() * m_value, height()), AppStyles::accent());
    }

private:
    qreal m_value;
};

} // namespace

GuideScreen::GuideScreen(
    AppServices& services, std::shared_ptr<PlaylistClient> client, std::function<void()> onBack, QWidget* parent)
    : QWidget(parent)
    , m_state(
          new GuideState({ services.database(), services.clock(), services.notifications() }, std::move(client), this))
    , m_wide(new WideLayout(this))
    , m_logos(new PosterImages(this))
{
    setObjectName(QStringLiteral("guideScreen"));
    const bool wide = m_wide->isWide();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(
        Theme::px(wide ? 16 : 10), Theme::px(wide ? 12 : 8), Theme::px(wide ? 16 : 10), Theme::px(wide ? 12 : 8));
    header->setSpacing(Theme::px(10));
    m_back = HomeTiles::iconButton(AppIcon::arrowBack, std::move(onBack));
    m_back->setObjectName(QStringLiteral("guideBack"));
    header->addWidget(m_back);
    header->addWidget(new IconView(AppIcon::calendar, Theme::px(22), AppStyles::accent()));
    m_title = HomeTiles::text(translate(QStringLiteral("guide.title")), wide ? 20 : 16, AppStyles::lightText(), 600);
    header->addWidget(m_title);
    header->addStretch(1);
    QColor pill = theme().color.accent;
    pill.setAlphaF(0.12);
    auto* nowFace = new BoxFrame(BoxStyle { pill, Qt::transparent, 0, 16, {} });
    nowFace->setObjectName(QStringLiteral("guideNowFace"));
    auto* nowRow = new QHBoxLayout(nowFace);
    nowRow->setContentsMargins(Theme::px(12), Theme::px(4), Theme::px(14), Theme::px(4));
    nowRow->setSpacing(Theme::px(6));
    nowRow->addWidget(new IconView(AppIcon::location, Theme::px(16), AppStyles::accent()));
    auto* nowText = HomeTiles::text(translate(QStringLiteral("guide.now")), 14, AppStyles::accent(), 700);
    nowRow->addWidget(nowText);
    // m_grid is assigned further down. The lambda captures this and reads the member when pressed,
    // which cannot happen before the constructor has returned.
    m_now = new FocusableTile(nowFace, [this] { m_grid->scrollToNow(true); });
    m_now->setObjectName(QStringLiteral("guideNow"));
    m_now->setBorderRadius(Theme::px(16));
    m_now->setFixedHeight(Theme::px(40));
    header->addWidget(m_now);
    column->addLayout(header);
    auto* divider = new BoxFrame(theme().divider);
    // Not passed through Theme::px, so the line stays one pixel high at every interface scale.
    divider->setFixedHeight(1);
    column->addWidget(divider);

    // The order in which pages are added is their index: 0 spinner, 1 empty text, 2 grid.
    // applyChannels selects them by these numbers, so a new page goes at the end or the numbers
    // there change too. The first page added is current by default, so the spinner shows until
    // applyChannels runs.
    m_stack = new QStackedWidget;
    auto* busy = new QWidget;
    auto* busyColumn = new QVBoxLayout(busy);
    busyColumn->addWidget(new BusySpinner(36, AppStyles::accent()), 0, Qt::AlignCenter);
    m_stack->addWidget(busy);
    auto* empty = HomeTiles::text(translate(QStringLiteral("guide.noChannels")), 16, AppStyles::mutedText(), 500);
    empty->setObjectName(QStringLiteral("guideEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(empty);
    m_grid = new GuideGrid(*m_state, *m_logos);
    m_grid->setWide(wide);
    m_stack->addWidget(m_grid);
    column->addWidget(m_stack, 1);

    // Labels keep the text they were given, so each is set again here. The grid paints its own
    // content, and a scroll area paints on its viewport, so the update goes to the viewport and
    // not to the grid itself.
    connect(&UiLocale::instance(), &UiLocale::changed, this, [this, nowText, empty] {
        m_title->setText(translate(QStringLiteral("guide.title")));
        nowText->setText(translate(QStringLiteral("guide.now")));
        empty->setText(translate(QStringLiteral("guide.noChannels")));
        m_grid->viewport()->update();
    });
    // A channel change may call for another page, so it goes through applyChannels; a programme
    // change only needs the grid refreshed.
    connect(m_state, &GuideState::channelsChanged, this, &GuideScreen::applyChannels);
    connect(m_state, &GuideState::programmesChanged, m_grid, &GuideGrid::refresh);
    connect(m_state, &GuideState::messageShown, this, [this](const QString& text, std::chrono::milliseconds duration) {
        if (AppWindow* window = AppWindow::of(this))
            spawn(window->showSnackbar(text, duration), logTag);
    });
    connect(m_grid, &GuideGrid::programActivated, this, [this](int row, int program) {
        // The list pointer can be null and the index is tested against the list as it is now, so a
        // press with no matching programme opens nothing.
        const EpgProgramList* programs = m_state->programmesOf(m_state->channels().at(row).streamId);
        if (programs && program >= 0 && program < programs->size())
            showProgrammeDialog(programs->at(program));
    });
    connect(m_grid, &GuideGrid::bellClicked, this, [this](int row, int program) {
        const LiveChannel& channel = m_state->channels().at(row);
        const EpgProgramList* programs = m_state->programmesOf(channel.streamId);
        if (!programs || program < 0 || program >= programs->size())
            return;
        const EpgProgram& chosen = programs->at(program);
        // A bell already set does nothing.
        if (!m_state->hasReminder(GuideState::reminderKey(channel.streamId, chosen)))
            m_state->setReminder(chosen, channel);
    });
    connect(m_wide, &WideLayout::wideChanged, m_grid, &GuideGrid::setWide);
}

// Nothing to release by hand: the state, the width watcher and the pictures have this widget as
// parent, and the layout puts the other widgets under it, so Qt deletes them.
GuideScreen::~GuideScreen() = default;

// Show events come each time the screen is shown again; m_started lets the focus, the start of the
// state and the first page choice happen once only.
void GuideScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    // On a wide window the back arrow takes the focus when the guide first shows; the window's width is known
    // only now, the screen being made before it is placed.
    if (WideLayout::isWide(this))
        m_back->setFocus(Qt::OtherFocusReason);
    m_state->onStart();
    // Picks the page from the state as onStart left it, without relying on a channelsChanged
    // signal having come.
    applyChannels();
}

// Loading is tested before emptiness: while channels are still on their way the list may be empty,
// and the "no channels" text would then be wrong.
void GuideScreen::applyChannels()
{
    if (m_state->loading()) {
        m_stack->setCurrentIndex(0);
        return;
    }
    if (m_state->channels().isEmpty()) {
        m_stack->setCurrentIndex(1);
        return;
    }
    m_stack->setCurrentIndex(2);
    m_grid->refresh();
    // Only the first time the grid has channels does it jump to the present; later channel changes
    // leave the scroll position to the user.
    if (!m_scrolledToNow) {
        m_scrolledToNow = true;
        // After the first frame, when the grid has its size.
        QPointer<GuideGrid> grid(m_grid);
        QTimer::singleShot(0, this, [grid] {
            if (grid)
                grid->scrollToNow(false);
        });
    }
}

void GuideScreen::showProgrammeDialog(const EpgProgram& program)
{
    // Checked before the panel is made, since a panel without a window to show it would have no
    // owner.
    AppWindow* window = AppWindow::of(this);
    if (!window)
        return;
    const bool wide = m_wide->isWide();
    // The present moment, not the one the guide opened at: a guide left open for an hour still tells what is on.
    const QDateTime now = m_state->currentTime();
    const bool airing = program.isAiring(now);
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("programmeDialog"));
    // The overlay draws the theme's panel behind it.
    panel->setFixedWidth(Theme::px(wide ? 460 : 340));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(Theme::px(22), Theme::px(20), Theme::px(22), Theme::px(18));
    column->setSpacing(Theme::px(10));
    auto* title = HomeTiles::text(program.title.isEmpty() ? translate(QStringLiteral("guide.noTitle")) : program.title,
        wide ? 20 : 16, AppStyles::lightText(), 600);
    title->setWordWrap(true);
    column->addWidget(title);
    auto* timeRow = new QHBoxLayout;
    timeRow->setSpacing(Theme::px(8));
    timeRow->addWidget(new IconView(AppIcon::schedule, Theme::px(16), AppStyles::accent()));
    timeRow->addWidget(HomeTiles::text(program.timeRangeLabel(), 14, AppStyles::accent(), 600));
    if (airing) {
        auto* live
            = HomeTiles::pill(translate(QStringLiteral("guide.live")), 11, theme().color.live, 4, QMargins(6, 1, 6, 1));
        live->setObjectName(QStringLiteral("programmeLive"));
        timeRow->addWidget(live);
    }
    timeRow->addStretch(1);
    column->addLayout(timeRow);
    if (airing) {
        // The bar gets the fraction at the moment of opening and does not advance while the dialog
        // stays open.
        auto* progress = new ProgressBar(program.progress(now), 3);
        progress->setObjectName(QStringLiteral("programmeProgress"));
        column->addWidget(progress);
    }
    if (!program.description.isEmpty()) {
        auto* description = HomeTiles::text(program.description, 14, AppStyles::mutedText());
        description->setWordWrap(true);
        // Caps a long description at about eight lines so that the dialog cannot outgrow the
        // window: with a line spacing of 18 the limit is 18 * 8 + 4 = 148 pixels. A shorter text
        // takes only the height it needs.
        description->setMaximumHeight(QFontMetrics(description->font()).lineSpacing() * 8 + 4);
        column->addWidget(description);
    }
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    // The button's callback holds a guarded pointer, which turns null once the panel is deleted,
    // so a late press does not touch a dead widget.
    QPointer<QWidget> panelGuard(panel);
    auto* close = HomeTiles::textButton(translate(QStringLiteral("common.close")), AppStyles::accent(), [panelGuard] {
        if (panelGuard)
            closeDialog(panelGuard);
    });
    close->setObjectName(QStringLiteral("programmeClose"));
    close->setAutofocus(true);
    actions->addWidget(close);
    column->addLayout(actions);
    spawn(window->showDialog(panel), logTag);
}
