/*
 * Builds a vertical accordion in which each item is a checkable title button followed by a hidden
 * host widget, both inserted above a trailing stretch. An item's frame is made by its factory the
 * first time the item opens, and then kept. Opening an item checks its title and shows its host
 * only if a frame exists, while every other item is unchecked and hidden. A title click opens its
 * item first and then emits ItemClicked with the index.
 */
#include "FrameBar.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QSize TitleIconSize(24, 24);

}  // namespace

TFrameBar::TFrameBar(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(1);
    // The stretch must stay last so items pack at the top; AddItem inserts before it at count() -
    // 1.
    layout_->addStretch();
}

void TFrameBar::AddItem(const QString& caption, const QIcon& icon, TCreateFrame createFrame) {
    // The index equals the item's position in items_ after push_back, and no item is ever removed,
    // so the index captured by the click lambda stays valid.
    const int index = ItemCount();
    TItem item;
    item.title = new QToolButton(this);
    item.title->setObjectName(objectName() + "Item" + QString::number(index));
    item.title->setProperty("skinSection", "BARTITLE");
    item.title->setText(caption);
    item.title->setIcon(icon);
    item.title->setIconSize(TitleIconSize);
    item.title->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    item.title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    item.title->setCheckable(true);
    item.host = new QWidget(this);
    auto* hostLayout = new QVBoxLayout(item.host);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    // Hidden until OpenItem runs, so an item without a frame never shows an empty host.
    item.host->hide();
    item.createFrame = std::move(createFrame);
    // Before the closing stretch, title above its frame.
    layout_->insertWidget(layout_->count() - 1, item.title);
    layout_->insertWidget(layout_->count() - 1, item.host);
    connect(item.title, &QToolButton::clicked, this, [this, index] {
        OpenItem(index);
        emit ItemClicked(index);
    });
    items_.push_back(std::move(item));
}

void TFrameBar::OpenItem(int index) {
    TItem& opened = items_.at(index);
    // The factory runs once: afterwards frame is non-null. An empty factory leaves frame null for
    // good.
    if (!opened.frame && opened.createFrame) {
        opened.frame = opened.createFrame(opened.host);
        opened.host->layout()->addWidget(opened.frame);
    }
    for (TItem& item : items_) {
        const bool isOpen = &item == &opened;
        item.title->setChecked(isOpen);
        // An open item with no frame keeps its host hidden, although its title is still checked.
        item.host->setVisible(isOpen && item.frame);
    }
}

// The frame must not have a layout yet, because Qt installs only the first layout set on a widget.
QToolButton* AddFrameButton(QWidget* frame, const QString& objectName, const QString& caption) {
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(4, 2, 4, 2);
    auto* button = new QToolButton(frame);
    button->setObjectName(objectName);
    button->setProperty("skinSection", "SPEEDBUTTON");
    button->setText(caption);
    button->setAutoRaise(true);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(button);
    return button;
}
