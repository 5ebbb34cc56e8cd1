/*
 * A section of the frame bar with one button, "на замок", whose click turns the main window's
 * notebook to its pgCompress page.
 */
#include "UnitFrameArhivator.h"

#include <QToolButton>

#include "FrameBar.h"
#include "Main.h"

TFrameArhivator::TFrameArhivator(TfrmMain& mainForm, QWidget* parent)
    : QFrame(parent), mainForm_(mainForm) {
    setObjectName("FrameArhivator");
    setProperty("skinSection", "GROUPBOX");
    btnCompress = AddFrameButton(this, "btnCompress", tr("на замок"));
    connect(btnCompress, &QToolButton::clicked, this, &TFrameArhivator::btnCompressClick);
}

void TFrameArhivator::btnCompressClick() { mainForm_.ShowNotebookPage(TfrmMain::pgCompress); }
