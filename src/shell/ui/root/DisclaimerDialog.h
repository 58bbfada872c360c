#pragma once

#include <QCoroTask>
#include <QWidget>

#include <functional>

class PreferenceStore;
class TvButton;
class TvScrollArea;
class WideLayout;

// The first-run notice: the program is a player only and the user brings their own playlist. It has one way
// out, "I Agree"; neither a click beside it nor Back closes it. The button holds the focus, so Up and Down
// (and Page Up and Page Down) scroll the text when the window is too low to show it whole.
class DisclaimerDialog : public QWidget
{
    Q_OBJECT
public:
    explicit DisclaimerDialog(std::function<void()> onAccept, QWidget* parent = nullptr);

    void setOnAccept(std::function<void()> onAccept) { m_onAccept = std::move(onAccept); }
    QWidget* agreeButton() const;
    TvScrollArea* bodyArea() const { return m_scroll; }

    QSize sizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void rebuild();
    int maxWidth() const;

    std::function<void()> m_onAccept;
    WideLayout* m_layout;
    QWidget* m_content = nullptr;
    // Of the current build (a change of width builds the dialog anew).
    TvButton* m_agree = nullptr;
    TvScrollArea* m_scroll = nullptr;
    bool m_builtWide = false;
};

// Shows the disclaimer over screen, after its first frame, unless it was accepted before; completes when the
// dialog is closed or at once. Nothing is shown when screen has gone meanwhile.
QCoro::Task<> showDisclaimerIfNeeded(QWidget* screen, PreferenceStore& preferences);
// Stores the acceptance, then closes the dialog that holds dialogContext. A failed store leaves it open.
QCoro::Task<> acceptDisclaimer(QWidget* dialogContext, PreferenceStore& preferences);
