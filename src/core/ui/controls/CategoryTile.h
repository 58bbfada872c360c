#pragma once

#include <QWidget>

#include <functional>

// A row of the category side bars (live TV, movies, series). Selected: accent background at 0.1 and an accent
// bar on the leading edge; focused: background at 0.05 and the bar at half strength. In the wide layout a
// non-empty badge (a count) shows as a chip before the label. Select or Enter runs onTap; the arrow towards
// the content (Right, or Left when the layout runs right to left) runs onMoveRight; the other arrows go on to
// the window's directional focus.
//
//     auto* tile = new CategoryTile(category.name, isWide);
//     tile->setSelected(category.id == m_selectedId);
//     tile->setBadge(QString::number(category.count));
//     tile->setOnTap([this, id = category.id] { selectCategory(id); });
//     tile->setOnMoveRight([this] { m_grid->focusFirst(); });
class CategoryTile : public QWidget
{
    Q_OBJECT
public:
    using Callback = std::function<void()>;

    explicit CategoryTile(const QString& label = {}, bool wide = true, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    QString label() const { return m_label; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    void setWide(bool wide);
    bool isWide() const { return m_wide; }
    void setBadge(const QString& badge);
    QString badge() const { return m_badge; }
    void setOnTap(Callback onTap) { m_onTap = std::move(onTap); }
    void setOnMoveRight(Callback onMoveRight) { m_onMoveRight = std::move(onMoveRight); }

    QSize sizeHint() const override;

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void tap();

    QString m_label;
    QString m_badge;
    bool m_selected = false;
    bool m_wide = true;
    Callback m_onTap;
    Callback m_onMoveRight;
};
