/*
 * Builds the program's pages from the services and puts them on the window's navigator. A request
 * from the home arrives at open, pageFor picks the builder by the type the request holds, and
 * pushOver shows the page and waits for the navigator. The factory hands itself to many of the
 * pages it makes, so what they open or play comes back through it. Work that may outlast the
 * factory runs in free coroutines over copies, or checks a guarded pointer first.
 */
#include "shell/ui/root/ScreenFactory.h"

#include "core/catalog/names/CatalogNameRules.h"
#include "core/i18n/Translations.h"
#include "core/log/AppLog.h"
#include "core/sources/PlaylistClient.h"
#include "core/ui/controls/FocusableTile.h"
#include "core/ui/screens/AddPlaylistScreen.h"
#include "core/ui/window/AppWindow.h"
#include "core/ui/window/FileOpenPanel.h"
#include "downloads/DownloadServices.h"
#include "downloads/ui/RecordingsIndicator.h"
#include "downloads/ui/SavedContentEntry.h"
#include "enrichment/EnrichmentServices.h"
#include "library/LibraryServices.h"
#include "library/content/ui/ContentDetailsScreen.h"
#include "library/search/CatalogSearch.h"
#include "library/ui/PersonTitlesSheet.h"
#include "library/ui/SearchScreen.h"
#include "platform/AppException.h"
#include "platform/Spawn.h"
#include "platform/UrlOpener.h"
#include "playback/ui/PlayerScreen.h"
#include "remote/RemoteServices.h"
#include "remote/client/RemoteClient.h"
#include "remote/ui/PairingScanScreen.h"
#include "remote/ui/PhonePairingScreen.h"
#include "remote/ui/RemoteControlScreen.h"
#include "settings/SettingsServices.h"
#include "settings/SettingsTexts.h"
#include "settings/diagnostics/ui/DiagnosticsScreen.h"
#include "settings/ui/SettingsScreen.h"
#include "shell/home/HomeScreenState.h"
#include "shell/root/AppRootState.h"
#include "shell/services/AppServices.h"
#include "shell/services/AppVersion.h"
#include "shell/ui/home/HomeScreen.h"
#include "shell/ui/root/ComingSoonPage.h"
#include "shell/ui/root/DisclaimerDialog.h"

#include <QFileInfo>
#include <QPointer>

namespace {

// Plain coroutines over a guarded window: the factory may be gone by the time the page closes.
QCoro::Task<bool> pushOver(QPointer<AppWindow> window, QWidget* page)
{
    // Takes over the page. A null page, as playerPage returns after a failure, is answered with
    // false and nothing is shown.
    if (!page)
        co_return false;
    if (!window) {
        // The page was never pushed, so nothing else would delete it.
        delete page;
        co_return false;
    }
    auto showing = window->navigator().push(page);
    co_await std::move(showing);
    co_return true;
}

// For callers that want a task without a result: whether the page was shown is dropped.
QCoro::Task<> pushAndForget(QPointer<AppWindow> window, QWidget* page)
{
    auto pushing = pushOver(window, page);
    const bool ignored = co_await std::move(pushing);
    Q_UNUSED(ignored);
}

// A plain coroutine over its own copies: the screen that asked may go while the panel is open.
QCoro::Task<std::optional<QString>> pickImageOver(QPointer<AppWindow> window, QString folder)
{
    if (!window)
        co_return std::nullopt;
    auto picking = pickFileToOpen(*window, folder, translate(QStringLiteral("remote.choosePicture")),
        { PairingScanScreen::pictureFilter(), translate(QStringLiteral("addPlaylist.allFiles")) });
    co_return co_await std::move(picking);
}

// A short-lived client of its own, with the default time-out, as the account check asks.
QCoro::Task<QString> checkAccountOver(AppServices* services, PlaylistConfig config)
{
    // The client lives in the coroutine's frame, so it stays until the answer has come and goes
    // with the coroutine. An exception from the request reaches whoever awaits the check.
    auto client = services->makePlaylistClient(config);
    auto asking = client->getAccountInfo();
    const AccountInfo info = co_await std::move(asking);
    co_return QString(info.status);
}

} // namespace

