/*
 * Shows a movie's details as a scrolling body above a fixed row of buttons and a download status
 * line. The constructor builds that frame once; MovieDetailsState loads the data and reports
 * through changed. Each report makes the body anew in rebuild, restyles the record button in
 * applyRecordButton and, one turn of the event loop later, fits the scroll area in fitSize.
 * Loading starts with the first showEvent. The record button acts by the state's recordState: it
 * starts, pauses or resumes, and a start may first ask for consent.
 */
#include "library/ui/MovieDetailsScreen.h"

#include "core/catalog/names/CatalogNameRules.h"
#include "core/ui/AppIcon.h"
#include "core/ui/Theme.h"
#include "core/ui/artwork/ArtworkImage.h"
#include "core/ui/controls/FocusableTile.h"
#include "core/ui/controls/StyledLabel.h"
#include "core/ui/controls/TvButton.h"
#include "core/ui/controls/TvScrollArea.h"
#include "core/ui/window/AppWindow.h"
#include "core/ui/window/ReadingSide.h"
#include "downloads/engine/DownloadManager.h"
#include "downloads/ui/RecordingConsentDialog.h"
#include "enrichment/ui/AdvisoryColors.h"
#include "enrichment/ui/AdvisoryPanel.h"
#include "library/LibraryTexts.h"
#include "library/details/MovieDetailsTexts.h"
#include "platform/AppException.h"
#include "platform/Spawn.h"
#include "playback/tracks/ReleaseTags.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString logTag = QStringLiteral("details");

// Text and border share one colour, so a caller chooses just the tone.
QWidget* chip(const QString& text, const QColor& color)
{
    const Theme& look = theme();
    auto* label = new StyledLabel(text, look.text.caption.withWeight(700).withColor(color));
    label->setContentsMargins(Theme::px(QMargins(8, 2, 8, 2)));
    label->setStyleSheet(BoxStyle().withFrame(color, 1).withRadius(6).styleSheet());
    return label;
}

// The row comes back without a parent; the caller has to add it to a layout, which then owns it.
QHBoxLayout* rowOf(QWidget* owner, int spacing)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    Q_UNUSED(owner);
    return row;
}

// Fills the place of a picture with a glyph. The box has the picture's fixed size, so the layout
// is the same with or without one.
QWidget* darkBox(const QString& glyph, QSize size)
{
    const Theme& look = theme();
    auto* box = new StyledLabel(glyph, look.text.headline.withColor(look.color.mutedText));
    box->setAlignment(Qt::AlignCenter);
    box->setFixedSize(size);
    box->setStyleSheet(look.card.withFill(look.color.card).withRadius(14).styleSheet());
    return box;
}

} // namespace

