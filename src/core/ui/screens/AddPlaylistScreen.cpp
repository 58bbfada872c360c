/*
 * Builds and runs the form through which a playlist is added by link, by server account or from a
 * file. The controller holds the typed texts, selected tab, busy state, error and picked file:
 * edits go to it, and its changed signal runs apply, which writes that state back into the
 * widgets. So rebuild can throw the whole form away when the window turns wide or narrow and fill
 * a new one from the controller. The builders append controls to m_order as they create them, and
 * Up and Down in a field walk that list.
 */
#include "core/ui/screens/AddPlaylistScreen.h"

#include "core/i18n/Translations.h"
#include "core/i18n/UiLocale.h"
#include "core/i18n/UiTexts.h"
#include "core/ui/AppIcon.h"
#include "core/ui/AppStyles.h"
#include "core/ui/Theme.h"
#include "core/ui/controls/BoxFrame.h"
#include "core/ui/controls/FocusableTile.h"
#include "core/ui/controls/StyledLabel.h"
#include "core/ui/controls/TvButton.h"
#include "core/ui/controls/TvScrollArea.h"
#include "core/ui/fields/TextArea.h"
#include "core/ui/fields/TextField.h"
#include "core/ui/focus/DirectionalFocus.h"
#include "core/ui/focus/TvKeys.h"
#include "core/ui/window/AppWindow.h"
#include "core/ui/window/WideLayout.h"
#include "platform/Spawn.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPropertyAnimation>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The screen's own sizes, from the theme's defaults, in units of a 1280x720 window (Theme::px).
struct AddPlaylistMetrics
{
    int formMaxWidth = 520; // the wide form
    int cardMaxWidth = 400; // the narrow card
    int brandIconTile = 120; // the live-TV square of the wide brand panel
    int brandIcon = 64;
    int cardIconTile = 72; // the same square in the narrow card
    int cardIcon = 40;
    int wideConnect = 50; // Connect's height, wide and narrow
    int narrowConnect = 48;
    int tabHeight = 46;
    int narrowTabHeight = 42;
    int urlLines = 3; // the narrow link field
    // Multiplies the browse title's width to give the room a picked file's name may take before it
    // is elided.
    int pickedNameLines = 2;
};

const AddPlaylistMetrics metrics;

// The position in this list is the tab's number everywhere: tabIcon, the pages added in buildForm
// and the cast to AddPlaylistController::Tab in buildTabBar all count in the same order. A new or
// moved tab has to change in all of them together.
const QStringList& tabKeys()
{
    static const QStringList keys
        = { QStringLiteral("login.url"), QStringLiteral("login.xtream"), QStringLiteral("login.file") };
    return keys;
}

// The index is not checked, so it must be a valid position in tabKeys: 0, 1 or 2.
AppIcon tabIcon(int index)
{
    static const AppIcon icons[] = { AppIcon::link, AppIcon::key, AppIcon::folder };
    return icons[index];
}

// The fields of this screen: the theme's field, with the label in the accent and larger text when wide.
FieldStyle formField(bool wide)
{
    const FieldStyle& field = theme().field;
    return field.withLabelColor(theme().color.accent).withTextSizeStep(wide ? 1 : -1);
}

// The live-TV icon on its accent square.
QWidget* brandIconTile(int tileSize, int iconSize)
{
    // The corner radius is a quarter of the side, so both sizes keep the same shape: 30 for the
    // 120 tile, 18 for the 72 one. The tile has no parent yet; the layout that the caller adds it
    // to gives it one.
    auto* tile = new BoxFrame(theme().iconTile.withRadius(tileSize / 4.0));
    tile->setFixedSize(Theme::px(QSize(tileSize, tileSize)));
    auto* layout = new QVBoxLayout(tile);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new IconView(AppIcon::liveTv, Theme::px(iconSize), theme().color.onAccent), 0, Qt::AlignCenter);
    return tile;
}

// A label that follows the interface language.
StyledLabel* translatedLabel(const QString& key, const TextStyle& style)
{
    auto* label = new StyledLabel(style);
    label->setTranslatedText(key);
    return label;
}

