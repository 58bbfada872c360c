/*
 * Builds the overlays of the player and turns what is picked in them into calls on the player
 * screen's state. Each opening method looks up the window, gives up when there is none, builds a
 * face with its content, registers it with keep and awaits PlayerSheetFace::present. In the track,
 * fit and sleep overlays the row's callback applies the choice itself and then closes the face.
 * The episode list and the consent buttons close the face with a value instead, which the method
 * reads after the await. closeAll works through the registered faces.
 */
#include "playback/ui/sheets/PlayerSheets.h"

#include "core/ui/Theme.h"
#include "core/ui/controls/StyledLabel.h"
#include "core/ui/controls/TvButton.h"
#include "core/ui/window/AppWindow.h"
#include "playback/player/PlayerBackend.h"
#include "playback/screen/PlayerOptionLists.h"
#include "playback/screen/PlayerTexts.h"
#include "playback/screen/state/PlayerScreenState.h"
#include "playback/tracks/ReleaseTags.h"
#include "playback/tracks/TrackMemory.h"
#include "playback/tracks/TrackNaming.h"
#include "playback/ui/sheets/PlayerChoiceRow.h"
#include "playback/ui/sheets/PlayerEpisodeList.h"
#include "playback/ui/sheets/PlayerSheetFace.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <utility>

namespace {

constexpr int dialogWidth = 300;
constexpr int trackPageHeight = 300;

// Installs the layout on face, which then owns it. The padding is applied as given, so callers
// scale it themselves if they want that.
QVBoxLayout* faceLayout(QWidget* face, int padding)
{
    auto* column = new QVBoxLayout(face);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(Theme::px(4));
    return column;
}

StyledLabel* dialogTitle(const QString& text)
{
    return new StyledLabel(text, PlayerSheetFace::titleStyle());
}

// The rows reach the player only while its screen is up: a row of a sheet that outlived the screen does nothing
// but close.
using StateGuard = QPointer<PlayerScreenState>;

// Callbacks ask this when they are pressed, not when the sheet is built. The pointer is tested
// first because the state may have been deleted by then.
bool mounted(const StateGuard& state)
{
    return state && state->isMounted();
}

} // namespace

PlayerSheets::PlayerSheets(PlayerScreenState& state, QWidget* screen)
    : m_state(state)
    , m_screen(screen)
{
}

void PlayerSheets::keep(QWidget* face)
{
    // Faces that have been deleted since are dropped at each new opening, so the list does not
    // grow with every sheet shown. The pointers only watch the faces and do not own them.
    m_faces.removeIf([](const QPointer<QWidget>& kept) { return kept.isNull(); });
    m_faces.append(face);
}

void PlayerSheets::closeAll()
{
    // The member list is emptied before the first close, so anything that closing sets off and
    // that reaches keep or closeAll works on a fresh list and not on the one being walked.
    const QList<QPointer<QWidget>> faces = std::exchange(m_faces, {});
    for (const QPointer<QWidget>& face : faces) {
        // A face dismissed earlier, or deleted by a previous turn of this loop, reads as null
        // here.
        if (face)
            closeDialog(face);
    }
}

