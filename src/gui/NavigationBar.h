#pragma once
// The custom-drawn row of picture buttons at the top of the main window: single selection,
// a highlight under the mouse, separators between groups of items. Items are counted from 1;
// index 0 stands for "no item".

#include <QPixmap>
#include <QString>
#include <QWidget>

#include <vector>

namespace gui {

class NavigationBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kItemWidth = 65;
    static constexpr int kItemHeight = 58;
    static constexpr int kItemGap = 5;

    explicit NavigationBar(QWidget* parent = nullptr);

    // The first item added becomes the selected one.
    void addItem(const QPixmap& picture, const QString& caption);
    // A thin line in the gap after item `afterItem`.
    void addSeparator(int afterItem);

    int itemCount() const { return static_cast<int>(items_.size()); }
    QString caption(int index) const;
    int selectedIndex() const { return selected_; }
    int hoveredIndex() const { return hovered_; }

    // The item whose left edge < x < right edge; 0 in a gap or beyond the last item.
    int itemAt(int x) const;
    static int itemLeft(int index) { return (index - 1) * kItemWidth + index * kItemGap; }
    static int separatorX(int afterItem) { return afterItem * (kItemWidth + kItemGap) + 2; }

signals:
    // An item other than the selected one was clicked; it is selected now.
    void itemClicked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Item {
        QPixmap picture;
        QString caption;
    };

    QRect itemRect(int index) const;
    void setHovered(int index);
    void paintItem(QPainter& painter, int index) const;

    std::vector<Item> items_;
    std::vector<int> separators_;
    int hovered_ = 0;
    int selected_ = 0;
};

} // namespace gui