// Installs the layout on host, so host must not have one yet. The margins are zeroed because a new
// Qt layout otherwise takes the style's default ones, which would add up through the nested
// columns.
QVBoxLayout* column(QWidget* host, int spacing = 0)
{
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// How tall a tab's page stands at a width, whether it is shown or not.
int pageHeight(const QWidget* page, int width)
{
    // Asks the page's own layout, as the layout around the pages counts a hidden page as empty and
    // would give it no height. Where texts wrap, the height depends on the width, so the plain
    // size hint serves only for layouts without such items. The page must have a layout.
    const QLayout* layout = page->layout();
    return layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
}

// Empty room as tall as the tallest tab's page stands above the shown one's, at the form's width. Put below the
// wide form, it keeps the centred form where it is when the tab changes, without opening a gap inside it.
class PageReserve : public QWidget
{
public:
    explicit PageReserve(const QWidget* pages)
        : m_pages(pages)
    {
    }

    // Makes the layout ask for a height at the width it really gives, since wrapped texts in the
    // pages change their height with it.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // With pages 90, 210 and 120 high and the first one shown, the reserve is 210 - 90 = 120;
        // with the second shown it is 0. Page and reserve together thus stay 210 high whichever
        // tab is selected. The result cannot be negative, because the shown height is one of those
        // compared.
        int tallest = 0;
        int shown = 0;
        // Direct children only: a deeper search would also return the controls inside the pages,
        // and pageHeight needs a layout on what it is given.
        for (const QWidget* page : m_pages->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            const int height = pageHeight(page, width);
            tallest = std::max(tallest, height);
            // Tests isHidden and not isVisible, so the selected page counts as shown even while
            // the whole screen is not on display yet.
            if (!page->isHidden())
                shown = height;
        }
        return tallest - shown;
    }
    QSize sizeHint() const override { return QSize(0, heightForWidth(m_pages->width())); }
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    // Not owned. Pages and reserve sit in the same form and go away with it.
    const QWidget* m_pages;
};

} // namespace

// The host is kept by reference and captured by reference in the controller's callbacks, so it
// must outlive the screen. The controller and the WideLayout exist before the body runs, as
// rebuild reads both.
AddPlaylistScreen::AddPlaylistScreen(
    AddPlaylistHost& host, AddPlaylistController::AddedHandler onAdded, bool fromSettings, QWidget* parent)
    : Page(parent)
    , m_host(host)
    , m_fromSettings(fromSettings)
    , m_controller(new AddPlaylistController(
          [&host](PlaylistConfig config) { return host.checkAccount(std::move(config)); }, std::move(onAdded), this))
    , m_layout(new WideLayout(this))
{
    setObjectName(QStringLiteral("addPlaylistScreen"));
    setBackgroundColor(theme().color.screen);
    m_controller->setRemoteOpener(
        [&host](std::optional<PairingOffer> offer) { return host.openRemoteControl(std::move(offer)); });
    connect(m_controller, &AddPlaylistController::changed, this, &AddPlaylistScreen::apply);
    connect(m_layout, &WideLayout::wideChanged, this, &AddPlaylistScreen::rebuild);
    connect(&UiLocale::instance(), &UiLocale::changed, this, &AddPlaylistScreen::retranslate);
    // Has to come before rebuild, which adds the form to this layout through layout().
    column(this);
    rebuild();
}

AddPlaylistScreen::~AddPlaylistScreen() = default;

// Can run many times in a screen's life, so the fade and the disclaimer each have a flag that lets
// them start once.
void AddPlaylistScreen::showEvent(QShowEvent* event)
{
    Page::showEvent(event);
    // Catches a form that was built for the other width class before the screen came up, without
    // relying on wideChanged having been sent.
    if (m_builtWide != m_layout->isWide())
        rebuild();
    if (!m_introStarted) {
        m_introStarted = true;
        auto* fade = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(fade);
        auto* animation = new QPropertyAnimation(fade, "opacity", this);
        animation->setDuration(AppStyles::animationMs(800));
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        // The effect is dropped at the end: it would otherwise repaint the whole form through an offscreen
        // buffer for the rest of the screen's life.
        connect(animation, &QPropertyAnimation::finished, this, [this] { setGraphicsEffect(nullptr); });
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }
    // The flag is set before the timer is queued, so a second show event cannot queue a second
    // dialog. The timer has the screen as its context and does not fire once the screen is gone.
    if (!m_fromSettings && !m_disclaimerChecked) {
        m_disclaimerChecked = true;
        // After the first frame, so the dialog opens over a drawn screen.
        QTimer::singleShot(0, this, [this] { spawn(m_host.showDisclaimer(this), QStringLiteral("disclaimer")); });
    }
}

