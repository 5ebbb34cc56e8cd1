// Small PDF files written by hand for the application tests.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace testsupport {

// A file of the objects, numbered from 1, with object 1 as the catalog and a
// cross-reference table that is right; trailerExtra goes into its trailer.
inline std::string PdfWithObjects(const std::string& header, const std::vector<std::string>& objects,
                                  const std::string& trailerExtra = "") {
    std::string pdf = header;
    std::string table = "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t i = 0; i < objects.size(); ++i) {
        char entry[24];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", pdf.size());
        table += entry;
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t start = pdf.size();
    return pdf + table + "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R " + trailerExtra +
           " >>\nstartxref\n" + std::to_string(start) + "\n%%EOF\n";
}

}  // namespace testsupport
