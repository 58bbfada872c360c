#pragma once

#include "core/ui/window/AppWindow.h"

#include <QWidget>

// A dialog or a bottom sheet: a dimmed layer over the whole window with the panel that holds the content.
// It is its own focus scope (a navigator entry).
class OverlayPanel : public QWidget
{
    Q_OBJECT
public:
    OverlayPanel(QWidget* content, Navigator::EntryKind kind, OverlayOptions options, QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }
    QWidget* panel() const { return m_panel; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placePanel();

    QWidget* m_content;
    QWidget* m_panel;
    Navigator::EntryKind m_kind;
    OverlayOptions m_options;
};