// Replaces the whole form. The order matters: note and park the focus, retire the old form, clear
// the lists that point into it, build, show, apply the controller's state, then give the focus
// back. The focus is restored only if it was inside the old form, so a rebuild does not take it
// from a control elsewhere.
void AddPlaylistScreen::rebuild()
{
    const bool wide = m_layout->isWide();
    m_builtWide = wide;
    // The control that holds the focus is found again by name in the new form (the phone button of the wide
    // form has no narrow twin: the first control takes the focus then).
    QString focusedName;
    bool focusInside = false;
    if (m_content) {
        QWidget* focused = QApplication::focusWidget();
        focusInside = focused && m_content->isAncestorOf(focused);
        // Parked before the old form is hidden: Qt moves the focus on to another widget when the
        // focused one is hidden, which would make it jump to an unrelated control for a moment.
        if (focusInside) {
            focusedName = focused->objectName();
            if (AppWindow* window = appWindow())
                window->parkFocus();
        }
        // Deletion waits for the event loop, so code still running in one of the old widgets does
        // not lose its object. Hiding takes the old form off the screen and out of the layout at
        // once, before the new one is added.
        m_content->deleteLater();
        m_content->hide();
    }
    // These lists point into the retired form. The builders only append, so without clearing them
    // the new tabs would start at index 3 and the indexes in apply would be wrong.
    m_tabs.clear();
    m_tabLabels.clear();
    m_tabIcons.clear();
    m_order.clear();

    m_content = new QWidget;
    auto* outer = column(m_content);

    if (m_fromSettings) {
        auto* bar = new QWidget;
        auto* barRow = new QHBoxLayout(bar);
        barRow->setContentsMargins(theme().space.s, theme().space.s, theme().space.s, 0);
        auto* back = new TvButton(theme().iconButton, [this] { finish(); });
        back->setIcon(AppIcon::arrowBack);
        back->setObjectName(QStringLiteral("addPlaylistBack"));
        back->setFixedWidth(theme().iconButton.height + theme().space.xs);
        barRow->addWidget(back);
        // Left empty when wide, where the form itself carries the title. The label is added all
        // the same, since its stretch keeps the back button at the start of the bar.
        auto* title = new StyledLabel(theme().text.appBar);
        if (!wide)
            title->setTranslatedText(QStringLiteral("addPlaylist.title"));
        barRow->addWidget(title, 1);
        outer->addWidget(bar);
    }

    auto* scroll = new TvScrollArea;
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* host = new QWidget;
    auto* hostColumn = column(host);
    if (wide) {
        auto* row = new QHBoxLayout;
        row->setSpacing(0);
        // Brand panel and form share the width 2 to 3, about 512 and 768 of a 1280 wide window, as
        // long as their minimum sizes allow it.
        row->addWidget(buildBrandPanel(), 2);
        const int margin = theme().space.xxl;
        hostColumn->setContentsMargins(margin + theme().space.xl, margin, margin + theme().space.xl, margin);
        hostColumn->addStretch(1);
        auto* form = buildForm(true);
        form->setMaximumWidth(Theme::px(metrics.formMaxWidth));
        // Centred between stretches rather than by alignment: an aligned item is asked its height for the whole
        // row's width, and the texts that wrap in the narrower form then need more than it gets.
        auto* formRow = new QHBoxLayout;
        formRow->addStretch(1);
        formRow->addWidget(form);
        formRow->addStretch(1);
        hostColumn->addLayout(formRow);
        hostColumn->addStretch(1);
        scroll->setWidget(host);
        row->addWidget(scroll, 3);
        outer->addLayout(row, 1);
    } else {
        const int margin = theme().space.l;
        hostColumn->setContentsMargins(margin, theme().space.xl, margin, theme().space.xl);
        auto* card = new BoxFrame(theme().raisedCard);
        card->setMaximumWidth(Theme::px(metrics.cardMaxWidth));
        auto* cardColumn = column(card);
        cardColumn->setContentsMargins(theme().space.xl, theme().space.xl, theme().space.xl, theme().space.xl);
        cardColumn->addWidget(buildForm(false));
        // Aligned to the top with a stretch below, so the card keeps the height its content needs
        // and does not grow with the window.
        hostColumn->addWidget(card, 0, Qt::AlignHCenter | Qt::AlignTop);
        hostColumn->addStretch(1);
        scroll->setWidget(host);
        outer->addWidget(scroll, 1);
    }

    layout()->addWidget(m_content);
    // Shown now (a layout would show it only later), so the controls can take the focus below.
    m_content->show();
    // The new widgets start on the first tab, with the error box not yet set and the browse title
    // empty. This brings them to the controller's current state, and must come before the focus
    // lookup, which depends on which page is shown.
    apply();
    if (focusInside) {
        // Searched in m_content and not in the screen, because the old form waits for its deletion
        // and has children of the same names. An empty name is not looked up: findChild would take
        // it as matching any widget.
        QWidget* again = focusedName.isEmpty() ? nullptr : m_content->findChild<QWidget*>(focusedName);
        // The control found may sit on a page that is hidden now, and a hidden widget cannot hold
        // the focus.
        if (!again || !again->isVisibleTo(this))
            again = DirectionalFocus::firstCandidate(m_content);
        DirectionalFocus::focus(again);
    }
}

QWidget* AddPlaylistScreen::buildBrandPanel()
{
    auto* panel = new BoxFrame(theme().brandPanel);
    auto* layout = column(panel, theme().space.l);
    layout->setAlignment(Qt::AlignCenter);
    layout->addWidget(brandIconTile(metrics.brandIconTile, metrics.brandIcon), 0, Qt::AlignHCenter);
    auto* brand = new StyledLabel(UiTexts::productName(), theme().text.hero);
    brand->setAlignment(Qt::AlignCenter);
    layout->addWidget(brand);
    auto* tagline = translatedLabel(QStringLiteral("addPlaylist.tagline"), theme().text.subtitle);
    tagline->setAlignment(Qt::AlignCenter);
    layout->addWidget(tagline);
    return panel;
}

