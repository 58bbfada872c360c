#include "library/series/SeriesListState.h"

#include "core/catalog/CatalogDatabase.h"
#include "core/catalog/names/CatalogNameRules.h"
#include "core/sources/PlaylistClient.h"
#include "library/series/SeriesCatalog.h"
#include "library/series/SeriesSort.h"

#include <QCoroFuture>
#include <QPointer>
#include <QSet>

#include <vector>

namespace {

constexpr int providerGroupSize = 5;
constexpr int catalogSearchMinLength = 3;
constexpr int catalogSearchBelowHits = 5;

QString matchable(const QString& text)
{
    return text.toLower().replace(u'-', u' ');
}

QCoro::Task<SeriesList> seriesOrEmpty(std::shared_ptr<PlaylistClient> client, QString categoryId)
{
    try {
        co_return co_await client->getSeries(false, categoryId);
    } catch (const std::exception&) {
        co_return SeriesList {};
    }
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
        CategoryList categories;
        if (m_services.database)
            categories = co_await SeriesCatalog::loadSeriesCategories(*m_services.database);
        // The state may be gone by the time an answer arrives: nothing of it is touched then.
        if (!self)
            co_return;
        if (categories.isEmpty() && m_services.client)
            categories = co_await m_services.client->getSeriesCategories();
        if (!self)
            co_return;
        m_categories = CategoryList { allCategory() } + categories;
    } catch (const std::exception&) {
        if (!self)
            co_return;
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
        if (!self || !allowed)
            co_return;
    }
    const quint64 selection = ++m_selection;
    m_selectedCategory = category;
    m_loadingSeries = true;
    Q_EMIT changed();
    const auto current = [&] { return self && m_selection == selection; };
    try {
        if (isAll) {
            co_await loadAllSeries();
            if (!current())
                co_return;
            m_series = m_allSeries;
            showSorted(m_series);
        } else {
            SeriesList series;
            if (m_services.database)
                series = co_await SeriesCatalog::loadCategorySeries(*m_services.database, category.id);
            if (!current())
                co_return;
            if (series.isEmpty() && m_services.client)
                series = co_await m_services.client->getSeries(false, category.id);
            if (!current())
                co_return;
            m_series = series;
            showSorted(m_series);
        }
    } catch (const std::exception&) {
        if (!current())
            co_return;
    }
    m_loadingSeries = false;
    Q_EMIT changed();
}

QCoro::Task<> SeriesListState::loadAllSeries()
{
    if (m_allSeriesLoaded)
        co_return;
    QPointer<SeriesListState> self(this);
    const quint64 selection = m_selection;
    try {
        // No co_await inside a conditional expression: GCC 12 miscompiles it.
        SeriesList catalog;
        if (m_services.database)
            catalog = co_await SeriesCatalog::loadAllCatalogSeries(*m_services.database);
        if (!self)
            co_return;
        if (!catalog.isEmpty()) {
            m_allSeries = catalog;
            m_allSeriesLoaded = true;
            co_return;
        }
    } catch (const std::exception&) {
        if (!self)
            co_return;
    }
    if (!m_services.client) {
        m_allSeriesLoaded = true;
        co_return;
    }
    CategoryList categories;
    for (const Category& category : m_categories) {
        if (category.id != allCategoryId)
            categories.append(category);
    }
    SeriesList growing;
    for (qsizetype start = 0; start < categories.size(); start += providerGroupSize) {
        std::vector<QCoro::Task<SeriesList>> group;
        for (qsizetype i = start; i < std::min(start + providerGroupSize, categories.size()); ++i)
            group.push_back(seriesOrEmpty(m_services.client, categories[i].id));
        // Started together above; awaited in category order so the list keeps that order.
        for (auto& request : group)
            growing += co_await std::move(request);
        if (!self)
            co_return;
        m_allSeries = growing;
        // The grid fills group by group, unless another category was chosen meanwhile.
        if (m_selection == selection && m_selectedCategory && m_selectedCategory->id == allCategoryId) {
            m_series = m_allSeries;
            showSorted(m_series);
            Q_EMIT changed();
        }
    }
    m_allSeriesLoaded = true;
}

void SeriesListState::showSorted(SeriesList list)
{
    SeriesSort::sortInPlace(list, m_sortKey, m_ascending);
    m_shownSeries = std::move(list);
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
    const quint64 serial = ++m_searchSerial;
    m_searchText = text;
    if (text.isEmpty()) {
        showSorted(m_series);
        Q_EMIT changed();
        co_return;
    }
    const QString needle = matchable(text);
    const QString cleanedNeedle = matchable(applyNameRules(text));
    SeriesList hits;
    for (const Series& series : std::as_const(m_series)) {
        const QString cleaned = matchable(applyNameRules(series.name));
        if (matchable(series.name).contains(needle) || cleaned.contains(needle) || cleaned.contains(cleanedNeedle))
            hits.append(series);
    }
    showSorted(hits);
    Q_EMIT changed();
    if (text.size() < catalogSearchMinLength || hits.size() >= catalogSearchBelowHits || !m_services.search)
        co_return;
    try {
        const SeriesList found = co_await SeriesCatalog::searchSeries(*m_services.search, text);
        if (!self || serial != m_searchSerial || found.isEmpty())
            co_return;
        QSet<qint64> ids;
        for (const Series& hit : std::as_const(hits))
            ids.insert(hit.seriesId);
        for (const Series& series : found) {
            if (!ids.contains(series.seriesId)) {
                ids.insert(series.seriesId);
                hits.append(series);
            }
        }
        showSorted(hits);
        Q_EMIT changed();
    } catch (const std::exception&) {
        // The local hits stay.
    }
}
