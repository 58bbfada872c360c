/*
 * Drives the series grid: it loads categories, opens one of them, and sorts and searches its
 * series. loadCategories ends by selecting ALL, and selectCategory fills m_series, which
 * showSorted turns into m_shownSeries for the grid. The counters m_selection and m_searchSerial
 * rise with each new choice, and a coroutine compares its own number after waiting to see whether
 * its answer is still wanted. m_series stays the full set to search in, while m_shownSeries may
 * hold just the hits.
 */
#include "library/series/SeriesListState.h"

#include "core/catalog/names/CatalogNameRules.h"
#include "library/search/SeriesCatalog.h"
#include "library/series/SeriesSort.h"

#include <QCoroFuture>
#include <QPointer>
#include <QSet>

#include <vector>

namespace {

constexpr int catalogSearchMinLength = 3;
constexpr int catalogSearchBelowHits = 5;

// Brings names and search texts to one form before they are compared: "Spider-Man" and "spider
// man" both become "spider man".
QString matchable(const QString& text)
{
    return text.toLower().replace(u'-', u' ');
}

} // namespace

Category SeriesListState::allCategory()
{
    Category all;
    all.id = allCategoryId;
    all.name = QStringLiteral("ALL");
    all.displayName = QStringLiteral("ALL SERIES");
    return all;
}

SeriesListState::SeriesListState(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
}

QCoro::Task<> SeriesListState::loadCategories()
{
    QPointer<SeriesListState> self(this);
    try {
        QCoro::Task<CategoryList> reading = m_services.lists->seriesCategories();
        const CategoryList categories = co_await std::move(reading);
        // The state may be gone by the time an answer arrives: nothing of it is touched then.
        if (!self)
            co_return;
        m_categories = CategoryList { allCategory() } + categories;
    } catch (const std::exception&) {
        if (!self)
            co_return;
        // On failure the spinner ends, the categories stay as they were, and ALL is not selected.
        m_loadingCategories = false;
        Q_EMIT changed();
        co_return;
    }
    m_loadingCategories = false;
    Q_EMIT changed();
    co_await selectCategory(allCategory());
}

QCoro::Task<> SeriesListState::selectCategory(Category category)
{
    QPointer<SeriesListState> self(this);
    const bool isAll = category.id == allCategoryId;
    if (!isAll && m_services.gate) {
        QCoro::Task<bool> asking = m_services.gate->mayOpen(category.id);
        const bool allowed = co_await std::move(asking);
        // A refusal returns before any member is changed, so the category shown before stays
        // selected.
        if (!self || !allowed)
            co_return;
    }
    // The number is taken after the gate has answered, so a refused category does not cancel a
    // load that is still running for the shown one.
    const quint64 selection = ++m_selection;
    m_selectedCategory = category;
    m_loadingSeries = true;
    Q_EMIT changed();
    // self is tested first, because m_selection belongs to an object that may be gone.
    const auto current = [&] { return self && m_selection == selection; };
    try {
        if (isAll) {
            co_await loadAllSeries();
            if (!current())
                co_return;
            m_series = m_allSeries;
            showSorted(m_series);
        } else {
            QCoro::Task<SeriesList> reading = m_services.lists->categorySeries(category.id);
            const SeriesList series = co_await std::move(reading);
            if (!current())
                co_return;
            m_series = series;
            showSorted(m_series);
        }
    } catch (const std::exception&) {
        // A failed load falls through to end the spinner, but only if it is still the latest
        // selection; otherwise the spinner belongs to a newer load.
        if (!current())
            co_return;
    }
    m_loadingSeries = false;
    Q_EMIT changed();
}

QCoro::Task<> SeriesListState::loadAllSeries()
{
    // The flag is set only after a complete read, so a failed one is tried again the next time ALL
    // is selected.
    if (m_allSeriesLoaded)
        co_return;
    QPointer<SeriesListState> self(this);
    // Remembered for seriesSoFar, which shows partial results only while this selection is still
    // the current one.
    m_allSeriesSelection = m_selection;
    QCoro::Task<SeriesList> reading = m_services.lists->allSeries(m_categories, QPointer<QObject>(this), this);
    const SeriesList all = co_await std::move(reading);
    if (!self)
        co_return;
    m_allSeries = all;
    m_allSeriesLoaded = true;
}

