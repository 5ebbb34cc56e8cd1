// Documents for the model tests: objects given by number in any order, a
// /Root 1 0 R trailer by default, written with one classic table.
#pragma once

#include <map>
#include <string>

#include "pdf/support/PdfFileBuilder.h"

namespace qx::test {

class TPdfFixture {
public:
    // `body` is the object's value as PDF text ("<< /Type /Page >>").
    TPdfFixture& Object(int number, std::string body) {
        objects_[number] = {std::move(body), {}, false};
        return *this;
    }
    // `extraDict` are the stream dictionary's entries besides /Length.
    TPdfFixture& Stream(int number, std::string extraDict, std::string data) {
        objects_[number] = {std::move(extraDict), std::move(data), true};
        return *this;
    }
    // Trailer entries besides /Size.
    TPdfFixture& Trailer(std::string entries) {
        trailer_ = std::move(entries);
        return *this;
    }

    // Writes the file into the tests' scratch folder and returns its path.
    std::string WriteTo(const std::string& fileName) const {
        PdfFileBuilder pdf;
        for (const auto& [number, object] : objects_) {
            if (object.isStream)
                pdf.Stream(number, object.text, object.data);
            else
                pdf.Object(number, object.text);
        }
        const int size = objects_.empty() ? 1 : objects_.rbegin()->first + 1;
        pdf.Table("<< /Size " + std::to_string(size) + " " + trailer_ + " >>");
        return pdf.Save(fileName).string();
    }

private:
    struct Entry {
        std::string text;
        std::string data;
        bool isStream;
    };
    std::map<int, Entry> objects_;
    std::string trailer_ = "/Root 1 0 R";
};

}  // namespace qx::test
