// The 24 x 24 icons of the frame bar, drawn by the program itself.
#pragma once

#include <QIcon>

enum class TFrameBarIcon { fiPdfFile, fiOptions, fiAbout };

QIcon DrawFrameBarIcon(TFrameBarIcon icon);
