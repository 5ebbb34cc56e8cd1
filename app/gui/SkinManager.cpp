/*
 * Switches the whole application's look to a skin, which is either a Qt style or a .qss sheet from
 * the skins folder. Storing a name while active, or activating, goes through ChangeSkin:
 * OnBeforeChange first, then LoadSkin. A sheet wins over a style of the same name, and
 * GetSkinNames lists both kinds merged without duplicates.
 */
#include "SkinManager.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStyleFactory>

namespace {

// Style sheets are drawn over Fusion, which looks the same everywhere.
const char* const StyleSheetBase = "Fusion";

}  // namespace

TSkinManager::TSkinManager(QStringList styleNames) : styleNames_(std::move(styleNames)) {}

void TSkinManager::SetSkinName(const QString& name) {
    skinName_ = name;
    if (active_) ChangeSkin();
}

void TSkinManager::SetActive(bool active) {
    // Only a change from inactive to active loads the skin, so activating twice loads it once.
    const bool activated = active && !active_;
    active_ = active;
    if (activated) ChangeSkin();
}

QStringList TSkinManager::GetSkinNames() const {
    QStringList names = styleNames_;
    const QFileInfoList sheets = QDir(skinDirectory_).entryInfoList({"*.qss"}, QDir::Files | QDir::Readable);
    for (const QFileInfo& sheet : sheets) names << sheet.completeBaseName();
    names.removeDuplicates();
    names.sort(Qt::CaseInsensitive);
    return names;
}

void TSkinManager::ChangeSkin() {
    if (OnBeforeChange) OnBeforeChange();
    LoadSkin();
}

QString TSkinManager::StyleSheetFile() const { return QDir(skinDirectory_).filePath(skinName_ + ".qss"); }

// A name that is neither a style sheet nor a style keeps the current look.
void TSkinManager::LoadSkin() const {
    QFile sheet(StyleSheetFile());
    if (!skinName_.isEmpty() && sheet.open(QIODevice::ReadOnly)) {
        // Fusion is set before the sheet so that the sheet is drawn over it.
        QApplication::setStyle(StyleSheetBase);
        qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
    } else if (styleNames_.contains(skinName_)) {
        qApp->setStyleSheet(QString());
        QApplication::setStyle(skinName_);
    }
}
