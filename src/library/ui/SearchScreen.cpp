/*
 * Joins the query, the filter chips and the result area around one SearchScreenState. On-screen
 * keys, hardware keys, the field and remote text change that state; its signals come back through
 * followQuery, which syncs the field, and applyState, which redraws the rest. The widgets for both
 * layouts are built once, and applyLayout shows those of the current one. Focus is the delicate
 * part: while a search runs it is parked on the "All" chip, and m_focusHitsWhenShown remembers to
 * bring it to the hits.
 */
#include "library/ui/SearchScreen.h"

#include "core/sources/PlaylistClient.h"
#include "core/ui/AppIcon.h"
#include "core/ui/Theme.h"
#include "core/ui/artwork/PosterImages.h"
#include "core/ui/controls/BusySpinner.h"
#include "core/ui/controls/FocusableTile.h"
#include "core/ui/controls/StyledLabel.h"
#include "core/ui/controls/TvScrollArea.h"
#include "core/ui/fields/TvTextField.h"
#include "core/ui/focus/DirectionalFocus.h"
#include "core/ui/focus/TvKeys.h"
#include "core/ui/window/AppWindow.h"
#include "core/ui/window/WideLayout.h"
#include "enrichment/EnrichmentServices.h"
#include "library/LibraryTexts.h"
#include "library/search/screen/AdvisoryChips.h"
#include "library/ui/SearchKeyboard.h"
#include "library/ui/SearchResultModel.h"
#include "library/ui/SearchResultsView.h"
#include "platform/Spawn.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString logTag = QStringLiteral("search");

// The result area's pages, in the stack's order.
enum AreaPage { spinnerPage, messagePage, hitsPage, promptPage };

struct TypeChip
{
    SearchType type;
    QString (*text)();
    const char* name;
};

// The order here is the order on screen and the index into m_typeChips and m_typeChipLabels. "All"
// has to stay first: the focus is parked on the first chip while hits are awaited.
const TypeChip kTypeChips[] = {
    { SearchType::all, &LibraryTexts::typeAll, "all" },
    { SearchType::live, &LibraryTexts::typeLive, "live" },
    { SearchType::movies, &LibraryTexts::typeMovies, "movies" },
    { SearchType::series, &LibraryTexts::typeSeries, "series" },
};

// The stretches split the spare height 1 to 2, so the content sits above the middle: of 300 spare
// pixels, 100 go above it and 200 below.
QWidget* centred(QWidget* content)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->addStretch(1);
    column->addWidget(content, 0, Qt::AlignHCenter);
    column->addStretch(2);
    return box;
}

} // namespace

SearchScreen::SearchScreen(Services services, QWidget* parent)
    : Page(parent)
    , m_services(std::move(services))
    , m_wide(new WideLayout(this))
    , m_posters(new PosterImages(this))
    , m_model(new SearchResultModel(this))
{
    setObjectName(QStringLiteral("searchScreen"));
    setBackgroundColor(theme().color.screen);
    SearchScreenState::Services stateServices = m_services.state;
    // The state gets the screen's client unless it was given one of its own; openResult uses the
    // screen's client in either case.
    if (!stateServices.client)
        stateServices.client = m_services.client;
    m_state = new SearchScreenState(std::move(stateServices), this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Theme::px(16), Theme::px(12), Theme::px(16), 0);
    column->setSpacing(Theme::px(12));
    column->addWidget(buildHeader());

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(Theme::px(20));
    auto* keyboardScroll = new TvScrollArea;
    keyboardScroll->setObjectName(QStringLiteral("searchKeyboardColumn"));
    keyboardScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SearchKeyboard::Actions keys;
    keys.type = [this](const QString& text) { m_state->appendText(text); };
    keys.backspace = [this] { m_state->deleteLastChar(); };
    keys.clear = [this] { m_state->clearQuery(); };
    // The same test as in keyPressEvent: while it holds, the focused key leaves Enter unhandled,
    // and it climbs to this page, which sends the focus to the hits.
    keys.enterVeto = [this] { return m_state->typedRecently(); };
    m_keyboard = new SearchKeyboard(std::move(keys));
    m_keyboard->setContentsMargins(Theme::px(4), Theme::px(4), Theme::px(4), Theme::px(12));
    keyboardScroll->setWidget(m_keyboard);
    keyboardScroll->setFixedWidth(Theme::px(330));
    m_keyboardColumn = keyboardScroll;
    body->addWidget(m_keyboardColumn);

    auto* right = new QVBoxLayout;
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(Theme::px(10));
    right->addWidget(buildChips());
    right->addWidget(buildResultArea(), 1);
    body->addLayout(right, 1);
    column->addLayout(body, 1);

    connect(m_state, &SearchScreenState::changed, this, &SearchScreen::applyState);
    connect(m_state, &SearchScreenState::queryChanged, this, &SearchScreen::followQuery);
    connect(m_wide, &WideLayout::wideChanged, this, &SearchScreen::applyLayout);
    // The hardware keyboard's characters reach the query whatever has the focus.
    qApp->installEventFilter(this);
    applyLayout(m_wide->isWide());
    applyState();
}

