#pragma once

#include <QCoroTask>
#include <QWidget>

#include <functional>

class PreferenceStore;
class QLabel;

// The first-run notice: the program is a player only and the user brings their own playlist. It has one way
// out, "I Agree"; neither a click beside it nor Back closes it.
class DisclaimerDialog : public QWidget
{
    Q_OBJECT
public:
    static QString titleText();
    static QStringList bodyParagraphs();
    static QString agreeText();

    // wide: the window is wider than 800; maxHeight: 0.85 of the window's height.
    DisclaimerDialog(std::function<void()> onAccept, bool wide, int maxHeight, QWidget* parent = nullptr);

    void setOnAccept(std::function<void()> onAccept) { m_onAccept = std::move(onAccept); }
    QWidget* agreeButton() const { return m_agree; }

private:
    std::function<void()> m_onAccept;
    QWidget* m_agree;
};

// Shows the disclaimer over screen, after its first frame, unless it was accepted before; completes when the
// dialog is closed or at once. Nothing is shown when screen has gone meanwhile.
QCoro::Task<> showDisclaimerIfNeeded(QWidget* screen, PreferenceStore& preferences);
// Stores the acceptance, then closes the dialog that holds dialogContext. A failed store leaves it open.
QCoro::Task<> acceptDisclaimer(QWidget* dialogContext, PreferenceStore& preferences);
