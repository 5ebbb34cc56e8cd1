// The skin engine the window talks to: skins are Qt's own styles and the Qt
// style sheets (*.qss) of the skins folder, both named as the user sees them.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class TSkinManager {
public:
    // styleNames: the Qt styles offered as skins (normally QStyleFactory::keys()).
    explicit TSkinManager(QStringList styleNames);

    const QString& SkinDirectory() const { return skinDirectory_; }
    void SetSkinDirectory(const QString& folder) { skinDirectory_ = folder; }

    // Storing a new name while active raises OnBeforeChange, then loads the skin.
    const QString& SkinName() const { return skinName_; }
    void SetSkinName(const QString& name);

    // Activation applies the current name as a change.
    bool Active() const { return active_; }
    void SetActive(bool active);

    // Colour adjustments of the skin; setting them notifies nobody.
    int HueOffset() const { return hueOffset_; }
    void SetHueOffset(int value) { hueOffset_ = value; }
    int Saturation() const { return saturation_; }
    void SetSaturation(int value) { saturation_ = value; }

    // Every available skin of every kind, sorted without regard to case.
    QStringList GetSkinNames() const;

    // Raised after a new name is stored and before the skin is loaded. An
    // exception from it leaves the skin unloaded and reaches the caller.
    std::function<void()> OnBeforeChange;

private:
    void ChangeSkin();
    void LoadSkin() const;
    QString StyleSheetFile() const;

    QStringList styleNames_;
    QString skinDirectory_;
    QString skinName_;
    bool active_ = false;
    int hueOffset_ = 0;
    int saturation_ = 0;
};
