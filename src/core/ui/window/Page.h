#pragma once

#include <QVariant>
#include <QWidget>

class AppWindow;

// A screen pushed on the navigator. Pages need not derive from this class; those that do can answer Back
// themselves and close themselves with a result.
//
//     class DetailsPage : public Page {
//         bool onBackRequested() override { if (m_playing) { stop(); return true; } return false; }
//     };
//     const QVariant chosen = co_await window->navigator().push(new DetailsPage);
class Page : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Asked first when Back is pressed while this page is on top. Return true when the page handled Back
    // itself; false lets the navigator pop it (the base page is never popped).
    virtual bool onBackRequested() { return false; }

    // Pops this page (wherever it is in the stack); whoever pushed it receives result.
    void finish(const QVariant& result = {});
    AppWindow* appWindow() const;

    // The control that takes the focus when the page is on top again after a page or overlay over it closed;
    // null lets the navigator give it back to the control that had it (when that still exists).
    virtual QWidget* focusOnReturn() const { return nullptr; }

    // Asked when the program leaves while this page is open. The program ends without deleting its window, so a
    // page whose destructor saves or tells something does it here instead. The page is not used again; its
    // destructor may still run afterwards (a test's window) and must then not do it twice.
    virtual void leaveProgram() { }

    // Fills the page with a colour of the theme (by default the window's background shows through).
    void setBackgroundColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_background = Qt::transparent;
};
