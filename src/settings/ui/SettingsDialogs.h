#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class SettingsScreenState;
class SettingsRow;
class TvButton;
class TvTextField;

// The settings screen's dialogs. Each is the content of an AppWindow dialog and closes itself with its answer
// (closeDialog); Back, Escape and a click outside close it with none.

// The common frame: a title, the body, and a row of buttons at the end.
class QScrollArea;

class SettingsPanel : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsPanel(const QString& title, QWidget* parent = nullptr);

    QBoxLayout* body() const { return m_body; }
    TvButton* addButton(const QString& text, std::function<void()> onTap, bool danger = false);
    // Closes the dialog with the result, after the event that asks has been handled.
    void closeWith(const QVariant& result = {});

private:
    QBoxLayout* m_body;
    QBoxLayout* m_buttons = nullptr;
};

// One choice of a picker.
struct SettingsChoice
{
    QString label;
    QVariant value;
    bool current = false;
    // A colour of its own (a destructive choice in red); none: the usual one.
    std::optional<QColor> color = std::nullopt;
    // A small grey line under the label.
    QString detail = {};
};

// A picker: one row per choice; choosing one closes the dialog with its value. The current choice is in the accent
// colour with "  (current)" after it, or with a filled radio mark when radioMarks is set.
class ChoicePanel : public SettingsPanel
{
    Q_OBJECT
public:
    ChoicePanel(
        const QString& title, const QList<SettingsChoice>& choices, bool radioMarks = false, QWidget* parent = nullptr);
};

// A question with "Cancel" and a confirming button; closes with true only through the confirming button. Cancel
// has the focus at first.
class ConfirmPanel : public SettingsPanel
{
    Q_OBJECT
public:
    ConfirmPanel(
        const QString& title, const QString& text, const QString& confirm, bool danger, QWidget* parent = nullptr);
};

// One text field with "Cancel" and "Save"; closes with the trimmed text, never an empty one (Save then does
// nothing). Enter in the field saves.
class TextPromptPanel : public SettingsPanel
{
    Q_OBJECT
public:
    TextPromptPanel(const QString& title, const QString& text, const QString& hint, QWidget* parent = nullptr);
    TvTextField* field() const { return m_field; }
    void save();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TvTextField* m_field;
};

// The log viewer: the text, selectable, in a small monospace face; "Copy all" (stays open), "Clear" and "Close".
class LogViewerPanel : public SettingsPanel
{
    Q_OBJECT
public:
    LogViewerPanel(
        const QString& text, std::function<void()> onCopy, std::function<void()> onClear, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QScrollArea* m_scroll;
};

// "Backup Created": where the backup was saved, the path whole and selectable; "Copy Path" closes with true,
// "Done" (focused first) with none.
class BackupCreatedPanel : public SettingsPanel
{
    Q_OBJECT
public:
    explicit BackupCreatedPanel(const QString& path, QWidget* parent = nullptr);
};

// "New Profile": a name, one of the avatars and the kids switch. create stores the profile and answers false when
// the store refused it (the dialog then stays open); a blank name does nothing.
class NewProfilePanel : public SettingsPanel
{
    Q_OBJECT
public:
    using Create = std::function<bool(const QString& name, const QString& avatar, bool isKid)>;
    explicit NewProfilePanel(Create create, QWidget* parent = nullptr);

    TvTextField* nameField() const { return m_name; }
    QString avatar() const { return m_avatar; }
    bool isKid() const { return m_isKid; }
    void chooseAvatar(const QString& avatar);
    void create();

private:
    Create m_create;
    TvTextField* m_name;
    QString m_avatar;
    bool m_isKid = false;
    QList<QWidget*> m_avatarTiles;
    SettingsRow* m_kids;
};

// A PIN field: hidden characters, centred, large and widely spaced, at most four characters, numbers preferred (any
// character accepted), not focused when its dialog opens.
TvTextField* makePinField(const QString& hint);

// "Set PIN" or "Change PIN": Save checks the fields through the state and closes only once the PIN is stored.
class SetPinPanel : public SettingsPanel
{
    Q_OBJECT
public:
    SetPinPanel(SettingsScreenState& state, bool isChange, QWidget* parent = nullptr);
    TvTextField* currentField() const { return m_current; }
    TvTextField* newField() const { return m_new; }
    TvTextField* confirmField() const { return m_confirm; }
    void save();

private:
    SettingsScreenState& m_state;
    bool m_isChange;
    TvTextField* m_current = nullptr;
    TvTextField* m_new;
    TvTextField* m_confirm;
};

// "Remove PIN": closes with true once the right PIN removed it; a wrong one is said and the dialog stays.
class RemovePinPanel : public SettingsPanel
{
    Q_OBJECT
public:
    explicit RemovePinPanel(SettingsScreenState& state, QWidget* parent = nullptr);
    TvTextField* field() const { return m_field; }

private:
    TvTextField* m_field;
};

// "Enter PIN": Verify closes with whether the PIN is right (a wrong one closes it silently).
class VerifyPinPanel : public SettingsPanel
{
    Q_OBJECT
public:
    explicit VerifyPinPanel(SettingsScreenState& state, QWidget* parent = nullptr);
    TvTextField* field() const { return m_field; }

private:
    TvTextField* m_field;
};

// "Locked Categories": the locked ids, each with a button that unlocks it, and a field with an add button. Every
// change goes to the store at once and the list is read again.
class LockedCategoriesPanel : public SettingsPanel
{
    Q_OBJECT
public:
    explicit LockedCategoriesPanel(SettingsScreenState& state, QWidget* parent = nullptr);
    TvTextField* field() const { return m_field; }
    void add();

private:
    void refresh();

    SettingsScreenState& m_state;
    QBoxLayout* m_lines;
    TvTextField* m_field;
};

// "Custom Categories": a tick per offered category; Save closes with the working list (in the order picked, with
// categories stored earlier but no longer offered kept), Cancel with none.
class CustomCategoriesPanel : public SettingsPanel
{
    Q_OBJECT
public:
    explicit CustomCategoriesPanel(const QStringList& chosen, QWidget* parent = nullptr);
    const QStringList& working() const { return m_working; }

private:
    QStringList m_working;
};

// A QR code of a text: dark modules on a white panel with a quiet zone of four modules, error correction level L,
// the symbol version chosen by the length of the text.
class QrCodeView : public QWidget
{
    Q_OBJECT
public:
    QrCodeView(const QString& text, int size, QWidget* parent = nullptr);
    // The modules, row by row (true: dark); empty when the text could not be encoded.
    const QList<QList<bool>>& modules() const { return m_modules; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<QList<bool>> m_modules;
};

// "Share Playlist": the QR code of the playlist's M3U address, its name, and the user and host; "Close".
class SharePlaylistPanel : public SettingsPanel
{
    Q_OBJECT
public:
    SharePlaylistPanel(const QString& name, const QString& url, const QString& userAndHost, QWidget* parent = nullptr);
};