// The state is a child of the page and is deleted after this body, so it can still be stopped
// here. With the filter removed first, no key press can change the state once it is stopped.
SearchScreen::~SearchScreen()
{
    qApp->removeEventFilter(this);
    m_state->stop();
}

// Builds both layouts' controls into one row: the field and its clear button for the narrow
// layout, the display line and count for the wide one. The back button serves both.
QWidget* SearchScreen::buildHeader()
{
    const Theme& look = theme();
    auto* header = new QWidget;
    // The header is a row of its own: past the field's end the focus stays rather than slip down to a chip
    // (the field spans the row, so every chip's centre lies beyond one of its halves).
    DirectionalFocus::markRegion(header);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Theme::px(12));
    auto* backFace = new QWidget;
    auto* backRow = new QHBoxLayout(backFace);
    backRow->setContentsMargins(0, 0, 0, 0);
    backRow->addWidget(new IconView(AppIcon::arrowBack, 24, look.color.lightText), 0, Qt::AlignCenter);
    m_back = new FocusableTile(backFace, [this] { finish(); });
    m_back->setObjectName(QStringLiteral("searchBack"));
    m_back->setTileStyle(look.iconButton);
    m_back->setFixedSize(Theme::px(44), Theme::px(44));
    row->addWidget(m_back);

    m_field = new TvTextField;
    m_field->setObjectName(QStringLiteral("searchField"));
    m_field->setPrefixIcon(AppIcon::search);
    // The field's own edits (characters the hardware hook leaves to it: accented letters, pasted text).
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) {
        // A text equal to the query is an echo of the state's own change and is not sent back;
        // this and the blocker in followQuery keep the two from calling each other in a loop.
        if (text != m_state->query())
            m_state->onQueryChanged(text);
    });
    m_field->setOnMoveDown([this] { focusResults(); });
    row->addWidget(m_field, 1);
    auto* clearFace = new QWidget;
    auto* clearRow = new QHBoxLayout(clearFace);
    clearRow->setContentsMargins(0, 0, 0, 0);
    clearRow->addWidget(new IconView(AppIcon::close, 20, look.color.mutedText), 0, Qt::AlignCenter);
    m_clear = new FocusableTile(clearFace, [this] {
        // applyState hides this button while the query is empty, so the focus is moved to the
        // field rather than left on a hidden button.
        m_state->clearQuery();
        m_field->setFocus(Qt::OtherFocusReason);
    });
    m_clear->setObjectName(QStringLiteral("searchClear"));
    m_clear->setTileStyle(look.iconButton);
    m_clear->setFixedSize(Theme::px(44), Theme::px(44));
    row->addWidget(m_clear);

    m_display = new QWidget;
    m_display->setObjectName(QStringLiteral("searchDisplay"));
    auto* displayRow = new QHBoxLayout(m_display);
    displayRow->setContentsMargins(Theme::px(12), 0, Theme::px(12), 0);
    displayRow->setSpacing(Theme::px(10));
    displayRow->addWidget(new IconView(AppIcon::search, 24, look.color.mutedText));
    m_displayText = new StyledLabel(look.text.appBar);
    m_displayText->setObjectName(QStringLiteral("searchDisplayText"));
    // The query is shown as typed; with automatic format detection, characters that look like a
    // tag could be taken for markup.
    m_displayText->setTextFormat(Qt::PlainText);
    m_displayText->setMinimumWidth(Theme::px(40));
    // The label's wish for width is ignored, so a long query gets the space that is left instead
    // of stretching the header; the minimum keeps part of it in view.
    m_displayText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    displayRow->addWidget(m_displayText, 1);
    m_displayCount = new StyledLabel(look.text.label.withColor(look.color.mutedText));
    m_displayCount->setObjectName(QStringLiteral("searchDisplayCount"));
    displayRow->addWidget(m_displayCount);
    m_display->setFixedHeight(Theme::px(44));
    row->addWidget(m_display, 1);
    return header;
}