// The texts take all the spare width between the two icons, so the detail line wraps while the
// icons keep their size. Only the wide form calls this.
QWidget* AddPlaylistScreen::buildPhoneCard()
{
    const TileStyle& style = theme().actionCard;
    auto* body = new QWidget;
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(theme().space.l, theme().space.m, theme().space.l, theme().space.m);
    row->setSpacing(theme().space.l);
    row->addWidget(new IconView(AppIcon::qr, style.iconSize, style.iconColor));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(theme().space.xs);
    texts->addWidget(translatedLabel(QStringLiteral("addPlaylist.fromPhone"), style.label));
    auto* detail = translatedLabel(QStringLiteral("addPlaylist.fromPhoneDetail"), theme().text.bodySmall);
    detail->setWordWrap(true);
    texts->addWidget(detail);
    row->addLayout(texts, 1);
    // The arrow is two thirds the size of the leading icon, 24 for an icon of 36, so it reads as
    // secondary.
    row->addWidget(new IconView(AppIcon::arrowForward, style.iconSize * 2 / 3, theme().color.mutedText));
    // Works while a connect runs too: the phone may send the playlist that the form could not.
    m_phone = new FocusableTile(body, [this] { spawn(m_host.openPhonePairing(), QStringLiteral("remote")); });
    m_phone->setTileStyle(style);
    m_phone->setObjectName(QStringLiteral("addFromPhone"));
    m_phone->setAutofocus(true);
    return m_phone;
}

// Builds from top to bottom, and that order is also the order of m_order, so a control inserted
// here must be appended at the matching place. Wide gives phone card, tabs, page controls,
// Connect; narrow gives tabs, page controls, Connect, remote button.
QWidget* AddPlaylistScreen::buildForm(bool wide)
{
    auto* form = new QWidget;
    auto* layout = column(form, theme().space.m);

    if (wide) {
        layout->addWidget(translatedLabel(QStringLiteral("addPlaylist.title"), theme().text.headline));
        auto* intro = translatedLabel(QStringLiteral("addPlaylist.pairInstead"), theme().text.body);
        intro->setWordWrap(true);
        layout->addWidget(intro);
        layout->addWidget(buildPhoneCard());
        m_order << m_phone.data();

        auto* divider = new QHBoxLayout;
        divider->setSpacing(theme().space.m);
        auto line = [] {
            auto* rule = new BoxFrame(theme().divider);
            rule->setFixedHeight(1);
            return rule;
        };
        divider->addWidget(line(), 1);
        divider->addWidget(translatedLabel(
            QStringLiteral("addPlaylist.orEnterManually"), theme().text.bodySmall.withColor(theme().color.hintText)));
        divider->addWidget(line(), 1);
        layout->addLayout(divider);
    } else {
        layout->addWidget(brandIconTile(metrics.cardIconTile, metrics.cardIcon), 0, Qt::AlignHCenter);
        auto* brand = new StyledLabel(UiTexts::productName(), theme().text.brand);
        brand->setAlignment(Qt::AlignCenter);
        layout->addWidget(brand);
        m_subtitle = new StyledLabel(theme().text.label);
        m_subtitle->setTranslatedText(
            m_fromSettings ? QStringLiteral("common.add") : QStringLiteral("login.getStarted"));
        m_subtitle->setAlignment(Qt::AlignCenter);
        m_subtitle->setWordWrap(true);
        layout->addWidget(m_subtitle);
    }

    layout->addWidget(buildTabBar());
    // Only the selected page is shown, and the form is as tall as that page needs: a stacked widget would stand as
    // tall as its tallest page and spread the shorter ones over that height, gaps between their lines.
    m_pages = new QWidget;
    auto* pages = column(m_pages);
    // A braced list is evaluated from left to right, so the builders append to m_order in tab
    // order: link, then server, user name and password, then the browse box.
    for (QWidget* page : { buildUrlTab(wide), buildXtreamTab(wide), buildFileTab() }) {
        pages->addWidget(page);
        // The count is 1 only just after the first page is added, so that page starts shown and
        // the others hidden. If the controller has another tab selected, apply switches to it.
        page->setVisible(pages->count() == 1);
    }
    layout->addWidget(m_pages);

    m_errorBox = new BoxFrame(theme().errorBox);
    m_errorBox->setObjectName(QStringLiteral("errorBox"));
    auto* errorRow = new QHBoxLayout(m_errorBox);
    errorRow->setContentsMargins(theme().space.m, theme().space.m - 2, theme().space.m, theme().space.m - 2);
    errorRow->setSpacing(theme().space.s);
    errorRow->addWidget(
        new IconView(AppIcon::error, theme().errorText.size + 4, theme().errorText.color), 0, Qt::AlignTop);
    m_errorLabel = new StyledLabel(theme().errorText);
    m_errorLabel->setObjectName(QStringLiteral("errorText"));
    // Plain text, so an error message that happens to contain markup is shown as it is written and
    // not interpreted by the label.
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setWordWrap(true);
    errorRow->addWidget(m_errorLabel, 1);
    layout->addWidget(m_errorBox);

    m_connect = new TvButton(theme().primaryButton.withHeight(wide ? metrics.wideConnect : metrics.narrowConnect),
        [this] { startConnect(); });
    m_connect->setTranslatedText(QStringLiteral("login.connect"));
    m_connect->setObjectName(QStringLiteral("connectButton"));
    layout->addWidget(m_connect);
    m_order << m_connect.data();

    if (!wide) {
        // Taken and ignored while a connect runs (the button is dimmed then).
        m_remote = new TvButton(
            theme().textButton, [this] { spawn(m_host.openRemoteControl(std::nullopt), QStringLiteral("remote")); });
        m_remote->setIcon(AppIcon::remote);
        m_remote->setTranslatedText(QStringLiteral("login.useAsRemote"));
        m_remote->setObjectName(QStringLiteral("useAsRemote"));
        layout->addWidget(m_remote);
        m_order << m_remote.data();
    }
    // Only the wide form is centred vertically and would shift with the page's height. The narrow
    // card hangs from the top and needs no reserve.
    if (wide) {
        m_pageReserve = new PageReserve(m_pages);
        layout->addWidget(m_pageReserve);
    }
    return form;
}

