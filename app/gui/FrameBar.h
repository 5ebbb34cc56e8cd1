// A vertical bar of titled items; an item may host a small frame below its
// title, created the first time the item opens. One item is open at a time.
#pragma once

#include <QIcon>
#include <QWidget>
#include <functional>
#include <vector>

class QToolButton;
class QVBoxLayout;

class TFrameBar : public QWidget {
    Q_OBJECT
public:
    // Makes the frame of an item inside host; the frame belongs to host.
    using TCreateFrame = std::function<QWidget*(QWidget* host)>;

    explicit TFrameBar(QWidget* parent = nullptr);

    // Adds an item; createFrame may be empty for an item without frame.
    void AddItem(const QString& caption, const QIcon& icon, TCreateFrame createFrame);
    int ItemCount() const { return static_cast<int>(items_.size()); }
    QToolButton* ItemTitle(int index) const { return items_.at(index).title; }
    // The item's frame, or nullptr while it has not been created.
    QWidget* ItemFrame(int index) const { return items_.at(index).frame; }

    // Shows the item's frame, creating it first, and hides the others.
    void OpenItem(int index);

signals:
    void ItemClicked(int index);

private:
    struct TItem {
        QToolButton* title = nullptr;
        QWidget* host = nullptr;
        QWidget* frame = nullptr;
        TCreateFrame createFrame;
    };
    std::vector<TItem> items_;
    QVBoxLayout* layout_;
};

// The flat button that fills a frame-bar frame.
QToolButton* AddFrameButton(QWidget* frame, const QString& objectName, const QString& caption);