QWidget* SearchScreen::buildChips()
{
    const Theme& look = theme();
    auto* chips = new QWidget;
    auto* column = new QVBoxLayout(chips);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Theme::px(8));

    // The type chips are a row of their own: past its last chip the focus stays rather than drop to the content
    // chips below.
    auto* typeBar = new QWidget;
    DirectionalFocus::markRegion(typeBar);
    auto* typeRow = new QHBoxLayout(typeBar);
    typeRow->setContentsMargins(Theme::px(4), Theme::px(4), Theme::px(4), 0);
    typeRow->setSpacing(Theme::px(8));
    // Chip and label are appended together in the table's order: typeChip and applyState match
    // them to kTypeChips by index alone.
    for (const TypeChip& spec : kTypeChips) {
        auto* label = new StyledLabel(spec.text(), look.text.label);
        label->setAlignment(Qt::AlignCenter);
        label->setContentsMargins(Theme::px(14), Theme::px(6), Theme::px(14), Theme::px(6));
        auto* chip
            = new FocusableTile(label, [this, type = spec.type] { spawn(m_state->setTypeFilter(type), logTag); });
        chip->setObjectName(QStringLiteral("searchType_") + QLatin1String(spec.name));
        typeRow->addWidget(chip);
        m_typeChips.append(chip);
        m_typeChipLabels.append(label);
    }
    typeRow->addStretch(1);
    m_chipCount = new StyledLabel(look.text.label.withColor(look.color.mutedText));
    m_chipCount->setObjectName(QStringLiteral("searchChipCount"));
    typeRow->addWidget(m_chipCount);
    column->addWidget(typeBar);

    auto* advisoryScroll = new TvScrollArea;
    advisoryScroll->setObjectName(QStringLiteral("searchAdvisoryRow"));
    advisoryScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    advisoryScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* advisoryRowWidget = new QWidget;
    auto* advisoryRow = new QHBoxLayout(advisoryRowWidget);
    advisoryRow->setContentsMargins(Theme::px(4), Theme::px(4), Theme::px(4), Theme::px(4));
    advisoryRow->setSpacing(Theme::px(8));
    // The three lists grow in step with AdvisoryChips::all(), whose index later finds the chip,
    // its label and its icon. applyState shows the icon while the advisory is excluded.
    for (const AdvisoryChips::Chip& spec : AdvisoryChips::all()) {
        auto* face = new QWidget;
        auto* faceRow = new QHBoxLayout(face);
        faceRow->setContentsMargins(Theme::px(12), Theme::px(5), Theme::px(12), Theme::px(5));
        faceRow->setSpacing(Theme::px(6));
        auto* icon = new IconView(AppIcon::visibilityOff, 16, look.color.accent);
        faceRow->addWidget(icon);
        auto* label = new StyledLabel(AdvisoryChips::text(spec), look.text.caption);
        faceRow->addWidget(label);
        auto* chip = new FocusableTile(face, [this, name = spec.name] { m_state->toggleAdvisory(name); });
        chip->setObjectName(QStringLiteral("searchAdvisory_") + spec.name);
        advisoryRow->addWidget(chip);
        m_advisoryChips.append(chip);
        m_advisoryChipLabels.append(label);
        m_advisoryChipIcons.append(icon);
    }
    advisoryRow->addStretch(1);
    advisoryScroll->setWidget(advisoryRowWidget);
    // Measured after the chips are in, since the hint depends on them. Both scroll bars are off,
    // so the height has to fit the row; the 4 extra pixels are slack.
    advisoryScroll->setFixedHeight(advisoryRowWidget->sizeHint().height() + 4);
    column->addWidget(advisoryScroll);
    return chips;
}

