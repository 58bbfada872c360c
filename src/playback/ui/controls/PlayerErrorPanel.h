#pragma once

#include <QWidget>

#include <functional>

class FocusableTile;
class PlayerElidedLabel;

// The card over the picture when playback failed: the error symbol, "Playback Error", the message (up to four
// lines) and the two buttons Retry and Back. Each button takes Select and Enter itself.
class PlayerErrorPanel : public QWidget
{
    Q_OBJECT
public:
    PlayerErrorPanel(std::function<void()> onRetry, std::function<void()> onBack, QWidget* parent = nullptr);

    void setMessage(const QString& message);
    QString message() const;
    FocusableTile* retryButton() const { return m_retry; }
    FocusableTile* backButton() const { return m_back; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PlayerElidedLabel* m_message;
    FocusableTile* m_retry;
    FocusableTile* m_back;
};
