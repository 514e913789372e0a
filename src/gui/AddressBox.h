#pragma once
// The address box 编辑框1: it shows the current mode's placeholder text while nothing is typed.
// A press of the left button empties a placeholder text (whichever mode it belongs to); losing
// the focus while empty puts the current mode's placeholder back, unless the focus only went to
// a popup such as the box's own context menu. A paste or a typed character never lands beside a
// placeholder text: the box's context menu opens with the placeholder selected, so that its
// 粘贴 replaces it, and a key that types or pastes empties it first.

#include "collect/ListingCrawl.h"

#include <QLineEdit>

namespace gui {

class AddressBox : public QLineEdit {
    Q_OBJECT
public:
    explicit AddressBox(QWidget* parent = nullptr);

    // A switch to another mode replaces the text with that mode's placeholder; coming back to
    // the same mode keeps what was typed.
    void switchMode(collect::CollectionMode mode);
    collect::CollectionMode mode() const { return mode_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    collect::CollectionMode mode_ = collect::CollectionMode::None;
};

} // namespace gui