// The state is built from m_args because args has been moved from by then; m_args therefore has to
// be declared before m_state.
MovieDetailsScreen::MovieDetailsScreen(Args args, MovieDetailsState::Services services, QWidget* parent)
    : QWidget(parent)
    , m_args(std::move(args))
    , m_state(new MovieDetailsState(m_args.movie, m_args.streamUrl, std::move(services), this))
{
    setObjectName(QStringLiteral("movieDetails"));
    const Theme& look = theme();
    const int maxWidth = m_args.wide ? 760 : 460;
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen a height of 720 is assumed. A screen with 1080 free pixels gives 928 for
    // the whole dialog and 808 for its scrolling body.
    const int maxHeight = int((screen ? screen->availableGeometry().height() : 720) * 0.86);
    setMaximumWidth(maxWidth);
    setMinimumWidth(qMin(maxWidth, 320));
    // The buttons and the status line stay below the scrolling part.
    m_maxBodyHeight = maxHeight - 120;

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new TvScrollArea;
    m_scroll = scroll;
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFitsContentHeight(true);
    scroll->setMaximumHeight(m_maxBodyHeight);
    m_body = new QWidget;
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(Theme::px(4), Theme::px(4), Theme::px(4), Theme::px(4));
    m_bodyLayout->setSpacing(look.space.m);
    scroll->setWidget(m_body);
    outer->addWidget(scroll);

    // The buttons and the download status stay; the rest is drawn again as the loads arrive.
    auto* buttons = new QWidget;
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, look.space.s, 0, 0);
    buttonRow->setSpacing(look.space.m);
    // onPlay may be left unset; the button then does nothing.
    m_play = new TvButton(look.primaryButton, [this] {
        if (m_args.onPlay)
            m_args.onPlay();
    });
    m_play->setObjectName(QStringLiteral("detailsPlay"));
    m_play->setText(LibraryTexts::play());
    m_play->setIcon(AppIcon::play);
    m_record = new TvButton(look.secondaryButton, [this] { activateRecord(); });
    m_record->setObjectName(QStringLiteral("detailsRecord"));
    buttonRow->addWidget(m_play, 1);
    buttonRow->addWidget(m_record, 1);
    m_statusRow = new QWidget;
    auto* statusLayout = new QHBoxLayout(m_statusRow);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    m_statusNote = new StyledLabel(look.text.caption.withColor(look.color.mutedText));
    m_statusNote->setWordWrap(true);
    statusLayout->addWidget(m_statusNote, 1);
    // The button exists only with a callback, so its action can call it without another check.
    if (m_args.openSavedContent) {
        auto* manage = new TvButton(look.textButton, [this] { m_args.openSavedContent(); });
        manage->setObjectName(QStringLiteral("detailsManageRecordings"));
        manage->setText(LibraryTexts::manageRecordings());
        statusLayout->addWidget(manage);
    }
    outer->addWidget(buttons);
    outer->addWidget(m_statusRow);

    connect(m_state, &MovieDetailsState::changed, this, [this] {
        rebuild();
        applyRecordButton();
        // Measured a turn later, when the new widgets have had the chance to be laid out. With
        // this as the context, the call is dropped if the dialog is destroyed first.
        QTimer::singleShot(0, this, &MovieDetailsScreen::fitSize);
    });
    // The first drawing uses what the state knows before its loads, so the dialog isn't empty when
    // it appears.
    rebuild();
    applyRecordButton();
}

MovieDetailsScreen::~MovieDetailsScreen() = default;

// The first show starts the loads; later ones return early, so nothing is loaded twice.
void MovieDetailsScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    // The width depends on the surrounding window, which need not be known yet in the constructor.
    fitSize();
    m_state->start();
    if (m_args.wide)
        m_play->setFocus(Qt::OtherFocusReason);
}

// rebuild aligns the texts it makes; a change of direction comes without a rebuild, so they are
// aligned again here.
void MovieDetailsScreen::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        alignTextsToReadingSide(*this);
}

// Sets the width from the window and the scroll area's minimum height from the content. The width
// comes first, since wrapped texts need more height when they are narrower.
void MovieDetailsScreen::fitSize()
{
    // A dialog that is its own window keeps the width limits of the constructor.
    if (const QWidget* top = window(); top && top != this) {
        const int maxWidth = m_args.wide ? 760 : 460;
        // Leaves 96 pixels of the window free in all. In the narrow form a window of 500 gives
        // 404, one of 360 would give 264 and is raised to 280, and one of 1200 stops at 460.
        setFixedWidth(qMax(280, qMin(maxWidth, top->width() - 2 * 24 - 2 * 24)));
    }
    m_body->adjustSize();
    // The viewport may have no width before its first layout; the dialog's own width is used then.
    const int inner = m_scroll->viewport()->width() > 0 ? m_scroll->viewport()->width() : width();
    // A size hint alone doesn't know the real width, so with wrapping labels the height is asked
    // for that width.
    const int content
        = m_bodyLayout->hasHeightForWidth() ? m_bodyLayout->totalHeightForWidth(inner) : m_body->sizeHint().height();
    // With a limit of 808, content of 500 gets 508 and needs no scrolling, while content of 1200
    // is held at 808 and scrolls.
    m_scroll->setMinimumHeight(qMin(content + 8, m_maxBodyHeight));
    updateGeometry();
}

