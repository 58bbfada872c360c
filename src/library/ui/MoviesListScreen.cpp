/*
 * Connects a movie list state to the widgets that show it: a category sidebar, a search field,
 * sort chips and a poster grid. User input starts a task on the state (select a category, search,
 * sort, load more), and the state's changed signal then makes the apply methods copy its current
 * values into the widgets. The widgets are built once and refilled afterwards, so a refresh never
 * reads back from them. Loading starts at the first show event, not at construction.
 */
#include "library/ui/MoviesListScreen.h"

#include "core/i18n/Translations.h"
#include "core/i18n/UiLocale.h"
#include "core/ui/AppIcon.h"
#include "core/ui/Theme.h"
#include "core/ui/artwork/PosterImages.h"
#include "core/ui/controls/BusySpinner.h"
#include "core/ui/controls/CategoryColumn.h"
#include "core/ui/controls/FocusableTile.h"
#include "core/ui/controls/StyledLabel.h"
#include "core/ui/fields/TvTextField.h"
#include "core/ui/focus/DirectionalFocus.h"
#include "core/ui/screens/CategorySearchLayout.h"
#include "core/ui/window/WideLayout.h"
#include "library/LibraryTexts.h"
#include "library/ui/MovieGridModel.h"
#include "library/ui/MovieGridView.h"
#include "platform/Spawn.h"

#include <QHBoxLayout>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString logTag = QStringLiteral("movies");

// One sort chip. The label is a function and not a finished string, so each refresh fetches the
// text in the language then in use.
struct ChipSpec
{
    QString key;
    QString (*label)();
};

// The position in this array ties a chip to its tile and label: the constructor fills m_chips and
// m_chipLabels in this order, and applyChips reads all three with the same index. The keys are
// compared with the state's sortKey().
const ChipSpec kChips[] = {
    { QStringLiteral("name"), &LibraryTexts::sortName },
    { QStringLiteral("rating"), &LibraryTexts::sortRating },
    { QStringLiteral("date"), &LibraryTexts::sortNew },
};

} // namespace

