/*
 * Builds the tab's widgets once and from then on refreshes them from SeriesListState: its changed
 * signal runs rebuild, which renews categories, counts, chips and grid. Input goes the other way,
 * as calls on the state from the search field, the chips and the category tiles. Changes of width
 * run applyLayout, and a new language runs both. Loading starts with the first showEvent, and an
 * opened series becomes a page on the window's navigator.
 */
#include "library/series/ui/SeriesListScreen.h"

#include "core/i18n/Translations.h"
#include "core/i18n/UiLocale.h"
#include "core/ui/AppIcon.h"
#include "core/ui/Theme.h"
#include "core/ui/controls/BusySpinner.h"
#include "core/ui/controls/CategoryColumn.h"
#include "core/ui/controls/StyledLabel.h"
#include "core/ui/controls/TvButton.h"
#include "core/ui/fields/TvTextField.h"
#include "core/ui/window/AppWindow.h"
#include "core/ui/window/WideLayout.h"
#include "library/series/SeriesSort.h"
#include "library/series/ui/ChipButton.h"
#include "library/series/ui/SeriesDetailsScreen.h"
#include "library/series/ui/SeriesGridView.h"
#include "platform/Spawn.h"

#include <QHBoxLayout>
#include <QStackedWidget>
#include <QTimer>

namespace {

const QString tag = QStringLiteral("series");

// The key a chip sorts by and its first label, which rebuild replaces with a translated one before
// the constructor ends.
struct ChipSpec
{
    const char* label;
    QString key;
};

QWidget* spinnerPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addStretch();
    layout->addWidget(new BusySpinner(theme().pageSpinner, theme().color.accent), 0, Qt::AlignHCenter);
    layout->addStretch();
    return page;
}

} // namespace

// The state is built from m_services.list because the services argument has been moved from by
// then; m_services therefore has to stay declared before m_state.
SeriesListScreen::SeriesListScreen(Services services, bool embedded, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_embedded(embedded)
    , m_state(new SeriesListState(m_services.list, this))
    , m_layoutWidth(new WideLayout(this))
{
    setObjectName(QStringLiteral("seriesList"));
    const Theme& t = theme();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_sidebar = new QWidget;
    auto* side = new QVBoxLayout(m_sidebar);
    side->setContentsMargins(t.space.m, t.space.l, t.space.m, t.space.m);
    side->setSpacing(t.space.s);
    auto* header = new QHBoxLayout;
    m_sidebarIcon = new QLabel;
    m_sidebarIcon->setPixmap(AppIcons::pixmap(AppIcon::liveTv, 20, t.color.accent, devicePixelRatioF()));
    header->addWidget(m_sidebarIcon);
    auto* title = new StyledLabel(t.text.heading);
    title->setTranslatedText(QStringLiteral("nav.series"));
    header->addWidget(title, 1);
    side->addLayout(header);
    auto* divider = new QFrame;
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette dividerPalette = divider->palette();
    dividerPalette.setColor(QPalette::Window, t.color.outline);
    divider->setPalette(dividerPalette);
    side->addWidget(divider);
    m_categories = new CategoryColumn(t.pageSpinner);
    m_categories->setListMargins({});
    // m_search is made further down; the lambda reads the member when it runs, not here.
    m_categories->setOnMoveRight([this] { m_search->setFocus(Qt::OtherFocusReason); });
    side->addWidget(m_categories, 1);
    row->addWidget(m_sidebar);

    auto* main = new QVBoxLayout;
    main->setContentsMargins(t.space.l, t.space.l, t.space.l, 0);
    main->setSpacing(t.space.m);
    auto* fieldRow = new QHBoxLayout;
    m_search = new TvTextField;
    m_search->setObjectName(QStringLiteral("seriesSearch"));
    m_search->setPrefixIcon(AppIcon::search);
    fieldRow->addWidget(m_search, 1);
    m_fieldCount = new StyledLabel(QString(), t.text.label);
    fieldRow->addWidget(m_fieldCount);
    main->addLayout(fieldRow);

    auto* chipRow = new QHBoxLayout;
    chipRow->setSpacing(t.space.s);
    m_count = new StyledLabel(QString(), t.text.label);
    m_count->setObjectName(QStringLiteral("seriesCount"));
    chipRow->addWidget(m_count, 1);
    const ChipSpec chips[]
        = { { "Name", SeriesSort::name }, { "Rating", SeriesSort::rating }, { "New", SeriesSort::date } };
    for (const ChipSpec& spec : chips) {
        // The key is copied into the lambda, since the array of specs ends with the constructor.
        auto* chip = new ChipButton(QLatin1String(spec.label), [this, key = spec.key] { m_state->onSortChip(key); });
        // The name carries the sort key behind a prefix of five characters; rebuild cuts it out
        // again, so the two must change together.
        chip->setObjectName(QStringLiteral("sort_") + spec.key);
        chipRow->addWidget(chip);
        m_chips.append(chip);
    }
    main->addLayout(chipRow);

    m_gridStack = new QStackedWidget;
    // The order of adding fixes the indexes rebuild switches between: 0 for the spinner, 1 for the
    // grid.
    m_gridStack->addWidget(spinnerPage());
    m_grid = new SeriesGridView;
    m_gridStack->addWidget(m_grid);
    main->addWidget(m_gridStack, 1);
    row->addLayout(main, 1);

    // An empty grid has no poster to focus, so Down is then handed on to the field's own
    // directional move.
    m_search->setOnMoveDown([this] {
        if (!m_state->shownSeries().isEmpty())
            m_grid->focusFirst();
        else
            m_search->moveFocus(FocusDirection::down);
    });
    // focusFirst reports whether a category took the focus; if none did, Left goes on from the
    // field.
    m_search->setOnMoveLeft([this] {
        if (!m_categories->focusFirst())
            m_search->moveFocus(FocusDirection::left);
    });
    // textChanged also fires when code sets the text, so a search follows that as well as typing.
    connect(
        m_search, &QLineEdit::textChanged, this, [this](const QString& text) { spawn(m_state->search(text), tag); });
    // The index counts the tiles on show, so it is checked against the grid's own list and not the
    // state's.
    m_grid->setOnOpen([this](int index) {
        const SeriesList& shown = m_grid->series();
        if (index >= 0 && index < shown.size())
            openSeries(shown[index]);
    });
    m_grid->setOnLeaveLeft([this] { m_categories->focusFirst(); });
    m_grid->setOnLeaveUp([this] { m_search->setFocus(Qt::OtherFocusReason); });

    connect(m_state, &SeriesListState::changed, this, &SeriesListScreen::rebuild);
    connect(m_layoutWidth, &WideLayout::wideChanged, this, &SeriesListScreen::applyLayout);
    // applyLayout renews the search placeholder, rebuild the counts and the chip and category
    // labels.
    connect(&UiLocale::instance(), &UiLocale::changed, this, [this] {
        applyLayout();
        rebuild();
    });
    applyLayout();
    rebuild();
}

// A widget is shown again each time it returns from being hidden; m_started keeps the categories
// from being loaded anew.
void SeriesListScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    QPointer<SeriesListScreen> self(this);
    // The pointer is a parameter, not a capture: parameters are copied into the coroutine's frame,
    // while captures would live in the temporary lambda, which is gone once the coroutine is
    // suspended.
    spawn(
        [](QPointer<SeriesListScreen> self) -> QCoro::Task<> { co_await self->m_state->loadCategories(); }(self), tag);
}