// The pages are added in the order of AreaPage, because that enum is used as the stack index:
// spinner 0, message 1, hits 2, prompt 3. Swapping two calls would show the wrong page.
QWidget* SearchScreen::buildResultArea()
{
    const Theme& look = theme();
    m_area = new QStackedWidget;
    m_area->setObjectName(QStringLiteral("searchArea"));
    m_area->addWidget(centred(new BusySpinner(36, look.color.accent)));

    m_message = new StyledLabel(look.text.bodyLarge.withColor(look.color.mutedText));
    m_message->setObjectName(QStringLiteral("searchMessage"));
    m_area->addWidget(centred(m_message));

    auto* hits = new QWidget;
    auto* hitsColumn = new QVBoxLayout(hits);
    hitsColumn->setContentsMargins(0, 0, 0, 0);
    hitsColumn->setSpacing(Theme::px(6));
    m_corrected = new StyledLabel(look.text.label.withColor(look.color.mutedText));
    m_corrected->setObjectName(QStringLiteral("searchCorrected"));
    m_corrected->setTextFormat(Qt::PlainText);
    QFont italic = m_corrected->font();
    italic.setItalic(true);
    m_corrected->setFont(italic);
    m_corrected->setContentsMargins(Theme::px(6), 0, Theme::px(6), 0);
    hitsColumn->addWidget(m_corrected);
    m_results = new SearchResultsView(*m_model, *m_posters);
    connect(m_results, &SearchResultsView::resultActivated, this, [this](int row) {
        if (row >= 0 && row < m_model->results().size())
            openResult(m_model->results().at(row));
    });
    hitsColumn->addWidget(m_results, 1);
    m_area->addWidget(hits);

    auto* prompt = new QWidget;
    auto* promptColumn = new QVBoxLayout(prompt);
    promptColumn->setSpacing(Theme::px(12));
    m_promptIcon = new IconView(AppIcon::search, 72, look.color.outline);
    promptColumn->addWidget(m_promptIcon, 0, Qt::AlignHCenter);
    m_prompt = new StyledLabel(look.text.bodyLarge.withColor(look.color.mutedText));
    m_prompt->setObjectName(QStringLiteral("searchPrompt"));
    promptColumn->addWidget(m_prompt, 0, Qt::AlignHCenter);
    m_area->addWidget(centred(prompt));
    return m_area;
}

void SearchScreen::showEvent(QShowEvent* event)
{
    Page::showEvent(event);
    // Later shows stop here: coming back to the page does not repeat the catalog check or pull the
    // focus from where the user left it.
    if (m_started)
        return;
    m_started = true;
    spawn(m_state->checkCatalogReady(), logTag);
    if (EnrichmentServices* enrichment = m_services.state.enrichment) {
        // Exclusions can already be set when the page opens, before a chip is pressed. The cache
        // is preloaded first, then the filter runs and applyState marks the chips.
        enrichment->preloadAdvisoryCache();
        if (!m_state->excludedAdvisories().isEmpty()) {
            m_state->applyAdvisoryFilter();
            applyState();
        }
    }
    // After the navigator has placed the page: the "A" key (wide) or the field (narrow) takes the focus.
    QPointer<SearchScreen> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->isVisible())
            return;
        if (self->m_wide->isWide())
            self->m_keyboard->firstKey()->setFocus(Qt::OtherFocusReason);
        else
            self->m_field->setFocus(Qt::OtherFocusReason);
    });
}