MoviesListScreen::MoviesListScreen(MoviesListState::Services services, MovieOpener openMovie, QWidget* parent)
    : QWidget(parent)
    , m_state(new MoviesListState(std::move(services), this))
    , m_openMovie(std::move(openMovie))
    , m_wide(new WideLayout(this))
    , m_posters(new PosterImages(this))
    , m_model(new MovieGridModel(this))
{
    setObjectName(QStringLiteral("moviesListScreen"));
    const Theme& look = theme();
    // Object names for the widgets that the shared layout creates; the screen afterwards keeps
    // pointers to those it has to update or focus.
    CategorySearchLayout::Names names { QStringLiteral("moviesSidebar"), QStringLiteral("movieCategoryList"),
        QStringLiteral("moviesSearch"), QStringLiteral("moviesSearchClear") };
    const CategorySearchLayout frame = CategorySearchLayout::build(
        this, names, { look.text.heading, look.text.bodyLarge.withColor(look.color.mutedText) });
    m_sidebar = frame.sidebar;
    m_sidebarTitle = frame.sidebarTitle;
    m_categories = frame.categories;
    m_search = frame.search;
    m_clearSearch = frame.clearSearch;
    m_categories->setOnMoveRight([this] { m_search->setFocus(Qt::OtherFocusReason); });

    // Below the search field: the count and the chips, the grid.
    QVBoxLayout* areaColumn = frame.areaColumn;
    m_search->setPlaceholderText(LibraryTexts::searchAllMoviesHint());
    m_search->setPrefixIcon(AppIcon::search);
    // With movies in the list, Down goes straight to the first poster. With none there is no tile
    // to take the focus, so the general focus walk looks for a target below the field.
    m_search->setOnMoveDown([this] {
        if (!m_state->movies().isEmpty())
            focusFirstTile();
        else
            DirectionalFocus::move(window(), m_search, FocusDirection::down);
    });
    m_search->setOnMoveLeft([this] { focusCategories(); });
    connect(
        m_search, &QLineEdit::textChanged, this, [this](const QString& text) { spawn(m_state->search(text), logTag); });

    auto* chipRow = new QHBoxLayout;
    chipRow->setContentsMargins(Theme::px(16), 0, Theme::px(16), 0);
    chipRow->setSpacing(Theme::px(8));
    m_count = new StyledLabel(look.text.label.withColor(look.color.mutedText));
    m_count->setObjectName(QStringLiteral("moviesCount"));
    chipRow->addWidget(m_count);
    chipRow->addStretch(1);
    for (const ChipSpec& spec : kChips) {
        auto* label = new StyledLabel(spec.label(), look.text.label);
        label->setAlignment(Qt::AlignCenter);
        label->setContentsMargins(Theme::px(12), Theme::px(4), Theme::px(12), Theme::px(4));
        auto* chip = new FocusableTile(label, [this, key = spec.key] { spawn(m_state->onSortChip(key), logTag); });
        chip->setObjectName(QStringLiteral("sortChip_") + spec.key);
        chip->setTileStyle(look.tab);
        chip->setBorderRadius(Theme::px(16));
        chipRow->addWidget(chip);
        m_chips.append(chip);
        m_chipLabels.append(label);
    }
    areaColumn->addLayout(chipRow);

    m_gridStack = new QStackedWidget;
    auto* busy = new QWidget;
    auto* busyColumn = new QVBoxLayout(busy);
    busyColumn->addWidget(new BusySpinner(36, look.color.accent), 0, Qt::AlignCenter);
    // The spinner is added first and so is page 0, the grid below becomes page 1. applyMovies
    // switches by these numbers, so the order of the two addWidget calls matters.
    m_gridStack->addWidget(busy);
    m_grid = new MovieGridView(*m_model, *m_posters);
    connect(m_grid, &MovieGridView::movieActivated, this, &MoviesListScreen::openMovie);
    connect(m_grid, &MovieGridView::sidebarRequested, this, &MoviesListScreen::focusCategories);
    connect(m_grid, &MovieGridView::nearEndReached, this, [this] { spawn(m_state->loadMore(), logTag); });
    m_gridStack->addWidget(m_grid);
    areaColumn->addWidget(m_gridStack, 1);

    // The signal does not tell what has changed, so all three parts are refreshed.
    connect(m_state, &MoviesListState::changed, this, [this] {
        applyCategories();
        applyMovies();
        applyChips();
    });
    // Choosing a category empties the search field. Its signals are blocked meanwhile, since
    // textChanged would start a search for the empty text on top of the selection. Blocking
    // silences the field's other listeners too, so the clear button is hidden here by hand.
    connect(m_state, &MoviesListState::categorySelected, this, [this] {
        const QSignalBlocker quiet(m_search);
        m_search->clear();
        m_clearSearch->setVisible(false);
    });
    connect(m_wide, &WideLayout::wideChanged, this, &MoviesListScreen::applyLayout);
    // Fetches every text again in the new language. applyLayout is among the calls because it also
    // writes the sidebar title.
    connect(&UiLocale::instance(), &UiLocale::changed, this, [this] {
        m_search->setPlaceholderText(LibraryTexts::searchAllMoviesHint());
        applyLayout(m_wide->isWide());
        applyCategories();
        applyMovies();
        applyChips();
    });
    // The signals above report only later changes, so the first state is applied by hand. This has
    // to come last: the apply methods use the grid, the count label and the chips without null
    // checks.
    applyLayout(m_wide->isWide());
    applyCategories();
    applyMovies();
    applyChips();
}

MoviesListScreen::~MoviesListScreen() = default;