ScreenFactory::ScreenFactory(AppServices& services, AppWindow& window, QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_window(&window)
{
}

ScreenFactory::~ScreenFactory() = default;

// The root state is made after the factory, so it is handed in afterwards. Until then
// switchToPlaylist and removeActivePlaylist do nothing.
void ScreenFactory::setRootState(AppRootState& root)
{
    m_root = &root;
}

// Differs from createAddPlaylistPage only in the last argument, which is true there.
QWidget* ScreenFactory::addPlaylistPage(AddPlaylistController::AddedHandler onAdded)
{
    return new AddPlaylistScreen(*this, std::move(onAdded), false);
}

// Not a coroutine itself: the pending check holds the services' address and its own copy of the
// configuration, so it needs the services to live but not the factory.
QCoro::Task<QString> ScreenFactory::checkAccount(PlaylistConfig config)
{
    return checkAccountOver(&m_services, std::move(config));
}

QCoro::Task<> ScreenFactory::openRemoteControl(std::optional<PairingOffer> offer)
{
    QPointer<AppWindow> window = m_window;
    // Copied when the screen opens: its picture picker starts in the folder known at that moment,
    // and a picture picked there does not change m_lastPickFolder.
    const QString folder = m_lastPickFolder;
    // The scanner offers a picture file of the code beside the camera.
    auto pickImage = [window, folder] { return pickImageOver(window, folder); };
    // An offer reaches the screen as its link; without one the screen gets no link at all.
    auto* page = new RemoteControlScreen(m_services.remoteClient(),
        offer ? std::optional<QString>(pairingLinkOf(*offer)) : std::nullopt, std::move(pickImage));
    return pushAndForget(m_window, page);
}

QCoro::Task<> ScreenFactory::openRemoteControlScreen()
{
    return openRemoteControl(std::nullopt);
}

QCoro::Task<> ScreenFactory::openPhonePairing()
{
    return openPhonePairingScreen(QStringLiteral("Kelvora"));
}

QCoro::Task<> ScreenFactory::openPhonePairingScreen(QString screenName)
{
    auto* page = new PhonePairingScreen(m_services.remote().host(), screenName, m_services.clock());
    return pushAndForget(m_window, page);
}

QCoro::Task<> ScreenFactory::showDisclaimer(QWidget* screen)
{
    return showDisclaimerIfNeeded(screen, m_services.preferences());
}

QWidget* ScreenFactory::homePage(AppRootState& state)
{
    // A root state without a configuration gives a default PlaylistConfig, here and for the
    // saved-content entries below, so the home can still be built.
    auto* home = new HomeScreenState(
        m_services, state.client(), state.config().value_or(PlaylistConfig()), state.playlistName());
    home->setOpener(*this);
    // Made in the window it is shown in: it lays itself out for the window's width at once (a page made apart
    // is narrow until it moves in, and is then built again), and moving a built page under the window would
    // have its whole tree polished again under the application's style sheet.
    auto* screen = new HomeScreen(home, m_window);
    addSavedContentEntries(*screen, state.config().value_or(PlaylistConfig()));
    return screen;
}

// A standard exception while the player is being built becomes a message in the window and a null
// page. pushOver then shows nothing, so open answers false and play simply completes.
QWidget* ScreenFactory::playerPage(PlayerScreenArgs args)
{
    try {
        return new PlayerScreen(std::move(args), m_services.playerScreenServices());
    } catch (const std::exception& error) {
        if (m_window)
            spawn(m_window->showSnackbar(AppException::messageOf(error)), QStringLiteral("player"));
        return nullptr;
    }
}

QWidget* ScreenFactory::detailsPage(const ContentDetailsArgs& args)
{
    ContentDetailsScreen::Services details;
    details.state.database = &m_services.database();
    details.state.enrichment = m_services.enrichment().titleClient();
    details.state.advisories = m_services.enrichment().advisoryClient();
    details.state.preferences = &m_services.preferences();
    details.state.history = &m_services.watchHistory();
    details.state.downloads = m_services.downloads().manager();
    details.state.clock = &m_services.clock();
    // The factory serves the details page both as its player and as its source of further pages,
    // so playback started there comes back to play.
    details.state.player = this;
    details.pages = this;
    return new ContentDetailsScreen(args, std::move(details));
}

QWidget* ScreenFactory::searchPage(SearchScreenRequest request)
{
    SearchScreen::Services search;
    search.client = request.client;
    search.config = request.config;
    search.state.database = &m_services.database();
    search.state.search = m_services.library().catalogSearch();
    search.state.enrichment = &m_services.enrichment();
    search.state.clock = &m_services.clock();
    search.pages = this;
    auto* screen = new SearchScreen(std::move(search));
    // Text typed on a phone goes into this screen's field while it is open.
    QPointer<SearchScreen> alive(screen);
    // The handler holds only a guarded pointer, so text that arrives after the screen is gone is
    // dropped.
    m_services.remote().setSearchReceiver(screen, [alive](const QString& text) {
        if (alive)
            alive->setQueryFromRemote(text);
    });
    return screen;
}

QWidget* ScreenFactory::placeholderPage(HomePlaceholder placeholder)
{
    // There is no default case, so a compiler with the usual switch warning can point out a
    // placeholder added without a page. The null after the switch ends in pushOver as a page not
    // shown.
    switch (placeholder) {
    case HomePlaceholder::savedContent:
        return new ComingSoonPage(QStringLiteral("Saved content"));
    }
    return nullptr;
}

QWidget* ScreenFactory::settingsPage(SettingsScreenRequest request)
{
    SettingsScreenArgs args;
    args.config = std::move(request.config);
    args.account = std::move(request.account);
    args.versionName = appVersionName();
    args.versionChanges = appVersionChanges();
    SettingsScreenServices settings;
    settings.preferences = &m_services.preferences();
    settings.profiles = &m_services.profiles();
    settings.parental = &m_services.parental();
    settings.clock = &m_services.clock();
    settings.enrichment = &m_services.enrichment();
    // The same host goes in twice, here and as the constructor's last argument. It is dereferenced
    // there, so it must be set before the settings open.
    settings.root = m_settingsHost;
    settings.database = &m_services.database();
    settings.backup = m_services.settings().backup();
    return new SettingsScreen(std::move(args), settings, *m_settingsHost);
}

// Returns before the switch is done: the root state's task is spawned, not awaited, so the caller
// must not count on the new playlist being active yet.
void ScreenFactory::switchToPlaylist(const Playlist& playlist)
{
    if (m_root)
        spawn(m_root->switchToPlaylist(playlist), QStringLiteral("settings"));
}

void ScreenFactory::removeActivePlaylist()
{
    if (m_root)
        spawn(m_root->removeActivePlaylist(), QStringLiteral("settings"));
}

QWidget* ScreenFactory::createAddPlaylistPage(AddPlaylistController::AddedHandler onAdded)
{
    return new AddPlaylistScreen(*this, std::move(onAdded), true);
}

QCoro::Task<bool> ScreenFactory::openExternalUrl(QUrl url)
{
    auto opening = m_services.urlOpener().open(url);
    co_return co_await std::move(opening);
}

QWidget* ScreenFactory::createDiagnosticsPage(const PlaylistConfig& config)
{
    // A copy is filled in and moved into the screen, so m_diagnostics stays whole for the next
    // page.
    DiagnosticsEnvironment environment = m_diagnostics;
    environment.database = &m_services.database();
    return new DiagnosticsScreen(
        config, std::move(environment), DiagnosticsReportHeader::forThisComputer(appVersionText()));
}

QCoro::Task<std::optional<QString>> ScreenFactory::pickBackupFile()
{
    // Backups are made in the documents folder: the picker starts there.
    if (!m_window)
        co_return std::nullopt;
    // Unlike pickPlaylistFile, this does not remember the folder of the pick, so restoring a
    // backup does not move the start of the next playlist pick.
    auto picking = pickFileToOpen(*m_window, m_services.folders().documents, SettingsTexts::restoreFromBackup(),
        { SettingsTexts::backupFilesFilter() });
    const std::optional<QString> path = co_await std::move(picking);
    co_return path;
}

// Each get_if gives null unless the request holds that very type, so at most one branch is taken,
// and it moves the arguments out. The last line takes the details as the only type left: another
// type added to HomeOpenRequest needs its own branch above, or std::get throws.
QWidget* ScreenFactory::pageFor(HomeOpenRequest request)
{
    if (auto* search = std::get_if<SearchScreenRequest>(&request))
        return searchPage(std::move(*search));
    if (auto* settings = std::get_if<SettingsScreenRequest>(&request))
        return settingsPage(std::move(*settings));
    if (auto* placeholder = std::get_if<HomePlaceholder>(&request))
        return placeholderPage(*placeholder);
    if (auto* player = std::get_if<PlayerScreenArgs>(&request))
        return playerPage(std::move(*player));
    return detailsPage(std::get<ContentDetailsArgs>(request));
}

QCoro::Task<bool> ScreenFactory::open(HomeOpenRequest request)
{
    // Nothing of the factory is touched once the page is pushed: it may be gone when the page closes.
    if (!m_window)
        co_return false;
    // The page is built in full before pushOver starts, and the window was checked first so that
    // no page is made in vain. The result is false when no page could be made.
    auto opening = pushOver(m_window, pageFor(std::move(request)));
    const bool shown = co_await std::move(opening);
    co_return shown;
}

QCoro::Task<> ScreenFactory::play(PlayerScreenArgs args)
{
    if (!m_window)
        co_return;
    // playerPage has already told the user about a failure, so a null page needs no handling here.
    auto playing = pushAndForget(m_window, playerPage(std::move(args)));
    co_await std::move(playing);
}

QCoro::Task<> ScreenFactory::openDetails(ContentDetailsArgs args)
{
    if (!m_window)
        co_return;
    auto opening = pushAndForget(m_window, detailsPage(args));
    co_await std::move(opening);
}

void ScreenFactory::showPersonTitles(QWidget* page, const ContentDetailsArgs& from, const QString& name)
{
    PersonTitlesServices person;
    person.enrichment = &m_services.enrichment();
    CatalogSearch* search = m_services.library().catalogSearch();
    // Without a catalog search there is no credit index, and the sheet is given null.
    person.index = search ? &search->creditIndex() : nullptr;
    // A movie opens its own details page over the one it was found from.
    QPointer<ScreenFactory> self(this);
    // Copied out of from, which is only a reference: a movie may be chosen after the caller's
    // arguments are gone. The shared pointer also keeps the client alive as long as the handler.
    std::shared_ptr<PlaylistClient> client = from.client;
    const PlaylistConfig config = from.config;
    person.openMovie = [self, client, config](const Movie& movie) {
        if (!self)
            return;
        ContentDetailsArgs args;
        // The title shown goes through the name rules, while rawName keeps the name as the catalog
        // has it. Without a client the stream address stays empty.
        args.title = applyNameRules(movie.name);
        args.streamUrl = client ? client->movieStreamUrl(movie.streamId, movie.containerExtension) : QString();
        args.coverUrl = movie.icon;
        args.config = config;
        args.client = client;
        args.rawName = movie.name;
        spawn(self->openDetails(std::move(args)), QStringLiteral("details"));
    };
    spawn(showPersonTitlesInCatalog(page, name, std::move(person)), QStringLiteral("details"));
}

// Gives an empty function when there is no download manager, and callers test for that. Otherwise
// the action holds its own copy of the configuration and can be run any number of times.
std::function<void()> ScreenFactory::savedContentAction(const PlaylistConfig& config)
{
    DownloadManager* downloads = m_services.downloads().manager();
    if (!downloads)
        return {};
    // The button may outlive the factory: then it opens nothing.
    QPointer<ScreenFactory> self(this);
    return [self, downloads, config] {
        if (!self || !self->m_window)
            return;
        spawn(SavedContentEntry::open(*self->m_window, *downloads, config, *self), QStringLiteral("download"));
    };
}

void ScreenFactory::addSavedContentEntries(HomeScreen& home, const PlaylistConfig& config)
{
    // Without downloads the home gets neither entry. With them, the header's indicator and the
    // home's own saved-content action share one function, so both open the same thing.
    DownloadManager* downloads = m_services.downloads().manager();
    const std::function<void()> open = savedContentAction(config);
    if (!downloads || !open)
        return;
    home.addHeaderAction(new RecordingsIndicator(*downloads, open));
    home.setSavedContentAction(open);
}

QCoro::Task<std::optional<QString>> ScreenFactory::pickPlaylistFile()
{
    // In the window, starting where the last pick was made (the home folder at first).
    QPointer<ScreenFactory> self(this);
    if (!m_window)
        co_return std::nullopt;
    auto picking = pickFileToOpen(*m_window, m_lastPickFolder);
    const std::optional<QString> path = co_await std::move(picking);
    // The factory may go while the panel is open, so self is checked before the member is written;
    // the path is returned either way. Picking /home/me/lists/tv.m3u makes /home/me/lists the next
    // start, also for the remote screen's picture picker, while a pick without a result leaves the
    // folder as it was.
    if (self && path)
        m_lastPickFolder = QFileInfo(*path).absolutePath();
    co_return path;
}