// The narrow form shrinks the sidebar from 260 to 120 and drops its icon and the count beside the
// search field; the count above the grid stays.
void SeriesListScreen::applyLayout()
{
    const bool wide = m_layoutWidth->isWide();
    m_sidebar->setFixedWidth(Theme::px(wide ? 260 : 120));
    m_sidebarIcon->setVisible(wide);
    m_search->setPlaceholderText(
        wide ? translate(QStringLiteral("library.searchSeries")) : translate(QStringLiteral("common.searchShort")));
    m_fieldCount->setVisible(wide);
    m_grid->setWide(wide);
    m_categories->setWide(wide);
}

void SeriesListScreen::rebuild()
{
    applyCategories();
    const QString count = translate(QStringLiteral("library.seriesCount"),
        { { QStringLiteral("n"), QString::number(m_state->shownSeries().size()) } });
    m_count->setText(count);
    m_fieldCount->setText(count);
    for (ChipButton* chip : std::as_const(m_chips)) {
        // Removes the prefix sort_ given in the constructor and leaves the bare sort key.
        const QString key = chip->objectName().mid(5);
        const QString label = key == SeriesSort::name ? translate(QStringLiteral("library.sortName"))
            : key == SeriesSort::rating               ? translate(QStringLiteral("library.sortRating"))
                                                      : translate(QStringLiteral("library.sortNew"));
        const bool current = key == m_state->sortKey();
        chip->setSelected(current);
        // The arrow goes to the current chip alone: up for ascending, down for descending.
        chip->setText(current ? label + (m_state->ascending() ? QStringLiteral(" ↑") : QStringLiteral(" ↓")) : label);
    }
    m_gridStack->setCurrentIndex(m_state->loadingSeries() ? 0 : 1);
    // rebuild also runs for changes that leave the series alone, such as a new language; the grid
    // is then not refilled.
    if (m_grid->series() != m_state->shownSeries()) {
        // Read before the refill, so that a focused grid that becomes empty can pass the focus to
        // the search field.
        const bool hadFocus = m_grid->hasFocus();
        m_grid->setSeries(m_state->shownSeries());
        if (hadFocus && m_state->shownSeries().isEmpty())
            m_search->setFocus(Qt::OtherFocusReason);
    }
}

void SeriesListScreen::applyCategories()
{
    QList<CategoryColumn::Entry> entries;
    for (const Category& category : m_state->categories()) {
        // The entry for all series is named in the interface language; the others show their
        // displayName, or the plain name if that is empty.
        const QString label = category.id == SeriesListState::allCategoryId
            ? translate(QStringLiteral("library.allSeries"))
            : category.displayName.isEmpty() ? category.name
                                             : category.displayName;
        // The action holds its own copy of the category, so it stays valid when the state replaces
        // its list.
        entries.append({ category.id, label, {}, QStringLiteral("category_") + category.id,
            [this, category] { spawn(m_state->selectCategory(category), tag); } });
    }
    const QString selectedId = m_state->selectedCategory() ? m_state->selectedCategory()->id : QString();
    const bool remade = m_categories->showCategories(entries, selectedId, m_state->loadingCategories());
    if (remade && !entries.isEmpty()) {
        // After the tiles are laid out, the first one takes the focus.
        QTimer::singleShot(0, this, [this] {
            // The tab may have been hidden since the timer was set; the focus is then left where
            // it is.
            if (isVisible())
                m_categories->focusFirst();
        });
    }
}

void SeriesListScreen::openSeries(const Series& series)
{
    AppWindow* window = AppWindow::of(this);
    if (!window)
        return;
    // Made after the window check, so no page is left without an owner when there is no window.
    auto* page = new SeriesDetailsScreen(series, m_services.config, m_services.details);
    spawn(
        [](QPointer<AppWindow> window, QWidget* page) -> QCoro::Task<> {
            if (window)
                co_await window->navigator().push(page);
        }(QPointer<AppWindow>(window), page),
        tag);
}
