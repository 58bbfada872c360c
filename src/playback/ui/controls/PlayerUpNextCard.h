#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class FocusableTile;
class PlayerElidedLabel;
class StyledLabel;

// The card in the last 40 seconds of an episode that has a successor: the heading ("Next episode in 12s" while
// autoplay is on, else "Up next"), the next title, and the tiles "Play next" and "Dismiss".
class PlayerUpNextCard : public QWidget
{
    Q_OBJECT
public:
    static constexpr int maxWidth = 360;

    PlayerUpNextCard(std::function<void()> onPlayNext, std::function<void()> onDismiss, QWidget* parent = nullptr);

    // secondsLeft: the whole seconds left (clamped to 0..999); none: the plain heading.
    void setContent(const QString& nextTitle, std::optional<int> secondsLeft);
    QString heading() const;
    QString nextTitle() const;
    FocusableTile* playNextButton() const { return m_playNext; }
    FocusableTile* dismissButton() const { return m_dismiss; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StyledLabel* m_heading;
    PlayerElidedLabel* m_title;
    FocusableTile* m_playNext;
    FocusableTile* m_dismiss;
};
