/*
 * Gets one pairing code from the camera, a chosen picture or the link field, and finishes the page
 * with its text. The constructor lays out the controls and then calls openCamera, which joins the
 * camera's frames to a PairingFrameReader or puts a notice in the picture's place. All three
 * sources end in deliver, where m_handled lets the first text through and stops the rest. While
 * m_picking is set, camera frames are held back and a second picker cannot open. Work that may
 * outlast the page tests a QPointer before it touches a member.
 */
#include "remote/ui/PairingScanScreen.h"

#include "core/i18n/Translations.h"
#include "core/i18n/UiLocale.h"
#include "core/log/AppLog.h"
#include "core/ui/AppIcon.h"
#include "core/ui/Theme.h"
#include "core/ui/controls/StyledLabel.h"
#include "core/ui/controls/TitleBarButton.h"
#include "core/ui/controls/TvButton.h"
#include "core/ui/fields/TvTextField.h"
#include "platform/AppException.h"
#include "platform/OffLoop.h"
#include "platform/QrCodes.h"
#include "platform/Spawn.h"
#include "remote/ui/CameraLibrary.h"
#include "remote/ui/PairingFrameReader.h"

#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString logTag = QStringLiteral("remote");

// Takes a translation key, not the text itself. The label has no parent until the caller adds it
// to a layout, whose widget then owns it.
StyledLabel* centredLabel(const QString& key, const TextStyle& style, const QString& name)
{
    auto* label = new StyledLabel(style);
    label->setTranslatedText(key);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

PairingScanScreen::PairingScanScreen(PicturePicker pickPicture, CameraUse cameraUse, QWidget* parent)
    : Page(parent)
    , m_pickPicture(std::move(pickPicture))
{
    setObjectName(QStringLiteral("pairingScanScreen"));
    setBackgroundColor(theme().color.black);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Theme::px(QMargins(16, 12, 16, 16)));
    column->setSpacing(Theme::px(12));

    auto* header = new QHBoxLayout;
    // Finishes without a value, whereas deliver finishes with the code's text.
    auto* back = makeTitleBarButton(AppIcon::arrowBack, [this] { finish(); });
    back->setObjectName(QStringLiteral("scanBack"));
    header->addWidget(back);
    auto* title = new StyledLabel(theme().text.headline.withColor(theme().color.lightText));
    title->setObjectName(QStringLiteral("scanTitle"));
    title->setTranslatedText(QStringLiteral("remote.scanTitle"));
    // The title starts the line in the interface's reading order, whatever the script of its text.
    title->setAlignment(
        Qt::AlignAbsolute | Qt::AlignVCenter | (UiLocale::instance().isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft));
    header->addWidget(title, 1);
    column->addLayout(header);

    // Holds either the camera's view or the notice from showNoCamera; its stretch gives it the
    // height the other rows leave.
    m_cameraArea = new QVBoxLayout;
    m_cameraArea->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_cameraArea, 1);

    // The other ways in, under the picture: one column that Up and Down walk.
    auto* fallbacks = new QWidget;
    fallbacks->setObjectName(QStringLiteral("scanFallbacks"));
    fallbacks->setMaximumWidth(Theme::px(520));
    auto* fallbackColumn = new QVBoxLayout(fallbacks);
    fallbackColumn->setContentsMargins(0, 0, 0, 0);
    fallbackColumn->setSpacing(Theme::px(10));
    auto* picture = new TvButton(theme().secondaryButton, [this] { spawn(choosePicture(), logTag); });
    picture->setObjectName(QStringLiteral("scanPicture"));
    picture->setIcon(AppIcon::folder);
    picture->setTranslatedText(QStringLiteral("remote.choosePicture"));
    fallbackColumn->addWidget(picture);
    m_status = new StyledLabel(theme().text.label.withColor(theme().color.lightText));
    m_status->setObjectName(QStringLiteral("scanStatus"));
    m_status->setWordWrap(true);
    m_status->setAlignment(Qt::AlignCenter);
    // A hidden label takes no room in the column; setStatus shows it once there is something to
    // say.
    m_status->hide();
    fallbackColumn->addWidget(m_status);
    m_codeField = new TvTextField;
    m_codeField->setObjectName(QStringLiteral("scanCodeField"));
    m_codeField->setPlaceholderText(translate(QStringLiteral("remote.pasteLink")));
    // A link reads left to right in every language.
    m_codeField->setTextLeftToRight();
    // Shared by the Return key and the button below. A field with nothing but blanks delivers
    // nothing, so the page stays open.
    const auto usePasted = [this] {
        if (m_codeField && !m_codeField->text().trimmed().isEmpty())
            deliver(m_codeField->text());
    };
    connect(m_codeField, &QLineEdit::returnPressed, this, usePasted);
    fallbackColumn->addWidget(m_codeField);
    auto* usePastedButton = new TvButton(theme().primaryButton, usePasted);
    usePastedButton->setObjectName(QStringLiteral("scanConnect"));
    usePastedButton->setTranslatedText(QStringLiteral("login.connect"));
    fallbackColumn->addWidget(usePastedButton);
    // As wide as it may be, centred: the stretches take only what is left beyond its widest.
    auto* centred = new QHBoxLayout;
    // With 1020 pixels and a widest of 520, the 1:100:1 shares would give the middle about 1000;
    // it stops at 520 and the sides get about 250 each.
    centred->addStretch(1);
    centred->addWidget(fallbacks, 100);
    centred->addStretch(1);
    column->addLayout(centred);

    // Has to follow the layout code above, since it puts its view or its notice into m_cameraArea.
    openCamera(cameraUse);
    // The focus is set from the event loop, after the constructor has returned. With the button as
    // the timer's context, the call is dropped if the button is gone by then.
    QTimer::singleShot(0, picture, [picture] { picture->setFocus(); });
}