// Fills m_tabs, m_tabLabels and m_tabIcons in step, one entry each per tab, so that apply can use
// one index for all three. The click only tells the controller; the tab's look and its page change
// when apply runs.
QWidget* AddPlaylistScreen::buildTabBar()
{
    auto* bar = new QWidget;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(theme().space.s);
    for (int i = 0; i < tabKeys().size(); ++i) {
        const TileStyle& style = theme().tab;
        auto* body = new QWidget;
        auto* content = new QHBoxLayout(body);
        content->setContentsMargins(theme().space.s, 0, theme().space.s, 0);
        content->setSpacing(theme().space.s);
        content->setAlignment(Qt::AlignCenter);
        auto* icon = new IconView(tabIcon(i), style.iconSize, style.iconColor);
        content->addWidget(icon);
        auto* label = new StyledLabel(style.label);
        label->setTranslatedText(tabKeys()[i]);
        content->addWidget(label);
        auto* tab
            = new FocusableTile(body, [this, i] { m_controller->setTab(static_cast<AddPlaylistController::Tab>(i)); });
        // Uses m_builtWide, which rebuild sets before it calls the builders. Apply later reads
        // this height back from the tile.
        tab->setTileStyle(style.withHeight(m_builtWide ? metrics.tabHeight : metrics.narrowTabHeight));
        tab->setObjectName(QStringLiteral("tab%1").arg(i));
        row->addWidget(tab, 1);
        m_tabs << tab;
        m_tabLabels << label;
        m_tabIcons << icon;
        m_order << tab;
    }
    return bar;
}

// Makes a single-line field with the behaviour they share: the arrow keys go through eventFilter
// and Enter connects. The label is passed already translated and does not follow the language by
// itself, so retranslate sets it again. The caller fills in the text and connects it to the
// controller.
TextField* AddPlaylistScreen::makeField(
    const QString& name, const QString& label, AppIcon icon, const QString& hint, bool wide)
{
    auto* field = new TextField(formField(wide));
    field->setObjectName(name);
    field->setLabel(label);
    field->setPrefixIcon(icon);
    field->setPlaceholderText(hint);
    field->setAccessibleName(label);
    // Every field here holds an address, a user name or a password.
    field->setTextLeftToRight();
    field->installEventFilter(this);
    connect(field, &QLineEdit::returnPressed, this, [this] {
        if (!m_controller->busy())
            startConnect();
    });
    return field;
}

// The link field is a TextField when wide and a TextArea when narrow, under the same object name,
// so rebuild can hand the focus from one to the other. Code that touches m_urlField has to find
// out by a cast which one it holds.
QWidget* AddPlaylistScreen::buildUrlTab(bool wide)
{
    auto* page = new QWidget;
    auto* layout = column(page, theme().space.s);
    auto* intro = new StyledLabel(theme().text.label);
    intro->setObjectName(QStringLiteral("pasteUrlLine"));
    intro->setTranslatedText(QStringLiteral("login.pasteUrl"));
    intro->setWordWrap(true);
    layout->addWidget(intro);
    const QString label = translate(QStringLiteral("login.playlistUrl"));
    if (wide) {
        auto* field = makeField(QStringLiteral("urlField"), label, AppIcon::link, UiTexts::playlistUrlHint(), wide);
        // The stored text is set before the signal is connected, so filling the field does not
        // report back to the controller as an edit.
        field->setText(m_controller->urlText());
        connect(field, &QLineEdit::textChanged, m_controller, &AddPlaylistController::setUrlText);
        m_urlField = field;
    } else {
        // Narrow: up to three lines, and Enter starts a new line.
        auto* field = new TextArea(formField(wide), metrics.urlLines);
        field->setObjectName(QStringLiteral("urlField"));
        field->setLabel(label);
        field->setPrefixIcon(AppIcon::link);
        field->setPlaceholderText(UiTexts::playlistUrlHint());
        field->setAccessibleName(label);
        field->setTextLeftToRight();
        field->installEventFilter(this);
        field->setPlainText(m_controller->urlText());
        connect(field, &QPlainTextEdit::textChanged, this,
            [this, field] { m_controller->setUrlText(field->toPlainText()); });
        m_urlField = field;
    }
    layout->addWidget(m_urlField);
    m_order << m_urlField.data();
    return page;
}

