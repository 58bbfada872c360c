/*
 * Builds the live TV screen and keeps its widgets in step with LiveTvState. Input goes to the
 * state as a query, a chosen category or a favorite toggle. The state's signals come back to
 * applyCategories and applyChannels, which read its current content afresh instead of taking it
 * from the signal. The state is started by the first show, not by the constructor, and opening a
 * channel hands its stream address and the playlist's config to the player as a spawned task.
 */
#include "shell/ui/live/LiveTvScreen.h"

#include "core/i18n/Translations.h"
#include "core/i18n/UiLocale.h"
#include "core/sources/PlaylistClient.h"
#include "core/ui/AppStyles.h"
#include "core/ui/Theme.h"
#include "core/ui/artwork/PosterImages.h"
#include "core/ui/controls/BusySpinner.h"
#include "core/ui/controls/CategoryColumn.h"
#include "core/ui/controls/CategoryTile.h"
#include "core/ui/controls/FocusableTile.h"
#include "core/ui/controls/StyledLabel.h"
#include "core/ui/fields/TvTextField.h"
#include "core/ui/focus/DirectionalFocus.h"
#include "core/ui/screens/CategorySearchLayout.h"
#include "core/ui/window/AppWindow.h"
#include "core/ui/window/WideLayout.h"
#include "platform/Spawn.h"
#include "settings/ui/ParentalGate.h"
#include "shell/live/LiveTvState.h"
#include "shell/services/AppServices.h"
#include "shell/ui/live/ChannelListModel.h"
#include "shell/ui/live/ChannelView.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString logTag = QStringLiteral("live");

// The top page or overlay: where the arrow keys move the focus.
QWidget* focusScope(const QWidget* widget)
{
    // Without an AppWindow, or with nothing on its navigator, the search widens to the widget's
    // own top-level window.
    AppWindow* window = AppWindow::of(widget);
    if (window && window->navigator().top())
        return window->navigator().top();
    return widget->window();
}

QLabel* textLabel(const QString& text, int size, const QColor& color, int weight = 400)
{
    return new StyledLabel(text, theme().text.label.withSize(size).withWeight(weight).withColor(color));
}

} // namespace