PairingScanScreen::~PairingScanScreen() = default;

// Uses no member of the page, because choosePicture runs it on the thread pool. A file that Qt
// cannot read as an image gives nothing, as does a picture without a code.
std::optional<QString> PairingScanScreen::readCodeFromImage(const QString& path)
{
    QImage image(path);
    if (image.isNull())
        return std::nullopt;
    // One byte per pixel, as the reader is given it. The line length is passed beside the width
    // because QImage pads rows to four bytes: a grey row 639 pixels wide takes 640.
    image = image.convertToFormat(QImage::Format_Grayscale8);
    return QrCodes::get().read(image.constBits(), image.width(), image.height(), int(image.bytesPerLine()));
}

// Builds a file dialog filter, a translated name with the patterns in brackets. A format is listed
// if Qt can read it in this installation: with png and jpg alone the brackets hold "*.png *.jpg".
QString PairingScanScreen::pictureFilter()
{
    // What a phone or a screenshot tool saves; other formats Qt reads (icons, cursors, vector drawings) are no
    // photo of a screen.
    static const char* const pictureFormats[] = { "png", "jpg", "jpeg", "bmp", "gif", "webp" };
    const QList<QByteArray> readable = QImageReader::supportedImageFormats();
    QStringList patterns;
    for (const char* format : pictureFormats) {
        if (readable.contains(QByteArray(format)))
            patterns << QStringLiteral("*.") + QLatin1String(format);
    }
    return translate(QStringLiteral("remote.pictureFiles")) + QStringLiteral(" (") + patterns.join(QLatin1Char(' '))
        + QLatin1Char(')');
}