void SearchScreen::changeEvent(QEvent* event)
{
    Page::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        applyState();
}

bool SearchScreen::isTopEntry() const
{
    // Only while nothing covers the page: a player or details page opened from a hit, or a dialog, gets its
    // keys untouched.
    AppWindow* window = appWindow();
    return window && isVisible() && window->navigator().top() == this;
}

bool SearchScreen::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sits on the application and sees a key press before the object it was sent to.
    // Returning true ends it there, so a character added to the query isn't typed a second time
    // into the focused field.
    if (event->type() == QEvent::KeyPress && onHardwareKey(static_cast<QKeyEvent*>(event)))
        return true;
    return Page::eventFilter(watched, event);
}

// Takes Backspace and single characters from space to ~. "a" is appended; "é" lies beyond ~ and
// goes on to the field; Enter, whose text is a carriage return, lies below space and goes on to
// the focused control. Space counts as a character, so it types instead of pressing a focused
// tile. Repeats pass too: a held Backspace keeps deleting.
bool SearchScreen::onHardwareKey(QKeyEvent* event)
{
    if (!isTopEntry())
        return false;
    if (event->key() == Qt::Key_Backspace) {
        m_state->noteHardwareKey();
        m_state->deleteLastChar();
        return true;
    }
    const QString text = event->text();
    if (text.size() == 1 && text.at(0) >= QLatin1Char(' ') && text.at(0) <= QLatin1Char('~')) {
        m_state->noteHardwareKey();
        m_state->appendText(text);
        return true;
    }
    return false;
}

// Gets the keys that the focused control left unhandled. In the wide layout Enter leads to the
// hits only while typedRecently holds; in the narrow one Enter or Down in the field does it.
// Repeats of Enter are left out, so holding it does not jump again.
void SearchScreen::keyPressEvent(QKeyEvent* event)
{
    const bool enter = TvKeys::isEnter(event) && !event->isAutoRepeat();
    if (m_wide->isWide() && enter && m_state->typedRecently()) {
        // Enter right after typing on a hardware keyboard: to the hits, not the focused on-screen key.
        focusResults();
        event->accept();
        return;
    }
    if (!m_wide->isWide() && m_field->hasFocus() && (enter || event->key() == Qt::Key_Down)) {
        focusResults();
        event->accept();
        return;
    }
    Page::keyPressEvent(event);
}

// The comparison keeps the cursor in place when the edit came from the field itself, say an "é"
// put in the middle of a word. Otherwise the field is filled with its signals blocked and the
// cursor goes to the end.
void SearchScreen::followQuery(const QString& query)
{
    if (m_field->text() != query) {
        const QSignalBlocker quiet(m_field);
        m_field->setText(query);
        m_field->setCursorPosition(int(query.size()));
    }
}

void SearchScreen::setQueryFromRemote(const QString& text)
{
    if (!isVisible())
        return;
    m_state->onQueryChanged(text);
    m_field->setCursorPosition(int(m_field->text().size()));
}

// Goes to the first hit if the list is on screen and no search is running or pending, otherwise to
// the "All" chip. Typing and pressing Enter at once takes the second way with the flag set, and
// applyState moves on to row 0 when the hits arrive. With nothing awaited the flag stays false, so
// later hits don't grab the focus.
void SearchScreen::focusResults()
{
    m_focusHitsWhenShown = false;
    const bool waiting = m_state->searching() || m_state->searchPending();
    if (!waiting && !m_state->filteredResults().isEmpty() && m_area->currentIndex() == hitsPage
        && m_results->focusFirst())
        return;
    m_typeChips.first()->setFocus(Qt::OtherFocusReason);
    m_focusHitsWhenShown = waiting;
}

