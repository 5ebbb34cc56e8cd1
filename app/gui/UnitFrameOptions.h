// The frame under the frame bar's "Настройки" item.
#pragma once

#include <QFrame>

class QToolButton;
class TfrmMain;

class TFrameOptions : public QFrame {
    Q_OBJECT
public:
    TFrameOptions(TfrmMain& mainForm, QWidget* parent);

private:
    void sSpeedBOptionsAllClick();

    TfrmMain& mainForm_;
    QToolButton* sSpeedBOptionsAll;
};