// Qt sends a show event each time the screen appears again, so m_started limits loading to the
// first one.
void MoviesListScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    QPointer<MoviesListScreen> self(this);
    // The lambda captures nothing and takes the screen as a parameter: parameters are copied into
    // the coroutine's frame, while captures would be gone with the lambda object once this method
    // returns.
    auto start = [](QPointer<MoviesListScreen> screen) -> QCoro::Task<> {
        QCoro::Task<> loading = screen->m_state->loadCategories();
        co_await std::move(loading);
        // After the next frame, the first category takes the focus when it can.
        QTimer::singleShot(0, screen, [screen] {
            // The screen may have been destroyed before the timer fires; the QPointer is then
            // null.
            if (screen)
                screen->focusCategories();
        });
    };
    spawn(start(self), logTag);
}

QList<CategoryTile*> MoviesListScreen::categoryTiles() const
{
    return m_categories->tiles();
}

QString MoviesListScreen::countShown() const
{
    return m_count->text();
}

void MoviesListScreen::applyLayout(bool wide)
{
    m_sidebar->setFixedWidth(Theme::px(wide ? 260 : 130));
    m_sidebarTitle->setText(QStringLiteral("🎬  ") + translate(QStringLiteral("nav.movies")));
    m_grid->setWide(wide);
    m_categories->setWide(wide);
}

void MoviesListScreen::applyCategories()
{
    QList<CategoryColumn::Entry> entries;
    int index = 0;
    // The entry for all movies gets a translated label. Others show their display name or, when
    // that is empty, their plain name. The callback holds its own copy of the category, so it
    // stays valid when the state replaces its list.
    for (const Category& category : m_state->categories()) {
        const QString label = category.id == MoviesListState::allCategory().id
            ? translate(QStringLiteral("library.allMovies"))
            : category.displayName.isEmpty() ? category.name
                                             : category.displayName;
        entries.append({ category.id, label, {}, QStringLiteral("movieCategory_") + QString::number(index++),
            [this, category] { spawn(m_state->selectCategory(category), logTag); } });
    }
    // An empty id stands for no selection.
    const QString selected = m_state->selectedCategory() ? m_state->selectedCategory()->id : QString();
    m_categories->showCategories(entries, selected, m_state->loadingCategories());
}

void MoviesListScreen::applyMovies()
{
    // The model and the count are updated even while the spinner covers the grid.
    m_gridStack->setCurrentIndex(m_state->loadingMovies() ? 0 : 1);
    m_model->setMovies(m_state->movies());
    m_count->setText(LibraryTexts::movieCount(m_state->movies().size()));
}

void MoviesListScreen::applyChips()
{
    const Theme& look = theme();
    for (int i = 0; i < m_chips.size(); ++i) {
        const bool current = kChips[i].key == m_state->sortKey();
        // Starts from the bare label each time, so arrows do not pile up: an ascending name sort
        // gives the label plus " ↑", and the next refresh builds it anew.
        QString text = kChips[i].label();
        if (current)
            text += m_state->ascending() ? QStringLiteral(" ↑") : QStringLiteral(" ↓");
        m_chipLabels[i]->setText(text);
        m_chipLabels[i]->setTextStyle(current ? look.text.label.withWeight(700).withColor(look.color.accent)
                                              : look.text.label.withColor(look.color.lightText));
        m_chips[i]->setTileStyle(current ? look.selectedTab : look.tab);
        m_chips[i]->setBorderRadius(Theme::px(16));
    }
}

void MoviesListScreen::focusCategories()
{
    m_categories->focusFirst();
}

void MoviesListScreen::focusFirstTile()
{
    m_grid->focusFirst();
}

// Runs for the grid's signal and for direct callers. A row outside the model's current list is
// ignored, as is a missing opener, because calling an empty std::function throws.
void MoviesListScreen::openMovie(int row)
{
    if (row < 0 || row >= m_model->movies().size() || !m_openMovie)
        return;
    m_openMovie(m_model->movies().at(row), m_wide->isWide());
}