void SearchScreen::openResult(const SearchResult& hit)
{
    const std::shared_ptr<PlaylistClient>& client = m_services.client;
    switch (hit.type) {
    // A channel plays at once, which needs the client for its address and the pages to open the
    // player; if one is missing, nothing happens.
    case SearchType::live: {
        if (!client || !m_services.pages)
            return;
        PlayerScreenArgs player;
        player.title = hit.displayName;
        player.url = client->liveStreamUrl(hit.streamId);
        player.config = m_services.config;
        player.icon = hit.imageUrl;
        spawn(m_services.pages->play(std::move(player)), logTag);
        return;
    }
    // A movie or series opens its details. A movie brings a stream address when there is a client;
    // a series brings its seriesId instead, which is 0 for the others. SearchType::all takes the
    // movie's way.
    case SearchType::movies:
    case SearchType::series:
    case SearchType::all: {
        if (!m_services.pages)
            return;
        ContentDetailsArgs details;
        details.title = hit.displayName;
        const bool series = hit.type == SearchType::series;
        if (!series && client)
            details.streamUrl = client->movieStreamUrl(hit.streamId, hit.containerExtension);
        details.coverUrl = hit.imageUrl;
        details.config = m_services.config;
        details.client = client;
        details.seriesId = series ? hit.seriesId : 0;
        details.rawName = hit.rawName;
        spawn(m_services.pages->openDetails(std::move(details)), logTag);
        return;
    }
    }
}

FocusableTile* SearchScreen::typeChip(SearchType type) const
{
    for (int i = 0; i < m_typeChips.size(); ++i) {
        if (kTypeChips[i].type == type)
            return m_typeChips[i];
    }
    return nullptr;
}

FocusableTile* SearchScreen::advisoryChip(const QString& name) const
{
    const QList<AdvisoryChips::Chip>& chips = AdvisoryChips::all();
    for (int i = 0; i < chips.size(); ++i) {
        if (chips[i].name == name)
            return m_advisoryChips[i];
    }
    return nullptr;
}

QString SearchScreen::areaMessage() const
{
    switch (m_area->currentIndex()) {
    case messagePage:
        return m_message->text();
    case promptPage:
        return m_prompt->text();
    default:
        return {};
    }
}

QString SearchScreen::correctedLine() const
{
    // isHidden() tells what applyState set on the label itself; isVisible() would also be false
    // while the screen is not shown.
    return m_area->currentIndex() == hitsPage && !m_corrected->isHidden() ? m_corrected->text() : QString();
}

QString SearchScreen::shownQuery() const
{
    // With an empty query the wide layout gives the hint, since the display label carries it as
    // text; the field keeps its hint as a placeholder and gives an empty string.
    return m_wide->isWide() ? m_displayText->text() : m_field->text();
}

QString SearchScreen::shownCount() const
{
    return m_wide->isWide() ? m_displayCount->text() : m_chipCount->text();
}

void SearchScreen::applyLayout(bool wide)
{
    // Taken before anything is hidden, because Qt moves the focus away from a control as it hides
    // and the old one could no longer be found.
    QWidget* focused = QApplication::focusWidget();
    const bool focusInside = focused && isAncestorOf(focused);
    m_keyboardColumn->setVisible(wide);
    m_display->setVisible(wide);
    m_field->setVisible(!wide);
    m_clear->setVisible(!wide && !m_state->query().isEmpty());
    applyState();
    // A flip that hid the focused control hands the focus to the layout's own first control.
    if (focusInside && !focused->isVisible() && isVisible()) {
        if (wide)
            m_keyboard->firstKey()->setFocus(Qt::OtherFocusReason);
        else
            m_field->setFocus(Qt::OtherFocusReason);
    }
}