// As with the link, each field gets its stored text first and its connection after, so what was
// typed outlives a rebuild without a false edit.
QWidget* AddPlaylistScreen::buildXtreamTab(bool wide)
{
    auto* page = new QWidget;
    auto* layout = column(page, theme().space.m);
    m_server = makeField(QStringLiteral("serverField"), translate(QStringLiteral("login.server")), AppIcon::server,
        UiTexts::serverUrlHint(), wide);
    m_server->setText(m_controller->serverText());
    connect(m_server, &QLineEdit::textChanged, m_controller, &AddPlaylistController::setServerText);
    m_username = makeField(
        QStringLiteral("usernameField"), translate(QStringLiteral("login.username")), AppIcon::person, QString(), wide);
    m_username->setText(m_controller->usernameText());
    connect(m_username, &QLineEdit::textChanged, m_controller, &AddPlaylistController::setUsernameText);
    m_password = makeField(
        QStringLiteral("passwordField"), translate(QStringLiteral("login.password")), AppIcon::lock, QString(), wide);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setText(m_controller->passwordText());
    connect(m_password, &QLineEdit::textChanged, m_controller, &AddPlaylistController::setPasswordText);
    // The casts give the three members one common type, which the braced list needs for the loop.
    for (QLineEdit* field : { static_cast<QLineEdit*>(m_server), static_cast<QLineEdit*>(m_username),
             static_cast<QLineEdit*>(m_password) }) {
        layout->addWidget(field);
        m_order << field;
    }
    return page;
}

QWidget* AddPlaylistScreen::buildFileTab()
{
    const TileStyle& style = theme().dropZone;
    auto* page = new QWidget;
    auto* layout = column(page, theme().space.s);
    layout->addWidget(translatedLabel(QStringLiteral("addPlaylist.importFile"), theme().text.label));
    auto* body = new QWidget;
    auto* inner = new QVBoxLayout(body);
    inner->setContentsMargins(theme().space.l, theme().space.l + 2, theme().space.l, theme().space.l + 2);
    inner->setSpacing(theme().space.xs);
    inner->setAlignment(Qt::AlignCenter);
    m_browseIcon = new IconView(AppIcon::upload, style.iconSize, style.iconColor);
    inner->addWidget(m_browseIcon, 0, Qt::AlignHCenter);
    // Gets no text here. Its wording depends on whether a file is picked, so apply writes it.
    m_browseTitle = new StyledLabel(style.label);
    m_browseTitle->setAlignment(Qt::AlignCenter);
    m_browseTitle->setWordWrap(true);
    m_browseTitle->setObjectName(QStringLiteral("browseTitle"));
    inner->addWidget(m_browseTitle);
    m_browseHint = translatedLabel(QStringLiteral("addPlaylist.supportedFiles"), theme().text.caption);
    m_browseHint->setAlignment(Qt::AlignCenter);
    inner->addWidget(m_browseHint);
    m_browse = new FocusableTile(body, [this] {
        // The inner lambda takes a copy of the host's address and does not capture the screen, so
        // the picker call it makes does not go through this object.
        AddPlaylistHost* host = &m_host;
        spawn(m_controller->pickM3uFile([host] { return host->pickPlaylistFile(); }), QStringLiteral("add-playlist"));
    });
    m_browse->setTileStyle(style);
    m_browse->setObjectName(QStringLiteral("browseBox"));
    layout->addWidget(m_browse);
    m_order << m_browse.data();
    return page;
}

