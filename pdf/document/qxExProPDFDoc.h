// Second descendant of the document component: the holders of the text
// drawing features (fonts and highlight entries). The drawing itself is not
// part of this engine; the holders exist so that the component has its full shape.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qxExPDFDoc.h"

namespace qx {

// One highlight colour of the text drawing features.
struct TqxHighlightEntry {
    std::string Name = "Default";
    uint32_t Color = 0xFFFF00;  // RGB, yellow
};

// One font registered with the text drawing features.
struct TqxFontEntry {
    std::string Name;
};

class TqxExProPDFDocument : public TqxExPDFDocument {
public:
    TqxExProPDFDocument() : HighlightEntries(1) {}

    // Raised by the text drawing features for each piece of text they draw.
    std::function<void(TqxCustomPDFDocument& sender, std::u16string& text)> OnRenderText;
    bool CustomRenderText() const { return customRenderText_; }
    void SetCustomRenderText(bool value) { customRenderText_ = value; }

    std::vector<TqxHighlightEntry> HighlightEntries;    // one default entry
    std::vector<std::unique_ptr<TqxFontEntry>> Fonts;   // freed with the component

private:
    bool customRenderText_ = false;
};

}  // namespace qx
