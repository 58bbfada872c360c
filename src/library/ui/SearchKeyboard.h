#pragma once

#include <QList>
#include <QWidget>

#include <functional>

class FocusableTile;

// The search screen's on-screen keyboard for the remote control (wide layout): the letters A to Z and the
// digits 1 to 0 as 42-pixel keys in rows of six, then Space, Backspace and Clear, and a tip about typing on a
// connected keyboard. A letter key types its letter in lower case.
//
// Every key takes the Enter veto given: while it holds (just after typing on a hardware keyboard), Enter is left
// to the screen around the keyboard instead of pressing the focused key; Select still presses it.
class SearchKeyboard : public QWidget
{
    Q_OBJECT
public:
    static constexpr int keySize = 42;
    static constexpr int keyGap = 6;
    static constexpr int keysPerRow = 6;

    struct Actions
    {
        std::function<void(const QString& text)> type;
        std::function<void()> backspace;
        std::function<void()> clear;
        std::function<bool()> enterVeto;
    };

    explicit SearchKeyboard(Actions actions, QWidget* parent = nullptr);

    // The "A" key, which takes the focus when the screen opens.
    FocusableTile* firstKey() const { return m_keys.first(); }
    // A key by its text ("A", "7") or by "space", "backspace" and "clear"; null when there is none.
    FocusableTile* key(const QString& name) const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void alignTip();

    Actions m_actions;
    class StyledLabel* m_tip = nullptr;
    QList<FocusableTile*> m_keys;
};