// Writes the controller's whole state into the widgets and may run at any time, so each step must
// do no harm when repeated. It runs on every controller change, after a rebuild and after a
// language change.
void AddPlaylistScreen::apply()
{
    const int tab = static_cast<int>(m_controller->tab());
    for (int i = 0; i < m_tabs.size(); ++i) {
        if (!m_tabs[i])
            continue;
        TileStyle style = i == tab ? theme().selectedTab : theme().tab;
        // The theme's style would bring its own height; the one chosen for the wide or narrow form
        // is carried over, or the tab bar would change size with the selection.
        style.height = m_tabs[i]->tileStyle().height;
        m_tabs[i]->setTileStyle(style);
        m_tabLabels[i]->setTextStyle(style.label);
        m_tabIcons[i]->setColor(style.iconColor);
    }
    QWidget* page = m_pages ? m_pages->layout()->itemAt(tab)->widget() : nullptr;
    // The page being hidden means that the tab has changed or that the form is new. Otherwise this
    // block is skipped, and the focus and the layout stay untouched.
    if (page && page->isHidden()) {
        QWidget* focused = QApplication::focusWidget();
        const bool focusInside = focused && m_pages->isAncestorOf(focused);
        // Done before the pages switch: a focused field that gets hidden would pass the focus to
        // whatever comes next, so the new tab's button takes it first.
        if (focusInside && tab < m_tabs.size() && m_tabs[tab])
            m_tabs[tab]->setFocus();
        for (int i = 0; i < m_pages->layout()->count(); ++i)
            m_pages->layout()->itemAt(i)->widget()->setVisible(i == tab);
        // The reserve's height depends on which page is shown, but nothing in the reserve itself
        // has changed, so the layout has to be told to ask it again.
        if (m_pageReserve)
            m_pageReserve->updateGeometry();
    }
    const bool busy = m_controller->busy();
    // The text is written only when it differs. Setting it anew moves the caret, which would
    // disturb someone typing if it happened on each run of apply. The blockers keep textChanged
    // from sending the same text back to the controller.
    if (m_urlField) {
        // The pairing-link path clears the link; keep the field in step without echoing back.
        if (auto* line = qobject_cast<QLineEdit*>(m_urlField.data()); line && line->text() != m_controller->urlText()) {
            const QSignalBlocker block(line);
            line->setText(m_controller->urlText());
        } else if (auto* text = qobject_cast<QPlainTextEdit*>(m_urlField.data());
                   text && text->toPlainText() != m_controller->urlText()) {
            const QSignalBlocker block(text);
            text->setPlainText(m_controller->urlText());
        }
        // While a connect runs the fields keep the focus but take no edits, so the text that is checked is the
        // text shown under its result.
        if (auto* line = qobject_cast<QLineEdit*>(m_urlField.data()))
            line->setReadOnly(busy);
        else if (auto* text = qobject_cast<QPlainTextEdit*>(m_urlField.data()))
            text->setReadOnly(busy);
    }
    for (QLineEdit* field : { static_cast<QLineEdit*>(m_server), static_cast<QLineEdit*>(m_username),
             static_cast<QLineEdit*>(m_password) }) {
        if (field)
            field->setReadOnly(busy);
    }
    const auto& error = m_controller->errorText();
    if (m_errorBox) {
        m_errorBox->setVisible(error.has_value());
        m_errorLabel->setText(error.value_or(QString()));
    }
    if (m_connect)
        m_connect->setBusy(busy);
    if (m_remote)
        m_remote->setDimmed(busy);
    if (m_browseTitle) {
        const auto& picked = m_controller->pickedFile();
        if (picked) {
            QString name = *picked;
            // Cuts the path after its last separator of either kind: in "C:\lists\tv.m3u" the last
            // one is at 8, so the name starts at 9 and reads "tv.m3u". Without a separator both
            // searches give -1, and -1 + 1 = 0 keeps the whole name.
            name = name.mid(std::max(name.lastIndexOf(QLatin1Char('\\')), name.lastIndexOf(QLatin1Char('/'))) + 1);
            m_browseIcon->setIcon(AppIcon::check);
            m_browseIcon->setColor(theme().color.success);
            // The name is elided as one line twice as wide as the title, 600 pixels for a title of
            // 300, and word wrap then folds it. The maximum keeps the room positive while the
            // title has no width yet.
            const int room = std::max(1, m_browseTitle->width()) * metrics.pickedNameLines;
            m_browseTitle->setText(m_browseTitle->fontMetrics().elidedText(name, Qt::ElideRight, room));
        } else {
            m_browseIcon->setIcon(AppIcon::upload);
            m_browseIcon->setColor(theme().dropZone.iconColor);
            m_browseTitle->setText(translate(QStringLiteral("addPlaylist.browse")));
        }
        m_browseHint->setVisible(!picked.has_value());
    }
}

void AddPlaylistScreen::retranslate()
{
    // The labels that follow the language on their own (tabs, titles, Connect) need nothing here; a field's
    // label is drawn by the field, and the browse box's title depends on the picked file.
    const QString label = translate(QStringLiteral("login.playlistUrl"));
    // The cast that succeeds tells which form is built: a TextField for wide, a TextArea for
    // narrow.
    if (auto* line = qobject_cast<TextField*>(m_urlField.data()))
        line->setLabel(label);
    else if (auto* area = qobject_cast<TextArea*>(m_urlField.data()))
        area->setLabel(label);
    if (m_urlField)
        m_urlField->setAccessibleName(label);
    const QList<QPair<TextField*, QString>> fields = { { m_server, QStringLiteral("login.server") },
        { m_username, QStringLiteral("login.username") }, { m_password, QStringLiteral("login.password") } };
    for (const auto& [field, key] : fields) {
        if (!field)
            continue;
        field->setLabel(translate(key));
        field->setAccessibleName(field->label());
    }
    // Rewrites the browse title in the new language when no file is picked.
    apply();
}

