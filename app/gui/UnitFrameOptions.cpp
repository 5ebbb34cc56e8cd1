/*
 * A section of the frame bar with one button, "внешний вид", whose click turns the main window's
 * notebook to its pgOptionsAll page.
 */
#include "UnitFrameOptions.h"

#include <QToolButton>

#include "FrameBar.h"
#include "Main.h"

TFrameOptions::TFrameOptions(TfrmMain& mainForm, QWidget* parent) : QFrame(parent), mainForm_(mainForm) {
    setObjectName("FrameOptions");
    setProperty("skinSection", "GROUPBOX");
    sSpeedBOptionsAll = AddFrameButton(this, "sSpeedBOptionsAll", tr("внешний вид"));
    connect(sSpeedBOptionsAll, &QToolButton::clicked, this, &TFrameOptions::sSpeedBOptionsAllClick);
}

void TFrameOptions::sSpeedBOptionsAllClick() { mainForm_.ShowNotebookPage(TfrmMain::pgOptionsAll); }
