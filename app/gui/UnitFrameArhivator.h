// The frame under the frame bar's "PDF файл" item.
#pragma once

#include <QFrame>

class QToolButton;
class TfrmMain;

class TFrameArhivator : public QFrame {
    Q_OBJECT
public:
    TFrameArhivator(TfrmMain& mainForm, QWidget* parent);

private:
    void btnCompressClick();

    TfrmMain& mainForm_;
    QToolButton* btnCompress;
};