// The client is moved into the state, so from here on it is reached through m_state->client(), as
// openChannel does. The widgets are created first, then the signals connected, and the three apply
// methods run last because they use nearly all of those widgets.
LiveTvScreen::LiveTvScreen(AppServices& services, std::shared_ptr<PlaylistClient> client, PlaylistConfig config,
    PlayerOpener& player, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_config(std::move(config))
    , m_player(player)
    , m_state(
          new LiveTvState({ services.database(), services.favorites(), services.profiles() }, std::move(client), this))
    , m_wide(new WideLayout(this))
    , m_logos(new PosterImages(this))
    , m_model(new ChannelListModel(this))
{
    setObjectName(QStringLiteral("liveTvScreen"));
    QPointer<LiveTvScreen> self(this);
    ParentalControls* parental = &services.parental();
    // The screen is captured as a guarded pointer, which reads null once the screen is gone. The
    // parental controls are captured by plain address, so they must outlive every call of the
    // gate.
    m_state->setGate([self, parental](QString categoryId, bool isKid) {
        return checkCategoryAccess(self, *parental, std::move(categoryId), isKid);
    });

    const TextStyle label = theme().text.label;
    CategorySearchLayout::Names names { QStringLiteral("liveSidebar"), QStringLiteral("liveCategoryList"),
        QStringLiteral("liveSearch"), QStringLiteral("liveSearchClear") };
    const CategorySearchLayout frame = CategorySearchLayout::build(this, names,
        { label.withSize(18).withWeight(700).withColor(AppStyles::lightText()),
            label.withSize(16).withWeight(600).withColor(AppStyles::mutedText()) });
    m_sidebar = frame.sidebar;
    m_sidebarTitle = frame.sidebarTitle;
    m_categories = frame.categories;
    m_search = frame.search;
    m_clearSearch = frame.clearSearch;
    m_categories->setOnMoveRight([this] { focusSearchField(); });

    // The channel area below the search field.
    QVBoxLayout* areaColumn = frame.areaColumn;
    m_search->setOnMoveDown([this] { focusFirstChannel(); });
    m_search->setOnMoveLeft([this] { focusCategorySidebar(); });
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) { m_state->setQuery(text); });
    m_count = textLabel(QString(), 13, AppStyles::mutedText(), 500);
    m_count->setObjectName(QStringLiteral("liveCount"));
    frame.searchRow->addWidget(m_count);

    // The order of the pages matters, as applyChannels picks them by number: 0 is the spinner, 1
    // the empty text, 2 the channels.
    m_channelStack = new QStackedWidget;
    auto* busy = new QWidget;
    auto* busyColumn = new QVBoxLayout(busy);
    busyColumn->addWidget(new BusySpinner(36, AppStyles::accent()), 0, Qt::AlignCenter);
    m_channelStack->addWidget(busy);
    m_empty = textLabel(QString(), 16, AppStyles::mutedText(), 500);
    m_empty->setObjectName(QStringLiteral("liveEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_channelStack->addWidget(m_empty);
    // The view asks for favorites through a guarded pointer: once the state is deleted, every
    // channel simply counts as no favorite.
    QPointer<LiveTvState> state(m_state);
    m_view = new ChannelView(*m_model, *m_logos, [state](qint64 id) { return state && state->isFavorite(id); });
    m_view->setObjectName(QStringLiteral("liveChannels"));
    connect(m_view, &ChannelView::channelActivated, this, &LiveTvScreen::openChannel);
    connect(m_view, &ChannelView::heartClicked, this, [this](int row) {
        if (row >= 0 && row < m_model->rowCount())
            m_state->toggleFavorite(m_model->channelAt(row));
    });
    connect(m_view, &ChannelView::sidebarRequested, this, &LiveTvScreen::focusCategorySidebar);
    m_channelStack->addWidget(m_view);
    areaColumn->addWidget(m_channelStack, 1);

    connect(m_state, &LiveTvState::categoriesChanged, this, &LiveTvScreen::applyCategories);
    connect(m_state, &LiveTvState::channelsChanged, this, &LiveTvScreen::applyChannels);
    connect(m_state, &LiveTvState::favoriteChanged, this, [this](qint64 id) { m_model->refreshStream(id); });
    connect(m_state, &LiveTvState::categoriesLoaded, this, [this] {
        // After the next frame, when the first category can take the focus then.
        QPointer<LiveTvScreen> guard(this);
        QTimer::singleShot(0, this, [guard] {
            if (guard)
                guard->m_categories->focusFirst();
        });
    });
    connect(m_wide, &WideLayout::wideChanged, this, &LiveTvScreen::applyLayout);
    // Texts are translated at the moment they are set, so a new language needs all three passes:
    // the layout for titles and placeholder, the categories for their labels, the channels for the
    // count.
    connect(&UiLocale::instance(), &UiLocale::changed, this, [this] {
        applyLayout(m_wide->isWide());
        applyCategories();
        applyChannels();
    });
    applyLayout(m_wide->isWide());
    applyCategories();
    applyChannels();
}

LiveTvScreen::~LiveTvScreen() = default;

// The flag is set before onStart, so neither a later show nor one arising during the start can
// begin it again. The channels are applied once more afterwards, so that the page matches whatever
// onStart left behind, even if no signal came.
void LiveTvScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    m_state->onStart();
    applyChannels();
}

// Also run on a change of language with the width unchanged, so it must stay harmless to repeat.
// Hiding the count when narrow is what makes countShown return an empty text there.
void LiveTvScreen::applyLayout(bool wide)
{
    m_sidebar->setFixedWidth(Theme::px(wide ? 280 : 120));
    m_sidebarTitle->setText(wide ? QStringLiteral("📺  ") + translate(QStringLiteral("home.liveTv"))
                                 : translate(QStringLiteral("nav.live")));
    m_search->setPlaceholderText(
        wide ? translate(QStringLiteral("live.searchChannels")) : translate(QStringLiteral("common.searchShort")));
    m_empty->setText(translate(QStringLiteral("live.noChannels")));
    m_count->setVisible(wide);
    m_view->setGrid(wide);
    m_categories->setWide(wide);
}

