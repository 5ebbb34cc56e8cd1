// The corpus of real PDF files beside the checkout. Tests that lock its files
// skip, saying where they looked, when a checkout has no corpus beside it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/RunCommand.h"

#define FERRASK_SKIP_WITHOUT_CORPUS()                             \
    if (!std::filesystem::is_directory(FERRASK_CORPUS_DIR))       \
    GTEST_SKIP() << "no corpus at " FERRASK_CORPUS_DIR

namespace testsupport {

// Files of the corpus many tests lock.
inline const std::string kCorpus = FERRASK_CORPUS_DIR;
inline const std::string kOnePage = kCorpus + "/001-trivial/minimal-document.pdf";
inline const std::string kFourPages = kCorpus + "/004-pdflatex-4-pages/pdflatex-4-pages.pdf";

// Whether qpdf opens the file with the empty password and finds every
// permission refused, as a locked copy is.
inline bool IsLocked(const std::string& file) {
    return RunCommand("qpdf --show-encryption --password= " + Quoted(file) + " 2>&1").output.find("P = -3904") !=
           std::string::npos;
}

}  // namespace testsupport