// Puts three pages in a stack under a row of tabs. The tracks are read from the player once, while
// the rows are built, so the rows do not follow track changes made while the sheet is open.
QCoro::Task<> PlayerSheets::openAudioSubtitlesSheet()
{
    AppWindow* window = m_screen ? AppWindow::of(m_screen) : nullptr;
    PlayerBackend* player = m_state.session().player();
    if (!window || !player)
        co_return;
    // Decided once at opening: a window 800 wide gets dense rows, one of 801 does not.
    const bool dense = window->width() <= 800;
    const StateGuard state(&m_state);

    auto* face = new PlayerSheetFace(theme().player.sheet, 20, true);
    face->setObjectName(QStringLiteral("AudioSubtitlesSheet"));
    QVBoxLayout* column = faceLayout(face, 16);
    auto* tabs = new QHBoxLayout;
    tabs->setSpacing(Theme::px(8));
    column->addLayout(tabs);
    auto* pages = new QStackedWidget;
    // One fixed height for the stack keeps the sheet from changing size when another tab is
    // chosen.
    pages->setFixedHeight(trackPageHeight);
    column->addWidget(pages);

    // Audio.
    auto* audioPage = new QWidget;
    auto* audioColumn = new QVBoxLayout(audioPage);
    audioColumn->setContentsMargins(0, Theme::px(8), 0, 0);
    audioColumn->setSpacing(Theme::px(2));
    const LabelledTracks audio = labelAudioTracks(player->tracks().audio);
    const TrackDescription currentAudio = player->currentAudioTrack();
    // With three tracks and the second one current, row 0 is taken first, row 1 replaces it and
    // row 2 changes nothing. It stays null when there are no audio tracks, and the first tab gets
    // the focus instead.
    QWidget* audioFocus = nullptr;
    if (audio.tracks.isEmpty()) {
        audioColumn->addWidget(new StyledLabel(PlayerTexts::noAudioTracks(), theme().text.label));
    }
    for (int i = 0; i < audio.tracks.size(); ++i) {
        const TrackDescription track = audio.tracks.at(i);
        const bool current = track.id == currentAudio.id;
        // The callback holds its own copy of the track, since it runs long after this loop has
        // ended. When the screen is gone or there is no track memory, the press only closes the
        // sheet.
        auto* row
            = new PlayerChoiceRow(audio.labels.at(i), PlayerChoiceRow::Mark::check, current, [state, track, face] {
                  if (TrackMemory* memory = mounted(state) ? state->session().trackMemory() : nullptr)
                      memory->chooseAudioTrack(track);
                  closeDialog(face);
              });
        row->setDense(dense);
        row->setObjectName(QStringLiteral("audio-%1").arg(track.id));
        audioColumn->addWidget(row);
        // The current track's row takes the first focus, else the first row.
        if (current || !audioFocus)
            audioFocus = row;
    }
    audioColumn->addStretch(1);

    // Subtitles.
    auto* subtitlePage = new QWidget;
    auto* subtitleColumn = new QVBoxLayout(subtitlePage);
    subtitleColumn->setContentsMargins(0, Theme::px(8), 0, 0);
    subtitleColumn->setSpacing(Theme::px(2));
    const TrackDescription currentSubtitle = player->currentSubtitleTrack();
    // Made outside the loop, so that the page has a row to press even when the player lists no
    // subtitle tracks.
    auto* offRow = new PlayerChoiceRow(
        PlayerTexts::off(), PlayerChoiceRow::Mark::check, currentSubtitle.isNone(), [state, face] {
            if (TrackMemory* memory = mounted(state) ? state->session().trackMemory() : nullptr)
                memory->turnSubtitlesOff();
            closeDialog(face);
        });
    offRow->setDense(dense);
    offRow->setObjectName(QStringLiteral("subtitle-off"));
    subtitleColumn->addWidget(offRow);
    const LabelledTracks subtitles = labelSubtitleTracks(player->tracks().subtitle);
    for (int i = 0; i < subtitles.tracks.size(); ++i) {
        const TrackDescription track = subtitles.tracks.at(i);
        auto* row = new PlayerChoiceRow(
            subtitles.labels.at(i), PlayerChoiceRow::Mark::check, track.id == currentSubtitle.id, [state, track, face] {
                if (TrackMemory* memory = mounted(state) ? state->session().trackMemory() : nullptr)
                    memory->chooseSubtitleTrack(track);
                closeDialog(face);
            });
        row->setDense(dense);
        row->setObjectName(QStringLiteral("subtitle-%1").arg(track.id));
        subtitleColumn->addWidget(row);
    }
    if (subtitles.tracks.isEmpty()) {
        // Without selectable tracks, the tags in the item's title decide the wording: a title
        // tagged as having subtitles gets the burned-in note, any other the plain one.
        const bool burnedIn = parseReleaseTags(m_state.session().currentItem().title).hasSubtitles;
        auto* note = new StyledLabel(burnedIn ? PlayerTexts::burnedInSubtitles() : PlayerTexts::noSubtitles(),
            theme().text.label.withColor(theme().player.softText));
        note->setObjectName(QStringLiteral("subtitle-note"));
        note->setWordWrap(true);
        note->setContentsMargins(Theme::px(14), Theme::px(8), Theme::px(14), Theme::px(8));
        subtitleColumn->addWidget(note);
    }
    subtitleColumn->addStretch(1);

    // Size.
    auto* sizePage = new QWidget;
    auto* sizeColumn = new QVBoxLayout(sizePage);
    sizeColumn->setContentsMargins(0, Theme::px(12), 0, 0);
    sizeColumn->setSpacing(Theme::px(12));
    sizeColumn->addWidget(dialogTitle(PlayerTexts::subtitleFontSize()));
    auto* preview = new StyledLabel(
        PlayerTexts::sampleSubtitleText(), TextStyle { Theme::px(16), 400, 0, theme().player.symbol });
    preview->setObjectName(QStringLiteral("subtitle-preview"));
    preview->setAlignment(Qt::AlignCenter);
    sizeColumn->addWidget(preview, 1);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(Theme::px(8));
    // The chips' callbacks are created while this list is still being filled. Sharing one list
    // through the pointer lets the first chip restyle those appended after it; a list captured by
    // value would hold only the chips made so far.
    auto sizeChips = std::make_shared<QList<FocusableTile*>>();
    // Reads the index back from the state, so the preview and the chips show what is stored there
    // and not merely what was pressed. It runs once after the chips are built, to mark the stored
    // size, and again after each press. The index has to be valid for subtitleScales.
    auto applyChips = [state, sizeChips, preview] {
        if (!mounted(state))
            return;
        const int index = state->options().subtitleScaleIndex;
        preview->setTextStyle(
            preview->textStyle().withSize(int(std::lround(16 * PlayerOptionLists::subtitleScales.at(index)))));
        for (int i = 0; i < sizeChips->size(); ++i)
            sizeChips->at(i)->setTileStyle(i == index ? theme().selectedTab : theme().tab);
    };
    for (int i = 0; i < PlayerOptionLists::subtitleScaleLabels.size(); ++i) {
        auto* label = new StyledLabel(PlayerOptionLists::subtitleScaleLabels.at(i), theme().text.label.withWeight(600));
        label->setAlignment(Qt::AlignCenter);
        label->setContentsMargins(Theme::px(16), Theme::px(8), Theme::px(16), Theme::px(8));
        // Unlike a track row, a chip leaves the sheet open, so that sizes can be compared in the
        // preview. The state is set first because applyChips reads the index from it.
        auto* chip = new FocusableTile(label, [state, i, applyChips] {
            if (mounted(state))
                state->setSubtitleScale(i);
            applyChips();
        });
        chip->setObjectName(QStringLiteral("size-%1").arg(PlayerOptionLists::subtitleScaleLabels.at(i)));
        sizeChips->append(chip);
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    sizeColumn->addLayout(chips);
    sizeColumn->addStretch(1);
    applyChips();

    // The order here must match tabNames, since tab i shows page i: 0 is audio, 1 subtitles and 2
    // size.
    pages->addWidget(audioPage);
    pages->addWidget(subtitlePage);
    pages->addWidget(sizePage);

    const QList<QString> tabNames { PlayerTexts::audio(), PlayerTexts::subtitles(), PlayerTexts::size() };
    // Shared for the same reason as the chip list: each tab restyles all the tabs, including those
    // added after it.
    auto tabList = std::make_shared<QList<FocusableTile*>>();
    for (int i = 0; i < tabNames.size(); ++i) {
        auto* label = new StyledLabel(tabNames.at(i), theme().text.label.withWeight(600));
        label->setContentsMargins(Theme::px(18), Theme::px(8), Theme::px(18), Theme::px(8));
        auto* tab = new FocusableTile(label, [pages, tabList, i] {
            pages->setCurrentIndex(i);
            for (int t = 0; t < tabList->size(); ++t)
                tabList->at(t)->setTileStyle(t == i ? theme().selectedTab : theme().tab);
        });
        tab->setObjectName(QStringLiteral("tab-%1").arg(i));
        // The stack shows its first page from the start, so the first tab is styled as selected
        // without a press.
        tab->setTileStyle(i == 0 ? theme().selectedTab : theme().tab);
        tabList->append(tab);
        tabs->addWidget(tab);
    }
    tabs->addStretch(1);
    QWidget* focus = audioFocus ? audioFocus : tabList->first();
    keep(face);
    // A lambda coroutine reads its captures from the lambda object, not from its own frame. As a
    // named local, that object lives in this method's frame until the await below has ended; a
    // temporary could be gone while the sheet is still open.
    auto present = [window, face, focus]() -> QCoro::Task<QVariant> {
        co_return co_await PlayerSheetFace::present(window, face, focus, PlayerSheetFace::Kind::sheet, 0.75);
    };
    QCoro::Task<QVariant> suspended = m_state.runWithKeysSuspended(present);
    co_await std::move(suspended);
}

QCoro::Task<> PlayerSheets::showFitDialog()
{
    AppWindow* window = m_screen ? AppWindow::of(m_screen) : nullptr;
    if (!window)
        co_return;
    const StateGuard state(&m_state);
    auto* face = new PlayerSheetFace(theme().player.dialog, 20, false);
    face->setObjectName(QStringLiteral("FitDialog"));
    // The extra 40 is the face's padding of 20 on each side: 340 in all leaves 300 for the rows.
    face->setFixedWidth(dialogWidth + 40);
    QVBoxLayout* column = faceLayout(face, 20);
    column->addWidget(dialogTitle(PlayerTexts::displayMode()));
    column->addSpacing(Theme::px(8));
    // Stays null when no row matches the stored mode, and the focus is then left to the window's
    // own choice.
    QWidget* focus = nullptr;
    for (int i = 0; i < PlayerOptionLists::fitModeLabels.size(); ++i) {
        const bool current = i == m_state.options().fitModeIndex;
        auto* row = new PlayerChoiceRow(
            PlayerOptionLists::fitModeLabels.at(i), PlayerChoiceRow::Mark::radio, current, [state, i, face] {
                // The mode is applied by the row itself, so nothing has to be read from the closed
                // dialog after the await.
                if (mounted(state))
                    state->setFitMode(i);
                closeDialog(face);
            });
        row->setObjectName(QStringLiteral("fit-%1").arg(i));
        column->addWidget(row);
        if (current)
            focus = row;
    }
    keep(face);
    co_await PlayerSheetFace::present(window, face, focus, PlayerSheetFace::Kind::dialog);
}

QCoro::Task<> PlayerSheets::showSleepTimerMenu()
{
    AppWindow* window = m_screen ? AppWindow::of(m_screen) : nullptr;
    if (!window)
        co_return;
    const StateGuard state(&m_state);
    auto* face = new PlayerSheetFace(theme().player.dialog, 20, false);
    face->setObjectName(QStringLiteral("SleepTimerDialog"));
    face->setFixedWidth(dialogWidth + 40);
    QVBoxLayout* column = faceLayout(face, 20);
    column->addWidget(dialogTitle(PlayerTexts::sleepTimer()));
    column->addSpacing(Theme::px(8));
    QWidget* focus = nullptr;
    for (const PlayerOptionLists::SleepChoice& choice : PlayerOptionLists::sleepChoices) {
        // Matched by the minutes and not by position, so reordering the choices cannot mark the
        // wrong row. If no choice has the stored minutes, no row is marked or given the focus.
        const bool current = choice.minutes == m_state.options().sleepMinutes;
        const int minutes = choice.minutes;
        auto* row = new PlayerChoiceRow(choice.label, PlayerChoiceRow::Mark::radio, current, [state, minutes, face] {
            if (mounted(state))
                state->setSleepTimer(minutes);
            closeDialog(face);
        });
        row->setDense(true);
        row->setObjectName(QStringLiteral("sleep-%1").arg(minutes));
        column->addWidget(row);
        if (current)
            focus = row;
    }
    keep(face);
    // Kept as a named local so that its captures last until the await ends, as in the Audio &
    // Subtitles sheet.
    auto present = [window, face, focus]() -> QCoro::Task<QVariant> {
        co_return co_await PlayerSheetFace::present(window, face, focus, PlayerSheetFace::Kind::dialog);
    };
    QCoro::Task<QVariant> suspended = m_state.runWithKeysSuspended(present);
    co_await std::move(suspended);
}

QCoro::Task<> PlayerSheets::showEpisodesSheet()
{
    AppWindow* window = m_screen ? AppWindow::of(m_screen) : nullptr;
    if (!window)
        co_return;
    auto* face = new PlayerSheetFace(theme().player.sheet, 16, true);
    face->setObjectName(QStringLiteral("EpisodesSheet"));
    QVBoxLayout* column = faceLayout(face, 16);
    column->addWidget(dialogTitle(PlayerTexts::episodes()));
    // One title for each queue item, in queue order, so a row's number is also its index in the
    // queue.
    QStringList titles;
    for (const PlayQueueItem& item : m_state.session().queue())
        titles << item.title;
    auto* list = new PlayerEpisodeList(titles, m_state.session().queueIndex());
    list->setObjectName(QStringLiteral("episode-list"));
    // Room for at most seven rows is asked for, and a longer list scrolls: 3 titles give 3 * 52 +
    // 8 = 164, while 20 titles give 7 * 52 + 8 = 372.
    list->setMinimumHeight(std::min(int(titles.size()), 7) * PlayerEpisodeList::rowHeight + 8);
    column->addWidget(list, 1);
    // With face as the context, the connection ends when the face is deleted. The index travels as
    // the dialog's result and comes back from the await below.
    QObject::connect(list, &PlayerEpisodeList::chosen, face, [face](int index) { closeDialog(face, index); });
    // A local copy, because the screen can go away while the sheet is open; it is tested after the
    // await before any member is touched.
    QPointer<QWidget> screen = m_screen;
    keep(face);
    const QVariant chosen = co_await PlayerSheetFace::present(window, face, list, PlayerSheetFace::Kind::sheet, 0.75);
    // Validity has to be tested before the conversion: an invalid result turns into 0, so a
    // dismissed sheet would start the first item.
    if (!screen || !chosen.isValid())
        co_return;
    m_state.playQueueIndex(chosen.toInt());
}

QCoro::Task<std::optional<bool>> PlayerSheets::showRecordingConsentDialog()
{
    AppWindow* window = m_screen ? AppWindow::of(m_screen) : nullptr;
    if (!window)
        co_return std::nullopt;
    auto* face = new PlayerSheetFace(theme().player.dialog, 20, false);
    face->setObjectName(QStringLiteral("RecordingConsentDialog"));
    face->setFixedWidth(Theme::px(420));
    QVBoxLayout* column = faceLayout(face, 24);
    column->addWidget(dialogTitle(PlayerTexts::localRecording()));
    column->addSpacing(Theme::px(8));
    auto* text = new StyledLabel(PlayerTexts::recordingTerms(), theme().text.body.withColor(theme().player.softText));
    text->setWordWrap(true);
    column->addWidget(text);
    column->addSpacing(Theme::px(16));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // Cancel closes with an explicit false, which keeps a refusal apart from a dismissal, where no
    // value arrives.
    auto* cancel = new TvButton(theme().textButton, [face] { closeDialog(face, false); });
    cancel->setText(PlayerTexts::cancel());
    cancel->setObjectName(QStringLiteral("consent-cancel"));
    auto* accept = new TvButton(theme().primaryButton.withHeight(44), [face] { closeDialog(face, true); });
    accept->setText(PlayerTexts::accept());
    accept->setObjectName(QStringLiteral("consent-accept"));
    buttons->addWidget(cancel);
    buttons->addWidget(accept);
    column->addLayout(buttons);
    keep(face);
    const QVariant answer = co_await PlayerSheetFace::present(window, face, accept, PlayerSheetFace::Kind::dialog);
    // An invalid variant would convert to false, so the dismissal is sorted out before toBool.
    if (!answer.isValid())
        co_return std::nullopt;
    co_return answer.toBool();
}
