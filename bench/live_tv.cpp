// What a viewer waits for on live TV and the guide with a large catalog: the time from opening the Live tab to
// the first shown grid, the switch back to ALL from another category, and one scroll step of the channel grid
// and of the guide, beside anchors in the same run (the bare catalog query, an empty repaint of the same area).
//   QT_QPA_PLATFORM=offscreen bench_live_tv [channels = 20000]
#include "core/catalog/CatalogDatabase.h"
#include "core/sources/PlaylistClient.h"
#include "core/ui/AppStyles.h"
#include "core/ui/window/AppWindow.h"
#include "shell/guide/GuideState.h"
#include "shell/live/LiveTvState.h"
#include "shell/services/AppServices.h"
#include "shell/ui/guide/GuideGrid.h"
#include "shell/ui/guide/GuideScreen.h"
#include "shell/ui/live/ChannelView.h"
#include "shell/ui/live/LiveTvScreen.h"

#include <QApplication>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Nothing plays in the benchmark.
struct NoPlayer : PlayerOpener
{
    QCoro::Task<> play(PlayerScreenArgs) override { co_return; }
};

// Answers every short guide a millisecond later with twenty programmes of half an hour around now, as a provider would.
class BenchClient : public PlaylistClient
{
public:
    using PlaylistClient::PlaylistClient;

    QCoro::Task<EpgProgramList> getShortEpg(qint64 streamId, int limit) override
    {
        // An answer from the network comes in a later turn of the event loop, never within the call.
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        EpgProgramList programs;
        const QDateTime base = QDateTime::currentDateTime().addSecs(-3 * 3600 + (streamId % 7) * 300);
        for (int i = 0; i < limit; ++i) {
            EpgProgram program;
            program.id = QString::number(streamId * 100 + i);
            program.title = QStringLiteral("Programme %1 of %2").arg(i).arg(streamId);
            program.start = base.addSecs(i * 1800);
            program.end = program.start.addSecs(1800);
            programs.append(program);
        }
        co_return programs;
    }
};