// Gives the language line as shown, which can also be the note that the check is still running;
// without a line the result is empty.
QString MovieDetailsScreen::languagesShown() const
{
    return m_languages ? m_languages->text() : QString();
}

QStringList MovieDetailsScreen::texts() const
{
    QStringList out;
    for (const QLabel* label : findChildren<QLabel*>()) {
        // isVisibleTo asks whether a label would show along with the dialog, so the texts are also
        // found while the dialog itself is hidden.
        if (label->isVisibleTo(this) && !label->text().isEmpty())
            out.append(label->text());
    }
    return out;
}

// Clears the body and draws it again from the current state. Each section is added only if its
// data is there, so the loads may finish one by one and in any order.
void MovieDetailsScreen::rebuild()
{
    const Theme& look = theme();
    // takeAt hands over the item, hence the delete; the widget goes through deleteLater, so one
    // still handling an event isn't pulled away. The loop looks at widgets alone, so each section
    // must enter m_bodyLayout as a widget: the contents of a layout added directly would stay
    // behind.
    while (QLayoutItem* item = m_bodyLayout->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    // The old label is about to be deleted; without this reset languagesShown would read it when
    // no new one is made.
    m_languages = nullptr;
    const std::optional<EnrichedTitle>& enriched = m_state->enriched();
    const Movie& movie = m_state->movie();

    auto* header = new QWidget;
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(look.space.l);
    // The enriched poster is preferred; the movie's own icon serves when there is none or its
    // address is empty.
    const QSize posterSize = Theme::px(QSize(m_args.posterWidth, m_args.posterHeight));
    const QString posterUrl
        = enriched && enriched->posterUrl && !enriched->posterUrl->isEmpty() ? *enriched->posterUrl : movie.icon;
    auto* poster = new ArtworkImage(posterUrl, ArtworkImage::Fit::cover, 480);
    poster->setObjectName(QStringLiteral("detailsPoster"));
    poster->setFixedSize(posterSize);
    // The size is captured by value, since the builder can be called after rebuild has returned.
    poster->setErrorBuilder([posterSize] { return darkBox(QStringLiteral("🎬"), posterSize); });
    if (posterUrl.isEmpty())
        headerRow->addWidget(darkBox(QStringLiteral("🎬"), posterSize), 0, Qt::AlignTop);
    else
        headerRow->addWidget(poster, 0, Qt::AlignTop);

    auto* info = new QVBoxLayout;
    info->setSpacing(look.space.s);
    auto* title = new StyledLabel(applyNameRules(movie.name),
        look.text.title.withSize(m_args.wide ? 18 : 15).withWeight(600).withColor(look.color.lightText));
    title->setObjectName(QStringLiteral("detailsTitle"));
    title->setWordWrap(true);
    // Room for three lines of the wrapped title; the 2 extra pixels are slack.
    title->setMaximumHeight(QFontMetrics(title->font()).lineSpacing() * 3 + 2);
    info->addWidget(title);

    if (enriched && !enriched->certification.isEmpty()) {
        auto* row = rowOf(this, look.space.s);
        const QColor tint
            = AdvisoryColors::ofLabelTone(AdvisoryGroups::certificationLabelTone(enriched->certification));
        row->addWidget(chip(enriched->certification, tint));
        row->addStretch(1);
        info->addLayout(row);
    }
    // Read from the raw name, because applyNameRules may have changed the text shown as the title.
    const ReleaseTags tags = parseReleaseTags(movie.name);
    if (tags.language || tags.hasSubtitles || tags.multiAudio) {
        auto* row = rowOf(this, look.space.s);
        if (tags.language)
            row->addWidget(chip(*tags.language, look.color.accent));
        if (tags.hasSubtitles)
            row->addWidget(chip(QStringLiteral("SUB"), look.color.accent));
        if (tags.multiAudio)
            row->addWidget(chip(QStringLiteral("MULTI"), look.color.accent));
        row->addStretch(1);
        info->addLayout(row);
    }
    // While the check runs a note is shown, afterwards the codes found; with neither, m_languages
    // stays null and no line is added.
    if (m_state->probingLanguages()) {
        m_languages
            = new StyledLabel(LibraryTexts::checkingLanguages(), look.text.caption.withColor(look.color.mutedText));
    } else if (const std::optional<StreamLanguages>& languages = m_state->languages()) {
        QStringList pieces;
        auto upper = [](const QStringList& codes) {
            QStringList out;
            for (const QString& code : codes)
                out.append(code.toUpper());
            return out.join(QStringLiteral(", "));
        };
        // Missing audio is passed over, while missing subtitles are stated. Audio en and de
        // without subtitles gives EN, DE behind the speaker sign and then the text for no
        // subtitles.
        if (!languages->audio.isEmpty())
            pieces.append(QStringLiteral("🔊 ") + upper(languages->audio));
        if (!languages->subtitles.isEmpty())
            pieces.append(QStringLiteral("💬 ") + upper(languages->subtitles));
        else
            pieces.append(LibraryTexts::noSubtitles());
        // One audio or subtitle code beginning with en, such as en or eng, is enough for the
        // success colour. The comparison is case-sensitive and uses the codes as they came, not
        // the upper-case text.
        bool english = false;
        for (const QString& code : languages->audio + languages->subtitles)
            english = english || code.startsWith(QLatin1String("en"));
        m_languages = new StyledLabel(pieces.join(QStringLiteral("   ")),
            look.text.caption.withColor(english ? look.color.success : look.color.mutedText));
    }
    if (m_languages) {
        m_languages->setObjectName(QStringLiteral("detailsLanguages"));
        info->addWidget(m_languages);
    }

    if (enriched) {
        // Once enriched data is there, the provider's stars are not used: an enriched rating of 0
        // leaves the line out.
        if (enriched->rating > 0) {
            QString text = QStringLiteral("★ ") + MovieDetailsTexts::ratingText(*enriched) + LibraryTexts::outOfTen();
            if (enriched->voteCount > 0)
                text += QStringLiteral("  ") + MovieDetailsTexts::votesText(enriched->voteCount)
                    + LibraryTexts::votesSuffix();
            auto* rating = new StyledLabel(text, look.text.label.withColor(look.color.warning));
            rating->setObjectName(QStringLiteral("detailsRating"));
            info->addWidget(rating);
        }
    } else if (const int stars = MovieDetailsTexts::providerStars(movie.rating); stars >= 0) {
        QString text;
        // Gives five signs in all: 3 makes three full and two empty stars, followed by the
        // provider's own rating text. A negative count means no line.
        for (int i = 0; i < 5; ++i)
            text += i < stars ? QStringLiteral("★") : QStringLiteral("☆");
        auto* rating = new StyledLabel(text + u' ' + movie.rating, look.text.label.withColor(look.color.warning));
        rating->setObjectName(QStringLiteral("detailsRating"));
        info->addWidget(rating);
    }
    if (enriched) {
        // Only known facts enter the list, so joining them leaves no separator at an end or
        // doubled.
        QStringList facts;
        if (enriched->year > 0)
            facts.append(MovieDetailsTexts::yearText(*enriched));
        if (const QString runtime = MovieDetailsTexts::runtimeText(*enriched); !runtime.isEmpty())
            facts.append(runtime);
        if (!enriched->genres.isEmpty())
            facts.append(enriched->genres.mid(0, 3).join(QStringLiteral(", ")));
        if (!facts.isEmpty()) {
            auto* line
                = new StyledLabel(facts.join(QStringLiteral("  ·  ")), look.text.label.withColor(look.color.mutedText));
            line->setWordWrap(true);
            info->addWidget(line);
        }
    }
    auto* advisory = new AdvisoryPanel(header); // parented first: setAdvisory shows or hides it
    advisory->setAdvisory(
        m_state->advisory(), m_state->warningSettings(), enriched ? enriched->certification : QString());
    info->addWidget(advisory);
    // Takes up the spare height, so the texts stay at the top beside a taller poster.
    info->addStretch(1);
    headerRow->addLayout(info, 1);
    m_bodyLayout->addWidget(header);

    if (enriched && enriched->overview && !enriched->overview->isEmpty()) {
        m_bodyLayout->addWidget(new StyledLabel(LibraryTexts::synopsis(), look.text.heading));
        auto* overview = new StyledLabel(*enriched->overview, look.text.body.withColor(look.color.lightText));
        overview->setWordWrap(true);
        // Holds the synopsis to ten lines, so a long one can't fill the body on its own.
        overview->setMaximumHeight(QFontMetrics(overview->font()).lineSpacing() * 10 + 2);
        m_bodyLayout->addWidget(overview);
    }
    if (enriched && !enriched->director.isEmpty()) {
        m_bodyLayout->addWidget(new StyledLabel(
            LibraryTexts::directorPrefix() + enriched->director, look.text.label.withColor(look.color.lightText)));
    }
    if (enriched && !enriched->cast.isEmpty()) {
        m_bodyLayout->addWidget(new StyledLabel(LibraryTexts::cast(), look.text.heading));
        auto* castRow = new QHBoxLayout;
        castRow->setSpacing(look.space.m);
        // At most the first twelve members, each in a column of fixed width, so that long names
        // wrap and don't widen the row.
        for (const CastMember& member : enriched->cast.mid(0, 12)) {
            auto* entry = new QWidget;
            entry->setFixedWidth(Theme::px(84));
            auto* column = new QVBoxLayout(entry);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(Theme::px(2));
            const QSize avatarSize = Theme::px(QSize(56, 56));
            QWidget* avatar = nullptr;
            if (member.profileUrl.isEmpty()) {
                avatar = darkBox(QStringLiteral("👤"), avatarSize);
            } else {
                auto* image = new ArtworkImage(member.profileUrl, ArtworkImage::Fit::cover, 160);
                image->setFixedSize(avatarSize);
                image->setErrorBuilder([avatarSize] { return darkBox(QStringLiteral("👤"), avatarSize); });
                avatar = image;
            }
            column->addWidget(avatar, 0, Qt::AlignHCenter);
            auto* name = new StyledLabel(member.name, look.text.caption.withColor(look.color.lightText));
            name->setAlignment(Qt::AlignHCenter);
            name->setWordWrap(true);
            column->addWidget(name);
            // The name may wrap, but the character is cut to one line with an ellipsis, measured
            // with the label's own font and the width of the entry.
            auto* character = new StyledLabel(
                QFontMetrics(look.text.caption.font()).elidedText(member.character, Qt::ElideRight, Theme::px(84)),
                look.text.caption.withColor(look.color.mutedText));
            character->setAlignment(Qt::AlignHCenter);
            column->addWidget(character);
            castRow->addWidget(entry, 0, Qt::AlignTop);
        }
        castRow->addStretch(1);
        // A scroll area takes a widget, not a layout. This also keeps the whole cast under one
        // widget, which the clearing loop at the top can delete.
        auto* castBox = new QWidget;
        castBox->setLayout(castRow);
        auto* castScroll = new TvScrollArea;
        castScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        castScroll->setWidget(castBox);
        // There is no vertical scroll bar, so the avatar and the lines under it have to fit into
        // this height.
        castScroll->setFixedHeight(Theme::px(130));
        m_bodyLayout->addWidget(castScroll);
    }
    // The labels just made haven't been through changeEvent, so they are aligned here.
    alignTextsToReadingSide(*this);
}

// Brings the button's text and colour and the status line in step with the state. It has to run
// after each change, as the button isn't part of what rebuild draws.
void MovieDetailsScreen::applyRecordButton()
{
    const Theme& look = theme();
    const MovieDetailsState& state = *m_state;
    QString label;
    // Without a default, a compiler that warns about switches points here when a state is added;
    // activateRecord would treat such a state as a running recording.
    switch (state.recordState()) {
    case MovieDetailsState::RecordState::saved:
        label = QStringLiteral("✓ ") + LibraryTexts::saved();
        break;
    case MovieDetailsState::RecordState::recordingPercent:
        // Progress is a fraction: 0.426 is shown as 43.
        label = LibraryTexts::recordingPercent(int(std::lround(state.progress() * 100)));
        break;
    case MovieDetailsState::RecordState::recording:
        label = LibraryTexts::recordingEllipsis();
        break;
    case MovieDetailsState::RecordState::waiting:
        label = LibraryTexts::waiting();
        break;
    case MovieDetailsState::RecordState::resume:
        label = QStringLiteral("▶ ") + LibraryTexts::resume();
        break;
    case MovieDetailsState::RecordState::record:
        label = QStringLiteral("● ") + LibraryTexts::record();
        break;
    }
    m_record->setText(label);
    const QColor tone = state.saved() ? look.color.success : look.color.accent;
    TileStyle style = look.secondaryButton;
    style.box.frame = tone;
    style.box.frameWidth = 1.5;
    style.label = style.label.withColor(tone);
    m_record->setTileStyle(style);
    // A saved movie looks dimmed, in line with activateRecord, which does nothing for it.
    m_record->setDimmed(state.saved());
    // The row also shows without a note while recording or paused, since it can hold the button
    // for managing recordings.
    const bool showStatus = state.recording() || state.paused() || state.statusNote();
    m_statusRow->setVisible(showStatus);
    m_statusNote->setText(state.statusNote().value_or(QString()));
}

void MovieDetailsScreen::activateRecord()
{
    switch (m_state->recordState()) {
    case MovieDetailsState::RecordState::saved:
        return;
    case MovieDetailsState::RecordState::record:
        spawn(startRecordingWithConsent(), logTag);
        return;
    case MovieDetailsState::RecordState::resume:
        spawn(m_state->resumeRecording(), logTag);
        return;
    default:
        // Covers the states not named above, recording, recordingPercent and waiting: a press
        // pauses them.
        spawn(m_state->pauseRecording(), logTag);
        return;
    }
}

// Asks for consent if that hasn't been done yet, starts the recording and shows a failure in the
// window. The dialog can be destroyed during each wait, so self is checked before its members are
// used again.
QCoro::Task<> MovieDetailsScreen::startRecordingWithConsent()
{
    QPointer<MovieDetailsScreen> self(this);
    DownloadManager* manager = m_state->downloads();
    // Without a download manager there is nowhere to keep the answer, and the question is left
    // out.
    if (manager && !manager->isDownloadDisclaimerShown()) {
        QCoro::Task<bool> asking = askRecordingConsent(this);
        const bool agreed = co_await std::move(asking);
        // A refusal ends here without being recorded, so the next press asks again.
        if (!self || !agreed)
            co_return;
        // Marked before the start, so a recording that then fails doesn't bring the question back.
        manager->markDownloadDisclaimerShown();
    }
    // Declared outside the try because C++ allows no co_await in a catch block: the handler stores
    // the text, and the message is awaited after it.
    QString failure;
    try {
        QCoro::Task<> starting = m_state->startRecording();
        co_await std::move(starting);
    } catch (const std::exception& error) {
        // This dialog shows the refusal as the error converts to text, "Exception: " included.
        failure = QString::fromUtf8(error.what());
    }
    if (failure.isEmpty() || !self)
        co_return;
    if (AppWindow* window = qobject_cast<AppWindow*>(self->window())) {
        QCoro::Task<> showing = window->showSnackbar(failure);
        co_await std::move(showing);
    }
}