// Redraws from the state as it stands, whatever changed. The order near the end matters: the focus
// leaves the list before its page is hidden and returns after the page is in front.
void SearchScreen::applyState()
{
    const Theme& look = theme();
    const SearchScreenState& state = *m_state;
    const bool ready = state.catalogReady();
    // The query and the line above the hits are mostly Latin text: they keep to the leading edge in Arabic too.
    const Qt::Alignment leading = (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft)
        | Qt::AlignAbsolute | Qt::AlignVCenter;
    m_displayText->setAlignment(leading);
    m_corrected->setAlignment(leading);
    // Counted from the state, not the model, which may still hold the previous hits while another
    // page is in front.
    const qsizetype count = state.filteredResults().size();

    m_field->setPlaceholderText(LibraryTexts::searchFieldHint(ready));
    m_clear->setVisible(!m_wide->isWide() && !state.query().isEmpty());
    if (state.query().isEmpty()) {
        m_displayText->setText(LibraryTexts::searchDisplayHint(ready));
        m_displayText->setTextStyle(look.text.appBar.withWeight(400).withColor(look.color.hintText));
    } else {
        m_displayText->setText(state.query());
        m_displayText->setTextStyle(look.text.appBar.withColor(look.color.lightText));
    }
    m_displayCount->setText(count > 0 ? LibraryTexts::resultCount(count) : QString());
    m_chipCount->setText(count > 0 ? QString::number(count) : QString());

    for (int i = 0; i < m_typeChips.size(); ++i) {
        const bool chosen = kTypeChips[i].type == state.typeFilter();
        m_typeChips[i]->setTileStyle(chosen ? look.selectedTab : look.tab);
        m_typeChips[i]->setBorderRadius(Theme::px(18));
        m_typeChipLabels[i]->setTextStyle(chosen ? look.text.label.withWeight(700).withColor(look.color.accent)
                                                 : look.text.label.withColor(look.color.lightText));
    }
    const QList<AdvisoryChips::Chip>& chips = AdvisoryChips::all();
    for (int i = 0; i < chips.size(); ++i) {
        const bool on = state.excludedAdvisories().contains(chips[i].name);
        m_advisoryChips[i]->setTileStyle(on ? look.selectedTab : look.tab);
        m_advisoryChips[i]->setBorderRadius(Theme::px(16));
        m_advisoryChipIcons[i]->setVisible(on);
        m_advisoryChipLabels[i]->setTextStyle(on ? look.text.caption.withWeight(700).withColor(look.color.accent)
                                                 : look.text.caption.withColor(look.color.mutedText));
    }

    // The prompt page is the starting value, so the prompt case below just picks its words, which
    // depend on whether the catalog is ready.
    int page = promptPage;
    switch (state.area()) {
    case SearchScreenState::Area::searching:
        page = spinnerPage;
        break;
    case SearchScreenState::Area::noResults:
        page = messagePage;
        m_message->setText(LibraryTexts::noResults());
        break;
    case SearchScreenState::Area::hits:
        page = hitsPage;
        break;
    case SearchScreenState::Area::prompt:
        m_prompt->setText(ready ? LibraryTexts::typeToSearch() : LibraryTexts::catalogSyncing());
        break;
    }
    m_corrected->setVisible(!state.correctedQuery().isEmpty());
    m_corrected->setText(LibraryTexts::showingResultsFor(state.correctedQuery()));
    // The hits the view shows are those of the area's list only; while a search runs it keeps the last ones.
    if (page == hitsPage)
        m_model->setResults(state.filteredResults());
    // Tested before the page switch below: hiding the list would make Qt pass the focus on by
    // itself, and hasFocus() would already be false.
    if (page != hitsPage && m_results->hasFocus() && isVisible()) {
        // The list goes while its search runs: the focus waits on the "All" chip and comes back with the hits.
        m_typeChips.first()->setFocus(Qt::OtherFocusReason);
        m_focusHitsWhenShown = state.searching() || state.searchPending();
    }
    m_area->setCurrentIndex(page);
    // Runs after the switch, because focusFirst refuses a list that is not visible. The focus
    // moves if it is still on the "All" chip; a user who has gone elsewhere meanwhile is left
    // there, and the flag is cleared either way.
    if (m_focusHitsWhenShown && !state.searching() && !state.searchPending()) {
        m_focusHitsWhenShown = false;
        if (page == hitsPage && m_typeChips.first()->hasFocus())
            m_results->focusFirst();
    }
}