void SeriesListState::seriesSoFar(const SeriesList& soFar)
{
    // Partial results are stored even when another category is shown; m_allSeriesLoaded stays
    // false until the read is complete.
    m_allSeries = soFar;
    // The grid fills group by group, unless another category was chosen meanwhile.
    if (m_selection == m_allSeriesSelection && m_selectedCategory && m_selectedCategory->id == allCategoryId) {
        m_series = m_allSeries;
        showSorted(m_series);
        Q_EMIT changed();
    }
}

// The list is taken by value because callers pass m_series itself, which is assigned again below.
void SeriesListState::showSorted(SeriesList list)
{
    SeriesSort::sortInPlace(list, m_sortKey, m_ascending);
    m_shownSeries = std::move(list);
    // With a search text set, the list may hold only hits. Writing those into m_series would make
    // the next search look through the hits instead of the whole category.
    if (m_searchText.isEmpty())
        m_series = m_shownSeries;
}

void SeriesListState::sortShown()
{
    SeriesSort::sortInPlace(m_shownSeries, m_sortKey, m_ascending);
    if (m_searchText.isEmpty())
        m_series = m_shownSeries;
}

void SeriesListState::onSortChip(const QString& key)
{
    // The same chip again turns the direction round, and another chip starts in its own. From
    // "name" ascending, "rating" gives descending, and "rating" once more gives ascending.
    if (m_sortKey == key) {
        m_ascending = !m_ascending;
    } else {
        m_sortKey = key;
        m_ascending = SeriesSort::startsAscending(key);
    }
    sortShown();
    Q_EMIT changed();
}

QCoro::Task<> SeriesListState::search(QString text)
{
    QPointer<SeriesListState> self(this);
    // Raised for an empty text too, so clearing the field also drops a database search that is
    // still running.
    const quint64 serial = ++m_searchSerial;
    m_searchText = text;
    if (text.isEmpty()) {
        // m_searchText is already empty here, so showSorted also writes the sorted list back to
        // m_series, catching up on sort changes made during the search.
        showSorted(m_series);
        Q_EMIT changed();
        co_return;
    }
    const QString needle = matchable(text);
    const QString cleanedNeedle = matchable(applyNameRules(text));
    SeriesList hits;
    for (const Series& series : std::as_const(m_series)) {
        const QString cleaned = matchable(applyNameRules(series.name));
        // The raw name is compared with the text as typed, and the cleaned name with both the
        // typed and the cleaned text, so a match does not depend on which form the user typed.
        if (matchable(series.name).contains(needle) || cleaned.contains(needle) || cleaned.contains(cleanedNeedle))
            hits.append(series);
    }
    // Local hits are shown before the database is asked, so the grid reacts without waiting.
    showSorted(hits);
    Q_EMIT changed();
    // "ab" never asks the database; "abc" does with 4 local hits, but not with 5.
    if (text.size() < catalogSearchMinLength || hits.size() >= catalogSearchBelowHits || !m_services.search)
        co_return;
    try {
        const SeriesList found = co_await SeriesCatalog::searchSeries(*m_services.search, text);
        if (!self || serial != m_searchSerial || found.isEmpty())
            co_return;
        // Ids of the local hits and of each added series are collected here, so a series appears
        // once even if the database returns it again.
        QSet<qint64> ids;
        for (const Series& hit : std::as_const(hits))
            ids.insert(hit.seriesId);
        for (const Series& series : found) {
            if (!ids.contains(series.seriesId)) {
                ids.insert(series.seriesId);
                hits.append(series);
            }
        }
        // Sorting again mixes the added series in by the chosen chip, so the database's own order
        // does not show.
        showSorted(hits);
        Q_EMIT changed();
    } catch (const std::exception&) {
        // The local hits stay.
    }
}