void LiveTvScreen::applyCategories()
{
    QList<CategoryColumn::Entry> entries;
    for (const Category& category : m_state->categories()) {
        // The callback holds its own copy of the category, so a tile still selects the right one
        // after the state has replaced its list.
        entries.append({ category.id, LiveTvState::labelOf(category), category.country,
            QStringLiteral("liveCategory_") + category.id,
            [this, category] { spawn(m_state->selectCategory(category), logTag); } });
    }
    const QString selected = m_state->selectedCategory() ? m_state->selectedCategory()->id : QString();
    m_categories->showCategories(entries, selected, m_state->loadingCategories());
}

void LiveTvScreen::applyChannels()
{
    const LiveChannelList& shown = m_state->shownChannels();
    // Compares the buffers' addresses, not the channels: the same buffer at the same length is
    // taken as the same list, and the model is left alone. A change of language with 5000 channels
    // thus rewrites the count without setting them again. An equal list in another buffer is set
    // anew.
    if (m_model->channels().constData() != shown.constData() || m_model->rowCount() != shown.size())
        m_model->setChannels(shown);
    m_count->setText(
        translate(QStringLiteral("live.channelCount"), { { QStringLiteral("n"), QString::number(shown.size()) } }));
    // Loading is tested before emptiness, so a list that is empty only because it is still on its
    // way shows the spinner and not the text about no channels.
    if (m_state->loadingChannels())
        m_channelStack->setCurrentIndex(0);
    else if (shown.isEmpty())
        m_channelStack->setCurrentIndex(1);
    else
        m_channelStack->setCurrentIndex(2);
}

QList<CategoryTile*> LiveTvScreen::categoryTiles() const
{
    return m_categories->tiles();
}

QString LiveTvScreen::countShown() const
{
    // isVisibleTo asks whether the label would show if the screen did, so the answer also holds
    // while the screen itself is hidden.
    return m_count->isVisibleTo(this) ? m_count->text() : QString();
}

void LiveTvScreen::focusCategorySidebar()
{
    // The focus goes to the first tile, whichever category is selected. With no tiles yet, it
    // moves from the focused widget towards the sidebar's side instead, which is the right in a
    // right-to-left layout; if nothing has the focus, nothing happens.
    if (const QList<CategoryTile*> tiles = m_categories->tiles(); !tiles.isEmpty()) {
        DirectionalFocus::focus(tiles.first());
        return;
    }
    QWidget* from = QApplication::focusWidget();
    if (QWidget* scope = focusScope(this); from && scope)
        DirectionalFocus::move(
            scope, from, layoutDirection() == Qt::RightToLeft ? FocusDirection::right : FocusDirection::left);
}

void LiveTvScreen::focusFirstChannel()
{
    // Both conditions are needed: the state may hold channels while the spinner is still up, and a
    // view on a hidden page can't take the focus. The key then moves on to whatever lies below the
    // search field.
    if (m_state->shownChannels().isEmpty() || m_channelStack->currentWidget() != m_view) {
        if (QWidget* scope = focusScope(this))
            DirectionalFocus::move(scope, m_search, FocusDirection::down);
        return;
    }
    // Row 0 becomes current before the focus arrives, so the ring appears on the first channel and
    // not on one visited earlier.
    m_view->setCurrentIndex(m_model->index(0));
    m_view->scrollToTop();
    m_view->setFocus(Qt::OtherFocusReason);
}

void LiveTvScreen::focusSearchField()
{
    m_search->setFocus(Qt::OtherFocusReason);
}

void LiveTvScreen::openChannel(int row)
{
    // A row outside the model is ignored, so a call on an empty list does nothing.
    if (row < 0 || row >= m_model->rowCount())
        return;
    const LiveChannel& channel = m_model->channelAt(row);
    PlayerScreenArgs args;
    args.title = channel.shownName();
    args.url = m_state->streamUrl(channel);
    args.config = m_config;
    args.icon = channel.icon;
    args.liveStreamId = channel.streamId;
    args.client = m_state->client();
    // The call returns without waiting for the player's result.
    spawn(m_player.play(std::move(args)), logTag);
}