template <typename Condition> bool waitFor(Condition condition, int timeoutMs = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The steps below run as coroutines of their own: a coroutine lambda's captures die with the lambda, which
// is gone before the step ends, while the parameters of a function are kept in its frame.
QCoro::Task<> writeBatch(CatalogDatabase& database, CatalogBatch batch, bool& done)
{
    co_await database.runBatch(std::move(batch));
    done = true;
}

QCoro::Task<> queryAllLive(CatalogDatabase& database, bool& done)
{
    const CatalogRows rows = co_await database.query(QStringLiteral("SELECT * FROM live"));
    done = !rows.isEmpty();
}

QCoro::Task<> choose(LiveTvState& state, Category category, bool& done)
{
    co_await state.selectCategory(std::move(category));
    done = true;
}

double msSince(const QElapsedTimer& timer)
{
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    AppStyles::setAnimationScale(0);
    const int channels = argc > 1 ? std::atoi(argv[1]) : 20000;
    constexpr int categories = 300;
    QTemporaryDir dir;
    AppFolders folders { dir.path() + QStringLiteral("/support"), dir.path() + QStringLiteral("/cache"),
        dir.path() + QStringLiteral("/documents") };
    AppServices services(folders);

    // The catalog: categories and channels as a synchronisation leaves them.
    CatalogBatch batch;
    for (int c = 1; c <= categories; ++c)
        batch.add(QStringLiteral(
                      "INSERT INTO categories (id, name, clean_name, type, parent_id) VALUES (?, ?, ?, 'live', 0)"),
            { QString::number(c), QStringLiteral("Category %1").arg(c), QStringLiteral("category %1").arg(c) });
    for (int i = 1; i <= channels; ++i)
        batch.add(QStringLiteral("INSERT INTO live (stream_id, name, clean_name, icon, category_id, epg_id) VALUES (?, "
                                 "?, ?, '', ?, '')"),
            { i, QStringLiteral("Channel %1 HD").arg(i), QStringLiteral("channel %1 hd").arg(i),
                QString::number(i % categories + 1) });
    bool written = false;
    auto writing = writeBatch(services.database(), std::move(batch), written);
    if (!waitFor([&] { return written; }))
        return 1;

    // Anchor: the bare query of every live row.
    bool queried = false;
    QElapsedTimer anchor;
    anchor.start();
    auto querying = queryAllLive(services.database(), queried);
    waitFor([&] { return queried; });
    const double queryMs = msSince(anchor);

    NoPlayer player;
    AppWindow window;
    window.resize(1280, 720);
    PlaylistConfig config { QStringLiteral("Bench"), QStringLiteral("http://127.0.0.1:9"), QStringLiteral("u"),
        QStringLiteral("p") };
    auto client = std::make_shared<BenchClient>(config, services.playlistClientServices());
    window.show();

    QElapsedTimer opening;
    opening.start();
    auto* live = new LiveTvScreen(services, client, config, player);
    window.navigator().replaceBase(live);
    ChannelView* view = live->channelView();
    waitFor([&] { return view->isVisible() && view->model()->rowCount() > 0 && !live->state().loadingChannels(); });
    view->viewport()->repaint();
    const double firstGridMs = msSince(opening);

    // Another category, then back to ALL (kept in memory once loaded).
    const Category other = live->state().categories().at(5);
    bool selected = false;
    auto choosing = choose(live->state(), other, selected);
    waitFor([&] { return selected; });
    QElapsedTimer switching;
    switching.start();
    selected = false;
    auto back = choose(live->state(), LiveTvState::allCategory(), selected);
    waitFor([&] { return selected; });
    view->viewport()->repaint();
    const double switchMs = msSince(switching);

    // One scroll step of the grid, averaged over many, and an empty repaint of the same area as anchor.
    constexpr int steps = 200;
    QElapsedTimer scrolling;
    scrolling.start();
    for (int i = 0; i < steps; ++i) {
        view->verticalScrollBar()->setValue(
            view->verticalScrollBar()->value() + view->verticalScrollBar()->singleStep());
        view->viewport()->repaint();
    }
    const double gridStepMs = msSince(scrolling) / steps;
    // The anchor: a plain filled widget of the same size over the grid, in the same window.
    auto* blank = new QWidget(&window);
    blank->setAutoFillBackground(true);
    blank->setGeometry(QRect(view->viewport()->mapTo(&window, QPoint(0, 0)), view->viewport()->size()));
    blank->show();
    blank->raise();
    QElapsedTimer blankTimer;
    blankTimer.start();
    for (int i = 0; i < steps; ++i)
        blank->repaint();
    const double blankMs = msSince(blankTimer) / steps;
    delete blank;

    // The guide over the same catalog.
    QElapsedTimer guideOpening;
    guideOpening.start();
    auto* guide = new GuideScreen(services, client, [] {});
    window.navigator().replaceBase(guide);
    GuideGrid* grid = guide->grid();
    waitFor([&] { return grid->isVisible() && !guide->state().channels().isEmpty(); });
    grid->viewport()->repaint();
    const double guideFirstMs = msSince(guideOpening);
    waitFor([&] { return guide->state().programmesOf(guide->state().channels().at(40).streamId) != nullptr; });
    QElapsedTimer guideScrolling;
    guideScrolling.start();
    for (int i = 0; i < steps; ++i) {
        QScrollBar* bar = i % 2 ? grid->horizontalScrollBar() : grid->verticalScrollBar();
        bar->setValue(bar->value() + bar->singleStep());
        grid->viewport()->repaint();
    }
    const double guideStepMs = msSince(guideScrolling) / steps;

    std::printf("live TV over %d channels in %d categories (offscreen, 1280x720)\n", channels, categories);
    std::printf("  anchor: SELECT * FROM live            %8.1f ms\n", queryMs);
    std::printf("  anchor: empty repaint of the grid area %8.3f ms\n", blankMs);
    std::printf("  open the Live tab to the first grid    %8.1f ms\n", firstGridMs);
    std::printf("  switch back to ALL                     %8.2f ms\n", switchMs);
    std::printf("  one scroll step of the grid            %8.3f ms\n", gridStepMs);
    std::printf("  open the guide to the first grid       %8.1f ms\n", guideFirstMs);
    std::printf("  one scroll step of the guide           %8.3f ms\n", guideStepMs);
    std::printf("kelvora live_tv query_ms=%.2f blank_ms=%.4f first_grid_ms=%.2f switch_ms=%.3f grid_step_ms=%.4f "
                "guide_first_ms=%.2f guide_step_ms=%.4f\n",
        queryMs, blankMs, firstGridMs, switchMs, gridStepMs, guideFirstMs, guideStepMs);
    return 0;
}