// The Connect button and Enter in a single-line field both end here. The check makes a second
// press during a running connect do nothing.
void AddPlaylistScreen::startConnect()
{
    if (m_controller->busy())
        return;
    spawn(m_controller->connectPlaylist(), QStringLiteral("add-playlist"));
}

// Sees the keys before the field does. Returning true keeps Up and Down from the field; other
// keys, and arrows with a modifier, go on to it as usual. The filter is installed on the text
// fields, not on the tabs or buttons.
bool AddPlaylistScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (TvKeys::hasNoModifiers(key) && (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up)) {
            const int step = key->key() == Qt::Key_Down ? 1 : -1;
            // The narrow link field has lines of its own: the arrows move its caret between them, and leave the
            // field only from its first or last line (otherwise a remote could never get out of it).
            if (auto* area = qobject_cast<QPlainTextEdit*>(watched); area && caretHasLineTowards(area, step))
                return Page::eventFilter(watched, event);
            moveAlongForm(qobject_cast<QWidget*>(watched), step);
            return true;
        }
    }
    return Page::eventFilter(watched, event);
}

// Tries the move on a copy of the cursor, so the visible caret stays where it is. The move fails
// when there is no line that way. Lines are those on display, so a long link that wraps over three
// has lines to move through though it holds no line break.
bool AddPlaylistScreen::caretHasLineTowards(const QPlainTextEdit* area, int step)
{
    QTextCursor probe = area->textCursor();
    probe.clearSelection();
    return probe.movePosition(step > 0 ? QTextCursor::Down : QTextCursor::Up);
}

// With the link tab open in the wide form the list is phone, tab 0, tab 1, tab 2, link, Connect.
// Down in the link field goes from 4 to 5, Connect; Up goes to 3, the last tab, whichever tab is
// selected.
void AddPlaylistScreen::moveAlongForm(QWidget* from, int step)
{
    // The form's elements that are shown now, in visual order (fields of hidden tabs are skipped).
    QList<QWidget*> shown;
    // Visibility is measured up to this screen, so a field on the open tab counts even if the
    // screen itself is not shown.
    for (const auto& widget : m_order) {
        if (widget && widget->isVisibleTo(this))
            shown << widget;
    }
    const qsizetype at = shown.indexOf(from);
    // Also covers a null from: the list holds no null entries, so past this point from is a real
    // widget.
    if (at < 0)
        return;
    const qsizetype next = at + step;
    // The old focus is given up before the range check, so a step past either end leaves no
    // control of the form focused.
    from->clearFocus();
    if (next >= 0 && next < shown.size()) {
        // The reason matters for single-line fields: Qt selects the whole text when the focus
        // arrives by Tab or Backtab, so typing replaces it.
        shown[next]->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        DirectionalFocus::ensureVisible(shown[next]);
    }
}

QWidget* AddPlaylistScreen::connectButton() const
{
    return m_connect;
}
// The phone card is part of the wide form alone, and the remote button below of the narrow one, so
// callers must be ready for null.
QWidget* AddPlaylistScreen::phoneButton() const
{
    return m_phone;
}
QWidget* AddPlaylistScreen::remoteButton() const
{
    return m_remote;
}
// Null for an index outside the tabs, so the caller need not check the range first.
QWidget* AddPlaylistScreen::tabButton(int index) const
{
    return index >= 0 && index < m_tabs.size() ? m_tabs[index].data() : nullptr;
}
QWidget* AddPlaylistScreen::browseBox() const
{
    return m_browse;
}
QWidget* AddPlaylistScreen::urlField() const
{
    return m_urlField;
}
QLineEdit* AddPlaylistScreen::serverField() const
{
    return m_server;
}
QLineEdit* AddPlaylistScreen::usernameField() const
{
    return m_username;
}
QLineEdit* AddPlaylistScreen::passwordField() const
{
    return m_password;
}
// Reads what is on the form and not the controller's state. Visibility is taken relative to the
// screen, so an error counts as shown even before the screen is displayed; a hidden box gives an
// empty string.
QString AddPlaylistScreen::errorShown() const
{
    return m_errorBox && m_errorBox->isVisibleTo(const_cast<AddPlaylistScreen*>(this)) ? m_errorLabel->text()
                                                                                       : QString();
}
// The subtitle is made by the narrow form only; without one the result is empty.
QString AddPlaylistScreen::subtitleShown() const
{
    return m_subtitle ? m_subtitle->text() : QString();
}
// The label belongs to the field classes and not to a common base, so both are tried. A null
// pointer or any other widget gives an empty string.
QString AddPlaylistScreen::fieldLabel(const QWidget* field)
{
    if (auto* line = qobject_cast<const TextField*>(field))
        return line->label();
    if (auto* area = qobject_cast<const TextArea*>(field))
        return area->label();
    return {};
}