// Leaves m_cameraArea with a view or with a notice. A module that does not open is logged and
// shown to the user as having no camera, and the other ways in keep working.
void PairingScanScreen::openCamera(CameraUse cameraUse)
{
    const CameraLibrary* camera = nullptr;
    try {
        camera = &CameraLibrary::get();
    } catch (const AppException& error) {
        AppLog::log(logTag, error.message());
        showNoCamera(QStringLiteral("remote.noCamera"));
        return;
    }
    // The count matters just for the system's camera; in the other mode the frames come through
    // the view's video sink, so a machine without a camera still gets a view.
    if (cameraUse == CameraUse::systemCamera && camera->cameraCount() <= 0) {
        showNoCamera(QStringLiteral("remote.noCamera"));
        return;
    }
    // Made and connected before the view, so that it is there when the first frame comes.
    m_reader = new PairingFrameReader(*camera, this);
    connect(m_reader, &PairingFrameReader::codeRead, this, &PairingScanScreen::deliver);
    // The handlers live with the view, a child widget that is destroyed after the page's own
    // members, so they hold a guarded pointer and not this.
    QPointer self(this);
    CameraLibrary::Handlers handlers;
    // While the picture picker is open over the screen, the picker has the user's attention: the camera waits.
    handlers.onFrame = [self](CameraLibrary::Frame frame) {
        if (self && self->m_reader && !self->m_handled && !self->m_picking)
            self->m_reader->offer(std::move(frame));
    };
    handlers.onFailure = [self] {
        if (self)
            self->showNoCamera(QStringLiteral("remote.cameraFailed"));
    };
    // Made without a parent; adding it to the layout below gives it to the page.
    m_cameraView = camera->makeView(nullptr, cameraUse == CameraUse::systemCamera, std::move(handlers));
    m_cameraView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_cameraArea->addWidget(m_cameraView);
}

// Called from openCamera before there is a view, and from the view's failure handler when there is
// one; the view has to leave the layout first, or it would share the area with the notice.
void PairingScanScreen::showNoCamera(const QString& reasonKey)
{
    if (m_cameraView) {
        m_cameraArea->removeWidget(m_cameraView);
        // Hidden at once, since deleteLater leaves the widget in place until the event loop runs
        // again.
        m_cameraView->hide();
        // The view may be the one calling: it goes once its call has returned.
        m_cameraView->deleteLater();
        m_cameraView = nullptr;
    }
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("scanNoCamera"));
    auto* layout = new QVBoxLayout(panel);
    layout->setSpacing(Theme::px(12));
    layout->addStretch(1);
    layout->addWidget(new IconView(AppIcon::qr, Theme::px(56), theme().color.mutedText), 0, Qt::AlignHCenter);
    layout->addWidget(centredLabel(
        reasonKey, theme().text.bodyLarge.withColor(theme().color.lightText), QStringLiteral("scanNoCameraText")));
    layout->addWidget(centredLabel(QStringLiteral("remote.scanFallbackHint"),
        theme().text.bodySmall.withColor(theme().color.mutedText), QStringLiteral("scanNoCameraHint")));
    layout->addStretch(1);
    m_cameraArea->addWidget(panel);
}

void PairingScanScreen::deliver(const QString& text)
{
    if (m_handled || text.isEmpty())
        return;
    // Set before finish, so a text that comes later is ignored: if a link is submitted while a
    // frame is still being read, the code from that frame stops at the test above.
    m_handled = true;
    finish(QVariant(text));
}

void PairingScanScreen::setStatus(const QString& key)
{
    m_status->setTranslatedText(key);
    m_status->show();
}

// Waits twice, for the picker and for the reading of the picture. The page may be closed during
// either wait, so self is tested after both before a member is used.
QCoro::Task<> PairingScanScreen::choosePicture()
{
    // A second press while the picker is open does nothing, nor does one after a code was
    // delivered or without a picker function.
    if (m_picking || !m_pickPicture || m_handled)
        co_return;
    QPointer self(this);
    m_picking = true;
    auto picking = m_pickPicture();
    const std::optional<QString> path = co_await std::move(picking);
    if (!self)
        co_return;
    // Cleared before the path is tested, so a cancelled picker also lets the camera go on. Frames
    // are read again while the picture is being decoded, and whichever finds a code first is
    // delivered.
    m_picking = false;
    if (!path)
        co_return;
    // A photo of a code may be large: it is decoded and read on the thread pool.
    auto step = [file = *path] { return readCodeFromImage(file); };
    std::optional<QString> code;
    try {
        auto reading = runOffLoop(std::move(step));
        code = co_await std::move(reading);
    } catch (const AppException& error) {
        AppLog::log(logTag, error.message());
    }
    if (!self)
        co_return;
    // A failed read, an unreadable file and a picture without a code all end here with the same
    // message, and the page stays open for another try.
    if (!code || code->isEmpty()) {
        setStatus(QStringLiteral("remote.noCodeInPicture"));
        co_return;
    }
    deliver(*code);
}
